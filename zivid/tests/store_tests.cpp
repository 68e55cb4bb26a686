// Element store: container layouts on disk, the location index, the cache
// under a small budget, and what happens when container I/O fails.
#include "file_test_support.h"
#include "store_decoder.h"
#include "zivid/endian.h"
#include "zivid/vstore.h"
#include "zivid/vstore_internal.h"
#include "zivid/nfile_os.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>

namespace zarn {
namespace {

namespace fs = std::filesystem;
using testing::decode_container;
using testing::dump_container;

class Store : public ::testing::Test {
protected:
    fs::path dir;

    void SetUp() override {
        // Containers are synced to disk as they are closed; in memory the
        // tests that close hundreds of them stay quick.
        dir = test::scratch_root() /
              ("zarn-store-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        *V_conf_ptr() = VConf{};
        dava_read_only = 0;
        os_fail_clear();
    }
    void TearDown() override {
        os_fail_clear();
        if (V_started()) V_exit();
        fs::remove_all(dir);
    }
    std::string path(const char* name) const { return (dir / name).string(); }

    static std::vector<std::uint8_t> bytes_of(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Writes an element and makes the store give it its place now, so that
    // tests control the order in which places are handed out.
    static void write_placed(int c, int a, std::int32_t i, std::uint8_t fill) {
        std::uint8_t* p = V_access(c, a, i);
        ASSERT_NE(p, nullptr);
        std::memset(p, fill, static_cast<std::size_t>(V_celm_size(c, a)));
        ASSERT_EQ(V_chg_elm(c, a, i), 0);
        V_drop_memory();
    }
};

TEST_F(Store, EmptyContainerIsCreatedOnlyAtDemount) {
    std::string p = path("all.out");
    int c = V_mount(p.c_str());
    ASSERT_GE(c, 0);
    EXPECT_FALSE(fs::exists(p));
    ASSERT_EQ(V_demount(c), 0);
    std::vector<std::uint8_t> expected = {1, 'D', 'A', 'V', 'A', ' ', '2', '.', '1', 0, 0, 0,
                                          0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(bytes_of(p), expected);
    // Mounting the clean empty container again works and finds no arrays.
    c = V_mount(p.c_str());
    ASSERT_GE(c, 0);
    EXPECT_EQ(V_arrays_in_file(c), 0);
}

TEST_F(Store, DirectoryListsLiveArraysAndReusesFreeNumbers) {
    std::string p = path("all.out");
    int c = V_mount(p.c_str());
    for (int k = 0; k < 6; ++k) ASSERT_EQ(V_newarr(c, 1, 4), k);
    for (int k : {1, 3, 4}) ASSERT_EQ(V_delarr(c, k), 0);
    for (int k : {0, 2, 5}) {
        V_set_empt_code(c, k, 0);
        write_placed(c, k, 1, static_cast<std::uint8_t>(k + 10));
    }
    ASSERT_EQ(V_demount(c), 0);

    auto d = decode_container(p);
    ASSERT_EQ(d.error, "");
    EXPECT_EQ(d.clean, 1);
    EXPECT_EQ(d.array_count, 3);
    EXPECT_EQ(d.table_size, 6);
    ASSERT_EQ(d.arrays.size(), 3u);
    EXPECT_EQ(d.arrays[0].number, 0);
    EXPECT_EQ(d.arrays[1].number, 2);
    EXPECT_EQ(d.arrays[2].number, 5);
    EXPECT_EQ(d.array(5)->elements.at(1), std::vector<std::uint8_t>(4, 15));
    EXPECT_EQ(d.array(2)->end, 2);

    c = V_mount(p.c_str());
    ASSERT_GE(c, 0);
    int table[8] = {};
    ASSERT_NE(V_arrays_table(c, table), nullptr);
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[1], 2);
    EXPECT_EQ(table[2], 5);
    EXPECT_EQ(V_newarr(c, 1, 4), 1);
    EXPECT_EQ(V_access(c, 2, 1)[0], 12);
    // The directory grew, so a new one goes to the end and the old one is left.
    std::int32_t old_directory = d.directory;
    ASSERT_EQ(V_demount(c), 0);
    auto again = decode_container(p);
    EXPECT_EQ(again.array_count, 4);
    EXPECT_GT(again.directory, old_directory);
}

TEST_F(Store, DamagedContainersAreRefused) {
    auto header = [](std::uint8_t clean, std::int32_t arrays, std::int32_t table, std::int32_t dir) {
        ByteWriter w;
        w.u8(clean);
        w.bytes(std::string_view("DAVA 2.1\0", 9));
        w.zeros(2);
        w.i32(arrays);
        w.i32(table);
        w.i32(dir);
        return w.take();
    };
    auto with_descriptor = [&](std::int32_t page_size, std::int32_t levels, std::int32_t root) {
        auto b = header(1, 1, 1, 24);
        ByteWriter w;
        w.bytes(b);
        w.i32(0);
        for (std::int32_t v : {1, 0, INT32_MIN, INT32_MAX, 0, levels, page_size, 4, 0, root, 0, 0})
            w.i32(v);
        return w.take();
    };
    auto truncated = header(1, 0, 0, 0);
    truncated.resize(12);
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        int error;
    };
    std::vector<Case> cases = {
        {"text file", std::vector<std::uint8_t>(40, 'x'), V_E_NOT_CONTAINER},
        {"truncated header", truncated, V_E_NOT_CONTAINER},
        {"directory past the end", header(1, 2, 2, 24), V_E_NOT_CONTAINER},
        {"negative count", header(1, -1, 0, 0), V_E_NOT_CONTAINER},
        {"page size too large", with_descriptor(40, 0, 0), V_E_NOT_CONTAINER},
        {"root outside the file", with_descriptor(5, 1, 4000), V_E_NOT_CONTAINER},
        {"not closed cleanly", header(0, 0, 0, 0), V_E_UNCLEAN},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::string p = path("bad.out");
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(k.bytes.data()),
                                                  static_cast<std::streamsize>(k.bytes.size()));
        V_error = 0;
        EXPECT_EQ(V_mount(p.c_str()), -1);
        EXPECT_EQ(V_error, k.error);
        EXPECT_EQ(bytes_of(p), k.bytes);  // a refused file is left as it was
    }
}

TEST_F(Store, ContainerLeftMountedIsUncleanOnRemount) {
    std::string p = path("all.out");
    int c = V_mount(p.c_str());
    int a = V_newarr(c, 1, 8);
    write_placed(c, a, 0, 7);
    ASSERT_EQ(V_demount(c), 0);

    c = V_mount(p.c_str());
    ASSERT_GE(c, 0);
    EXPECT_EQ(decode_container(p).clean, 0);  // cleared on disk as soon as it is mounted
    write_placed(c, a, 1, 8);
    V_exit();  // an abnormal end: nothing more is written
    EXPECT_EQ(V_mount(p.c_str()), -1);
    EXPECT_EQ(V_error, V_E_UNCLEAN);

    // A read-only mount leaves the flag alone on disk.
    std::string q = path("io.out");
    c = V_mount(q.c_str());
    a = V_newarr(c, 1, 8);
    write_placed(c, a, 0, 1);
    ASSERT_EQ(V_demount(c), 0);
    dava_read_only = 1;
    c = V_mount(q.c_str());
    ASSERT_GE(c, 0);
    EXPECT_EQ(V_access(c, a, 0)[0], 1);
    EXPECT_EQ(decode_container(q).clean, 1);
    EXPECT_EQ(V_demount(c), 0);
    EXPECT_EQ(decode_container(q).clean, 1);
}

// Space is taken in even sizes; elements of an odd size must still follow
// each other in one run instead of taking one leaf entry each.
TEST_F(Store, ElementsPlacedInIndexOrderShareOneRun) {
    for (std::int32_t size : {6, 51}) {
        SCOPED_TRACE(size);
        std::string p = path(("all" + std::to_string(size) + ".out").c_str());
        int c = V_mount(p.c_str());
        int a = V_newarr(c, 1, size);
        for (std::int32_t i = 1; i <= 40; ++i) write_placed(c, a, i, static_cast<std::uint8_t>(i));
        ASSERT_EQ(V_demount(c), 0);
        auto d = decode_container(p);
        ASSERT_EQ(d.error, "");
        const auto& arr = *d.array(a);
        EXPECT_EQ(arr.levels, 1);
        ASSERT_EQ(arr.pages.size(), 1u);
        ASSERT_EQ(arr.pages[0].keys.size(), 1u);
        EXPECT_EQ(arr.pages[0].keys[0].key, 1);
        EXPECT_EQ(arr.pages[0].keys[0].count, 40);
        EXPECT_EQ(arr.pages[0].keys[0].size, 40);
        EXPECT_EQ(arr.elements.at(33), std::vector<std::uint8_t>(static_cast<std::size_t>(size), 33));
        EXPECT_EQ(arr.elements.at(40), std::vector<std::uint8_t>(static_cast<std::size_t>(size), 40));
    }
}

TEST_F(Store, SeventhRunSplitsTheRootLeaf) {
    std::string p = path("all.out");
    int c = V_mount(p.c_str());
    int a = V_newarr(c, 1, 4);
    int other = V_newarr(c, 1, 4);
    // Interleaving a second array stops each run from growing, so every
    // element of `a` starts a run of its own.
    for (std::int32_t i = 0; i < 7; ++i) {
        write_placed(c, a, i * 10, static_cast<std::uint8_t>(i));
        write_placed(c, other, i, 0);
    }
    ASSERT_EQ(V_demount(c), 0);
    auto d = decode_container(p);
    ASSERT_EQ(d.error, "");
    // Each element goes to the end as it is placed; a split puts the new
    // leaf, then the new root, after the element that caused it.
    EXPECT_EQ(dump_container(d),
              "clean 1 arrays 2 table 2 directory 656 length 760\n"
              "array 0 kind 1 empty -1 end 61 levels 2 page 5 size 4 root @364/1\n"
              "  L1 @364: [0 @24 1 2] [30 @268 1 3]\n"
              "  L2 @24: [0 @120 1 1] [10 @224 1 1] [20 @232 1 1]\n"
              "  L2 @268: [30 @240 1 1] [40 @248 1 1] [50 @256 1 1] [60 @264 1 1]\n"
              "array 1 kind 1 empty -1 end 7 levels 2 page 5 size 4 root @560/1\n"
              "  L1 @560: [0 @124 1 2] [3 @464 1 3]\n"
              "  L2 @124: [0 @220 1 1] [1 @228 1 1] [2 @236 1 1]\n"
              "  L2 @464: [3 @244 1 1] [4 @252 1 1] [5 @260 1 1] [6 @460 1 1]\n");
    const auto& arr = *d.array(a);
    EXPECT_EQ(arr.levels, 2);
    EXPECT_EQ(arr.root.count, 1);
    ASSERT_EQ(arr.pages.size(), 3u);
    EXPECT_EQ(arr.pages[1].keys.size(), 3u);
    EXPECT_EQ(arr.pages[2].keys.size(), 4u);
    EXPECT_EQ(arr.pages[0].keys[1].key, 30);
    EXPECT_EQ(arr.pages[2].keys.back().key, 60);
    for (std::int32_t i = 0; i < 7; ++i)
        EXPECT_EQ(arr.elements.at(i * 10), std::vector<std::uint8_t>(4, static_cast<std::uint8_t>(i)));

    // A key below every key goes to leaf position 0.
    c = V_mount(p.c_str());
    write_placed(c, a, -5, 99);
    ASSERT_EQ(V_demount(c), 0);
    auto after = decode_container(p);
    ASSERT_EQ(after.error, "");
    EXPECT_EQ(after.array(a)->pages[1].keys[0].key, -5);
    EXPECT_EQ(after.array(a)->elements.at(-5)[0], 99);
}

// Random placements over several page sizes: splits, flows and new levels
// must keep every element findable, in memory and on disk.
TEST_F(Store, IndexSurvivesRandomPlacementOrders) {
    for (int page_size : {2, 3, 5, 19}) {
        SCOPED_TRACE(page_size);
        std::string p = path(("p" + std::to_string(page_size) + ".out").c_str());
        int c = V_mount(p.c_str());
        int a = V_newarr(c, 1, 4);
        int b = V_newarr(c, 1, 4);
        ASSERT_EQ(V_set_page_size(c, a, page_size), 0);
        std::mt19937 rng(static_cast<unsigned>(page_size));
        std::map<std::int32_t, std::uint8_t> model;
        for (int step = 0; step < 600; ++step) {
            std::int32_t i = static_cast<std::int32_t>(rng() % 1000) - 300;
            auto v = static_cast<std::uint8_t>(rng());
            write_placed(c, a, i, v);
            model[i] = v;
            if (rng() % 3 == 0) write_placed(c, b, step, 1);
        }
        for (auto [i, v] : model) ASSERT_EQ(V_access(c, a, i)[0], v) << i;
        ASSERT_EQ(V_demount(c), 0);
        auto d = decode_container(p);
        ASSERT_EQ(d.error, "");
        ASSERT_EQ(d.array(a)->elements.size(), model.size());
        for (auto [i, v] : model) ASSERT_EQ(d.array(a)->elements.at(i)[0], v) << i;
        EXPECT_EQ(V_set_page_size(c = V_mount(p.c_str()), a, 4), -1);
        EXPECT_EQ(V_error, V_E_PAGE_SIZE);
        ASSERT_EQ(V_demount(c), 0);
    }
}

// Index pages are held to the budget like elements: under a budget too small
// for the index, pages are evicted and written back as the index grows (with
// no room at all they live on the three spare buffers), the budget is never
// overdrawn, and every charge is given back when the container is demounted.
TEST_F(Store, IndexPagesAreHeldToATinyBudget) {
    // Room for one element at a time and no page at all; then a little more.
    for (long budget : {long{store::kRecordCharge} + 4, 600L}) {
        SCOPED_TRACE(budget);
        V_conf_ptr()->budget = budget;
        std::string p = path(("b" + std::to_string(budget) + ".out").c_str());
        int c = V_mount(p.c_str());
        int a = V_newarr(c, 1, 4);
        int b = V_newarr(c, 1, 4);
        ASSERT_EQ(V_set_page_size(c, a, 2), 0);  // 48-byte pages: many of them, many splits
        std::mt19937 rng(static_cast<unsigned>(budget));
        std::map<std::int32_t, std::uint8_t> model;
        for (int step = 0; step < 300; ++step) {
            std::int32_t i = static_cast<std::int32_t>(rng() % 2000);
            auto v = static_cast<std::uint8_t>(rng() | 1);
            write_placed(c, a, i, v);  // written back at once: the index grows at every step
            model[i] = v;
            if (step % 2 == 0) write_placed(c, b, step, 1);  // no run grows: a key per element
            ASSERT_GE(V_conf_ptr()->budget, 0) << "step " << step;
            ASSERT_LE(store::page_cache_charged(), budget) << "step " << step;
        }
        for (auto [i, v] : model) ASSERT_EQ(V_access(c, a, i)[0], v) << i;
        ASSERT_GE(V_conf_ptr()->budget, 0);
        ASSERT_EQ(V_demount(c), 0);
        EXPECT_EQ(V_conf_ptr()->budget, budget);
        auto d = decode_container(p);
        ASSERT_EQ(d.error, "");
        EXPECT_GT(static_cast<long>(d.array(a)->pages.size()) * 48, budget);  // the index never fitted
        ASSERT_EQ(d.array(a)->elements.size(), model.size());
        for (auto [i, v] : model) ASSERT_EQ(d.array(a)->elements.at(i)[0], v) << i;
        V_exit();
    }
}

// A locked page stays where it is, bytes and all, while every other page of
// the index is loaded through the cache with no budget at all.
TEST_F(Store, LockedPagesSurviveAnEvictionStorm) {
    std::string p = path("all.out");
    int c = V_mount(p.c_str());
    int a = V_newarr(c, 1, 4);
    int b = V_newarr(c, 1, 4);
    ASSERT_EQ(V_set_page_size(c, a, 2), 0);
    for (std::int32_t i = 0; i < 200; ++i) {
        write_placed(c, a, i * 3, 7);
        write_placed(c, b, i, 1);
    }
    ASSERT_EQ(V_demount(c), 0);
    auto d = decode_container(p);
    ASSERT_EQ(d.error, "");
    std::vector<std::int32_t> pages;
    for (const auto& page : d.array(a)->pages) pages.push_back(page.offset);
    ASSERT_GT(pages.size(), 100u);

    c = V_mount(p.c_str());
    V_conf_ptr()->budget = 0;  // every buffer is a spare: each load evicts another page
    auto load = [&](std::int32_t offset) {
        int slot = store::V_find_page(c, a, offset);
        EXPECT_GE(slot, 0) << offset;
        return slot;
    };
    auto bytes_of_slot = [&](std::int32_t offset) {
        const std::uint8_t* page = store::V_show_page(c, a, offset);
        return std::vector<std::uint8_t>(page, page + 48);
    };
    std::vector<std::pair<int, std::int32_t>> locked;
    std::vector<std::vector<std::uint8_t>> expected;
    for (std::size_t k : {pages.size() / 2, pages.size() - 1}) {
        expected.push_back(bytes_of_slot(pages[k]));
        locked.emplace_back(store::Lock_Page(load(pages[k])), pages[k]);
        for (std::int32_t offset : pages) load(offset);  // the storm
        for (std::size_t m = 0; m < locked.size(); ++m) {
            EXPECT_EQ(load(locked[m].second), locked[m].first);
            EXPECT_EQ(bytes_of_slot(locked[m].second), expected[m]);
        }
    }
    for (auto [slot, offset] : locked) store::UnLock_Page(slot);
    EXPECT_LT(load(locked[0].second), 128);  // back among the direct slots
    EXPECT_EQ(bytes_of_slot(locked[0].second), expected[0]);
    EXPECT_EQ(V_conf_ptr()->budget, 0);
    ASSERT_EQ(V_demount(c), 0);
    EXPECT_EQ(decode_container(p).clean, 1);
}

TEST_F(Store, SmallBudgetEvictsAndWritesBack) {
    V_conf_ptr()->budget = 5000;
    std::string p = path("all.out");
    int c = V_mount(p.c_str());
    int a = V_newarr(c, 1, 72);
    V_set_empt_code(c, a, 0);
    std::uint8_t* pinned = V_fix_elm(c, a, 0);
    ASSERT_NE(pinned, nullptr);
    std::memset(pinned, 0xAB, 72);
    V_chg_elm(c, a, 0);
    for (std::int32_t i = 1; i < 1500; ++i) {
        std::uint8_t* e = V_access(c, a, i);
        ASSERT_NE(e, nullptr) << i;
        std::memset(e, i & 0xff, 72);
        V_chg_elm(c, a, i);
    }
    EXPECT_GE(V_conf_ptr()->budget, 0);
    EXPECT_EQ(V_fix_elm(c, a, 0), pinned);  // fixed: never evicted, never moved
    EXPECT_EQ(pinned[71], 0xAB);
    for (std::int32_t i = 1; i < 1500; ++i) ASSERT_EQ(V_access(c, a, i)[5], i & 0xff) << i;
    EXPECT_EQ(V_unfix_elm(c, a, 0), 0);
    // A fresh index reads as the empty code and raises the end.
    EXPECT_EQ(V_access(c, a, 2000)[0], 0);
    EXPECT_EQ(V_arr_end(c, a), 2001);
    ASSERT_EQ(V_demount(c), 0);
    EXPECT_EQ(V_conf_ptr()->budget, 5000);  // everything charged was given back
    auto d = decode_container(p);
    ASSERT_EQ(d.error, "");
    EXPECT_EQ(d.array(a)->elements.at(0)[0], 0xAB);
    EXPECT_EQ(d.array(a)->elements.at(1499)[0], 1499 & 0xff);
}

// The cache's shortcuts (a run's next elements read with the one asked for,
// changed neighbours written back together, a run extended without a walk of
// the index, no index walk for an element past the end) never change what an
// element holds: runs and single elements, read and written under budgets
// from nearly nothing to plenty, across write-backs and remounts, agree with
// a model, in memory and on disk.
TEST_F(Store, CachedElementsAgreeWithAModelUnderEveryBudget) {
    for (long budget : {300L, 4000L, VConf{}.budget}) {
        SCOPED_TRACE(budget);
        V_conf_ptr()->budget = budget;
        std::string p = path(("m" + std::to_string(budget) + ".out").c_str());
        int c = V_mount(p.c_str());
        const std::int32_t sizes[] = {4, 12};
        const int arrays[] = {V_newarr(c, 1, sizes[0]), V_newarr(c, 1, sizes[1])};
        for (int a : arrays) V_set_empt_code(c, a, 0);
        std::map<std::pair<int, std::int32_t>, std::uint8_t> model;  // (which array, index) -> fill
        std::mt19937 rng(static_cast<unsigned>(budget));
        for (int step = 0; step < 400; ++step) {
            SCOPED_TRACE(step);
            const int k = static_cast<int>(rng() % 2);
            const int a = arrays[k];
            const std::int32_t size = sizes[k];
            // Appending at the end (runs grow), or anywhere (runs split and meet).
            const std::int32_t first =
                rng() % 3 == 0 ? V_arr_end(c, a) : static_cast<std::int32_t>(rng() % 500);
            const int count = 1 + static_cast<int>(rng() % 40);
            const bool write = rng() % 2 == 0;
            for (std::int32_t i = first; i < first + count; ++i) {
                std::uint8_t* e = V_access(c, a, i);
                ASSERT_NE(e, nullptr) << i;
                auto known = model.find({k, i});
                const std::uint8_t expected = known == model.end() ? 0 : known->second;
                ASSERT_EQ(e[0], expected) << i;
                ASSERT_EQ(e[size - 1], expected) << i;
                if (write) {
                    const auto v = static_cast<std::uint8_t>(rng() | 1);
                    std::memset(e, v, static_cast<std::size_t>(size));
                    ASSERT_EQ(V_chg_elm(c, a, i), 0);
                    model[{k, i}] = v;
                }
            }
            switch (rng() % 12) {
                case 0: V_drop_memory(); break;
                case 1:
                    ASSERT_EQ(V_demount(c), 0);
                    c = V_mount(p.c_str());
                    ASSERT_GE(c, 0);
                    break;
                default: break;
            }
            ASSERT_GE(V_conf_ptr()->budget, 0);
        }
        // An end moved down by a caller still finds the elements behind it.
        V_drop_memory();
        ASSERT_EQ(V_set_arr_end(c, arrays[0], 1), 0);
        for (auto [key, v] : model) {
            if (key.first == 0) {
                ASSERT_EQ(V_access(c, arrays[0], key.second)[0], v) << key.second;
            }
        }
        ASSERT_EQ(V_demount(c), 0);
        EXPECT_EQ(V_conf_ptr()->budget, budget);
        auto d = decode_container(p);
        ASSERT_EQ(d.error, "");
        for (auto [key, v] : model)
            ASSERT_EQ(d.array(arrays[key.first])->elements.at(key.second),
                      std::vector<std::uint8_t>(static_cast<std::size_t>(sizes[key.first]), v))
                << key.first << " " << key.second;
        V_exit();
    }
}

TEST_F(Store, ElementsOfIndividualLengthMoveWhenTheyGrow) {
    std::string p = path("all.out");
    int c = V_mount(p.c_str());
    int a = V_newarr(c, 0, 3);
    V_set_empt_code(c, a, 0);
    for (std::int32_t i = 0; i < 20; ++i) {
        ASSERT_EQ(V_set_len(c, a, i, 3 + i), 0);
        std::uint8_t* e = V_access(c, a, i);
        std::memset(e, i + 1, static_cast<std::size_t>(3 + i));
        V_chg_elm(c, a, i);
    }
    V_drop_memory();
    ASSERT_EQ(V_set_len(c, a, 4, 50), 0);  // grows past its slot: a new slot at the end
    std::memset(V_access(c, a, 4), 77, 50);
    V_chg_elm(c, a, 4);
    ASSERT_EQ(V_demount(c), 0);
    auto d = decode_container(p);
    ASSERT_EQ(d.error, "");
    EXPECT_EQ(d.array(a)->elements.at(4), std::vector<std::uint8_t>(50, 77));
    EXPECT_EQ(d.array(a)->elements.at(19), std::vector<std::uint8_t>(22, 20));
    c = V_mount(p.c_str());
    EXPECT_EQ(V_elm_size(c, a, 4), 50);
    EXPECT_EQ(V_access(c, a, 7)[9], 8);

    // Random lengths, growing and shrinking, written back at random moments.
    std::mt19937 rng(7);
    std::map<std::int32_t, std::vector<std::uint8_t>> model;
    for (int step = 0; step < 400; ++step) {
        std::int32_t i = static_cast<std::int32_t>(rng() % 60) + 100;
        auto length = static_cast<std::int32_t>(rng() % 90);
        ASSERT_EQ(V_set_len(c, a, i, length), 0);
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length), static_cast<std::uint8_t>(rng()));
        if (length > 0) {
            ASSERT_EQ(V_wrel(c, a, i, bytes.data()), 0);
        }
        model[i] = bytes;
        if (rng() % 5 == 0) V_drop_memory();
    }
    ASSERT_EQ(V_demount(c), 0);
    auto again = decode_container(p);
    ASSERT_EQ(again.error, "");
    for (const auto& [i, bytes] : model) EXPECT_EQ(again.array(a)->elements.at(i), bytes) << i;
}

