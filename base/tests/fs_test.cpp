// File streams on plain files and the stored forms written through them:
// byte-exact goldens, round trips, damaged inputs, the line readers and the
// failures of open, read, write and close.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "base/libutil.h"
#include "zivid/nfile_os.h"

namespace zarn {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Each test works in its own directory, named by process id and test name, so that parallel runs
// do not touch each other's files.
class FSTest : public ::testing::Test {
protected:
    void SetUp() override {
        dava_use = 0;
        dir_ = fs::temp_directory_path() /
               ("zarn_base_fs_" + std::to_string(::getpid()) + "_" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so files left by an earlier run under the same name are removed
        // first.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // A planned failure that was not used up must not hit a later test, so it is dropped
        // before anything else.
        os_fail_clear();
        Err_notExit = 0;
        fs::remove_all(dir_);
    }

    std::string file(const char* name) const { return (dir_ / name).string(); }

    // A file that cannot be opened yields an empty vector, so a golden comparison fails instead of
    // crashing.
    Bytes contents(const char* name) const {
        std::ifstream in(file(name), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }

    void put(const char* name, const std::string& bytes) const {
        // The temporary stream is closed at the end of this statement, so the bytes are in the
        // file before the caller opens it.
        std::ofstream(file(name), std::ios::binary) << bytes;
    }

    // Writes with `write` to a fresh file and returns its bytes.
    template <class Write>
    Bytes written(Write write) {
        FS* out = FS_open(file("form.bin").c_str(), "wb");
        EXPECT_EQ(write(out), 1);
        // Closing flushes the buffered bytes, so it has to come before the file is read back. The
        // file stays in place, and several tests open form.bin afterwards to test the reader on
        // the same bytes.
        EXPECT_EQ(FS_close(&out), 1);
        return contents("form.bin");
    }

    fs::path dir_;
};

// Builds an expected form: each word as four bytes, lowest first, then the raw tail. 10 becomes 0a
// 00 00 00 and -1 becomes four ff bytes; the cast to unsigned keeps the shift well defined for
// negative words.
Bytes le(std::initializer_list<std::int32_t> words, std::string tail = "") {
    Bytes out;
    for (std::int32_t w : words)
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(w) >> (8 * i)));
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

// Joins partial forms, so nested records can be written in the order they stand in the file.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// These three adapt the string functions to the generic record signatures the list and array
// functions take.
int strWrt(const Obj* o, FS* f) { return Str_wrt(static_cast<const Str*>(o), f); }
Obj* strRd(FS* f) { return Str_rd(f); }
void strDel(Obj* o) { Str_del(static_cast<Str*>(o)); }

TEST_F(FSTest, StrFormGoldenAndRoundTrip) {
    // Length 9 gives capacity 10, and assigning "abc" does not shrink it. The form is therefore 6,
    // 10, 3 and the three characters, without the terminating zero.
    Str* s = Str_new_length(9);
    Str_as_s(s, "abc");
    EXPECT_EQ(written([&](FS* f) { return Str_wrt(s, f); }), le({6, 10, 3}, "abc"));
    FS* in = FS_open(file("form.bin").c_str(), "rb");
    Str* back = Str_rd(in);
    EXPECT_STREQ(Str_s(back), "abc");
    EXPECT_EQ(Str_length(back), 11) << "read back with one byte more capacity";
    // End of file directly after the read shows that the reader consumed exactly the bytes the
    // writer produced.
    EXPECT_EQ(FS_eof(in), 1);
    FS_close(&in);
    Str_as_s(s, "");
    EXPECT_EQ(written([&](FS* f) { return Str_wrt(s, f); }), le({6, 10, 0}));
    Str_del(s);
    Str_del(back);
}

TEST_F(FSTest, VecFormGolden) {
    // A vector with no bit set is stored with length 0, so its 100 bits do not survive in the
    // file.
    Vec* none = Vec_new_bits(100);
    EXPECT_EQ(written([&](FS* f) { return Vec_wrt(none, f); }), le({7, 0}));
    Vec* v = Vec_set(Vec_new_bits(10), 3);
    // Ten bits take two bytes, and bit 3 is 1 << 3 = 0x08 in the first. The explicit length 2 is
    // needed because the second byte is zero and would end a plain literal.
    EXPECT_EQ(written([&](FS* f) { return Vec_wrt(v, f); }), le({7, 10}, std::string("\x08\x00", 2)));
    FS* in = FS_open(file("form.bin").c_str(), "rb");
    Vec* back = Vec_rd(in);
    EXPECT_EQ(Vec_eq(back, v), 1);
    FS_close(&in);
    for (Vec* x : {none, v, back}) Vec_del(x);
}

TEST_F(FSTest, LstAndArrFormsGoldenAndRoundTrip) {
    Lst* lst = StrLst_new();
    StrLst_app(StrLst_app(lst, Str_new_s("a")), Str_new_s("bc"));
    lst->delData = 0;  // not stored: a list read back owns its records
    // Stamp 2 and the count, then each string in its own form. "bc" is 6, 3, 2: capacity 3 with
    // the terminating zero, length 2.
    Bytes listForm = le({2, 2}) + le({6, 2, 1}, "a") + le({6, 3, 2}, "bc");
    EXPECT_EQ(written([&](FS* f) { return Lst_wrt(lst, f, strWrt); }), listForm);
    FS* in = FS_open(file("form.bin").c_str(), "rb");
    Lst* back = Lst_rd(in, strRd);
    FS_close(&in);
    // Set back so that StrLst_del below also releases the two strings.
    lst->delData = 1;
    EXPECT_EQ(StrLst_eq(back, lst), 1);
    EXPECT_EQ(back->delData, 1);
    StrLst_del(back);
    StrLst_del(lst);

    Arr* arr = StrArr_new_uld(5, 1, 2);
    StrArr_addAt(arr, Str_new_s("x"), 2);
    StrArr_addAt(arr, Str_new_s("y"), 5);
    // The header is stamp, growth step, lower bound, upper bound and number of items; then each
    // occupied slot follows as its index and its record. Empty slots are not written.
    EXPECT_EQ(written([&](FS* f) { return Arr_wrt(arr, f, strWrt); }),
              le({4, 2, 1, 5, 2}) + le({2}) + le({6, 2, 1}, "x") + le({5}) + le({6, 2, 1}, "y"));
    in = FS_open(file("form.bin").c_str(), "rb");
    Arr* readBack = Arr_rd(in, strRd);
    FS_close(&in);
    EXPECT_EQ(StrArr_eq(readBack, arr), 1);
    EXPECT_EQ(readBack->numItems, 2u);
    // The last index is not a word of the form; the reader has to derive it from the entries, here
    // 2 and 5.
    EXPECT_EQ(readBack->lastInd, 5);
    EXPECT_EQ(readBack->delta, 2u);
    StrArr_del(readBack);
    StrArr_del(arr);
}

TEST_F(FSTest, ForeignAndDamagedFormsAreRefused) {
    auto bytes = [](const Bytes& b) { return std::string(b.begin(), b.end()); };
    // A list reader meets another stamp: null, and no message of its own.
    put("arr.bin", bytes(le({4, 0, 0, 0, 0})));
    FS* in = FS_open(file("arr.bin").c_str(), "rb");
    testing::internal::CaptureStderr();
    EXPECT_EQ(Lst_rd(in, strRd), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    FS_close(&in);

    // From here on a read error returns to the test instead of ending the process, so the null
    // result and the message can both be checked.
    Err_notExit = 1;
    // Where a list must stand, another stamp is damage like any other.
    in = FS_open(file("arr.bin").c_str(), "rb");
    testing::internal::CaptureStderr();
    EXPECT_EQ(Lst_rdStored(in, strRd), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("1018 : **Error**: Unable to read file "), std::string::npos);
    FS_close(&in);

    struct Case { const char* what; Bytes form; bool isArray; };
    // Each form breaks one rule. In the array forms the words after the stamp are step, lower
    // bound, upper bound and count: {4, 0, 5, 1, 0} has bounds 5 to 1, and {4, 0, 1, 2, 9} claims
    // nine items in two slots. The capacity of 1 << 30 stands before a single character.
    const Case cases[] = {
        {"text shorter than its length", le({6, 9, 5}, "ab"), false},
        {"negative length", le({6, 9, -1}), false},
        {"length beyond the capacity", le({6, 2, 5}, "abcde"), false},
        {"capacity without data to back it", le({6, 1 << 30, 1}, "a"), false},
        {"list cut in its second record", le({2, 3}) + le({6, 2, 1}, "a") + le({6, 2}), false},
        {"negative list count", le({2, -4}), false},
        {"array bounds reversed", le({4, 0, 5, 1, 0}), true},
        {"array entry outside its bounds", le({4, 0, 1, 3, 1, 7}) + le({6, 2, 1}, "z"), true},
        {"array count above its size", le({4, 0, 1, 2, 9}), true},
        {"array cut in its entry", le({4, 0, 1, 3, 1, 2}) + le({6, 2}), true},
    };
    for (const Case& c : cases) {
        put("bad.bin", bytes(c.form));
        in = FS_open(file("bad.bin").c_str(), "rb");
        testing::internal::CaptureStderr();
        // The lowest byte of the stamp comes first in the file, so form[0] picks the list or
        // string reader. strDel is passed along because, in the forms cut later on, one string has
        // already been read when the damage shows.
        Obj* result = c.isArray                       ? static_cast<Obj*>(Arr_rd(in, strRd, strDel))
                      : c.form[0] == 2 ? static_cast<Obj*>(Lst_rd(in, strRd, strDel))
                                       : static_cast<Obj*>(Str_rd(in));
        std::string message = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, nullptr) << c.what;
        EXPECT_NE(message.find("1018 : **Error**: Unable to read file "), std::string::npos) << c.what << ": " << message;
        FS_close(&in);
    }
    put("vec.bin", bytes(le({7, 5})));
    in = FS_open(file("vec.bin").c_str(), "rb");
    // A string reader that meets another class's stamp ends the process even with Err_notExit set,
    // unlike Lst_rd above, which just returns null.
    EXPECT_EXIT(Str_rd(in), testing::ExitedWithCode(250), "Internal: stored_forms.cpp");
    FS_close(&in);
}

TEST_F(FSTest, LineReaders) {
    // The long line has to arrive whole, so the reader must extend the string as needed.
    std::string longLine(2000, 'x');
    put("lines.txt", "a\n\nb\r\n" + longLine + "\nlast");
    FS* in = FS_open(file("lines.txt").c_str(), "r");
    Str* line = Str_new();
    std::vector<std::string> got;
    while (Str_gets(line, in)) got.push_back(Str_s(line));
    // Only the newline is removed: "b" keeps its carriage return, a blank line is an empty string
    // and not the end, and a last line without a newline still counts.
    EXPECT_EQ(got, (std::vector<std::string>{"a", "", "b\r", longLine, "last"}));
    EXPECT_EQ(Str_gets(line, in), nullptr);
    FS_close(&in);

    // The length 8 is given because the text contains a zero byte, at which the constructor would
    // otherwise stop.
    put("zeros.bin", std::string("ab\0cd\nef", 8));
    in = FS_open(file("zeros.bin").c_str(), "rb");
    got.clear();
    while (!FS_eof(in)) got.push_back(Str_s(Str_get0s(line, in)));
    // Str_get0s ends a piece at a zero byte as well as at a newline, so the one line break and the
    // one zero give three pieces.
    EXPECT_EQ(got, (std::vector<std::string>{"ab", "cd", "ef"}));
    FS_close(&in);
    Str_del(line);
}

TEST_F(FSTest, OpenReadEofAndClose) {
    std::string missing = file("missing.dat");
    // The system's reason comes first, on a line of its own, followed by the coded message.
    EXPECT_EXIT(FS_open(missing.c_str(), "r"), testing::ExitedWithCode(250),
                "^.*missing\\.dat: No such file or directory\n1017 : \\*\\*Error\\*\\*: Unable to open file .*missing.dat\n$");
    Err_notExit = 1;
    testing::internal::CaptureStderr();
    // A failed open still returns a stream object. It reports not open, in error and at its end,
    // and it has to be closed like any other.
    FS* none = FS_open(missing.c_str(), "r");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(FS_isOpen(none), 0);
    EXPECT_EQ(FS_isError(none), 1);
    EXPECT_EQ(FS_eof(none), 1);
    EXPECT_EQ(FS_close(&none), 1);
    Err_notExit = 0;
    Err_ignore = 1;  // around an open whose failure is expected
    testing::internal::CaptureStderr();
    none = FS_open(missing.c_str(), "r");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    Err_ignore = 0;
    EXPECT_EQ(FS_isOpen(none), 0);
    FS_close(&none);

    put("empty.dat", "");
    put("one.dat", "z");
    FS* empty = FS_open(file("empty.dat").c_str(), "rb");
    // End of file is known before the first read, so a loop that tests it first does not enter the
    // body for an empty file.
    EXPECT_EQ(FS_eof(empty), 1);
    FS* one = FS_open(file("one.dat").c_str(), "rb");
    char c = 0;
    // Reading zero bytes returns 0 without being an error, and it does not move the position.
    EXPECT_EQ(FS_read(one, &c, 0), 0);
    EXPECT_EQ(FS_eof(one), 0);
    EXPECT_EQ(FS_eof(one), 0) << "probing does not consume";
    EXPECT_EQ(FS_read(one, &c, 1), 1);
    EXPECT_EQ(c, 'z');
    EXPECT_EQ(FS_eof(one), 1);
    EXPECT_EQ(FS_isError(one), 0);
    FS_close(&empty);
    FS* kept = one;
    EXPECT_EQ(FS_close(&one), 1);
    // A successful close clears the caller's pointer. Closing through that cleared pointer is an
    // internal error, while passing no pointer at all just returns 0.
    EXPECT_EQ(one, nullptr);
    EXPECT_NE(kept, nullptr);
    EXPECT_EXIT(FS_close(&one), testing::ExitedWithCode(250), "Internal: fs.cpp");
    EXPECT_EQ(FS_close(nullptr), 0);
}

TEST_F(FSTest, PrintfPositionAndStandardStreams) {
    // "w+" lets one stream write the text and read it back.
    FS* out = FS_open(file("text.txt").c_str(), "w+");
    EXPECT_EQ(FS_printf(out, "%s", ""), 0);
    EXPECT_EQ(FS_printf(out, "%d-%s", 12, "ab"), 5);
    long position = 0;
    EXPECT_EQ(FS_getpos(out, &position), 1);
    EXPECT_EQ(position, 5);
    // C streams need a repositioning between writing and reading; offset 1 in "12-ab" then gives
    // "2-". FS_read returns 1 for the whole block, not the number of bytes.
    EXPECT_EQ(FS_seek(out, 1, SEEK_SET), 1);
    char two[2];
    EXPECT_EQ(FS_read(out, two, 2), 1);
    EXPECT_EQ(std::string(two, 2), "2-");
    long start = 0;
    EXPECT_EQ(FS_setpos(out, &start), 1);
    // 99 is not a valid origin, so the seek fails and is reported as a system error naming fseek.
    EXPECT_EXIT(FS_seek(out, 0, 99), testing::ExitedWithCode(250), "1015 : \\*\\*Error\\*\\*: fseek: ");
    FS_close(&out);
    EXPECT_EQ(contents("text.txt"), le({}, "12-ab"));

    FS* console = FS_openStd(1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(FS_printf(console, "to stdout %d", 1), 11);
    // The text may still sit in the stream's buffer and must be written out before the capture is
    // read.
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "to stdout 1");
    EXPECT_EQ(FS_close(&console), 1);
    EXPECT_NE(::fcntl(STDOUT_FILENO, F_GETFD), -1) << "standard output stays open";
    // Only 0, 1 and 2 are standard descriptors, so 3 has no stream behind it.
    EXPECT_EXIT(FS_openStd(3), testing::ExitedWithCode(250), "fs->fptr != NULL");
}

TEST_F(FSTest, FailedWriteAndCloseAreReported) {
    Err_notExit = 1;
    FS* out = FS_open(file("w.dat").c_str(), "wb");
    // The system's reason is on the line before the coded message.
    const std::string path = file("w.dat");
    // Makes the next fwrite fail as if the disk were full, which brings out the reason text
    // without needing a full disk.
    os_fail_nth(OsCall::fwrite, 1, ENOSPC);
    testing::internal::CaptureStderr();
    EXPECT_EQ(FS_write(out, "abc", 3), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              path + ": No space left on device\n1019 : **Error**: Unable to write file " + path + "\n");
    // No error number is given this time, and the report shows the default as "Input/output
    // error".
    os_fail_nth(OsCall::fclose, 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(FS_close(&out), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              path + ": Input/output error\n1020 : **Error**: Unable to close file " + path + "\n");
    ASSERT_NE(out, nullptr) << "a failed close keeps the stream";
    EXPECT_EQ(FS_isOpen(out), 0) << "but its released handle is not used again";
    // The second close has no handle left to release, so it succeeds and disposes of the stream
    // object.
    EXPECT_EQ(FS_close(&out), 1);
}

}  // namespace
}  // namespace zarn
