// The small services of the model: stream readers of the database's counted
// strings and bit sets, identifier classes, the file copy, the application
// error set, progress messages and the pager.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "flow/run/run.h"
#include "flow/support/app_errors.h"
#include "flow/support/pager.h"
#include "flow/support/progress.h"
#include "flow/support/util.h"
#include "flow_test_support.h"
#include "testing/child.h"
#include "zivid/endian.h"

namespace zarn {
namespace {

using test::runChild;

// Both forms start with a 32-bit count, of characters for a text and of bytes for a bit set. Bits
// are numbered from the low end of each byte, so 0x02 in the second byte is bit 8 + 1 = 9. The
// reads must follow the order of the writes, and each one replaces what its target held, down to
// an empty result.
TEST(Util, CountedStringsAndPackedSetsFromAStream) {
    FlowTemp dir;
    ByteWriter w;
    w.i32(3);
    w.bytes(std::string_view("abc"));
    w.i32(0);             // an empty text
    w.i32(2);             // a bit set of two bytes: bits 0, 9
    w.u8(0x01);
    w.u8(0x02);
    w.i32(0);             // an empty bit set
    dir.write("s.bin", w.data());
    FS* fs = FS_open(dir.file("s.bin").c_str(), "r");
    Str* s = Str_new_s("old text");
    Vec* v = Vec_new_bits(100);
    EXPECT_STREQ(Str_s(Util_rdStr(fs, s)), "abc");
    EXPECT_STREQ(Str_s(Util_rdStr(fs, s)), "");
    ASSERT_TRUE(Util_rdVec(fs, v));
    EXPECT_EQ(Vec_bits(v), 16u);  // resized to the stored bytes
    EXPECT_TRUE(Vec_bit(v, 0) && Vec_bit(v, 9));
    EXPECT_EQ(Vec_numSet(v), 2u);
    Util_rdVec(fs, v);
    EXPECT_EQ(Vec_bits(v), 0u);
    Str_del(s);
    Vec_del(v);
    FS_close(&fs);
}

TEST(Util, NegativeCountsAreInternalErrors) {
    FlowTemp dir;
    ByteWriter w;
    w.i32(-1);
    dir.write("n.bin", w.data());
    for (bool vec : {false, true}) {
        auto run = runChild([&] {
            FS* fs = FS_open(dir.file("n.bin").c_str(), "r");
            if (vec) Util_rdVec(fs, Vec_new());
            else Util_rdStr(fs, Str_new());
        });
        // A negative status is the number of the signal that ended the child, and 6 is SIGABRT.
        // The text on the error stream then tells which reader's check stopped it.
        EXPECT_EQ(run.status, -6);
        EXPECT_NE(run.err.find(vec ? "bs >= 0" : "len >= 0"), std::string::npos) << run.err;
    }
}

// The two bytes hold bits 0 to 8. Bits 0 and 1 are cleared on the way, which leaves 7 of the 9
// set.
TEST(Util, BitsToVecSkipsThePseudoNames) {
    std::vector<std::uint8_t> bytes = {0xFF, 0x01};
    Vec* v = Vec_new();
    EXPECT_EQ(Util_bitsToVec(bytes, 9, v), 9u);
    EXPECT_EQ(Vec_bits(v), 9u);
    EXPECT_FALSE(Vec_bit(v, 0) || Vec_bit(v, 1));
    EXPECT_EQ(Vec_numSet(v), 7u);  // bits 2..8
    // A count below the two pseudo-names is raised to 2.
    EXPECT_EQ(Util_bitsToVec(bytes, 1, v), 2u);
    Vec_del(v);
}

// Codes above 0x7F are judged one by one: 0x80 and 0xE5 can start a name, 0xB3 cannot even be part
// of one. They are passed as positive ints, not as signed chars.
TEST(Util, IdentifierCharacters) {
    struct Case {
        int c;
        int start;
        int part;
    } cases[] = {{'a', 1, 1}, {'Z', 1, 1}, {'_', 1, 1}, {'$', 1, 1}, {'7', 0, 1},
                 {'(', 0, 0}, {' ', 0, 0}, {0x80, 1, 1}, {0xE5, 1, 1}, {0xB3, 0, 0}};
    for (const Case& c : cases) {
        // Only zero or nonzero is compared, since the functions need not return exactly 1.
        EXPECT_EQ(Util_isIdStart(c.c) != 0, c.start != 0) << c.c;
        EXPECT_EQ(Util_isIdChar(c.c) != 0, c.part != 0) << c.c;
    }
}

TEST(Util, CopyFileCopiesEveryByteAndAnEmptyFile) {
    FlowTemp dir;
    std::string big(200000, 'x');
    // A zero byte in the middle shows up a copy that treats the data as text, which would end
    // there.
    big[123456] = '\0';
    dir.write("big", big);
    dir.write("empty", std::string());
    ASSERT_EQ(Util_copyFile(dir.file("big").c_str(), dir.file("big.copy").c_str()), 1);
    EXPECT_EQ(dir.read("big.copy"), big);
    ASSERT_EQ(Util_copyFile(dir.file("empty").c_str(), dir.file("empty.copy").c_str()), 1);
    // The target of an empty copy has to exist, not merely read as empty.
    EXPECT_TRUE(dir.exists("empty.copy"));
    EXPECT_EQ(dir.read("empty.copy"), "");
}

// The second digit of a printed code is the messageModule of the run in use: 3624 under the
// generator's 6, 3526 under the scheduler's 5. Code 3035 keeps its 0 even under the generator. The
// Error comes last because it ends the child, hence the status -6.
TEST(AppErrors, CodesPrintWithTheModuleDigitOfTheRunInUse) {
    auto run = runChild([] {
        AppErr_register();
        ModelRun generator;  // 6, as every run starts
        ModelRun scheduler;
        scheduler.messageModule = 5;
        {
            RunScope use(generator);
            berror(AppErr_intrinsicRedeclared, "sqrt", "main");
        }
        {
            RunScope use(scheduler);
            berror(AppErr_notParallelized);
        }
        RunScope use(generator);
        berror(AppErr_databaseOpen);
        // Both scopes are open here and the one opened last decides, so the final code is 1534 and
        // not 1634.
        RunScope back(scheduler);
        berror(AppErr_illegalDatabase, "why");
    });
    EXPECT_EQ(run.status, -6);
    EXPECT_EQ(run.err,
              "3624 : **Warning**: Variable 'sqrt' in module 'main' redeclares intrinsic function used by ZARN\n"
              "3526 : **Warning**: Can't generate parallel program due to your project has not been parallelized\n"
              "3035 : **Warning**: Unable to open database file\n"
              "1534 : **Error**: Illegal database. why\n");
}

TEST(AppErrors, OnlyTheSetsCodesHaveRows) {
    // The two end values only mark the limits of the set, and the bounds check excludes both of
    // them.
    for (int code : {AppErrCode__first, AppErrCode__last}) {
        auto run = runChild([code] { AppErr_info(code); });
        EXPECT_EQ(run.status, -6);
        EXPECT_NE(run.err.find("AppErrCode__first < code && code < AppErrCode__last"), std::string::npos);
    }
}

TEST(AppErrors, MessageListShowsEveryRowOnce) {
    auto run = runChild([] {
        Err_resetSets();
        AppErr_register();
        AppErr_register();  // a second registration changes nothing
        berrorMessageList();
    });
    EXPECT_NE(run.out.find("\n1623 : %s (%ld) and %s (%ld) : crossing of pragmas.\n<Args:"), std::string::npos);
    EXPECT_NE(run.out.find("\n3035 : Unable to open database file.\n"), std::string::npos);
    // The first and the last occurrence are the same place, so the row is listed once in spite of
    // the double registration.
    EXPECT_EQ(run.out.find("1623 :"), run.out.rfind("1623 :"));
}

// Each call gets a child with a new run, so the memory of what was last shown does not pass from
// one check to the next.
std::string progressOf(const std::function<void()>& body, bool enabled = true) {
    auto run = runChild([&] {
        ModelRun model;
        RunScope use(model);
        if (enabled) Progress_enable();
        body();
    });
    return run.out;
}

TEST(Progress, LinesInModeZeroAreThinnedOut) {
    std::string out = progressOf([] {
        for (long line = 0; line <= 100; ++line) Mes_progress(nullptr, MesProgress_line, line, 0);
    });
    std::string expected;
    for (int n : {7, 12, 14, 21, 24, 28, 35, 36, 42, 48, 49, 50, 56, 60, 63, 70, 72, 77, 84, 91, 96, 98, 100})
        expected += "LIN " + std::to_string(n) + "$";
    EXPECT_EQ(out, expected);
    EXPECT_EQ(progressOf([] {
                  Mes_progress(nullptr, MesProgress_line, 5L, 1);
                  Mes_progress(nullptr, MesProgress_line, 5L, 1);
                  Mes_progress(nullptr, MesProgress_line, 0L, 1);
                  Mes_progress(nullptr, MesProgress_line, 14L, 2);
              }),
              "LIN 5$");
}

// A file name is written only when it differs from the one before, so a.f appears once. The pass
// number is not written as given: 2 comes out as 7.
TEST(Progress, PassesFilesAndActions) {
    EXPECT_EQ(progressOf([] {
                  Mes_progress(nullptr, MesProgress_pass, 2L);
                  Mes_progress(nullptr, MesProgress_file, "a.f");
                  Mes_progress(nullptr, MesProgress_file, "a.f");
                  Mes_progress(nullptr, MesProgress_file, "b.f");
                  Mes_progress(nullptr, MesProgress_done);
                  Mes_progress(nullptr, MesProgress_writingSch);
              }),
              "PAS 7$FIL a.f$FIL b.f$ACT Done$ACT Writing .SCH file$");
    EXPECT_EQ(progressOf([] { Mes_progress(nullptr, MesProgress_done); }, false), "");
    // A kind of message that is not known ends the process instead of being ignored.
    auto run = runChild([] { Mes_progress(nullptr, 20); });
    EXPECT_EQ(run.status, -6);
    EXPECT_NE(run.err.find("Fals"), std::string::npos);
}

// Shows `text` through a pager with 25 screen lines, the answers coming
// from `answers` on standard input; what the pager wrote and whether it ended.
test::ChildRun page(const std::string& text, const std::string& answers) {
    return runChild([&] {
        int fds[2];
        if (pipe(fds) != 0) _exit(3);
        // All answers are written before anyone reads the pipe, so they must fit into its buffer
        // or the write would block for ever. Status 3 sets a failed setup apart from a failure of
        // the pager.
        if (write(fds[1], answers.data(), answers.size()) != static_cast<ssize_t>(answers.size())) _exit(3);
        close(fds[1]);  // the input ends after the answers
        dup2(fds[0], 0);
        PageStream* ps = PageStream_new(1, 25);
        // The pager runs while the argument is worked out, so the bracketed result follows its
        // pages. It is 1 only if both calls succeed.
        std::printf("[%d]", PageStream_puts(ps, text.c_str()) && PageStream_show(ps));
        PageStream_del(ps);
    });
}

std::string lines(int from, int to) {
    std::string text;
    for (int i = from; i <= to; ++i) text += "line " + std::to_string(i) + "\n";
    return text;
}

// Of 25 screen lines, 23 hold text and the other two are kept for the blank line and the prompt,
// so 23 lines still fit on one page.
TEST(Pager, OnePageIsShownWithoutAPrompt) {
    auto run = page(lines(1, 23), "");
    EXPECT_EQ(run.out, lines(1, 23) + "\n[1]");
    // A last line without its line end is shown too.
    EXPECT_EQ(page("only", "").out, "only\n\n[1]");
}

TEST(Pager, PagesAndPromptsFollowTheAnswers) {
    // The last page has one line of text, so 23 - 1 = 22 line ends fill it up and the prompt stays
    // on the same row as on a full page.
    std::string pad22(22, '\n');
    std::string first = lines(1, 23) + "\n" + "-- Page 1 -- More -- Type q = quit, <Enter> = forward -- ";
    std::string second = "line 24\n\n" + pad22 + "-- Page 2 -- End -- Type q = quit, b = backward -- ";
    // b on page 1 shows page 1 again; an unknown answer is read over; Enter
    // on the last page shows it again; q ends.
    auto run = page(lines(1, 24), "b\nx\n\nb\n   \nq\n");
    // The answers in turn: b repeats page 1, x shows nothing, the empty line goes to page 2, b
    // returns to page 1, the line of blanks counts as Enter and goes to page 2, and q ends.
    EXPECT_EQ(run.out, first + first + second + first + second + "[1]");
}

// Thirty lines make two pages, and the single Enter leads to the second. The end of input at that
// prompt then counts as a normal end, so the result is still 1.
TEST(Pager, EndsWhenItsInputEnds) {
    // Without any answer the pager stops at its first prompt instead of
    // showing the last page for ever.
    auto run = page(lines(1, 30), "\n");
    EXPECT_TRUE(run.returned);
    EXPECT_NE(run.out.find("-- Page 2 -- End"), std::string::npos);
    EXPECT_EQ(run.out.substr(run.out.size() - 3), "[1]");
}

}  // namespace
}  // namespace zarn