TEST_F(Store, ElementCallsOnElementsNotInMemory) {
    int c = V_mount(path("all.out").c_str());
    int a = V_newarr(c, 1, 4);
    EXPECT_EQ(V_chg_elm(c, a, 3), 0);
    EXPECT_EQ(V_error, V_E_NOT_IN_MEMORY);
    V_conf_ptr()->fatal_query = [] { return 1; };
    EXPECT_EQ(V_chg_elm(c, a, 3), 1);
    EXPECT_EQ(V_error, V_E_FATAL);
    V_conf_ptr()->fatal_query = nullptr;

    std::memcpy(V_access(c, a, 1), "abcd", 4);
    std::memcpy(V_access(c, a, 2), "wxyz", 4);
    ASSERT_EQ(V_exchange_elms(c, a, 1, 2), 0);
    char out[4];
    V_rdel(c, a, 1, out);
    EXPECT_EQ(std::string(out, 4), "wxyz");
    V_drop_memory();  // both were marked changed by the exchange, so both are written
    V_rdel(c, a, 2, out);
    EXPECT_EQ(std::string(out, 4), "abcd");
    EXPECT_EQ(V_elm_fstatus(c, a, 2), 1);
    EXPECT_EQ(V_elm_mstatus(c, a, 9), 0);
    EXPECT_EQ(V_access(c, 7, 0), nullptr);
    EXPECT_EQ(V_error, V_E_ARRAY);
    EXPECT_EQ(V_demount(99), -1);
    EXPECT_EQ(V_error, V_E_CONTAINER);
}

