// zarn.san on inputs that once broke it: long expression texts, statement
// functions that grow by a factor at every level, nesting deeper than the
// walks can follow, INCLUDE lines that name nothing, a device, or a file
// whose line never ends, and sources and project lists of the same kinds. Each must end in a coded message or a good
// database, quickly, never in a crash, a hang or an internal error.
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>

#include "san/tests/support.h"

namespace zarn::test {
namespace {

// zarn.san over `main.f` in a fresh directory with the extra options; a
// program that hangs is ended by its deadline and shows as status -1.
RunResult runSource(const Scratch& scratch, const std::string& source, std::vector<std::string> options = {}) {
    writeText(scratch.path() / "main.f", source);
    fs::path db = scratch.path() / "db";
    fs::create_directories(db);
    std::vector<std::string> argv{sanProgram(), "main.f", "-m" + db.string(), "-FS" + testProfile()};
    argv.insert(argv.end(), options.begin(), options.end());
    fs::path capture = scratch.path() / ".output";
    pid_t pid = startProgram(argv, capture.string(), scratch.path().string(), 60);
    RunResult result;
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.status = WEXITSTATUS(status);
    result.output = readText(capture);
    return result;
}

// A statement over continuation cards: `head` then `count` copies of
// `piece`, then `tail`, cut into cards of `width` columns.
std::string longStatement(const std::string& head, const std::string& piece, int count, const std::string& tail,
                          std::size_t width = 66) {
    std::string text = head;
    for (int i = 0; i < count; ++i) text += piece;
    text += tail;
    std::string out;
    for (std::size_t at = 0; at < text.size(); at += width)
        out += (at == 0 ? "      " : "     &") + text.substr(at, width) + "\n";
    return out;
}

TEST(SanFaults, LongExpressionTextsAreWrittenWhole) {
    Scratch scratch;
    // A DO bound of 300 characters, an array bound of 240 and a STOP
    // condition with a character constant of 250.
    std::string source = "      PROGRAM LONG\n      PARAMETER (N = 2)\n      CHARACTER*250 S\n";
    source += longStatement("REAL A(", "N+", 120, "1)");
    source += longStatement("DO 10 I = 1, ", "N+", 150, "N");
    source += "   10 CONTINUE\n";
    source += longStatement("IF (S .EQ. '", "x", 250, "') STOP");
    source += "      END\n";
    RunResult run = runSource(scratch, source);
    ASSERT_EQ(run.status, 0) << run.output;
    RunResult dump = dumpDatabase(scratch.path(), scratch.path() / "db");
    // The dump line that begins with `start`, and how often `c` occurs in it.
    auto count = [&](const std::string& start, char c) {
        std::size_t at = dump.output.find("\n" + start);
        if (at == std::string::npos) return std::size_t{0};
        std::size_t end = dump.output.find('\n', at + 1);
        std::string line = dump.output.substr(at, end - at);
        return static_cast<std::size_t>(std::count(line.begin(), line.end(), c));
    };
    EXPECT_EQ(count("    do i label=10", 'n'), 151u) << "the DO bound's text is cut";
    EXPECT_EQ(count("  array a", 'n'), 120u) << "the array bound's text is cut";
    EXPECT_EQ(count("0.prt: src", 'x'), 250u) << "the STOP condition's text is cut";
    EXPECT_EQ(dump.output.find("PROBLEM"), std::string::npos) << dump.output;
}

TEST(SanFaults, StatementFunctionsThatGrowByAFactorStopWithACode) {
    Scratch scratch;
    // Each function uses the one before eight times: the expansion of the
    // last would have 8^9 nodes.
    std::string source = "      PROGRAM GROW\n      F0(X) = X + 1.0\n";
    for (int k = 1; k <= 9; ++k) {
        std::string uses;
        for (int i = 0; i < 8; ++i) uses += (i ? "+F" : "F") + std::to_string(k - 1) + "(X)";
        source += "      F" + std::to_string(k) + "(X) = " + uses + "\n";
    }
    source += "      Y = F9(2.0)\n      END\n";
    RunResult run = runSource(scratch, source);
    EXPECT_EQ(run.status, exitCode(-6)) << run.output;
    EXPECT_NE(run.output.find("22147 : **Error** main.f (8):  Statement function f5 expands to more than 100000 nodes."),
              std::string::npos)
        << run.output;
}

TEST(SanFaults, NestingDeeperThanTheWalksIsACodedMessage) {
    struct Case {
        const char* what;
        std::string statement;
    };
    std::string calls;
    for (int i = 0; i < 2900; ++i) calls += "F(";
    calls += "1";
    for (int i = 0; i < 2900; ++i) calls += ")";
    const Case cases[] = {
        {"4000 operators", longStatement("X = ", "N+", 4000, "N", 126)},
        {"2900 nested calls", longStatement("X = ", "", 0, calls, 126)},
    };
    for (const Case& c : cases) {
        Scratch scratch;
        std::string source = "      PROGRAM DEEP\n      INTEGER N\n      REAL F\n      EXTERNAL F\n" + c.statement + "      END\n";
        RunResult run = runSource(scratch, source, {"-cont100", "-extend"});
        EXPECT_EQ(run.status, exitCode(-6)) << c.what << "\n" << run.output;
        EXPECT_NE(run.output.find("12146 : **Fatal** main.f (5):  Expression nested too deep. Maximal depth is 1000."),
                  std::string::npos)
            << c.what << "\n" << run.output;
    }
}

TEST(SanFaults, IncludeOfNothingOfADeviceOrOfAnEndlessLine) {
    struct Case {
        const char* what;
        std::string include;
        std::string message;
    };
    const Case cases[] = {
        {"empty name", "''", "22148 : **Error** main.f (2):  INCLUDE without a file name."},
        {"device", "'/dev/zero'", "12149 : **Fatal** main.f (2): Can't include /dev/zero: not a regular file."},
        {"directory", "'/'", "12149 : **Fatal** main.f (2): Can't include /: not a regular file."},
        {"endless line", "'long.h'", "12150 : **Fatal** long.h (1):  Line longer than 65536 characters: not a Fortran source card."},
    };
    for (const Case& c : cases) {
        Scratch scratch;
        writeText(scratch.path() / "long.h", "C" + std::string(70000, 'x') + "\n");
        RunResult run = runSource(scratch, "      PROGRAM INC\n      INCLUDE " + c.include + "\n      END\n");
        EXPECT_EQ(run.status, exitCode(-6)) << c.what << "\n" << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.what << "\n" << run.output;
    }
}

// A source or a project list that is a device, or a list whose line never
// ends, is named at once instead of being read for ever; a source or an
// INCLUDE file that is a pipe with no writer (another account's, made where
// the user's INCLUDE names a file not there yet) is refused at once, not
// waited on.
TEST(SanFaults, SourcesAndListsThatNeverEnd) {
    struct Case {
        std::string input;
        std::string message;
    };
    const Case cases[] = {
        {"/dev/urandom", "12151 : **Fatal** Can't read /dev/urandom: not a regular file."},
        {"&zero.prj", "12152 : **Fatal** Can't read project list zero.prj: it is not a regular file."},
        {"&runaway.prj", "12152 : **Fatal** Can't read project list runaway.prj: line 1 is longer than 4096 characters."},
        {"pipe.f", "12151 : **Fatal** Can't read pipe.f: not a regular file."},
        {"includes.f", "12149 : **Fatal** includes.f (2): Can't include pipe.inc: not a regular file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        Scratch scratch;
        fs::create_symlink("/dev/zero", scratch.path() / "zero.prj");
        writeText(scratch.path() / "runaway.prj", std::string(1 << 20, 'x'));
        ASSERT_EQ(mkfifo((scratch.path() / "pipe.f").c_str(), 0666), 0);
        ASSERT_EQ(mkfifo((scratch.path() / "pipe.inc").c_str(), 0666), 0);
        writeText(scratch.path() / "includes.f", "      PROGRAM INC\n      INCLUDE 'pipe.inc'\n      END\n");
        fs::path db = scratch.path() / "db";
        fs::create_directories(db);
        fs::path capture = scratch.path() / ".output";
        pid_t pid = startProgram({sanProgram(), c.input, "-m" + db.string(), "-FS" + testProfile()}, capture.string(),
                                 scratch.path().string(), 60);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == exitCode(-6)) << status;
        const std::string output = readText(capture);
        EXPECT_NE(output.find(c.message), std::string::npos) << output;
    }
}

// The profile, read for the costs, goes the same way: a pipe with no writer
// or a device at its name is refused at once by name, never waited on.
TEST(SanFaults, APipeOrADeviceIsNoProfile) {
    Scratch scratch;
    const std::string pipe = (scratch.path() / "pipe.std").string();
    ASSERT_EQ(mkfifo(pipe.c_str(), 0666), 0);
    for (const std::string& profile : {pipe, pipe + "/Generic/f77", std::string("/dev/null"),
                                       std::string("/dev/zero")}) {
        SCOPED_TRACE(profile);
        RunResult run = runSource(scratch, "      PROGRAM P\n      END\n", {"-FS" + profile});
        EXPECT_EQ(run.status, exitCode(-6)) << run.output;
        EXPECT_NE(run.output.find("1249 : **Fatal** Can't open input file " + profile + "."), std::string::npos)
            << run.output;
    }
}

}  // namespace
}  // namespace zarn::test
