// Virtual files inside containers: random operation sequences checked against
// an in-memory model on plain files, on virtual files with the default budget
// and with a 5000-byte budget; what the containers hold on disk afterwards;
// and the cases where virtual files must behave like plain ones.
#include "file_test_support.h"
#include "store_decoder.h"
#include "zivid/vstore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <sys/wait.h>

namespace zarn {
namespace {

namespace fs = std::filesystem;
using test::readBytes;
using test::writeBytes;

std::string read_all(NFILE* f) {
    std::string out;
    char buffer[256];
    std::size_t n;
    while ((n = nfread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
    return out;
}

// A program's run of the file layer: module number, virtual files on or off,
// and the end of the run as a program ends it.
class VirtualFiles : public ::testing::Test {
protected:
    fs::path dir;

    void SetUp() override {
        char name[] = "/tmp/zarn-vfile-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
        os_fail_clear();
        start_program(2, true);
    }
    void TearDown() override {
        os_fail_clear();
        dava_use = 1;  // so that plain handles a test left open are closed too
        end_program(1);
        fs::remove_all(dir);
    }
    // A fresh start of the layer, as in a new process.
    static void start_program(int module, bool virtual_files) {
        test::restart_file_layer(module, virtual_files);
    }
    // Ends the run: closes the layer with the status and releases the store,
    // as nexit does before the process ends. The result of CloseNfile.
    static int end_program(int status) {
        int result = CloseNfile(status);
        virtual_release_store(false);
        return result;
    }
    std::string path(const std::string& name) const { return (dir / name).string(); }
    void write_built_in_ext() const { writeBytes(dir / "0.ext", ext_table_image(2)); }
    // A whole virtual file written, or read back ("no file" when it cannot be opened).
    void put_file(const std::string& name, const std::string& text, const char* mode = "w") const {
        NFILE* f = nfopen(path(name), mode);
        ASSERT_NE(f, nullptr) << name << " code " << nfile_errno;
        nfputs(text.c_str(), f);
        ASSERT_EQ(nfclose(f), 0);
    }
    std::string file_text(const std::string& name) const {
        NFILE* f = nfopen(path(name), "r");
        if (!f) return "no file";
        std::string text = read_all(f);
        nfclose(f);
        return text;
    }
};

// ---- single behaviours --------------------------------------------------

TEST_F(VirtualFiles, FullBlockWriteLeavesAnEmptyLastBlock) {
    NFILE* f = nfopen(path("12.ins"), "w+");
    ASSERT_NE(f, nullptr);
    ASSERT_NE(f->container, nullptr);
    std::string data(64, 'x');
    ASSERT_EQ(nfwrite(data.data(), 1, 64, f), 64u);
    EXPECT_EQ(f->length, 64);
    EXPECT_EQ(f->last_fill, 0);
    EXPECT_EQ(f->last_block, f->first_block + 1);
    ASSERT_EQ(nrewind(f), 0);
    EXPECT_EQ(read_all(f), data);
    char byte;
    EXPECT_EQ(nfread(&byte, 1, 1, f), 0u);
    // At the end a write appends.
    ASSERT_EQ(nfseek(f, 64, SEEK_SET), 0);
    ASSERT_EQ(nfputs("tail", f), 'l');
    EXPECT_EQ(nfputs("", f), 0);
    EXPECT_EQ(f->length, 68);
    ASSERT_EQ(nfclose(f), 0);
}

TEST_F(VirtualFiles, SeekOutcomesOnAHundredByteFile) {
    NFILE* f = nfopen(path("5.ins"), "w+");
    ASSERT_NE(f, nullptr);
    std::string data(100, 'q');
    nfwrite(data.data(), 1, data.size(), f);
    struct Case {
        long start, offset;
        int whence, result;
        long position;
    };
    // From the end the offset counts as on a plain file: negative is backwards.
    const Case cases[] = {
        {0, -10, SEEK_END, 0, 90},   {0, 1, SEEK_END, 15, 100},  {0, -101, SEEK_END, 16, 0},
        {0, 200, SEEK_SET, 15, 100}, {0, -1, SEEK_SET, 16, 0},   {3, -5, SEEK_CUR, 16, 0},
        {50, 14, SEEK_CUR, 0, 64},   {70, 0, SEEK_END, 0, 100},  {10, 3, 7, 17, 10},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.start << " " << k.offset << " " << k.whence);
        ASSERT_EQ(nfseek(f, k.start, SEEK_SET), 0);
        EXPECT_EQ(nfseek(f, k.offset, k.whence), k.result);
        EXPECT_EQ(nfile_errno, k.result);
        EXPECT_EQ(nftell(f), k.position);
    }
    ASSERT_EQ(nfseek(f, 0, SEEK_SET), 0);
    EXPECT_EQ(nungetc('a', f), -1);
    ASSERT_EQ(nfseek(f, 5, SEEK_SET), 0);
    EXPECT_EQ(nungetc('a', f), 0);
    EXPECT_EQ(nftell(f), 4);
    EXPECT_EQ(nfilelength(nfileno(f)), 100);
    EXPECT_EQ(nchsize(nfileno(f), 101), -1);
    EXPECT_EQ(nfilelength(nfileno(f)), 100);
    EXPECT_EQ(nchsize(nfileno(f), 64), 0);
    EXPECT_EQ(nftell(f), 4);
    ASSERT_EQ(nfseek(f, 0, SEEK_END), 0);
    EXPECT_EQ(nftell(f), 64);
    ASSERT_EQ(nfclose(f), 0);
}

TEST_F(VirtualFiles, LinesAppendAndTheLastLineWithoutNewline) {
    NFILE* f = nfopen(path("3.ins"), "w");
    ASSERT_EQ(nfputs("first\nsecond", f), 'd');
    ASSERT_EQ(nfclose(f), 0);
    // Append mode writes at the end even after a seek back.
    f = nfopen(path("3.ins"), "a+");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(nfseek(f, 0, SEEK_SET), 0);
    ASSERT_EQ(nfputs("!\nthird", f), 'd');
    ASSERT_EQ(nfseek(f, 0, SEEK_SET), 0);
    char line[64];
    ASSERT_NE(nfgets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, "first\n");
    ASSERT_NE(nfgets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, "second!\n");
    ASSERT_NE(nfgets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, "third");
    EXPECT_EQ(nfgets(line, sizeof line, f), nullptr);
    EXPECT_EQ(nfile_errno, nfcode::virtual_eof);
    ASSERT_EQ(nfclose(f), 0);
}

TEST_F(VirtualFiles, OpenConflictsAndRefusals) {
    // A read open of a file never written fails, but mounts the container.
    EXPECT_EQ(nfopen(path("7.ins"), "r"), nullptr);
    EXPECT_EQ(nfile_errno, nfcode::no_such_file);
    EXPECT_NE(dava_all.handle, -1);
    NFILE* a = nfopen(path("7.ins"), "w");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(nfopen(path("7.ins"), "r"), nullptr);
    EXPECT_EQ(nfile_errno, nfcode::already_open);
    // Another file of the extension cannot be created while one is open...
    EXPECT_EQ(nfopen(path("8.ins"), "w"), nullptr);
    EXPECT_EQ(nfile_errno, nfcode::already_open);
    EXPECT_EQ(nfopen(path("9.ins"), "rt"), nullptr);
    EXPECT_EQ(nfile_errno, nfcode::not_on_virtual);
    nfputs("seven", a);
    ASSERT_EQ(nfclose(a), 0);
    // ...and a failed open leaves no open mark behind.
    NFILE* b = nfopen(path("8.ins"), "w");
    ASSERT_NE(b, nullptr);
    NFILE* c = nfopen(path("7.ins"), "r");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(read_all(c), "seven");
    EXPECT_EQ(nfclose(c), 0);
    EXPECT_EQ(nfclose(b), 0);
    // Single extension: every stem names file 1; stem 0 of another is plain.
    NFILE* g = nfopen(path("0.mln"), "w");
    nfputs("modules", g);
    nfclose(g);
    g = nfopen(path("7.mln"), "r");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(read_all(g), "modules");
    nfclose(g);
    g = nfopen(path("0.ins"), "w");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->container, nullptr);
    nfclose(g);
    EXPECT_TRUE(fs::exists(dir / "0.ins"));
    EXPECT_EQ(nfopen(path("averyveryverylongname.mln"), "w"), nullptr);
    EXPECT_EQ(nfile_errno, nfcode::not_on_virtual);
}

TEST_F(VirtualFiles, RemovedFileIsGoneUntilWrittenAgain) {
    NFILE* f = nfopen(path("4.ins"), "w");
    nfputs(std::string(150, 'r').c_str(), f);
    std::int32_t first = f->first_block;
    nfclose(f);
    ASSERT_EQ(nremove(path("4.ins")), 0);
    EXPECT_EQ(nfopen(path("4.ins"), "r"), nullptr);
    EXPECT_EQ(nfile_errno, nfcode::no_such_file);
    EXPECT_EQ(nremove(path("4.ins")), -1);
    f = nfopen(path("4.ins"), "w+");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->first_block, first);
    EXPECT_EQ(f->length, 0);
    nfputs("new", f);
    nrewind(f);
    EXPECT_EQ(read_all(f), "new");
    nfclose(f);
}

TEST_F(VirtualFiles, ReadOnlyOpenAndReadOnlyContainer) {
    put_file("2.ins", "kept", "w");
    ASSERT_EQ(end_program(0), 0);

    start_program(3, true);
    NFILE* f = nfopen(path("2.ins"), "ro");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(dava_all.read_only, 1);
    EXPECT_EQ(nfopen(path("3.ins"), "ro"), nullptr);  // one read-only file per extension
    EXPECT_EQ(nfile_errno, nfcode::already_open);
    EXPECT_EQ(nfopen(path("2.ins"), "ro"), nullptr);  // and a refused open keeps the mark
    EXPECT_EQ(nfopen(path("3.ins"), "ro"), nullptr);
    EXPECT_EQ(nfile_errno, nfcode::already_open);
    EXPECT_EQ(nfopen(path("3.ins"), "w"), nullptr);
    EXPECT_EQ(nfile_errno, nfcode::read_only_container);
    EXPECT_EQ(read_all(f), "kept");
    nfclose(f);
    EXPECT_EQ(file_text("2.ins"), "kept");  // an ordinary read in the read-only container
    auto before = readBytes(dir / "all.out");
    ASSERT_EQ(end_program(0), 0);
    EXPECT_EQ(readBytes(dir / "all.out"), before);  // a read-only run leaves it untouched
}

// Runs `body` in a child process (a program of its own) and gives back its
// exit status.
template <typename Body>
int in_child(Body body) {
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        body();
        _exit(99);  // the body ends the program itself
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(VirtualFiles, NextProgramReadsTheTableAndAppends) {
    put_file("12.ins", "from san\n", "w");
    put_file("0.gn", "names", "w");
    ASSERT_EQ(end_program(0), 0);

    int status = in_child([&] {
        start_program(3, true);
        NFILE* g = nfopen(path("12.ins"), "a");
        if (!g) _exit(98);
        nfputs("from dan\n", g);
        nfclose(g);
        NFILE* h = nfopen(path("5.ar"), "w");  // io.out comes into being
        if (!h) _exit(97);
        nfputs("sections", h);
        nfclose(h);
        nexit(0);
    });
    ASSERT_EQ(status, 0);
    auto table = readBytes(dir / "0.ext");
    ASSERT_EQ(table.size(), ext_file_size);
    EXPECT_EQ(table[4], 3);  // creator

    start_program(4, true);
    EXPECT_EQ(file_text("12.ins"), "from san\nfrom dan\n");
    EXPECT_EQ(file_text("5.ar"), "sections");
    EXPECT_EQ(file_text("3.gn"), "names");
}

TEST_F(VirtualFiles, DatabaseProblemsFailEveryOpen) {
    put_file("12.ins", "data", "w");
    ASSERT_EQ(end_program(0), 0);

    // A container left unclean by a program that ended abnormally.
    start_program(3, true);
    put_file("12.ins", "more", "a");
    ASSERT_EQ(end_program(-1), 0);
    EXPECT_EQ(testing::decode_container(path("all.out")).clean, 0);
    start_program(3, true);
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(nfopen(path("12.ins"), "r"), nullptr);
        EXPECT_EQ(nfile_errno, nfcode::init_failed);
        // The caller is told which container to blame, and what to do.
        EXPECT_EQ(nfile_open_problem().path, path("all.out"));
        EXPECT_NE(nfile_open_problem().what.find("not closed cleanly"), std::string::npos);
        EXPECT_NE(nfile_open_problem().what.find("afresh"), std::string::npos);
    }
    end_program(-1);

    // A directory element that cannot describe a chain is refused.
    fs::remove(dir / "all.out");
    start_program(2, true);
    put_file("12.ins", "data");
    const ExtEntry& row = ext_array[static_cast<std::size_t>(ext_find_row("ins"))];
    std::uint8_t* element = V_access(dava_all.handle, row.directory_array, 12);
    ASSERT_NE(element, nullptr);
    element[12] = 70;  // last fill past the block
    V_chg_elm(dava_all.handle, row.directory_array, 12);
    EXPECT_EQ(nfopen(path("12.ins"), "r"), nullptr);
    EXPECT_EQ(nfile_errno, nfcode::element_access);
    end_program(-1);

    // A missing or mismatched 0.ext fails the first open and every later one.
    for (bool missing : {true, false}) {
        SCOPED_TRACE(missing);
        if (missing) fs::remove(dir / "0.ext");
        else writeBytes(dir / "0.ext", std::vector<std::uint8_t>{0xCF, 0x2E, 0xD8, 0x05, 13, 0, 0, 0});
        start_program(3, true);
        for (int attempt = 0; attempt < 2; ++attempt) {
            EXPECT_EQ(nfopen(path("7.ins"), "w"), nullptr);
            EXPECT_EQ(nfile_errno, nfcode::init_failed);
            // Blamed when it is there but wrong; a missing one is a missing database.
            EXPECT_EQ(nfile_open_problem().path, missing ? "" : path("0.ext"));
        }
        end_program(0);
    }
}

// A program that creates a database starts it afresh: nothing of an earlier
// run is kept or grows, whatever state that run left it in, and files that
// merely bear the layer's names are never taken for its own.
TEST_F(VirtualFiles, CreatorStartsTheDatabaseAfresh) {
    const std::string text(3000, 's');
    auto run_creator = [&] {
        start_program(2, true);
        put_file("12.ins", text);
        put_file("0.gn", "names");
        return end_program(0);
    };
    ASSERT_EQ(run_creator(), 0);
    const auto size = fs::file_size(dir / "all.out");
    ASSERT_EQ(run_creator(), 0);
    EXPECT_EQ(fs::file_size(dir / "all.out"), size);

    // Left by a killed run: an unclean container and a 0.ext replacement cut short.
    start_program(3, true);
    put_file("12.ins", "half", "a");
    ASSERT_EQ(end_program(-1), 0);
    test::writeText(dir / "0.ext.Ab12Cd", "partial");
    ASSERT_EQ(run_creator(), 0);
    EXPECT_FALSE(fs::exists(dir / "0.ext.Ab12Cd"));
    EXPECT_EQ(testing::decode_container(path("all.out")).clean, 1);
    EXPECT_EQ(fs::file_size(dir / "all.out"), size);
    start_program(3, true);
    EXPECT_EQ(file_text("12.ins"), text);
    end_program(0);

    // A stranger's file under a container's name, or a link there, is refused and left alone.
    fs::remove(dir / "all.out");
    const std::vector<std::uint8_t> zeros(4096, 0);
    writeBytes(dir / "all.out", zeros);
    test::writeText(dir / "mine.out", "mine");
    for (bool link : {false, true}) {
        SCOPED_TRACE(link);
        if (link) {
            fs::remove(dir / "all.out");
            fs::create_symlink(dir / "mine.out", dir / "all.out");
        }
        start_program(2, true);
        EXPECT_EQ(nfopen(path("12.ins"), "w"), nullptr);
        EXPECT_EQ(nfile_errno, nfcode::init_failed);
        EXPECT_EQ(nfile_open_problem().path, path("all.out"));
        EXPECT_NE(nfile_open_problem().what.find("is not a database container"), std::string::npos);
        EXPECT_EQ(end_program(0), 0);
    }
    EXPECT_TRUE(fs::is_symlink(dir / "all.out"));
    EXPECT_EQ(readBytes(dir / "mine.out"), std::vector<std::uint8_t>({'m', 'i', 'n', 'e'}));
}

// Every sync of a close may fail: the container must then never say clean.
TEST_F(VirtualFiles, FailedSyncNeverLeavesACleanMark) {
    put_file("12.ins", "first");
    ASSERT_EQ(end_program(0), 0);
    long syncs = 0;
    {
        start_program(3, true);
        put_file("12.ins", "second", "a");
        os_fail_clear();
        ASSERT_EQ(end_program(0), 0);
        syncs = os_calls(OsCall::fsync);
    }
    ASSERT_GE(syncs, 4);  // 0.ext and its directory, the container's data and its mark
    for (long n = 1; n <= syncs; ++n) {
        SCOPED_TRACE(n);
        start_program(3, true);
        put_file("12.ins", "+", "a");
        os_fail_nth(OsCall::fsync, n);
        EXPECT_EQ(end_program(0), -1);
        os_fail_clear();
        EXPECT_EQ(testing::decode_container(path("all.out")).clean, 0);
        // Put the database back for the next round.
        start_program(2, true);
        put_file("12.ins", "first");
        ASSERT_EQ(end_program(0), 0);
    }
}

TEST_F(VirtualFiles, EachDirectoryHasItsOwnContainers) {
    fs::create_directories(dir / "other");
    put_file("12.ins", "first database");
    NFILE* b = nfopen(path("other/12.ins"), "w");
    ASSERT_NE(b, nullptr);
    EXPECT_NE(b->container, &dava_all);
    nfputs("second database", b);
    nfclose(b);
    EXPECT_EQ(file_text("12.ins"), "first database");
    ASSERT_EQ(end_program(0), 0);
    ASSERT_TRUE(fs::exists(dir / "other" / "all.out"));
    ASSERT_TRUE(fs::exists(dir / "other" / "0.ext"));

    // The next program may open them in either order.
    start_program(3, true);
    EXPECT_EQ(file_text("other/12.ins"), "second database");
    EXPECT_EQ(file_text("12.ins"), "first database");
    ASSERT_EQ(end_program(0), 0);
    EXPECT_EQ(testing::decode_container(path("other/all.out")).clean, 1);
}

TEST_F(VirtualFiles, TemporaryContainerGoesAtTheEnd) {
    ::setenv("TMPDIR", dir.c_str(), 1);
    start_program(3, true);
    write_built_in_ext();
    NFILE* f = nfopen(path("4.fpr"), "w+");
    ASSERT_NE(f, nullptr);
    nfputs(std::string(300, 't').c_str(), f);
    nrewind(f);
    EXPECT_EQ(read_all(f), std::string(300, 't'));
    auto temporaries = [&] {
        int n = 0;
        for (const auto& e : fs::directory_iterator(dir)) n += e.path().filename().string().rfind("zarn", 0) == 0;
        return n;
    };
    EXPECT_EQ(temporaries(), 1);
    nfclose(f);
    ASSERT_EQ(end_program(0), 0);
    EXPECT_EQ(temporaries(), 0);
    ::unsetenv("TMPDIR");
}

TEST_F(VirtualFiles, FailedWriteBackEndsTheProgramWithACode) {
    write_built_in_ext();
    int status = in_child([&] {
        start_program(8, true);  // the 5000-byte budget: blocks are evicted early
        NFILE* f = nfopen(path("9.ins"), "w");
        if (!f) _exit(98);
        os_fail_nth(OsCall::pwrite, 3);  // one write-back fails; 0.ext is still written
        std::string block(64, 'w');
        for (int k = 0; k < 400; ++k) nfwrite(block.data(), 1, block.size(), f);
        nfclose(f);
        nexit(0);
    });
    EXPECT_EQ(status, 250);  // exit status -6
    EXPECT_EQ(readBytes(dir / "0.ext")[4], 8);
    // Closed first and ended later, as zarn.san does: the end still knows.
    fs::remove(dir / "all.out");
    write_built_in_ext();
    status = in_child([&] {
        start_program(8, true);
        NFILE* f = nfopen(path("9.ins"), "w");
        if (!f) _exit(98);
        os_fail_nth(OsCall::pwrite, 3);
        std::string block(64, 'w');
        for (int k = 0; k < 400; ++k) nfwrite(block.data(), 1, block.size(), f);
        if (CloseNfile(0) != -1 || !nfile_close_problem()) _exit(97);
        nexit(0);
    });
    EXPECT_EQ(status, 250);
    // Nothing claims to be complete: the container is refused at next mount.
    start_program(8, true);
    EXPECT_EQ(nfopen(path("9.ins"), "r"), nullptr);
    EXPECT_EQ(nfile_errno, nfcode::init_failed);
}

// ---- the differential test --------------------------------------------

struct ModelHandle {
    std::string name;
    bool can_read = false, can_write = false, append = false;
    std::int64_t position = 0;
    bool last_was_write = false;
};

enum class Variant { plain, virtual_default, virtual_small };

struct Session {
    std::map<std::string, std::string> files;  // the model
    std::map<int, ModelHandle> model_handles;
    std::map<int, NFILE*> handles;
    int next_id = 0;
};

const char* const kNames[] = {"1.ins", "2.ins", "13.ins", "4.ar", "6.ar", "0.gn"};

std::string extension_of(const std::string& name) { return name.substr(name.find('.') + 1); }

class Differential : public VirtualFiles, public ::testing::WithParamInterface<Variant> {
protected:
    void start(Variant v, bool first) {
        // Both modules read 0.ext at their first open, so the database
        // starts from an empty table; module 8 has the 5000-byte budget.
        if (first && v != Variant::plain) write_built_in_ext();
        start_program(v == Variant::virtual_small ? 8 : 3, v != Variant::plain);
    }