TEST_F(Store, TemporaryContainersLiveOnlyWhileMounted) {
    ::setenv("TMPDIR", dir.c_str(), 1);
    auto temporaries = [&] {
        int n = 0;
        for (const auto& e : fs::directory_iterator(dir)) n += e.path().filename().string().rfind("zarn", 0) == 0;
        return n;
    };
    int c = V_mount("");
    ASSERT_GE(c, 0);
    EXPECT_EQ(temporaries(), 1);
    int a = V_newarr(c, 1, 8);
    write_placed(c, a, 0, 3);
    EXPECT_EQ(V_access(c, a, 0)[0], 3);
    ASSERT_EQ(V_demount(c), 0);
    EXPECT_EQ(temporaries(), 0);
    V_mount("");
    int pool = V_mount(nullptr);
    EXPECT_EQ(V_mount(nullptr), pool);
    EXPECT_EQ(V_demount(pool), -1);
    EXPECT_EQ(V_error, V_E_POOL_DEMOUNT);
    EXPECT_EQ(temporaries(), 2);
    V_exit();  // release removes what is left
    EXPECT_EQ(temporaries(), 0);
    ::unsetenv("TMPDIR");
}

// Elements are read through blocks of the file kept in memory: a rewrite of
// an element, an element appended inside a block already read, and a block
// read before the file reached it must all be seen by the next read.
TEST_F(Store, ReadsSeeEveryWriteOfTheFile) {
    std::string p = path("all.out");
    int c = V_mount(p.c_str());
    int a = V_newarr(c, 1, 16);
    int b = V_newarr(c, 1, 16);
    write_placed(c, a, 0, 1);
    ASSERT_EQ(V_access(c, a, 0)[0], 1);  // its block is read now
    V_drop_memory();
    write_placed(c, a, 0, 2);            // rewritten in place
    write_placed(c, b, 0, 3);            // appended behind it, in the same block
    ASSERT_EQ(V_access(c, a, 0)[15], 2);
    ASSERT_EQ(V_access(c, b, 0)[15], 3);
    V_drop_memory();
    for (std::int32_t i = 1; i < 400; ++i) write_placed(c, b, i, static_cast<std::uint8_t>(i));
    for (std::int32_t i = 0; i < 400; i += 7) {
        const std::uint8_t* e = V_access(c, b, i);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e[0], i == 0 ? 3 : static_cast<std::uint8_t>(i)) << i;
    }
    ASSERT_EQ(V_demount(c), 0);
}

