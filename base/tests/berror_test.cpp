// The numbered-message system: the line format, suppression switches, fatal
// exits, set registry and the -MessageList listing.
#include <cerrno>
#include <fstream>
#include <new>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "base/berror.h"
#include "zivid/nfile.h"

namespace zarn {
namespace {

// An exit status reaches the parent as its low eight bits, so -6 arrives as 256 - 6 = 250.
constexpr int kFatalStatus = 250;  // exit(-6) as the parent sees it

// The message sets and the Err_ switches are process-wide, so both ends of each test put them
// back. What a statement inside EXPECT_EXIT registers or changes stays in the child process and
// needs no undoing here.
class BerrorTest : public ::testing::Test {
protected:
    void SetUp() override { Err_resetSets(); }
    void TearDown() override {
        Err_resetSets();
        Err_ignore = 0;
        Err_notExit = 0;
        Err_exitCond = 1;
    }
};

// The fields are code, level, set number, format and argument help. The printed number joins
// level, set and two-digit code, so {21, 3, 7} comes out as 3721. The default branch returns level
// 9 on purpose: code 25 uses it to reach the illegal-level report.
ErrInfo programMessages(int code) {
    switch (code) {
    case 21: return {21, 3, 7, "Loop %d not parallelized", "Args: 1) loop."};
    case 22: return {22, 4, 7, "%d levels", ""};
    case 23: return {23, 2, 7, "Bad level", ""};
    case 24: return {24, 1, 7, "Cannot go on", ""};
    default: return {code, 9, 7, "never", ""};
    }
}

// Answers for every code with set number 8, so a line starting 38 instead of 37 tells which of two
// overlapping sets replied.
ErrInfo newerMessages(int code) { return {code, 3, 8, "from the newer set", ""}; }
// A null format with an otherwise valid level, for the report about a missing message text.
ErrInfo brokenMessages(int code) { return {code, 2, 5, nullptr, ""}; }

// Writes to stderr because the exit tests match only that stream; the expected pattern then also
// fixes that the hook runs after the message line.
void hookSays() { std::fputs("hook ran\n", stderr); }

TEST_F(BerrorTest, NotExitPrintsTheLineAndReturns) {
    Err_notExit = 1;
    testing::internal::CaptureStderr();
    int used = Err_prn(17, "x.dat");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "1017 : **Error**: Unable to open file x.dat\n");
    // Under Err_notExit the report comes back with 0, although the message has level 1.
    EXPECT_EQ(used, 0);
    EXPECT_EQ(Err_exitCond, 1) << "the exit mode is restored after the report";
}

TEST_F(BerrorTest, FatalLevelsExitWithMinusSix) {
    EXPECT_EXIT(Err_prn(17, "x.dat"), testing::ExitedWithCode(kFatalStatus),
                "^1017 : \\*\\*Error\\*\\*: Unable to open file x.dat\n$");
    // The switch stays on for the two checks below, and both berror calls exit all the same: it
    // does not hold back an internal error (level 0) or a level 1 message raised through berror.
    Err_notExit = 1;
    EXPECT_EXIT(berror(10, "a.cpp", 12L, "why"), testing::ExitedWithCode(kFatalStatus),
                "0010 : \\*\\*Error\\*\\*: Internal: a.cpp \\(12\\): why");
    EXPECT_EXIT(
        {
            Err_addSet(20, 26, programMessages, hookSays);
            berror(24);
        },
        testing::ExitedWithCode(kFatalStatus), "^1724 : \\*\\*Error\\*\\*: Cannot go on\nhook ran\n$");
}

// With Err_ignore set, code 18 prints nothing and returns 1, while code 0, out of memory, is still
// printed and still ends the process.
TEST_F(BerrorTest, IgnoreDropsAllButMemoryAndBreak) {
    Err_ignore = 1;
    testing::internal::CaptureStderr();
    EXPECT_EQ(Err_prn(18, "y.dat"), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EXIT(Err_prn(0), testing::ExitedWithCode(kFatalStatus), "^0000 : \\*\\*Error\\*\\*: Out of memory\n$");
}

// The result equals the first digit of the printed line: 21 gives 3, 22 gives 4, 23 gives 2. Level
// 2 is worded as an error but returns to the caller.
TEST_F(BerrorTest, WarningAndInformationReturnTheirLevel) {
    Err_addSet(20, 26, programMessages, nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(berror(21, 4), 3);
    EXPECT_EQ(berror(22, 2), 4);
    EXPECT_EQ(berror(23), 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "3721 : **Warning**: Loop 4 not parallelized\n"
              "4722 : **Information**: 2 levels\n"
              "2723 : **Error**: Bad level\n");
}

TEST_F(BerrorTest, NewestOverlappingSetWins) {
    Err_addSet(20, 26, programMessages, nullptr);
    // Both bounds of a set are exclusive, so (20, 22) covers 21 alone. Code 21 is answered by this
    // later set, and 23 falls through to the earlier one.
    Err_addSet(20, 22, newerMessages, nullptr);
    testing::internal::CaptureStderr();
    berror(21);
    berror(23);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "3821 : **Warning**: from the newer set\n2723 : **Error**: Bad level\n");
}

TEST_F(BerrorTest, BrokenReportsAreInternalErrors) {
    // Each broken report prints its own explanation first and then ends in internal error 0010, so
    // the patterns check both lines.
    EXPECT_EXIT(berror(500), testing::ExitedWithCode(kFatalStatus),
                "\\*\\*Error\\*\\*: code `500' doesn't belong any error set.\n"
                "0010 : \\*\\*Error\\*\\*: Internal: berror.cpp \\([0-9]+\\): \n");
    EXPECT_EXIT(
        {
            Err_addSet(20, 30, programMessages, nullptr);
            berror(25);
        },
        testing::ExitedWithCode(kFatalStatus), "illegal error level `9'.\n0010 ");
    // The prefix "2541 : **Error**: " is already out when the null format is noticed, which is why
    // the error tag appears twice in the pattern.
    EXPECT_EXIT(
        {
            Err_addSet(40, 50, brokenMessages, nullptr);
            berror(41);
        },
        testing::ExitedWithCode(kFatalStatus), "^2541 : \\*\\*Error\\*\\*: \\*\\*Error\\*\\*: NULL error message for code `41'.\n0010 ");
}

TEST_F(BerrorTest, SystemErrorNamesTheFunctionAndErrno) {
    Err_notExit = 1;
    testing::internal::CaptureStderr();
    // errno is set after the capture starts and directly before the report, since the system calls
    // made by the capture could overwrite it.
    errno = ENOENT;
    Err_prn(15, "getcwd");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "1015 : **Error**: getcwd: No such file or directory\n");
}

TEST_F(BerrorTest, NormalExitEndsWithTheGivenStatus) {
    dava_use = 0;
    // The pattern "^$" demands an empty stderr: a normal exit prints no message.
    EXPECT_EXIT(normalExitWithCode(3), testing::ExitedWithCode(3), "^$");
}

// A program's whole run: its status when the work returns one; running out
// of memory anywhere in it is the fatal code 0, never an abort.
TEST_F(BerrorTest, RunningOutOfMemoryEndsWithCodeZero) {
    dava_use = 0;
    // The return type is spelled out because a body that only throws would be deduced as void and
    // not match the expected function type.
    auto exhausted = [](int, char**) -> int { throw std::bad_alloc(); };
    EXPECT_EXIT(runToNormalExit(exhausted, 0, nullptr), testing::ExitedWithCode(kFatalStatus),
                "^0000 : \\*\\*Error\\*\\*: Out of memory\n$");
    // The work returns its argc, so status 3 shows both that the arguments are passed through and
    // that the result becomes the exit status.
    EXPECT_EXIT(runToNormalExit([](int argc, char**) { return argc; }, 3, nullptr), testing::ExitedWithCode(3), "^$");
}

TEST_F(BerrorTest, SetRegistryQueries) {
    // A set is looked up by its exact pair of bounds: after (-1, 21) is added, (-1, 22) is still
    // unknown.
    EXPECT_EQ(Err_isSetAdded(-1, 21), 0);
    Err_addSet(-1, 21, Err_info, nullptr);
    EXPECT_EQ(Err_isSetAdded(-1, 21), 1);
    EXPECT_EQ(Err_isSetAdded(-1, 22), 0);
    // Err_setExit returns the previous mode and stores any nonzero value as 1: the calls give 1,
    // then 0, and the 5 leaves Err_exitCond at 1.
    EXPECT_EQ(Err_setExit(0), 1);
    EXPECT_EQ(Err_setExit(5), 0);
    EXPECT_EQ(Err_exitCond, 1);
    EXPECT_STREQ(Err_info(20).format, "Unable to close file %s");
    EXPECT_EQ(Err_info(15).level, 1);
    // 21 is the exclusive upper bound of the standard codes, so asking for it is already an
    // internal error.
    EXPECT_EXIT(Err_info(21), testing::ExitedWithCode(kFatalStatus),
                "Internal: berror.cpp \\([0-9]+\\): ErrCode__first < code && code < ErrCode__last");
}

TEST_F(BerrorTest, MessageListOfStandardSetThenProgramSets) {
    Err_addSet(-1, 21, Err_info, nullptr);
    Err_addSet(20, 24, programMessages, nullptr);
    Err_addSet(30, 40, nullptr, nullptr);  // no lookup: contributes nothing
    testing::internal::CaptureStdout();
    berrorMessageList();
    std::string listing = testing::internal::GetCapturedStdout();

    // The golden file holds only the standard set's part; the lines of the program set are
    // appended in the comparison below. Binary mode keeps the bytes as they stand.
    std::ifstream golden(ZARN_SOURCE_DIR "/base/tests/data/message_list.txt", std::ios::binary);
    ASSERT_TRUE(golden) << "missing golden listing";
    std::stringstream expected;
    expected << golden.rdbuf();
    // Bounds (20, 24) list 21, 22 and 23. Codes 22 and 23 have empty help, so no angle-bracket
    // line follows them.
    EXPECT_EQ(listing, expected.str() +
                           "\n3721 : Loop %d not parallelized.\n<Args: 1) loop.>\n"
                           "\n4722 : %d levels.\n"
                           "\n2723 : Bad level.\n");
}

}  // namespace
}  // namespace zarn
