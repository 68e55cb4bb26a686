// zarn.pan as a program: information requests, the option table, exit
// statuses and fatal codes, the module loop in call order with execution
// counts, the time and call-record files, and the pragma reader's messages.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "pan/program/options.h"
#include "pan/tests/pan_support.h"
#include "testing/child.h"

namespace zarn::test {
namespace {

// --- options ----------------------------------------------------------------

struct OptionCase {
    std::vector<const char*> args;
    const char* expected;  // the flags as "loops blocks infoLoops infoBlocks listing par subrange rw text workers"
    const char* conflicts;
};

std::string flags(const PanOptions& o) {
    return std::to_string(o.loops) + std::to_string(o.blocks) + std::to_string(o.infoLoops) +
           std::to_string(o.infoBlocks) + std::to_string(o.listing) + std::to_string(o.par) +
           std::to_string(o.subrange) + std::to_string(o.rw) + std::to_string(o.text) + " " + std::to_string(o.workers);
}

TEST(PanOptions, TableOfSwitches) {
    const OptionCase cases[] = {
        {{}, "111101100 1", ""},
        {{"-frm"}, "011101100 1", ""},
        {{"-loop"}, "101101100 1", ""},
        {{"-loop", "-frm"}, "101101100 1", "-loop,-frm;"},
        {{"-frm", "-loop"}, "011101100 1", "-frm,-loop;"},
        {{"-info", "-frm"}, "010111100 1", ""},
        {{"-text", "-loop"}, "101001101 1", ""},
        {{"-textual"}, "111101101 1", ""},
        {{"-subrgx", "-nosubrg"}, "111101000 1", ""},
        {{"-np8"}, "111101100 7", ""},
        {{"-np1"}, "111101100 2", ""},
        {{"-np0"}, "111101100 2", ""},
        {{"-npx"}, "111101100 2", ""},
        {{"-nopar", "-rw"}, "111100110 1", ""},
        {{"-nopar", "-par", "-rw", "-norw"}, "111101100 1", ""},
        {{"-?", "-about", "-echo5", "-1sf", "-2sf", "-op3", "-dbnd"}, "111101100 1", ""},
        {{"a.f", "b.f"}, "111101100 1", "a.f,b.f;"},
    };
    for (const OptionCase& c : cases) {
        std::vector<const char*> argv{"zarn.pan"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        std::vector<OptionConflict> conflicts;
        PanOptions o = Pan_parseOptions(static_cast<int>(argv.size()), argv.data(), conflicts);
        std::string seen;
        for (const auto& x : conflicts) seen += x.first + "," + x.second + ";";
        std::string label = argv.size() > 1 ? argv[1] : "(none)";
        EXPECT_EQ(flags(o), c.expected) << label;
        EXPECT_EQ(seen, c.conflicts) << label;
    }
}

TEST(PanOptions, ListingPathFromTheFirstFileAndTarget) {
    std::vector<OptionConflict> none;
    const char* a[] = {"zarn.pan", "&/tmp/db/project.prj", "-tgout/", "-m/tmp/db"};
    PanOptions o = Pan_parseOptions(4, a, none);
    EXPECT_EQ(Pan_listingPath(o), "out//project.prj.PAR");
    EXPECT_EQ(o.databaseDir, "/tmp/db/");
    const char* b[] = {"zarn.pan", "src/a.f"};
    EXPECT_EQ(Pan_listingPath(Pan_parseOptions(2, b, none)), "a.f.PAR");
}

// --- information requests and exit statuses --------------------------------

TEST(PanProgram, InformationRequestsAndTheirStatuses) {
    Scratch scratch;
    RunResult banner = runIn(scratch.path(), {panProgram()});
    EXPECT_EQ(banner.status, exitCode(-1));
    EXPECT_EQ(banner.output, "zarn.pan. Version 1.11\n\n\n");

    RunResult usage = runIn(scratch.path(), {panProgram(), "-?"});
    EXPECT_EQ(usage.status, exitCode(-1));
    EXPECT_EQ(usage.output.rfind("zarn.pan. Version 1.11.ZRN.SVR3.F77.00V\n\n\nUsage:  zarn.pan file_name", 0), 0u);
    EXPECT_NE(usage.output.find("\nnosubrg  - Subscript ranges never violated (default)\n"), std::string::npos);

    RunResult about = runIn(scratch.path(), {panProgram(), "-about"});
    EXPECT_EQ(about.status, exitCode(-1));
    EXPECT_NE(about.output.find("FACILITY         : Parallelism ANalysis\n"), std::string::npos);

    RunResult list = runIn(scratch.path(), {panProgram(), "-MessageList"});
    EXPECT_EQ(list.status, 0);
    EXPECT_NE(list.output.find("\n0401 : Incompatible version of zarn.pan\n<Check your distributive>\n"), std::string::npos);
    EXPECT_NE(list.output.find("\n2430 : e:PAREND expected\n"), std::string::npos);
    EXPECT_NE(list.output.find("\n3431 : w:Pragma %s at line %ld"), std::string::npos);

    // No database: 0.gn cannot be opened.
    RunResult missing = runIn(scratch.path(), {panProgram(), "x.f", "-f", "-m" + (scratch.path() / "nodb").string()});
    EXPECT_EQ(missing.status, exitCode(-6));
    EXPECT_NE(missing.output.find("0001 : **Fatal** Unable to open database file."), std::string::npos) << missing.output;
}

const char* threeModules =
    "      PROGRAM MAIN\n"
    "      REAL A(10), B(10)\n"
    "      INTEGER I\n"
    "      CALL SUB1(A)\n"
    "      CALL SUB1(B)\n"
    "      IF (A(1) .GT. 0) CALL SUB2(A)\n"
    "      DO 10 I = 1, 10\n"
    "         CALL SUB2(B)\n"
    "   10 CONTINUE\n"
    "      X = F(A) + F(B)\n"
    "      END\n"
    "      SUBROUTINE SUB1(X)\n"
    "      REAL X(10)\n"
    "      X(1) = 0\n"
    "      END\n"
    "      SUBROUTINE SUB2(Y)\n"
    "      REAL Y(10)\n"
    "      Y(2) = 1\n"
    "      END\n"
    "      REAL FUNCTION F(Z)\n"
    "      REAL Z(10)\n"
    "      F = Z(1)\n"
    "      END\n"
    "      SUBROUTINE LONELY\n"
    "      W = 1\n"
    "      END\n";

// Callers run first, so each callee's count is complete when its turn comes:
// SUB1 runs twice, SUB2 half a time under the logical IF and ten times in
// the loop, F twice in one statement; LONELY is never called.
TEST(PanProgram, ExecutionCountsFlowFromCallersToCallees) {
    Scratch scratch;
    PanProject p(scratch.path());
    p.source("main.f", threeModules);
    UsageOptions usage;
    usage.regionTimes["*main"][1] = {1, 10, 0, 3};
    ASSERT_TRUE(p.analyse(usage)) << p.sanOutput;
    RunResult r = p.pan();
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(p.tm("sub1"), "0: reps=2 iters=0 balance=0 time=2\n");
    EXPECT_EQ(p.tm("sub2"), "0: reps=10.5 iters=0 balance=0 time=2\n");
    EXPECT_EQ(p.tm("f"), "0: reps=2 iters=0 balance=0 time=2\n");
    EXPECT_NE(r.output.find("3416 : **Warning** main.f (25): Module LONELY is never explicitly called"), std::string::npos)
        << r.output;
    EXPECT_EQ(r.output.find("MAIN is never"), std::string::npos);

    // One call record per statement with calls, callees by name index.
    int sub1 = p.module("sub1"), sub2 = p.module("sub2"), f = p.module("f");
    std::string expected = "4: " + std::to_string(sub1) + "\n5: " + std::to_string(sub1) + "\n6: " +
                           std::to_string(sub2) + "\n8: " + std::to_string(sub2) + "\n10: " + std::to_string(f) + " " +
                           std::to_string(f) + "\n";
    EXPECT_EQ(p.cal("*main"), expected);
    std::vector<std::uint8_t> bytes = p.file(std::to_string(p.module("*main")) + ".cal");
    ASSERT_EQ(bytes.size(), 4u * (2 + 1) * 4 + 4u * (2 + 2));
    EXPECT_EQ(bytes[0], 4);
    EXPECT_EQ(bytes[4], 1);
    EXPECT_EQ(bytes[8], sub1);
}

// Time files: one record per statement and per region; repetitions scaled,
// negative counts stored as 0, a balance just above the time clamped.
TEST(PanProgram, TimeFilesKeepTheirSizesAndClampTheirValues) {
    Scratch scratch;
    PanProject p(scratch.path());
    p.source("main.f",
             "      PROGRAM MAIN\n"
             "      REAL A(10)\n"
             "      DO 10 I = 1, 10\n"
             "         A(I) = 0\n"
             "   10 CONTINUE\n"
             "      DO 20 J = 1, 5\n"
             "         A(J) = 1\n"
             "   20 CONTINUE\n"
             "      END\n");
    UsageOptions usage;
    usage.regionTimes["*main"][0] = {1, 0, 4.0000005, 4};
    usage.regionTimes["*main"][1] = {-1, -3, 2, 5};
    usage.regionTimes["*main"][2] = {1, 5, 1, 3};
    ASSERT_TRUE(p.analyse(usage)) << p.sanOutput;
    RunResult r = p.pan();
    EXPECT_EQ(r.status, 0) << r.output;
    std::string m = std::to_string(p.module("*main"));
    EXPECT_EQ(p.file(m + ".dtm").size(), 3 * kTimesRecordSize);
    EXPECT_EQ(p.file(m + ".tm").size(), p.file(m + ".tm0").size());
    EXPECT_EQ(p.dtm("*main"),
              "0: reps=1 iters=0 balance=4 time=4\n"
              "1: reps=0 iters=0 balance=2 time=5\n"
              "2: reps=5 iters=5 balance=1 time=3\n");
    // The DO statements carry their loop's time: 0 iterations, then 5 x 3.
    EXPECT_EQ(p.tm("*main"),
              "0: reps=1 iters=0 balance=0 time=0\n"
              "1: reps=0 iters=0 balance=0 time=2\n"
              "2: reps=0 iters=0 balance=0 time=0\n"
              "3: reps=1 iters=0 balance=5 time=15\n"
              "4: reps=5 iters=0 balance=0 time=2\n"
              "5: reps=5 iters=0 balance=0 time=0\n");

    usage.regionTimes["*main"][0] = {1, 0, 4.000002, 4};
    writeUsageFiles(p.db().string(), usage);
    RunResult bad = p.pan();
    EXPECT_EQ(bad.status, exitCode(-6));
    EXPECT_NE(bad.output.find("0010 : **Fatal** main.f (8): Internal."), std::string::npos) << bad.output;
}

TEST(PanProgram, VersionMismatchAndCallCycleEndTheRun) {
    Scratch scratch;
    PanProject p(scratch.path());
    p.source("main.f",
             "      PROGRAM MAIN\n"
             "      CALL A\n"
             "      END\n"
             "      SUBROUTINE A\n"
             "      CALL B\n"
             "      END\n"
             "      SUBROUTINE B\n"
             "      CALL A\n"
             "      END\n");
    UsageOptions old;
    old.version = "1.10";
    ASSERT_TRUE(p.analyse(old)) << p.sanOutput;
    RunResult version = p.pan();
    EXPECT_EQ(version.status, exitCode(-6));
    EXPECT_NE(version.output.find("0401 : **Fatal** Incompatible version of zarn.pan"), std::string::npos)
        << version.output;

    writeUsageFiles(p.db().string());
    RunResult cycle = p.pan({"-info"});
    EXPECT_EQ(cycle.status, exitCode(-6));
    EXPECT_NE(cycle.output.find("0010 : **Fatal** Internal."), std::string::npos) << cycle.output;
    // The main program ran before the cycle was found.
    EXPECT_NE(p.listing().find(" PROCESSING MODULE: *MAIN"), std::string::npos);
    EXPECT_EQ(p.listing().find(" PROCESSING MODULE: A"), std::string::npos);
}

TEST(PanProgram, ListingIsNamedAfterTheProjectListInTheTargetDirectory) {
    Scratch scratch;
    PanProject p(scratch.path());
    p.source("main.f", "      PROGRAM MAIN\n      CALL S\n      END\n      SUBROUTINE S\n      END\n");
    ASSERT_TRUE(p.analyse()) << p.sanOutput;
    RunResult r = p.pan({"-info", "-loop", "-frm"});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("3426 : **Warning** Conflicting options : -loop and -frm"), std::string::npos) << r.output;
    EXPECT_EQ(p.listing().rfind("\n\n          PROFILE:test\n\n\n\n====", 0), 0u) << p.listing();

    RunResult silent = p.pan();
    EXPECT_EQ(silent.status, 0);
    EXPECT_EQ(silent.output, "");

    fs::remove_all(p.out());
    RunResult noTarget = p.pan({"-info"});
    EXPECT_EQ(noTarget.status, exitCode(-6));
    // The system's reason on the line before the coded message.
    EXPECT_TRUE(std::regex_search(noTarget.output, std::regex("\\.PAR: No such file or directory\n0403 : "
                                                              "\\*\\*Fatal\\*\\* Cannot open listing file\\.")))
        << noTarget.output;
}

// A listing whose write meets the file size limit (a disk that fills)
// ends the stage with the write named, 0404 after the system's reason; the
// listing was opened, so 0403 would send the user looking for a directory
// fault. The limit lies between the largest database file the stage writes
// and the listing, so only the listing meets it.
TEST(PanProgram, AListingWriteThatFailsIsNamedAsAWrite) {
    Scratch scratch;
    PanProject p(scratch.path());
    std::string loops;
    for (int n = 1; n <= 40; ++n)
        loops += "      DO " + std::to_string(100 + n) + " I = 1, 100\n  " + std::to_string(100 + n) +
                 " A(I) = A(I) + " + std::to_string(n) + "\n";
    p.source("main.f", "      PROGRAM MAIN\n      REAL A(100)\n      INTEGER I\n" + loops + "      END\n");
    ASSERT_TRUE(p.analyse()) << p.sanOutput;
    std::map<std::string, fs::file_time_type> before;
    for (const auto& entry : fs::directory_iterator(p.db())) before[entry.path().string()] = entry.last_write_time();
    RunResult whole = p.pan({"-info"});
    ASSERT_EQ(whole.status, 0) << whole.output;
    std::uintmax_t largest = whole.output.size();
    for (const auto& entry : fs::directory_iterator(p.db())) {
        const auto old = before.find(entry.path().string());
        if (old == before.end() || old->second != entry.last_write_time())
            largest = std::max(largest, entry.file_size());
    }
    const std::uintmax_t listing = fs::file_size(p.out() / "project.prj.PAR");
    ASSERT_GT(listing, largest + 64) << "the listing must be the largest file the stage writes";
    const auto limit = static_cast<rlim_t>((largest + listing) / 2);

    fs::remove(p.out() / "project.prj.PAR");
    const ChildRun limited = runChild([&] {
        const rlimit bound{limit, limit};
        signal(SIGXFSZ, SIG_IGN);
        if (setrlimit(RLIMIT_FSIZE, &bound) != 0) return;
        const RunResult cut = p.pan({"-info"});
        std::printf("%d\n%s", cut.status, cut.output.c_str());
        std::fflush(stdout);
        std::_Exit(0);
    });
    EXPECT_TRUE(limited.exited) << limited.err;
    EXPECT_TRUE(limited.out.starts_with(std::to_string(exitCode(-6)) + "\n")) << limited.out;
    EXPECT_TRUE(std::regex_search(limited.out, std::regex("\\.PAR: File too large\n0404 : "
                                                          "\\*\\*Fatal\\*\\* Cannot write listing file\\.")))
        << limited.out;
    EXPECT_EQ(limited.out.find("0403"), std::string::npos) << limited.out;
}

// --- pragmas ------------------------------------------------------------------

// Every misplacement the walk and the pragma reader know, one module each,
// with the message (code and user line) each gives.
TEST(PanPragmas, MisplacementTable) {
    Scratch scratch;
    PanProject p(scratch.path());
    std::string calls, modules;
    struct Case {
        const char* name;
        const char* body;
    };
    const Case cases[] = {
        {"PDLATE", "*$ZARN PARDO\n      X = 1\n      DO 10 I = 1, 3\n   10 CONTINUE\n"},
        {"PBNEST", "*$ZARN PARBEGIN\n      CALL W\n*$ZARN PARBEGIN\n      CALL W\n*$ZARN PAREND\n"},
        {"PBPARDO", "      DO 10 I = 1, 3\n*$ZARN PARDO\n*$ZARN PARBEGIN\n      CALL W\n   10 CONTINUE\n"},
        {"PELONE", "      CALL W\n*$ZARN PAREND\n"},
        {"DATALONE", "      CALL W\n*$ZARN DATA IN={X}\n      CALL W\n"},
        {"OFFTWICE", "*$ZARN PAR=OFF\n      CALL W\n*$ZARN PAR=OFF\n      CALL W\n"},
        {"ONINBLK", "*$ZARN PARBEGIN\n      CALL W\n*$ZARN PAR=OFF\n      CALL W\n"},
        {"EMPTYBLK", "      CALL W\n*$ZARN PARBEGIN\n*$ZARN PAREND\n      CALL W\n"},
        {"IFINBLK", "*$ZARN PARBEGIN\n      IF (X .GT. 0) GOTO 10\n   10 CONTINUE\n"},
        {"LOADS",
         "*$ZARN LOAD ON(a) {X}\n*$ZARN UNLOAD ON(a) {X}\n*$ZARN DISTDO BY(1:3) IN={X}\n"
         "*$ZARN SERDO BY(1:3) OUT={X}\n      CALL W\n"},
    };
    for (const Case& c : cases) {
        calls += std::string("      CALL ") + c.name + "\n";
        modules += std::string("      SUBROUTINE ") + c.name + "\n      COMMON /C/ X\n" + c.body + "      END\n";
    }
    p.source("main.f", "      PROGRAM MAIN\n" + calls + "      END\n" + modules +
                           "      SUBROUTINE W\n      END\n"
                           "      SUBROUTINE NEVER\n*$ZARN PAR=OFF\n      CALL W\n      END\n");
    ASSERT_TRUE(p.analyse()) << p.sanOutput;
    RunResult r = p.pan();
    EXPECT_EQ(r.status, 0) << r.output;
    std::vector<std::string> expected = {
        "2413 : **Error** main.f (15): Misplaced pragma",  // PARDO before X = 1
        "4414 : **Information** main.f (22): Pragma is never used",  // one statement, then
        "2413 : **Error** main.f (24): Misplaced pragma",  // a PARBEGIN in the block
        "2413 : **Error** main.f (32): Misplaced pragma",  // PARBEGIN inside a PARDO loop
        "2413 : **Error** main.f (39): Misplaced pragma",  // PAREND alone
        "4414 : **Information** main.f (51): Pragma is never used",  // PAR=OFF again
        "2430 : **Error** main.f (58): PAREND expected",  // PAR=OFF in an open block
        "2422 : **Error** main.f (65): Pragma contains no instructions",
        "2430 : **Error** main.f (71): PAREND expected",  // the IF in a block
        "3431 : **Warning** main.f (76): Pragma LOAD at line 76 is not used by the parallelism analysis and is ignored",
        "3431 : **Warning** main.f (77): Pragma UNLOAD at line 77",
        "3431 : **Warning** main.f (78): Pragma DISTDO at line 78",
        "3431 : **Warning** main.f (79): Pragma SERDO at line 79",
        "3421 : **Warning** main.f (85): Pragma has no effect",
    };
    for (const std::string& line : expected) EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
    // The DATA pragma outside a block is consumed without a word.
    EXPECT_EQ(r.output.find("main.f (44)"), std::string::npos) << r.output;
}

// A reduction of two parts (S, S+#) has one text, of three parts both; the
// record is read by its length, so the inductions after it stay in step.
TEST(PanPragmas, BothReductionFormsAndTheInductionsAfterThem) {
    Scratch scratch;
    PanProject p(scratch.path());
    p.source("main.f",
             "      PROGRAM MAIN\n"
             "      INTEGER I, K, N\n"
             "      PARAMETER (N = 10)\n"
             "      REAL A(N), B(N), S\n"
             "      DO 10 I = 1, N\n"
             "*$ZARN PARDO REDUC={(S, S+#)} INDUC={(K, K+1)}\n"
             "         S = S + A(I)\n"
             "         K = K + 1\n"
             "   10 CONTINUE\n"
             "      DO 20 I = 1, N\n"
             "*$ZARN PARDO REDUC={(B(1:N), B+#, 0), (S, S*#, 1)}\n"
             "         B(I) = B(I) + A(I)\n"
             "   20 CONTINUE\n"
             "      END\n");
    ASSERT_TRUE(p.analyse()) << p.sanOutput;
    RunResult r = p.pan();
    EXPECT_EQ(r.status, 0) << r.output;
    std::string des = p.des("*main");
    EXPECT_EQ(des.find("error"), std::string::npos) << des;
    // First loop: the user's S with its update and an empty neutral element;
    // K's increment turned into the share formulas.
    EXPECT_NE(des.find("\"s\" \"s+#\" \"\""), std::string::npos) << des;
    EXPECT_NE(des.find("\"k\" \"k_ZARN_LOW=k_ZARN+max(0,(i_ZARN_LOW-(1))/(1))*(k+1)[10]"), std::string::npos) << des;
    // Second loop: both texts of both reductions.
    EXPECT_NE(des.find("\"b([17]1[9]n[9]1[26]0[27][16])\" \"b[9]+#[9]\" \"0\""), std::string::npos) << des;
    EXPECT_NE(des.find("\"s\" \"s*#\" \"1\""), std::string::npos) << des;
}

// What a PARDO's fields name is data of the loop. The scalars of its
// ranges and operands are the loop's first inputs even when no statement
// reads them, and its INDUC variable is no input at all (its start comes
// with the induction section). A field naming a variable the loop writes
// cannot be honoured: error 32 names the variable and the field, at the
// pragma's line, and the loop stays sequential.
TEST(PanPragmas, FieldNamesAreDataOfTheLoopOrRefuseIt) {
    Scratch scratch;
    PanProject p(scratch.path());
    p.source("main.f",
             "      PROGRAM MAIN\n"
             "      INTEGER I, N, M, NM, NYE\n"
             "      REAL A(40), B(40), ONE\n"
             "      NM = 0\n"
             "      NYE = 2\n"
             "      DO 10 I = 1, 40\n"
             "*$ZARN PARDO INDUC={(NM, NYE)} REDUC={(A(1:N), A=A*#, #=ONE)}\n"
             "         NM = NM + NYE\n"
             "         B(I) = NM\n"
             "         A(I) = A(I) * 2\n"
             "   10 CONTINUE\n"
             "      DO 20 I = 1, 40\n"
             "*$ZARN PARDO REDUC={(A(1:M), A=A+#, #=0.)}\n"
             "         A(I) = A(I) + 1\n"
             "         M = I\n"
             "   20 CONTINUE\n"
             "      DO 30 I = 1, 40\n"
             "*$ZARN PARDO REDUC={(A(1:N), A=A+#, #=ONE)}\n"
             "         A(I) = A(I) + 1\n"
             "         ONE = I\n"
             "   30 CONTINUE\n"
             "      DO 40 I = 1, 40\n"
             "*$ZARN PARDO INDUC={(NM, NYE)}\n"
             "         NM = NM + NYE\n"
             "         NYE = I\n"
             "   40 CONTINUE\n"
             "      DO 50 I = 1, 40\n"
             "*$ZARN PARDO OUT={B(1:M)}\n"
             "         B(I) = 1\n"
             "         M = I\n"
             "   50 CONTINUE\n"
             "      DO 60 I = 1, 40\n"
             "*$ZARN PARDO IN={A(1:M)} OUT={B(I)}\n"
             "         B(I) = A(I)\n"
             "         M = I\n"
             "   60 CONTINUE\n"
             "      END\n");
    ASSERT_TRUE(p.analyse()) << p.sanOutput;
    RunResult r = p.pan();
    EXPECT_EQ(r.status, 0) << r.output;
    const char* refused[] = {
        "2432 : **Error** main.f (13): Variable 'm' of the REDUC field of pragma is changed in the DO loop",
        "2432 : **Error** main.f (18): Variable 'one' of the REDUC field of pragma is changed in the DO loop",
        "2432 : **Error** main.f (23): Variable 'nye' of the INDUC field of pragma is changed in the DO loop",
        "2432 : **Error** main.f (28): Variable 'm' of the OUT field of pragma is changed in the DO loop",
    };
    for (const char* line : refused) EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
    // An IN range is taken when the loop starts, on both sides: honoured.
    EXPECT_EQ(r.output.find("main.f (33)"), std::string::npos) << r.output;
    // The inputs of the first loop's parts: the range's and the operand's
    // scalars first, and never the induction variable.
    std::string des = p.des("*main");
    std::size_t from = des.find("construct 6 mode=0 type=3");
    ASSERT_NE(from, std::string::npos) << des;
    std::istringstream block(des.substr(from, des.find("construct", from + 1) - from));
    std::vector<std::string> inputs;
    std::string section;
    for (std::string line; std::getline(block, line);) {
        if (line.rfind("  ", 0) == 0 && line[2] != ' ') section = line.substr(2);
        std::size_t quote = line.find('"');
        if (section == "IN" && quote != std::string::npos)
            inputs.push_back(line.substr(quote + 1, line.find('"', quote + 1) - quote - 1));
    }
    ASSERT_GE(inputs.size(), 2u) << des;
    EXPECT_EQ(std::vector<std::string>(inputs.begin(), inputs.begin() + 2), (std::vector<std::string>{"n", "one"})) << des;
    EXPECT_EQ(std::count(inputs.begin(), inputs.end(), "nm"), 0) << des;
}

// A DATA pragma's statement runs once: an INDUC field there has nothing to
// describe, and is refused by name rather than dropped.
TEST(PanPragmas, InductionFieldOfADataPragmaIsRefused) {
    Scratch scratch;
    PanProject p(scratch.path());
    p.source("main.f",
             "      PROGRAM MAIN\n"
             "      CALL BLK\n"
             "      END\n"
             "      SUBROUTINE BLK\n"
             "      COMMON /C/ X, K\n"
             "*$ZARN PARBEGIN\n"
             "*$ZARN DATA INDUC={(K, 1)}\n"
             "      CALL W\n"
             "      CALL W\n"
             "*$ZARN PAREND\n"
             "      END\n"
             "      SUBROUTINE W\n"
             "      COMMON /C/ X, K\n"
             "      K = K + 1\n"
             "      END\n");
    ASSERT_TRUE(p.analyse()) << p.sanOutput;
    RunResult r = p.pan();
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("2433 : **Error** main.f (7): INDUC field of pragma DATA describes no iterations"),
              std::string::npos)
        << r.output;
}

}  // namespace
}  // namespace zarn::test