TEST_F(Store, FailedReadIsAnErrorNotAnElement) {
    std::string p = path("all.out");
    int c = V_mount(p.c_str());
    int a = V_newarr(c, 1, 16);
    write_placed(c, a, 0, 5);
    os_fail_nth(OsCall::any, 1);
    EXPECT_EQ(V_access(c, a, 0), nullptr);
    EXPECT_EQ(V_error, V_E_IO);
    EXPECT_EQ(V_elm_mstatus(c, a, 0), 0);
    os_fail_clear();
    EXPECT_EQ(V_access(c, a, 0)[15], 5);
}

// Every single failing system call during a workload either leaves a
// complete, clean container or is reported and leaves it marked unclean.
TEST_F(Store, NoWriteFailureIsLostSilently) {
    constexpr std::int32_t kElements = 60;
    std::set<std::int32_t> written;  // elements the workload could change
    auto workload = [&](const std::string& p, bool& reported) {
        int errors = 0;
        written.clear();
        V_conf_ptr()->budget = 1000;
        V_conf_ptr()->error_hook = [] { return 0; };
        int c = V_mount(p.c_str());
        if (c < 0) {
            reported = true;
            return;
        }
        int a = V_newarr(c, 1, 40);
        for (std::int32_t k = 0; k < kElements; ++k) {
            std::int32_t i = (k * 37) % kElements;
            std::uint8_t* e = V_access(c, a, i);
            if (!e) {
                ++errors;
                continue;
            }
            std::memset(e, i + 1, 40);
            V_chg_elm(c, a, i);
            written.insert(i);
        }
        reported = errors > 0 || V_demount(c) != 0;
    };
    std::string reference = path("reference.out");
    bool reported = false;
    workload(reference, reported);
    ASSERT_FALSE(reported);
    long total = 0;
    {
        std::string p = path("count.out");
        os_fail_clear();
        workload(p, reported);
        total = os_calls();
    }
    V_exit();
    ASSERT_GT(total, 10);
    for (long n = 1; n <= total; ++n) {
        SCOPED_TRACE(n);
        std::string p = path("fault.out");
        fs::remove(p);
        os_fail_nth(OsCall::any, n);
        reported = false;
        workload(p, reported);
        os_fail_clear();
        V_exit();
        if (!fs::exists(p)) {
            EXPECT_TRUE(reported);
            continue;
        }
        auto d = decode_container(p);
        // A container that says it is clean must hold everything that was
        // changed (an element whose load failed was never changed).
        if (!reported) {
            EXPECT_EQ(d.clean, 1);
            EXPECT_EQ(written.size(), static_cast<std::size_t>(kElements));
        }
        if (d.error.empty() && d.clean == 1) {
            ASSERT_EQ(d.arrays.size(), 1u);
            for (std::int32_t i : written) {
                ASSERT_EQ(d.arrays[0].elements.count(i), 1u) << "element " << i << " is missing";
                ASSERT_EQ(d.arrays[0].elements.at(i)[0], i + 1) << i;
            }
        }
    }
}

