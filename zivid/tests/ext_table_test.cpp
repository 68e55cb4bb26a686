// The extension table file 0.ext: its exact layout, the hand-over of array
// numbers from one program to the next, the version message, damaged files,
// and a write that fails at the end of a program.
#include "zivid/tests/file_test_support.h"

namespace zarn {
namespace {

using test::FileLayerTest;
using test::readBytes;
using test::writeBytes;

using ExtTable = FileLayerTest;

// Starts the layer as the first virtual open of `name` would.
int start_layer(const std::string& name) { return init_NFILE(name, name.rfind('/') + 1); }

struct ExpectedRow {
    const char* extension;
    std::int32_t container;  // 0 all.out, 1 io.out, 2 parser.out, 3 gen.out, 4 temporary
    std::int32_t single;
};

// The whole built-in table, in file order.
const ExpectedRow expected_rows[ext_rows] = {
    {"mln", 0, 1}, {"gn", 0, 1},  {"dgn", 0, 1}, {"tgn", 0, 1}, {"mod", 0, 1}, {"ln", 0, 0},  {"dln", 0, 0},
    {"tln", 0, 0}, {"dcb", 0, 0}, {"ins", 0, 0}, {"ni", 0, 0},  {"ard", 0, 0}, {"do", 0, 0},  {"@", 0, 0},
    {"cb", 2, 0},  {"fpr", 4, 0}, {"io", 0, 0},  {"ds", 0, 1},  {"fn", 0, 1},  {"dio", 0, 0}, {"ar", 1, 0},
    {"vl", 0, 0},  {"dvl", 0, 0}, {"dar", 1, 0}, {"con", 1, 0}, {"als", 1, 0}, {"len", 0, 0}, {"pgb", 4, 0},
    {"dhi", 1, 0}, {"swp", 4, 1}, {"pws", 4, 0}, {"eqv", 0, 0}, {"dtm", 0, 0}, {"rec", 1, 0}, {"txt", 0, 0},
    {"tm", 0, 0},  {"cal", 1, 0}, {"des", 0, 0}, {"lpf", 0, 0}, {"nln", 0, 0}, {"fmd", 3, 0}, {"tmp", 4, 1},
    {"ad1", 0, 0}, {"dsd", 1, 0}, {"rc", 1, 0},  {"bgr", 0, 0}, {"ugr", 0, 0}, {"tds", 4, 0}, {"lan", 1, 0},
    {"lx1", 0, 0}, {"vd1", 0, 0},
};

TEST_F(ExtTable, GoldenFileFieldByField) {
    dava_use = 1;
    name_of_me = program_number::syntax;  // zarn.san creates the database from the built-in table
    ASSERT_EQ(start_layer(path("0.gn")), 0);
    ext_array[1].directory_array = 0;   // gn
    ext_array[1].data_array = 1;
    ext_array[9].directory_array = 2;   // ins
    ext_array[9].data_array = 3;
    ext_array[15].directory_array = 6;  // fpr lives in the temporary container
    ext_array[15].data_array = 7;
    ASSERT_EQ(CloseNfile(0), 0);

    auto bytes = readBytes(path("0.ext"));
    ASSERT_EQ(bytes.size(), 1028u);
    ByteReader in(bytes);
    EXPECT_EQ(in.i32(), 98052800);
    EXPECT_EQ(in.i32(), 2);
    for (std::size_t i = 0; i < ext_rows; ++i) {
        const ExpectedRow& row = expected_rows[i];
        EXPECT_EQ(in.fixed(4), row.extension) << "row " << i;
        EXPECT_EQ(in.i32(), row.container) << "row " << i;
        std::int32_t directory = in.i32();
        std::int32_t data = in.i32();
        std::int32_t want_directory = i == 1 ? 0 : i == 9 ? 2 : -1;
        EXPECT_EQ(directory, want_directory) << "row " << i;
        EXPECT_EQ(data, want_directory == -1 ? -1 : want_directory + 1) << "row " << i;
        EXPECT_EQ(in.i32(), row.single) << "row " << i;
    }
    EXPECT_TRUE(in.ok());
    EXPECT_TRUE(in.at_end());
    // The temporary container's rows are reset in memory as well.
    EXPECT_EQ(ext_array[15].directory_array, -1);
    EXPECT_EQ(ext_array[15].data_array, -1);
    EXPECT_EQ(ext_array[ext_rows].extension, "");
    EXPECT_EQ(ext_array[ext_rows].single, 1);
}

TEST_F(ExtTable, NextProgramReadsTheNumbersAndWritesThemBack) {
    dava_use = 1;
    name_of_me = program_number::syntax;
    ASSERT_EQ(start_layer(path("0.mln")), 0);
    ext_array[9].directory_array = 4;
    ext_array[9].data_array = 5;
    ASSERT_EQ(CloseNfile(0), 0);

    ext_reset_table();
    Ext_open[9] = 3;
    name_of_me = program_number::data;  // zarn.dan reads the table at its first virtual open
    ASSERT_EQ(start_layer(path("1.ins")), 0);
    EXPECT_EQ(ext_array[9].directory_array, 4);
    EXPECT_EQ(ext_array[9].data_array, 5);
    EXPECT_EQ(Ext_open[9], -1);
    ext_array[20].directory_array = 0;  // ar, in io.out
    ext_array[20].data_array = 1;
    ASSERT_EQ(CloseNfile(0), 0);

    auto bytes = readBytes(path("0.ext"));
    ByteReader in(bytes);
    in.seek(4);
    EXPECT_EQ(in.i32(), 3);
    in.seek(8 + 9 * 20 + 8);
    EXPECT_EQ(in.i32(), 4);
    in.seek(8 + 20 * 20 + 8);
    EXPECT_EQ(in.i32(), 0);
    EXPECT_EQ(in.i32(), 1);
}

TEST_F(ExtTable, VersionMismatchPrintsTheMessageAndFailsEveryVirtualOpen) {
    struct Case {
        std::int32_t stamp;
        std::int32_t creator;
        const char* message;
    };
    const Case cases[] = {
        {98052799, 13, "\nError: DAVA files created by , that was compiled with younger version of ZIVID.\n"},
        {98052801, 2, "\nError: DAVA files created by zarn.san, that was compiled with older version of ZIVID.\n"},
    };
    for (const Case& c : cases) {
        ByteWriter image;
        image.i32(c.stamp);
        image.i32(c.creator);
        image.zeros(ext_rows * 20);
        auto original = image.take();
        writeBytes(path("0.ext"), original);

        dava_use = 1;
        name_of_me = program_number::data;
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(nfopen(path("2.ins"), "r"), nullptr);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.message);
        EXPECT_EQ(nfile_errno, nfcode::init_failed);
        // Later opens fail too: the built-in table would not describe what
        // the containers hold.
        EXPECT_EQ(nfopen(path("0.gn"), "w"), nullptr);
        EXPECT_EQ(nfile_errno, nfcode::init_failed);
        // And the file that does describe them is not overwritten.
        EXPECT_EQ(CloseNfile(0), 0);
        EXPECT_EQ(readBytes(path("0.ext")), original);
    }
}

TEST_F(ExtTable, MissingOrDamagedFileFailsAndLeavesTheTable) {
    dava_use = 1;
    name_of_me = 4;
    EXPECT_EQ(nfopen(path("3.lpf"), "r"), nullptr);
    EXPECT_EQ(nfile_errno, nfcode::init_failed);
    EXPECT_EQ(nfopen(path("3.lpf"), "r"), nullptr);
    EXPECT_EQ(nfile_errno, nfcode::init_failed);
    EXPECT_EQ(CloseNfile(0), 0);
    EXPECT_FALSE(std::filesystem::exists(path("0.ext")));

    auto good = ext_table_image(2);
    struct Case {
        const char* what;
        std::size_t keep;        // bytes of the good image kept
        std::size_t poke_at;     // byte set to 'x' (0 = none)
    };
    const Case cases[] = {
        {"cut inside a row", 8 + 3 * 20 + 5, 0},
        {"extension without NUL", 1028, 8 + 2 * 20 + 3},
        {"single flag not 0 or 1", 1028, 8 + 4 * 20 + 16},
        {"cut inside the header", 6, 0},
    };
    for (const Case& c : cases) {
        auto bytes = good;
        bytes.resize(c.keep);
        if (c.poke_at) bytes[c.poke_at] = 'x';
        writeBytes(path("0.ext"), bytes);
        ext_reset_table();
        ext_array[9].directory_array = 77;
        EXPECT_EQ(start_layer(path("1.ins")), -1) << c.what;
        EXPECT_EQ(ext_array[9].directory_array, 77) << c.what;
        nfile_layer() = NfileLayer{};
    }

    // A file that ends after whole rows is read as far as it goes.
    ext_array[0].directory_array = 8;
    auto short_image = ext_table_image(2);
    short_image.resize(8 + 2 * 20);
    writeBytes(path("0.ext"), short_image);
    ext_reset_table();
    EXPECT_EQ(start_layer(path("1.ins")), 0);
    EXPECT_EQ(ext_array[0].directory_array, 8);
}

TEST_F(ExtTable, FailedWriteAtTheEndKeepsTheOldFileAndExitsWithMinusSix) {
    dava_use = 1;
    name_of_me = program_number::syntax;
    ASSERT_EQ(start_layer(path("0.gn")), 0);
    ASSERT_EQ(CloseNfile(0), 0);
    auto before = readBytes(path("0.ext"));

    for (OsCall call : {OsCall::mkstemp, OsCall::write, OsCall::fsync, OsCall::rename}) {
        name_of_me = program_number::data;
        ASSERT_EQ(start_layer(path("0.gn")), 0);
        ext_array[9].directory_array = 12;
        os_fail_nth(call, 1);
        EXPECT_EQ(CloseNfile(0), -1);
        os_fail_clear();
        EXPECT_EQ(readBytes(path("0.ext")), before);
    }
    size_t leftovers = 0;
    for (auto& entry : std::filesystem::directory_iterator(dir_)) leftovers += entry.path().filename() != "0.ext";
    EXPECT_EQ(leftovers, 0u);

    name_of_me = program_number::data;
    ASSERT_EQ(start_layer(path("0.gn")), 0);
    EXPECT_EXIT(
        {
            os_fail_nth(OsCall::rename, 1);
            nexit(0);
        },
        ::testing::ExitedWithCode(250), "");
}

TEST_F(ExtTable, ClosingWithoutAnyVirtualOpenWritesNothing) {
    dava_use = 1;
    name_of_me = program_number::data;
    EXPECT_EQ(CloseNfile(0), 0);
    EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

}  // namespace
}  // namespace zarn
