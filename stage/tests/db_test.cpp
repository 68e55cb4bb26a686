// Database file wrappers and the PackedBitSet record readers over plain files.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cerrno>
#include <functional>

#include <string>
#include <vector>

#include "testing/child.h"
#include "stage/bits.h"
#include "stage/db.h"
#include "stage/msg.h"
#include "stage/names.h"
#include "testing/temp_dir.h"
#include "zivid/endian.h"
#include "zivid/nfile.h"
#include "zivid/nfile_os.h"

namespace zarn {
namespace {

// Runs the database file wrappers and the bit-set record readers on real files in a temporary
// directory made anew for each test. Calls that should succeed run in the test process and are
// judged by return values, bytes on disk or the row filled in. Calls that should be fatal run in a
// child, because they end the process, and the parent compares exit status and error text. The
// directory and the name tables are process-wide, so the fixture clears both after a test.
class Db : public ::testing::Test {
protected:
    void SetUp() override {
        dava_use = 0;
        Db_setDirectory(dir.path());
    }
    void TearDown() override {
        // The directory setting is dropped while the temporary directory still exists: dir is a
        // member, destroyed after TearDown.
        Db_setDirectory("");
        Stage_names() = StageNames{};
    }
    test::TempDir dir;
};

TEST_F(Db, NamesAreLowerCasedInTheDatabaseDirectory) {
    NFILE* file = Db_open("3.INS", "wb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(Db_write("abcd", 1, 4, file), 4u);
    EXPECT_EQ(Db_close(file), 0);
    EXPECT_EQ(dir.read("3.ins"), "abcd");

    NFILE* als = Db_open("3.ALS", "w");
    ASSERT_NE(als, nullptr);
    Db_close(als);
    EXPECT_TRUE(dir.exists("3.als"));
    EXPECT_EQ(Db_removeModFile(3, "ALS"), 0);
    EXPECT_FALSE(dir.exists("3.als"));
    // A failed open for reading gives null, whereas the failed open for writing tested below is
    // fatal.
    EXPECT_EQ(Db_open("missing.dat", "rb"), nullptr);
    EXPECT_EQ(Db_directoryPrefix(), dir.path() + "/");
}

// A file of a database name that this process did not write is not its own:
// it may be the user's, or another program's.
TEST_F(Db, OnlyFilesThisProcessWroteAreRemoved) {
    for (const char* name : {"io.swp", "1.fpr", "2.pgb"}) dir.write(name, "the user's");
    EXPECT_EQ(Db_remove("IO.SWP"), -1);
    EXPECT_EQ(Db_removeModFile(1, "FPR"), -1);
    NFILE* read = Db_open("2.PGB", "rb");
    ASSERT_NE(read, nullptr);
    Db_close(read);
    EXPECT_EQ(Db_removeModFile(2, "PGB"), -1);
    for (const char* name : {"io.swp", "1.fpr", "2.pgb"}) EXPECT_EQ(dir.read(name), "the user's") << name;
    // Reading the file above did not make it this process's own, but opening with w+ does, so the
    // removal that gave -1 now returns 0.
    NFILE* swap = Db_open("IO.SWP", "w+");
    ASSERT_NE(swap, nullptr);
    Db_close(swap);
    EXPECT_EQ(Db_remove("IO.SWP"), 0);
    EXPECT_FALSE(dir.exists("io.swp"));
}

// Three 4-byte words, then text from byte 12. Table entry 1, counted from 0, holds 15, the byte
// where CD starts; skipping one null-terminated string from there leads to byte 18, where xy is
// read.
TEST_F(Db, OffsetTableOfAModuleFile) {
    ByteWriter w;
    w.i32(12);
    w.i32(15);
    w.i32(0);  // pad to offset 12
    w.bytes(std::string_view("AB\0CD\0xy", 8));
    dir.write("7.do", w.take());
    NFILE* file = nullptr;
    Db_openModFile(file, 7, "do", 1);
    Db_skipStrings(file, 1);
    char c[2] = {};
    Db_read(c, 1, 2, file);
    EXPECT_EQ(std::string(c, 2), "xy");
    Db_close(file);
}

// Lowers the hard limit too, which an ordinary process can't raise again, so the calls are made
// inside children. A write past the limit raises SIGXFSZ, which kills by default; the File too
// large text can appear when that signal is ignored or handled.
void limitFileSize(rlim_t bytes) {
    const rlimit limit{bytes, bytes};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
}

TEST_F(Db, FailuresAreFatalWithTheFileNamed) {
    struct Case {
        const char* name;
        std::function<void()> body;
        std::string err;
    };
    dir.write("short.dat", std::string("ab"));
    // Four bytes hold one table entry, so asking for entry 3, at bytes 12 to 15, runs off the
    // file.
    dir.write("9.do", std::string("\x40\0\0\0", 4));
    const std::vector<Case> cases = {
        {"write open in a missing directory", [] { Db_open("nodir/0.gn", "wb"); },
         "0001 : **Fatal** " + dir.file("nodir/0.gn") + " Unable to open database file.\n"},
        {"short read",
         [] {
             NFILE* f = Db_open("short.dat", "rb");
             char b[4];
             Db_read(b, 1, 4, f);
         },
         "0002 : **Fatal** " + dir.file("short.dat") + " Unable to read database file.\n"},
        {"close of no handle", [] { Db_close(nullptr); }, "0009 : **Fatal** Memory allocation fault.\n"},
        // A full disk or the file-size limit shows up when the buffer is
        // written out: at the close, or at a write too large for the buffer.
        // The reason is on the line before the coded message.
        {"close on a full disk",
         [] {
             NFILE* f = Db_open("full.dat", "wb");
             Db_write("abcd", 1, 4, f);
             // Set after the write, so the first fclose, the one in Db_close, is the call that
             // reports ENOSPC.
             os_fail_nth(OsCall::fclose, 1, ENOSPC);
             Db_close(f);
         },
         dir.file("full.dat") + ": No space left on device\n0004 : **Fatal** " + dir.file("full.dat") +
             " Unable to close database file.\n"},
        {"close past the file-size limit",
         [] {
             NFILE* f = Db_open("big.dat", "wb");
             limitFileSize(1000);  // room for the messages in the captured stderr
             // 3000 bytes are over the limit of 1000 but are expected to stay in the stream's
             // buffer, so Db_write succeeds and the close fails, with 0004 instead of 0003.
             const std::string buffered(3000, 'x');
             Db_write(buffered.data(), 1, buffered.size(), f);
             Db_close(f);
         },
         dir.file("big.dat") + ": File too large\n0004 : **Fatal** " + dir.file("big.dat") +
             " Unable to close database file.\n"},
        {"a write past the file-size limit",
         [] {
             NFILE* f = Db_open("big.dat", "wb");
             limitFileSize(1000);
             const std::string block(1 << 20, 'x');
             Db_write(block.data(), 1, block.size(), f);
         },
         dir.file("big.dat") + ": File too large\n0003 : **Fatal** " + dir.file("big.dat") +
             " Unable to write database file.\n"},
        {"offset past the end",
         [] {
             NFILE* f = nullptr;
             Db_openModFile(f, 9, "do", 3);
         },
         "0002 : **Fatal** " + dir.file("9.do") + " Unable to read database file.\n"},
    };
    for (const auto& c : cases) {
        auto run = test::runChild([&] {
            Msg_setProgram(MsgProgram{});
            c.body();
        });
        EXPECT_EQ(run.status, -6) << c.name;
        EXPECT_EQ(run.err, c.err) << c.name;
    }
}

// The count is passed apart from the bytes so that a case can state one they don't match, such as
// -2.
std::vector<std::uint8_t> record(std::int32_t count, const std::vector<std::uint8_t>& bytes) {
    ByteWriter w;
    w.i32(count);
    w.bytes(bytes);
    return w.take();
}

// The readers take the row's layout from the number of names, globals first, then locals; the
// texts don't matter.
void setNames(int globals, int locals) {
    Stage_names().globals.assign(static_cast<std::size_t>(globals), "g");
    Stage_names().locals.assign(static_cast<std::size_t>(locals), "l");
}

TEST_F(Db, LocalSetRecordFillsOnlyTheLocals) {
    setNames(5, 20);  // P = 4
    // Bits count from the lowest of each byte: 0x81 gives locals 0 and 7, and 0xfc in the third
    // byte gives bits 18 to 23, of which 20 locals have 18 and 19.
    std::vector<std::uint8_t> bytes = record(3, {0x81, 0x00, 0xfc});
    auto more = record(0, {});
    bytes.insert(bytes.end(), more.begin(), more.end());
    dir.write("1.set", bytes);
    NFILE* file = Db_open("1.set", "rb");
    // Filled with 7 so that the expected zeros prove the whole row is cleared, the five global
    // places included.
    std::vector<unsigned char> f(25, 7);
    ASSERT_EQ(Db_readLocalSet(f, file), 1);
    std::vector<unsigned char> expected(25, 0);
    expected[5 + 0] = expected[5 + 7] = 1;
    for (int k = 18; k < 20; ++k) expected[static_cast<std::size_t>(5 + k)] = 1;  // bits 20..23 are beyond T
    EXPECT_EQ(f, expected);
    EXPECT_EQ(Db_readLocalSet(f, file), 0);  // an empty set reads like the end
    EXPECT_EQ(Db_readLocalSet(f, file), 0);  // the end
    Db_close(file);
}

TEST_F(Db, GlobalSetRecordAndAWildCount) {
    setNames(10, 3);
    // 0x05 sets globals 0 and 2, and 0x03 in the second byte sets 8 and 9. The three local places
    // keep their 9: this reader leaves them untouched.
    std::vector<std::uint8_t> bytes = record(2, {0x05, 0x03});
    auto wild = record(0x7fffffff, {0xff, 0xff, 0xff});
    bytes.insert(bytes.end(), wild.begin(), wild.end());
    dir.write("0.set", bytes);
    NFILE* file = Db_open("0.set", "rb");
    std::vector<unsigned char> f(13, 9);
    ASSERT_EQ(Db_readGlobalSet(f, file), 1);
    EXPECT_EQ(f, (std::vector<unsigned char>{1, 0, 1, 0, 0, 0, 0, 0, 1, 1, 9, 9, 9}));
    EXPECT_EQ(Db_readGlobalSet(f, file), 0);  // short, and no 2 GB buffer asked for
    Db_close(file);
}

TEST_F(Db, SetRecordErrors) {
    struct Case {
        const char* name;
        int globals, locals;
        std::vector<std::uint8_t> bytes;
        bool local;
        std::string err;
    };
    // Five bytes for 20 locals, where the test above reads three, end with the open message, a
    // zero count without globals with the memory message, and a negative count with the read
    // message.
    const std::vector<Case> cases = {
        {"local count beyond the row", 5, 20, record(5, {1, 2, 3, 4, 5}), true,
         "0001 : **Fatal** " + dir.file("s.set") + " Unable to open database file.\n"},
        {"global count 0 with no globals", 0, 4, record(0, {}), false,
         "0009 : **Fatal** " + dir.file("s.set") + " Memory allocation fault.\n"},
        {"negative count", 5, 4, record(-2, {}), false,
         "0002 : **Fatal** " + dir.file("s.set") + " Unable to read database file.\n"},
    };
    for (const auto& c : cases) {
        dir.write("s.set", c.bytes);
        auto run = test::runChild([&] {
            Msg_setProgram(MsgProgram{});
            setNames(c.globals, c.locals);
            NFILE* file = Db_open("s.set", "rb");
            std::vector<unsigned char> f(64);
            if (c.local) Db_readLocalSet(f, file);
            else Db_readGlobalSet(f, file);
        });
        EXPECT_EQ(run.status, -6) << c.name;
        EXPECT_EQ(run.err, c.err) << c.name;
    }
}

}  // namespace
}  // namespace zarn