    void check_container_contents(const Session& run) {
        // What the containers hold on disk must be exactly the model.
        std::vector<std::uint8_t> table = readBytes(dir / "0.ext");
        ASSERT_EQ(table.size(), ext_file_size);
        std::int32_t creator = 0;
        ASSERT_EQ(ext_table_load(table, creator), ExtLoad::loaded);
        for (const char* container : {"all.out", "io.out"}) {
            auto decoded = testing::decode_container(path(container));
            ASSERT_EQ(decoded.error, "") << container;
            EXPECT_EQ(decoded.clean, 1) << container;
        }
        for (const auto& [name, content] : run.files) {
            const ExtEntry& row = ext_array[static_cast<std::size_t>(ext_find_row(extension_of(name)))];
            auto decoded = testing::decode_container(path(row.container->file_name));
            const auto* directory = decoded.array(row.directory_array);
            const auto* data = decoded.array(row.data_array);
            ASSERT_TRUE(directory && data) << name;
            std::int32_t number = row.single ? 1 : std::stoi(name);
            const auto& element = directory->elements.at(number);
            ByteReader r(element);
            std::int32_t first = r.i32(), last = r.i32(), length = r.i32(), fill = r.i32();
            EXPECT_EQ(length, static_cast<std::int32_t>(content.size())) << name;
            std::string chained;
            std::int32_t block = first, previous = -1;
            for (int guard = 0; guard < 100000; ++guard) {
                const auto& bytes = data->elements.at(block);
                ByteReader links({bytes.data() + 64, 8});
                EXPECT_EQ(links.i32(), previous) << name << " block " << block;
                std::int32_t next = links.i32();
                std::int32_t used = block == last ? fill : 64;
                chained.append(bytes.begin(), bytes.begin() + used);
                if (block == last) {
                    EXPECT_EQ(next, 2147483647) << name;
                    break;
                }
                ASSERT_GT(next, block) << name;
                previous = block;
                block = next;
            }
            EXPECT_EQ(chained, content) << name;
        }
    }
};

TEST_P(Differential, RandomSequencesAgreeWithTheModel) {
    const Variant variant = GetParam();
    const bool is_virtual = variant != Variant::plain;
    start(variant, true);
    Session run;
    std::mt19937 rng(20261214u + static_cast<unsigned>(variant));
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    auto open_extension = [&](const std::string& ext) {
        for (const auto& [id, h] : run.model_handles)
            if (extension_of(h.name) == ext) return true;
        return false;
    };
    auto close_all = [&] {
        for (auto& [id, f] : run.handles) ASSERT_EQ(nfclose(f), 0);
        run.handles.clear();
        run.model_handles.clear();
    };
    // Keeps stdio's rule that reads and writes on one stream are separated by
    // a positioning call; harmless on virtual handles.
    auto switch_direction = [&](int id, bool writing) {
        ModelHandle& m = run.model_handles[id];
        if (m.last_was_write != writing) {
            ASSERT_EQ(nfseek(run.handles[id], 0, SEEK_CUR), 0);
        }
        m.last_was_write = writing;
    };

    for (int step = 0; step < 2500; ++step) {
        SCOPED_TRACE(step);
        int op = pick(100);
        if (run.handles.empty() || op < 12) {  // open
            std::string name = kNames[pick(6)];
            if (open_extension(extension_of(name))) continue;
            static const char* const modes[] = {"r", "r+", "w", "w+", "a", "a+", "rb", "W"};
            std::string mode = modes[pick(8)];
            bool exists = run.files.count(name) != 0;
            NFILE* f = nfopen(path(name), mode);
            char letter = static_cast<char>(std::tolower(mode[0]));
            if (letter == 'r' && !exists) {
                ASSERT_EQ(f, nullptr);
                if (is_virtual) {
                    EXPECT_EQ(nfile_errno, nfcode::no_such_file);
                }
                continue;
            }
            ASSERT_NE(f, nullptr) << name << " " << mode << " code " << nfile_errno;
            EXPECT_EQ(f->container != nullptr, is_virtual);
            ModelHandle m{name};
            m.can_read = letter == 'r' || mode.find('+') != std::string::npos;
            m.can_write = letter != 'r' || mode.find('+') != std::string::npos;
            m.append = letter == 'a';
            if (letter == 'w') run.files[name].clear();
            run.files[name];  // 'a' and 'w' create
            if (m.append) {
                ASSERT_EQ(nfseek(f, 0, SEEK_END), 0);
                m.position = static_cast<std::int64_t>(run.files[name].size());
            }
            int id = run.next_id++;
            run.handles[id] = f;
            run.model_handles[id] = m;
            continue;
        }
        auto it = std::next(run.handles.begin(), pick(static_cast<int>(run.handles.size())));
        int id = it->first;
        NFILE* f = it->second;
        ModelHandle& m = run.model_handles[id];
        std::string& content = run.files[m.name];
        if (op < 40 && m.can_write) {  // write
            std::string data;
            int n = pick(4) == 0 ? 64 * (1 + pick(3)) : pick(150);
            for (int k = 0; k < n; ++k) data.push_back(pick(8) == 0 ? '\n' : static_cast<char>('a' + pick(26)));
            switch_direction(id, true);
            ASSERT_EQ(nfwrite(data.data(), 1, data.size(), f), data.size());
            if (m.append) m.position = static_cast<std::int64_t>(content.size());
            content.replace(static_cast<std::size_t>(m.position),
                            std::min(data.size(), content.size() - static_cast<std::size_t>(m.position)), data);
            m.position += static_cast<std::int64_t>(data.size());
        } else if (op < 60 && m.can_read) {  // read, gets or getc
            switch_direction(id, false);
            std::size_t left = content.size() - static_cast<std::size_t>(m.position);
            int kind = pick(3);
            if (kind == 0) {
                std::size_t want = static_cast<std::size_t>(pick(200));
                std::string got(want, '\0');
                std::size_t n = nfread(got.data(), 1, want, f);
                ASSERT_EQ(n, std::min(want, left));
                got.resize(n);
                ASSERT_EQ(got, content.substr(static_cast<std::size_t>(m.position), n));
                m.position += static_cast<std::int64_t>(n);
            } else if (kind == 1) {
                int size = 2 + pick(90);
                std::vector<char> buffer(static_cast<std::size_t>(size));
                char* line = nfgets(buffer.data(), size, f);
                std::string expected = content.substr(static_cast<std::size_t>(m.position),
                                                      static_cast<std::size_t>(size - 1));
                if (auto nl = expected.find('\n'); nl != std::string::npos) expected.resize(nl + 1);
                if (expected.empty()) {
                    ASSERT_EQ(line, nullptr);
                } else {
                    ASSERT_NE(line, nullptr);
                    ASSERT_EQ(std::string(line), expected);
                }
                m.position += static_cast<std::int64_t>(expected.size());
            } else {
                int c = nfgetc(f);
                if (left == 0) {
                    ASSERT_EQ(c, -1);
                } else {
                    ASSERT_EQ(c, static_cast<unsigned char>(content[static_cast<std::size_t>(m.position)]));
                    m.position += 1;
                }
            }
        } else if (op < 75) {  // seek from the start, the position or the end
            std::int64_t length = static_cast<std::int64_t>(content.size());
            std::int64_t target = length == 0 ? 0 : pick(static_cast<int>(length) + 1);
            int whence = pick(3);
            long offset = static_cast<long>(whence == 0   ? target
                                            : whence == 1 ? target - m.position
                                                          : target - length);
            ASSERT_EQ(nfseek(f, offset, whence), 0);
            m.position = target;
            m.last_was_write = false;
            ASSERT_EQ(nftell(f), target);
        } else if (op < 80 && m.can_write && is_virtual) {  // shorten
            std::size_t length = content.empty() ? 0 : static_cast<std::size_t>(pick(static_cast<int>(content.size()) + 1));
            ASSERT_EQ(nchsize(nfileno(f), static_cast<long>(length)), 0);
            content.resize(length);
            ASSERT_EQ(nfseek(f, 0, SEEK_SET), 0);
            m.position = 0;
            m.last_was_write = false;
        } else if (op < 92) {  // close
            ASSERT_EQ(nfclose(f), 0);
            run.handles.erase(id);
            run.model_handles.erase(id);
        } else if (op < 97) {  // remove a closed file
            std::string name = kNames[pick(6)];
            bool open = false;
            for (const auto& [k, h] : run.model_handles) open |= h.name == name;
            if (open || open_extension(extension_of(name))) continue;
            int result = nremove(path(name));
            ASSERT_EQ(result, run.files.erase(name) ? 0 : -1) << name;
        } else {  // the program ends and the next one starts on the same database
            close_all();
            ASSERT_EQ(end_program(0), is_virtual ? 0 : 1);
            start(variant, false);
        }
    }
    close_all();
    ASSERT_EQ(end_program(0), is_virtual ? 0 : 1);
    if (is_virtual) {
        check_container_contents(run);
    } else {
        for (const auto& [name, content] : run.files) {
            auto bytes = readBytes(dir / name);
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), content) << name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Store, Differential,
                         ::testing::Values(Variant::plain, Variant::virtual_default, Variant::virtual_small),
                         [](const auto& info) {
                             switch (info.param) {
                             case Variant::plain: return std::string("Plain");
                             case Variant::virtual_default: return std::string("VirtualDefaultBudget");
                             default: return std::string("VirtualBudget5000");
                             }
                         });

}  // namespace
}  // namespace zarn
