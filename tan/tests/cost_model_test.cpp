// The schedule is only as good as the installed default profile: with the
// times zarn.dan really estimates and the network rows of this machine, a
// loop with much work for every byte its parts move is split, and a sweep
// that moves 16 bytes for a few operations is not, on any number of nodes
// (its parallel program runs slower than the sequential one here; the
// benchmark gen/bench/run.sh shows both). Every stage is the real one.
#include <gtest/gtest.h>

#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "tan/tests/pipeline_support.h"

namespace zarn::test {
namespace {

TEST(CostModel, TheDefaultProfileSplitsHeavyLoopsAndKeepsTransferBoundSweepsSequential) {
    struct Case {
        const char* program;
        int loopLine;
        const char* result;
        int status;  // 127: nothing worth running in parallel
    };
    const Case cases[] = {{"product", 12, "PAR", 0}, {"sweep", 14, "seq", 127}};
    for (const Case& c : cases) {
        TanProject p(c.program);
        p.setProfile(installedProfile("Generic/f77"));
        p.analyse();
        for (int nodes : {4, 8}) {
            RunResult tan = p.schedule(nodes, {"-ls"});
            EXPECT_EQ(tan.status, c.status) << c.program << " on " << nodes << "\n" << tan.output;
            std::string sch = p.report(".SCH");
            EXPECT_EQ(resultOf(reportRow(sch, c.loopLine)), c.result) << c.program << " on " << nodes << "\n" << sch;
        }
    }
}

// Starting the parallel job costs the installed profile's $JOB_START. The
// relaxation of the benchmark, whose sweeps stay sequential and whose only
// split loop, a cheap checksum, gains far less than that, runs faster as it
// is: 127 and message 25 as when nothing is worth splitting, in both models.
// The same schedule without the key splits the checksum as before; a user's
// PARDO that loses time and a heavy product stay converted with it.
TEST(CostModel, AProgramGainingLessThanTheJobStartCostStaysSequential) {
    TanProject relax(std::vector<fs::path>{fs::path(ZARN_SOURCE_DIR) / "gen" / "bench" / "relax.f"});
    relax.setProfile(installedProfile("Generic/f77"));
    relax.analyse();
    for (const char* model : {"", "-1sf", "-2sf"}) {
        SCOPED_TRACE(model);
        std::vector<std::string> extra{"-ls"};
        if (*model) extra.emplace_back(model);
        RunResult tan = relax.schedule(8, extra);
        EXPECT_EQ(tan.status, 127) << tan.output;
        EXPECT_TRUE(has(tan.output, "is not enough efficient")) << tan.output;
        std::string sch = relax.report(".SCH");
        EXPECT_EQ(resultOf(reportRow(sch, 34)), "seq") << sch;
        EXPECT_FALSE(has(sch, "WORKER")) << sch;
        // The head of the automatic choice: the program as it is, in the
        // scheme taken when nothing runs in parallel.
        if (!*model) {
            EXPECT_EQ(headTime(sch, "estimated  parallel   time"), headTime(sch, "estimated  sequential time"));
            EXPECT_TRUE(has(sch, "scheme   of  parallelizing: flow")) << sch;
        }
    }

    // The installed profile without its start cost: the checksum is split.
    std::string keyless;
    {
        std::istringstream in(readText(fs::path(ZARN_SOURCE_DIR) / "profiles" / "entries" / "generic-f77.txt"));
        for (std::string line; std::getline(in, line);)
            if (!line.starts_with("$JOB_START")) keyless += line + "\n";
    }
    ASSERT_NE(keyless.find("$NET"), std::string::npos);
    writeText(relax.db() / "keyless.txt", keyless);
    relax.setProfile((relax.db() / "keyless.txt").string());
    RunResult before = relax.schedule(8, {"-ls"});
    EXPECT_EQ(before.status, 0) << before.output;
    EXPECT_EQ(resultOf(reportRow(relax.report(".SCH"), 34)), "PAR") << relax.report(".SCH");

    struct Converted {
        const char* program;
        int line;
    };
    for (const Converted& c : {Converted{"userpar", 10}, Converted{"product", 12}}) {
        TanProject p(c.program);
        p.setProfile(installedProfile("Generic/f77"));
        p.analyse();
        RunResult tan = p.schedule(8, {"-ls"});
        EXPECT_EQ(tan.status, 0) << c.program << "\n" << tan.output;
        EXPECT_EQ(resultOf(reportRow(p.report(".SCH"), c.line)), "PAR") << p.report(".SCH");
    }
}

// A product of order 2000 (about 4 s estimated, gaining seconds on 8
// nodes) whose loop counts the cases state or leave to the front end, and
// whether the job start is paid: 127 and the split loop (line 21) seq when
// it is not, status 0 and the loop PAR when it is.
struct AssumedCase {
    const char* name;
    const char* outer;         // the bounds of the split loop (DO 30)
    const char* inner;         // the upper bound of the loops in its body
    const char* innerPragma;   // after each DO of its body
    const char* outerPragma;   // after DO 30 (REPEATED only: a count)
    const char* callLoop;      // the bounds of a loop around the call, if any
    const char* aroundLine;    // a pragma or statement after that loop's DO
    const char* ownLoop;       // the bounds of DO 40 L around DO 30 in the
                               // product, each round reading what the last
                               // one wrote, if any
    const char* ownExit;       // a statement in DO 40 after DO 30
    int status;
};

void expectJobStartPaid(const AssumedCase& c) {
    SCOPED_TRACE(c.name);
    auto line = [](const char* pragma) { return std::string(*pragma ? pragma : "C") + "\n"; };
    const bool around = *c.callLoop;
    const std::string source =
        "      PROGRAM ASSUMD\n"
        "      INTEGER N, M, I, J, L\n"
        "      PARAMETER (N = 2000)\n"
        "      DOUBLE PRECISION A(N, N), B(N, N), C(N, N)\n"
        "      READ (5, *) M\n"
        "      DO 5 J = 1, N\n"
        "         DO 5 I = 1, N\n"
        "            A(I, J) = DBLE(I - J)\n"
        "    5       B(I, J) = DBLE(I + J)\n" +
        (around ? "      DO 6 L = " + std::string(c.callLoop) + "\n" + line(c.aroundLine) : "C\nC\n") +
        "      CALL PRODCT(A, B, C, N, M)\n" + (around ? "    6 CONTINUE\n" : "C\n") +
        "    7 WRITE (6, *) C(1, 1)\n"
        "      END\n"
        "C     C = A * B over the first M rows and columns.\n"
        "      SUBROUTINE PRODCT(A, B, C, N, M)\n"
        "      INTEGER N, M, I, J, K, L\n"
        "      DOUBLE PRECISION A(N, N), B(N, N), C(N, N), S\n" +
        (*c.ownLoop ? "      DO 40 L = " + std::string(c.ownLoop) + "\n" : "C\n") +
        "      DO 30 J = " + c.outer + "\n" + line(c.outerPragma) +
        "         DO 20 I = 1, " + c.inner + "\n" + line(c.innerPragma) +
        "            S = 0.0D0\n"
        "            DO 10 K = 1, " + c.inner + "\n" + line(c.innerPragma) +
        "   10          S = S + A(I, K) * B(K, J)\n"
        "            C(I, J) = S\n"
        "   20    CONTINUE\n"
        "   30 CONTINUE\n" +
        (*c.ownLoop ? line(c.ownExit) + "   40 A(1, 1) = C(N, N)\n" : "C\n") +
        "      END\n";
    const fs::path file = fs::temp_directory_path() / ("zarn_assumed_" + std::to_string(::getpid()) + ".f");
    writeText(file, source);
    TanProject p(std::vector<fs::path>{file});
    fs::remove(file);
    p.setProfile(installedProfile("Generic/f77"));
    p.analyse();
    RunResult tan = p.schedule(8, {"-ls"});
    EXPECT_EQ(tan.status, c.status) << tan.output;
    std::string sch = p.report(".SCH");
    EXPECT_EQ(resultOf(reportRow(sch, 21)), c.status == 0 ? "PAR" : "seq") << sch;
}

// The front end cannot know the count of a loop whose bounds come from the
// run (a size read from the input, handed down as an argument): it assumes
// the mean extent of the program's arrays. A test driver calling a product
// with the sizes it reads is so estimated to run for seconds where it runs
// for a moment, and the parallel program lost many times over (the BLAS
// tester dblat3). A gain resting on an assumed count does not pay for
// starting the job: only counts the program states do (constant bounds, one
// variable plus constants on both sides, the user's REPEATED in a DO or
// SEQDO pragma, values known when the program is compiled such as a dummy
// its callers pass a constant for), whether the loop is split itself or lies
// in its body.
TEST(CostModel, AGainRestingOnAssumedLoopCountsDoesNotPayTheJobStart) {
    const char* repeated = "C$ZARN DO REPEATED(2000)";
    const char* seqdo = "C$ZARN SEQDO REPEATED(2000)";
    const AssumedCase cases[] = {
        {"sizes read at run time", "1, M", "M", "", "", "", "", "", "", 127},
        {"the same with the user's counts", "1, M", "M", repeated, repeated, "", "", "", "", 0},
        {"a known split loop over a body of assumed counts", "1, 2000", "M", "", "", "", "", "", "", 127},
        {"the body's counts in SEQDO pragmas", "1, 2000", "M", seqdo, "", "", "", "", "", 0},
        {"every bound a constant", "1, 2000", "2000", "", "", "", "", "", "", 0},
        {"one variable plus constants", "M, M + 1999", "2000", "", "", "", "", "", "", 0},
        {"a dummy its only caller passes a PARAMETER for", "1, N", "N", "", "", "", "", "", "", 0},
        {"the same reaching past a count read at run time", "1, N", "M", "", "", "", "", "", "", 127},
    };
    for (const AssumedCase& c : cases) expectJobStartPaid(c);
}

// How often a level runs rests on the loops around it as much: around it in
// its module, and around any call leading to that module.
TEST(CostModel, ARepetitionRestingOnAssumedLoopCountsDoesNotPayTheJobStart) {
    const AssumedCase cases[] = {
        {"called from a loop of an assumed count", "1, 2000", "2000", "", "", "1, M", "", "", "", 127},
        {"the same with the user's count", "1, 2000", "2000", "", "", "1, M", "C$ZARN DO REPEATED(3)", "", "", 0},
        {"called from a loop of a known count", "1, 2000", "2000", "", "", "1, 3", "", "", "", 0},
        {"inside a loop of an assumed count of its own module", "1, 2000", "2000", "", "", "", "", "1, M", "", 127},
    };
    for (const AssumedCase& c : cases) expectJobStartPaid(c);
}

// An iteration that stops when it converges (DO IT = 1, ITMAX left by a
// GO TO) states only a bound of its count: the gains inside it may never
// come, however sure its bounds. A jump to its own end only skips the rest
// of one iteration.
TEST(CostModel, ARepetitionThatAJumpMayEndEarlyDoesNotPayTheJobStart) {
    const char* converged = "      IF (C(1, 1) .GT. 0.0D0) GOTO 7";
    const char* returns = "      IF (C(1, 1) .GT. 0.0D0) RETURN";
    const AssumedCase cases[] = {
        {"called from a loop of a known count that a GO TO may leave", "1, 2000", "2000", "", "", "1, 300", converged,
         "", "", 127},
        {"the same left by STOP", "1, 2000", "2000", "", "", "1, 300", "      IF (C(1, 1) .GT. 0.0D0) STOP", "", "",
         127},
        {"the same jumping to its own end", "1, 2000", "2000", "", "", "1, 300", "      IF (C(1, 1) .GT. 0.0D0) GOTO 6",
         "", "", 0},
        {"inside a loop of a known count of its own module", "1, 2000", "2000", "", "", "", "", "1, 3", "", 0},
        {"the same that a RETURN may leave", "1, 2000", "2000", "", "", "", "", "1, 3", returns, 127},
        {"the same known when the program is compiled", "1, 2000", "2000", "", "", "", "", "1, N", "", 0},
        {"the same left by a RETURN", "1, 2000", "2000", "", "", "", "", "1, N", returns, 127},
    };
    for (const AssumedCase& c : cases) expectJobStartPaid(c);
}

}  // namespace
}  // namespace zarn::test