TEST_F(Store, AllocatorsOutsideAndInsideTheStore) {
    void* before = N_malloc(10);
    ASSERT_NE(before, nullptr);
    V_mount(path("all.out").c_str());
    N_free(before);  // the store's free is the system's by default
    EXPECT_EQ(V_malloc(0), nullptr);
    void* p = N_calloc(4, 8);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(static_cast<unsigned char*>(p)[31], 0);
    p = N_realloc(p, 64);
    N_free(p);
    long budget = V_conf_ptr()->budget;
    void* charged = V_incr_mem(7);
    EXPECT_EQ(V_conf_ptr()->budget, budget - 7);
    V_free(charged);
    EXPECT_EQ(V_exit(), 0);
    V_error = 0;
    EXPECT_EQ(V_exit(), 0);
    EXPECT_EQ(V_error, V_E_NOT_STARTED);
    char small[8];
    EXPECT_EQ(SPRINTF(small, sizeof small, "%d-%s", 42, "abcdefgh"), 7);
    EXPECT_STREQ(small, "42-abcd");
}

// A load hook may supply an element's bytes itself; the write hook sees every
// element before it goes to the file.
TEST_F(Store, HooksSupplyAndSeeElements) {
    static std::vector<std::int32_t> written;
    written.clear();
    int c = V_mount(path("all.out").c_str());
    int a = V_newarr(c, 1, 4);
    ASSERT_EQ(V_set_csw(c,
                        [](int cc, int aa, std::int32_t i) {
                            if (i < 100) return 0;  // below 100: the store loads as usual
                            auto* bytes = static_cast<std::uint8_t*>(std::malloc(4));
                            std::memset(bytes, 0x5A, 4);
                            return V_set_elm(cc, aa, i, bytes, 4, 1);
                        },
                        [](int, int, std::int32_t i) {
                            written.push_back(i);
                            return 0;
                        },
                        nullptr),
              0);
    EXPECT_EQ(V_access(c, a, 150)[3], 0x5A);
    write_placed(c, a, 3, 9);
    EXPECT_EQ(written, std::vector<std::int32_t>{3});
    EXPECT_EQ(V_access(c, a, 3)[0], 9);
}

}  // namespace
}  // namespace zarn
