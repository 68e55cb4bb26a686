// Schedules whose choice can be worked out by hand. The programs of
// tan/tests/programs run through zarn.san and zarn.pan; their data-usage
// files come from the parallelism analysis's stand-in, with region times the
// test sets, so that every time is known, or from the real zarn.dan where a
// test works with the times it estimates. Under the fixed test profile a
// tick is 0.1 ns and a message of n bytes costs 100000 + 10 n ticks (9.5 n
// with 120000 from 64 KiB). zarn.tan runs as the driver starts it, with
// 8 processors unless a test says otherwise.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "tan/tests/pipeline_support.h"

namespace zarn::test {
namespace {

using Times = UsageOptions::Times;

Times loop(std::int32_t iterations, double perIteration) {
    Times t;
    t.numIters = iterations;
    t.time = perIteration;
    return t;
}

// heavy.f: DO 10 (region 1) sets 20000 elements, DO 30 (region 2) runs
// 20000 iterations of 1e5 ticks, each an inner DO 20 (region 3) of 200.
UsageOptions heavyTimes(double perIteration = 1e5) {
    UsageOptions o;
    o.regionTimes["*main"] = {{0, loop(0, 20000 * perIteration + 2e5)},
                              {1, loop(20000, 10)},
                              {2, loop(20000, perIteration)},
                              {3, loop(200, perIteration / 200)}};
    return o;
}

// The statuses a program's exit gives its parent.
constexpr int notParallelized = 127;
constexpr int fatal = 256 - 6;

TEST(Schedules, AHeavyLoopIsSplitOverEveryWorker) {
    TanProject p("heavy");
    p.analyseWithTimes(heavyTimes());
    RunResult tan = p.schedule(8, {"-ls"});
    EXPECT_EQ(tan.status, 0) << tan.output;
    EXPECT_EQ(tan.output, "");
    std::string sch = p.report(".SCH");
    // DO 30: t = 20000 * 1e5 = 2e9 ticks (and the DO statement's own cost).
    // Its fixed data is 16 bytes in (i), 24 out (k, s): W = send(16) +
    // send(24) = 200400, so sqrt(t / W) + 0.5 = 100 parts, at most one per
    // worker: 7. A part of k = 2858 iterations sends Ip = 16 + 8k = 22880
    // bytes in (x; y is only written) and Op = 24 + 8k = 22888 out (y):
    // 657680 ticks. The parallel time of a part is t / 7 + 7 * 657680 =
    // 2.903e8 ticks; the program's is that and the 2e5 ticks of the rest,
    // 2.905e8.
    std::string row = reportRow(sch, 10);
    EXPECT_EQ(resultOf(row), "PAR") << row;
    EXPECT_TRUE(has(row, " parDo      7    2.00e-01   2.90e-02")) << row;
    // DO 10 sets the elements in 2e5 ticks: sending them costs more.
    EXPECT_EQ(resultOf(reportRow(sch, 7)), "seq");
    EXPECT_TRUE(has(sch, "estimated  parallel   time: 2.905e-02 (sec.)")) << sch;
    EXPECT_FALSE(p.tgHas("project.prj.RES"));
}

TEST(Schedules, ACheapLoopStaysSequentialAndNothingParallelIsSaid) {
    TanProject p("cheap");
    UsageOptions o;
    // DO 20: 200000 iterations of 3 ticks (6e5), against 1.6 MB in and 1.6
    // MB out, 3e7 ticks to send as one part and as much in two parts.
    o.regionTimes["*main"] = {{0, loop(0, 1.4e6)}, {1, loop(200000, 4)}, {2, loop(200000, 3)}};
    p.analyseWithTimes(o);
    RunResult tan = p.schedule();
    EXPECT_EQ(tan.status, notParallelized);
    EXPECT_TRUE(has(tan.output, "3525 : **Warning**: Automatic conversion of your program in parallel data flow\n"));
    EXPECT_TRUE(has(tan.output, "(See explanation scheduling information in file: " + (p.tg() / "project.prj.SCH").string() +
                                    ")."))
        << tan.output;
    std::string sch = p.report(".SCH");
    EXPECT_EQ(resultOf(reportRow(sch, 10)), "seq");
    // Without -ls the report is still written, in its extended form: levels
    // without parallelism are listed.
    EXPECT_TRUE(has(sch, "  Level:::::::::::::::::: 1    ")) << sch;

    // Analysis only: the same report, and no failure.
    RunResult an = p.schedule(8, {"-an"});
    EXPECT_EQ(an.status, 0) << an.output;
    EXPECT_EQ(an.output, "");
}

TEST(Schedules, TheOuterLevelOfANestWins) {
    TanProject p("nested");
    UsageOptions o;
    // DO 30 (J, region 1): 300 iterations of 3e6; DO 20 (I, region 2): 300
    // iterations of 1e4, run 300 times. Outer: t = 9e8 in 7 parts of 43
    // columns, 1.29e8 and the sends of 43 columns (about 1.2e6) each. Inner:
    // the same t, but each of its 300 executions pays its sends: about 4
    // parts and 300 * 2 * 104000 ticks a part.
    o.regionTimes["*main"] = {{0, loop(0, 9e8)}, {1, loop(300, 3e6)}, {2, loop(300, 1e4)}};
    p.analyseWithTimes(o);
    RunResult tan = p.schedule(8, {"-ls"});
    EXPECT_EQ(tan.status, 0) << tan.output;
    std::string sch = p.report(".SCH");
    std::string outer = reportRow(sch, 7);
    std::string inner = reportRow(sch, 8);
    EXPECT_EQ(resultOf(outer), "PAR") << sch;
    EXPECT_TRUE(has(outer, " parDo      7 ")) << outer;
    EXPECT_EQ(resultOf(inner), "seq") << sch;
    EXPECT_TRUE(has(inner, "WORKER")) << "the inner loop runs inside the outer one's parts";
}

TEST(Schedules, ASeqdoPragmaKeepsItsLoopSequentialInBothPasses) {
    TanProject p("seqdo");
    p.analyseWithTimes(heavyTimes());
    for (const std::vector<std::string>& extra : {std::vector<std::string>{}, {"-draft"}}) {
        RunResult tan = p.schedule(8, extra);
        // The heavy loop of the previous test, kept sequential by the user:
        // nothing is left worth running in parallel.
        EXPECT_EQ(tan.status, notParallelized) << tan.output;
        std::string sch = p.report(".SCH");
        std::string row = reportRow(sch, 9);
        EXPECT_TRUE(has(row, " userSeqDo ")) << row;
        EXPECT_EQ(resultOf(row), "seq") << row;
        EXPECT_TRUE(has(sch, "project  has  user  pragma: yes"));
    }
    EXPECT_TRUE(p.dbHas("$$draft_cflow$$.fls") && p.dbHas("$$maxGain_cflow$$.fls") && p.dbHas("$$cflow$$.fls"));
}

TEST(Schedules, AnIoStatementOfAnArrayOfUnknownSizeRestrictsTheModelToFlow) {
    TanProject p("io");
    UsageOptions o;
    // DO 30 (region 1) is the heavy loop of heavy.f.
    o.regionTimes["*main"] = {{0, loop(0, 2e9)}, {1, loop(20000, 1e5)}, {2, loop(200, 500)}};
    p.analyseWithTimes(o);
    struct Case {
        const char* model;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {"", 0, "2537 : **Error**: io.f (21): IO statement uses OUT array of unknown size. Sorry, ZARN can't "
                "parallelize this program in DYNAMIC schema.\n"},
        {"-1sf", fatal, "1538 : **Error**: io.f (21): IO statement uses OUT array of unknown size. Sorry, ZARN "
                        "can't parallelize this program in DYNAMIC schema. Please, use FLOW schema.\n"},
        {"-2sf", 0, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> extra{"-ls"};
        if (*c.model) extra.push_back(c.model);
        RunResult tan = p.schedule(8, extra);
        EXPECT_EQ(tan.status, c.status) << c.model << "\n" << tan.output;
        EXPECT_EQ(tan.output, c.message) << c.model;
        if (c.status == 0) {
            EXPECT_TRUE(has(p.report(".SCH"), "scheme   of  parallelizing: flow\n"));
        }
    }
}

// calltree.f: the main program's DO 10 (region 1) calls WORK eight times,
// then calls it once more; WORK's DO 20 (region 1) is parallel too. WORK
// alone gains more, and once frozen it makes every level above its calls
// sequential, so the main program's loop cannot follow; with a heavier loop
// body in the main program, freezing the main program first wins instead,
// and WORK then runs whole inside the loop's parts.
TEST(Schedules, FreezingOneModuleOfACallStructureDecidesTheOther) {
    struct Case {
        double mainPerIteration;
        const char* mainLoop;
        const char* workLoop;
    };
    const Case cases[] = {{4e7, "seq", "PAR"}, {2e8, "PAR", "seq"}};
    for (const Case& c : cases) {
        TanProject p("calltree");
        UsageOptions o;
        o.regionTimes["*main"] = {{0, loop(0, 8 * c.mainPerIteration + 4e7)}, {1, loop(8, c.mainPerIteration)}};
        o.regionTimes["work"] = {{0, loop(0, 4e7)}, {1, loop(4000, 1e4)}, {2, loop(100, 100)}};
        p.analyseWithTimes(o);
        RunResult tan = p.schedule(8, {"-ls"});
        EXPECT_EQ(tan.status, 0) << tan.output;
        std::string sch = p.report(".SCH");
        EXPECT_EQ(resultOf(reportRow(sch, 8)), c.mainLoop) << c.mainPerIteration << "\n" << sch;
        EXPECT_EQ(resultOf(reportRow(sch, 20)), c.workLoop) << c.mainPerIteration << "\n" << sch;
    }
}

// A loop of 20000 iterations that sends 16 bytes an iteration: under the
// local profile (a part's 46 KB cost 45300 + 4.14 n ticks, ticks of 0.1 ns)
// 300 ticks an iteration are worth splitting; under the 100 Mbit profile of a Pentium II
// (72000 + 42 n cycles) the same count of cycles is not. The local profile
// without its start cost of the job, which the loop's gain (under a millisecond)
// is far below: the network rows decide here.
TEST(Schedules, TheLocalNetworkAndAHistoricalOneChooseDifferently) {
    struct Case {
        std::string profile;
        int status;
        const char* result;
    };
    const Case cases[] = {{profileWithoutJobStart(), 0, "PAR"},
                          {installedProfile("PII-400-Linux/g77/pvm3.4-100Mbit"), notParallelized, "seq"}};
    for (const Case& c : cases) {
        TanProject p("heavy");
        p.setProfile(c.profile);
        p.analyseWithTimes(heavyTimes(300));
        RunResult tan = p.schedule(8, {"-ls"});
        EXPECT_EQ(tan.status, c.status) << c.profile << "\n" << tan.output;
        EXPECT_EQ(resultOf(reportRow(p.report(".SCH"), 10)), c.result) << c.profile;
    }
}

// Starting the job costs the profile's $JOB_START: a base, and a cost for
// each node when the key has two numbers. heavy.f's DO 30 (t = 2e9 ticks)
// gains t - (t / 7 + 7 * 657680) = 1.7097e9 ticks on 8 nodes (the worked
// figures above) and, on 4, t - (t / 3 + 3 * 1267120) = 1.3295e9: 3 parts of
// 6667 iterations, each sending 53352 bytes in and 53360 out (100000 + 10 n
// ticks each). Against a start of 1.5e9 whatever the count, 4 nodes do not
// pay it and 8 do; against 2.3e8 a node, 4 nodes (9.2e8) pay it and 8
// (1.84e9) do not; 7e8 and 1e8 a node (1.1e9, 1.5e9) are paid on both.
TEST(Schedules, TheJobStartIsChargedForTheNodeCountOfTheSchedule) {
    struct Case {
        const char* key;
        int nodes;
        int status;
        const char* result;
    };
    const Case cases[] = {
        {"1.5e9", 4, notParallelized, "seq"}, {"1.5e9", 8, 0, "PAR"},     {"0:2.3e8", 4, 0, "PAR"},
        {"0:2.3e8", 8, notParallelized, "seq"}, {"7e8:1e8", 4, 0, "PAR"}, {"7e8:1e8", 8, 0, "PAR"},
    };
    TanProject p("heavy");
    p.analyseWithTimes(heavyTimes());
    const std::string base = readText(tanTestProfile());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " on " + std::to_string(c.nodes));
        writeText(p.db() / "start.txt", base + "$JOB_START:" + c.key + "\n");
        p.setProfile((p.db() / "start.txt").string());
        RunResult tan = p.schedule(c.nodes, {"-ls"});
        EXPECT_EQ(tan.status, c.status) << tan.output;
        EXPECT_EQ(resultOf(reportRow(p.report(".SCH"), 10)), c.result) << p.report(".SCH");
    }
}

// The three figures of a level line or an instruction's row: parts,
// sequential and parallel time, read after the given word.
struct Figures {
    long parts = 0;
    double seq = 0;
    double par = 0;
};
Figures figuresAfter(const std::string& line, const std::string& word) {
    Figures f;
    std::istringstream in(line.substr(line.find(word) + word.size()));
    in >> f.parts >> f.seq >> f.par;
    return f;
}

// The times zarn.dan itself estimates, under the test profile: heavy.f's
// DO 30 costs t of about 1.1e9 ticks (4e6 inner iterations of a square root,
// a division and a few operations, each iteration waiting for the last: the
// chain costs six times its operations). Its fixed data cost W = 200400
// ticks as with chosen times, so sqrt(t / W) + 0.5 is about 70 parts, at
// most one per worker: 7, each t / 7 and its sends of 657680 ticks. nothing.f holds a
// recurrence only: no candidate, 127 and message 25.
TEST(Schedules, TheDataUsageStagesOwnTimesDecideAsWorkedOut) {
    TanProject heavy("heavy");
    heavy.analyse();
    RunResult tan = heavy.schedule(8, {"-ls"});
    EXPECT_EQ(tan.status, 0) << tan.output;
    std::string sch = heavy.report(".SCH");
    std::string row = reportRow(sch, 10);
    EXPECT_EQ(resultOf(row), "PAR") << sch;
    Figures f = figuresAfter(row, "parDo");
    EXPECT_EQ(f.parts, 7) << row;
    EXPECT_GT(f.seq, 1e-2) << "zarn.dan's estimate of 4e6 iterations of real work";
    // To the report's three digits (seq / 7 moves by up to 7e-5 s, par by
    // 5e-5 s).
    EXPECT_NEAR(f.par, f.seq / 7 + 7 * 657680e-10, 1.2e-4) << row;
    EXPECT_EQ(resultOf(reportRow(sch, 7)), "seq") << "DO 10 costs less than its data's messages";

    TanProject nothing("nothing");
    nothing.analyse();
    RunResult none = nothing.schedule();
    EXPECT_EQ(none.status, notParallelized) << none.output;
    EXPECT_TRUE(has(none.output, "3525 : **Warning**: Automatic conversion")) << none.output;
    EXPECT_EQ(resultOf(reportRow(nothing.report(".SCH"), 7)), "seq");
}

// reduce.f's DO 30 (line 12) is heavy.f's loop giving back one sum: in FLOW
// each of its 7 parts receives its 2858 elements of X (22880 bytes, 328800
// ticks), in DYNAMIC every node holds X already and a part receives 16 bytes
// (100160 ticks); what comes back is the same. So DYNAMIC is faster by 7 x
// 228640 ticks on the loop, and the automatic choice takes it. (Both
// times, about 1.6e-2 s, are read to the report's three digits.)
TEST(Schedules, TheAutomaticModelTakesDynamicWhenTheInputNeedNotTravel) {
    TanProject p("reduce");
    p.analyse();
    auto loopTime = [&](const std::vector<std::string>& extra) {
        RunResult tan = p.schedule(8, extra);
        EXPECT_EQ(tan.status, 0) << tan.output;
        std::string row = reportRow(p.report(".SCH"), 12);
        EXPECT_EQ(resultOf(row), "PAR") << row;
        Figures f = figuresAfter(row, "parDo");
        EXPECT_EQ(f.parts, 7) << row;
        return f.par;
    };
    double flow = loopTime({"-ls", "-2sf"});
    double dynamic = loopTime({"-ls", "-1sf"});
    EXPECT_NEAR(flow - dynamic, 7 * 228640e-10, 1e-4);
    loopTime({"-ls"});
    EXPECT_TRUE(has(p.report(".SCH"), "scheme   of  parallelizing: dynamic (SPMD)\n"));
}


// userpar.f, through the real zarn.san, zarn.dan and zarn.pan: the loop the
// user typed PARDO is far too cheap for its messages, so it is placed as one
// part and its level loses time. It runs in parallel all the same, and what
// it loses counts in the program's totals.
TEST(Schedules, AUserPardoRunsInParallelWhateverItCosts) {
    TanProject p("userpar");
    p.analyse();
    for (const char* model : {"-2sf", "-1sf"}) {
        SCOPED_TRACE(model);
        RunResult tan = p.schedule(8, {"-ls", model});
        EXPECT_EQ(tan.status, 0) << tan.output;
        std::string sch = p.report(".SCH");
        std::string row = reportRow(sch, 10);
        EXPECT_TRUE(has(row, " userParDo ") && has(row, "WORKER")) << row;
        EXPECT_EQ(resultOf(row), "PAR") << row;
        std::string level = levelOfRow(sch, 10);
        EXPECT_TRUE(has(level, " PAR")) << sch;
        Figures f = figuresAfter(level, ": ");
        EXPECT_EQ(f.parts, 1) << level;
        EXPECT_GT(f.par, f.seq) << level;
        double seq = headTime(sch, "estimated  sequential time");
        double par = headTime(sch, "estimated  parallel   time");
        EXPECT_GT(par, seq) << sch;
        // In FLOW nothing else costs: the program loses exactly what the
        // level loses (to the report's three digits).
        if (std::string(model) == "-2sf") {
            EXPECT_NEAR(par - seq, f.par - f.seq, 1e-7) << sch;
        }
    }
}

// A user's PARDO in a called module wins over a level of its caller that
// holds the call, also when the caller, scheduled alone without its calls,
// is chosen first (fast scheduling takes it: it holds a PARDO of its own)
// and frozen: the caller's level gains there but stays sequential, and the
// PARDO's level below runs in parallel.
// Schedules the project on 8 nodes in both models, with the fast search
// and the full one, and hands each .SCH to the test's checks.
template <class Check>
void eachModelAndSearch(TanProject& p, Check check) {
    for (const char* model : {"-2sf", "-1sf"})
        for (const char* search : {"-fs", ""}) {
            SCOPED_TRACE(std::string(model) + " " + search);
            std::vector<std::string> extra{"-ls", model};
            if (*search) extra.emplace_back(search);
            RunResult tan = p.schedule(8, extra);
            EXPECT_EQ(tan.status, 0) << tan.output;
            check(p.report(".SCH"));
        }
}

TEST(Schedules, AUserPardoInACalledModuleWinsOverItsCallersLevel) {
    TanProject p("pragcall");
    p.analyse();
    eachModelAndSearch(p, [](const std::string& sch) {
        std::string caller = levelOfRow(sch, 13);
        EXPECT_TRUE(has(caller, " seq")) << sch;
        EXPECT_GT(figuresAfter(caller, ": ").seq, figuresAfter(caller, ": ").par) << caller;
        EXPECT_EQ(resultOf(reportRow(sch, 30)), "PAR") << sch;
        EXPECT_TRUE(has(levelOfRow(sch, 30), " PAR")) << sch;
        EXPECT_EQ(resultOf(reportRow(sch, 9)), "PAR") << sch;
    });
}

// A user's PARDO beside a call into a module with a PARDO of its own, in
// one level: both are the user's and neither is below the other. The level
// runs in parallel with the loop split, and the call stays on the master,
// where the callee's PARDO runs in parallel (both used to count as the
// pragma's gain, so the level stayed sequential and its PARDO ran as a plain
// loop).
TEST(Schedules, AUserPardoBesideACallIntoAnotherPardoRunsInParallel) {
    TanProject p("pragsib");
    p.analyse();
    eachModelAndSearch(p, [](const std::string& sch) {
        EXPECT_TRUE(has(levelOfRow(sch, 12), " PAR")) << sch;
        EXPECT_EQ(resultOf(reportRow(sch, 12)), "PAR") << sch;
        std::string call = reportRow(sch, 16);
        EXPECT_EQ(resultOf(call), "seq") << sch;
        EXPECT_TRUE(has(call, "master")) << call;
        EXPECT_TRUE(has(levelOfRow(sch, 27), " PAR")) << sch;
    });
}

// Pragmas that cross: a user's parallel instruction with another one below
// it cannot have both, and the run ends naming the outer one, then the inner
// one. Through calls only the scheduler sees them; within one module the
// parallelism analysis already refuses the inner pragma, and the schedule
// goes on with the outer one.
TEST(Schedules, CrossingPragmasEndTheRunNamingBoth) {
    struct Case {
        const char* program;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {"crosscall", fatal, "1523 : **Error**: crosscall.f (7) and crosscall.f (19) : crossing of pragmas\n"},
        {"crossblock", fatal, "1523 : **Error**: crossblock.f (8) and crossblock.f (22) : crossing of pragmas\n"},
        {"nestpardo", 0, ""},
    };
    for (const Case& c : cases) {
        TanProject p(c.program);
        p.analyse();
        RunResult tan = p.schedule(8, {"-2sf"});
        EXPECT_EQ(tan.status, c.status) << c.program << "\n" << tan.output;
        EXPECT_EQ(tan.output, c.message) << c.program;
    }
}

// iofunc.f: TOTAL's heavy loop (line 19) is worth splitting, but TOTAL is
// referenced in a PRINT. In DYNAMIC only the master runs the PRINT, so a
// parallel level in TOTAL would wait for workers that never come: it stays
// sequential, nothing else is worth it (127), and the automatic choice
// takes FLOW, where the master hands the loop's parts to the workers.
TEST(Schedules, AFunctionReferencedInAnIoStatementRunsOnTheMasterAloneInDynamic) {
    TanProject p("iofunc");
    p.analyse();
    struct Case {
        const char* model;
        int status;
        const char* loop;
        const char* scheme;
    };
    const Case cases[] = {{"-1sf", notParallelized, "seq", "dynamic (SPMD)"},
                          {"-2sf", 0, "PAR", "flow"},
                          {nullptr, 0, "PAR", "flow"}};
    for (const Case& c : cases) {
        std::vector<std::string> extra{"-ls"};
        if (c.model) extra.push_back(c.model);
        RunResult tan = p.schedule(8, extra);
        EXPECT_EQ(tan.status, c.status) << (c.model ? c.model : "automatic") << "\n" << tan.output;
        std::string sch = p.report(".SCH");
        EXPECT_EQ(resultOf(reportRow(sch, 19)), c.loop) << sch;
        EXPECT_TRUE(has(sch, std::string("scheme   of  parallelizing: ") + c.scheme + "\n")) << sch;
    }
}

// A project of library routines only, which the earlier stages accept: there
// is no program to convert, and the scheduler says so.
TEST(Schedules, AProjectWithoutAMainProgramIsRefusedWithItsMessage) {
    TanProject p("nomain");
    p.analyse();
    RunResult tan = p.schedule();
    EXPECT_EQ(tan.status, fatal) << tan.output;
    EXPECT_EQ(tan.output, "1533 : **Error**: There is no main module in the project\n");
}

// Programs of every statement kind, a pragma line before the first unit and
// a COMMON block only BLOCK DATA declares: loaded, scheduled and saved.
TEST(Schedules, EveryStatementKindAndTheUnitsAroundThemLoad) {
    for (const char* name : {"kinds", "blockdata"}) {
        TanProject p(name);
        p.analyseWithTimes({});
        RunResult tan = p.schedule();
        EXPECT_EQ(tan.status, notParallelized) << name << "\n" << tan.output;
        EXPECT_FALSE(has(tan.output, "Internal")) << name << "\n" << tan.output;
        EXPECT_TRUE(p.dbHas("$$cflow$$.fls")) << name;
    }
}

}  // namespace
}  // namespace zarn::test
