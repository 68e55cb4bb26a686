// The schedule reports: the whole layout of .SCH and .RES on a small
// scheduled model in both execution models, against golden files (the
// information collector reads .SCH by its texts and columns), with the
// clock fixed; the file name; and the banner rules.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "flow/lpf/tree.h"
#include "flow/report/schedule_report.h"
#include "flow/run/run.h"
#include "flow_test_support.h"
#include "model_fixture.h"
#include "zivid/nfile.h"

namespace zarn {
namespace {

// The golden text; with ZARN_UPDATE_GOLDEN=1 set, `actual` becomes it.
std::string golden(const std::string& name, const std::string& actual) {
    std::string path = std::string(ZARN_SOURCE_DIR) + "/flow/tests/data/" + name;
    if (std::getenv("ZARN_UPDATE_GOLDEN") != nullptr) std::ofstream(path, std::ios::binary) << actual;
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// 13 December 1999, 17:05:09 UTC.
std::time_t fixedClock() { return 945104709; }

class ScheduleReport : public ::testing::Test {
protected:
    void SetUp() override {
        dava_use = 0;
        Str_as_s(&env->tmpDir, dir.path().c_str());
        Str_as_s(&env->tgDir, dir.path().c_str());
        env->TICKS_PER_SECOND = 1000;
        env->numProcs = 4;
        env->fgc = EnvModel_flow;
        previousClock = Lpf_setReportClock(fixedClock);
        prog = buildSampleModel(dir.path());
        schedule();
    }
    void TearDown() override {
        Lpf_setReportClock(previousClock);
        Prog_del(prog);
    }

    // The decisions of a scheduler: the top level of the main program runs
    // in parallel, its DO loop split into two parts on the workers.
    void schedule() {
        Mod* main = prog->mainMod;
        prog->seqTime = 1000;
        prog->gain = 300;
        Lev* top = static_cast<Lev*>(Node_find(Lev_key(2), main));
        top->lb->seqTime = 400;
        top->lb->gain = 300;
        top->lb->numParts = 4;
        LB_setFlag(top->lb.get(), LBFlag_par);
        Ins* loop = static_cast<Ins*>(Node_find(Ins_key(3), main));
        loop->wtype = InsWType_loopWrk;
        loop->lb->numParts = 2;
        loop->lb->gain = 20;
        LB_setFlag(loop->lb.get(), LBFlag_par);
        LB_setPlace(loop->lb.get(), LBPlace_toWrk);
        Lpf_eachNode(main, [](Obj* n) {
            if (Node_isIns(n) && LB_place(Node_lb(n)) == LBPlace_noBelong) LB_setPlace(Node_lb(n), LBPlace_toMst);
        });
        Ins* call = static_cast<Ins*>(Node_find(Ins_key(8), main));
        LB_setFlag(call->lb.get(), LBFlag_empty);
        LB_setPlace(Prog_mod(prog, 3)->levs->last->data ? Node_lb(Node_find(Ins_key(12), Prog_mod(prog, 3))) : nullptr,
                    LBPlace_mixed);
        Stat* stat = Prog_getStat(prog, 3);
        stat->dol.reset(Dol_new());
        stat->dol->end = 7;
        Prog_releaseStat(prog, stat);
    }

    FlowTemp dir;
    ModelRun run;
    RunScope use{run};
    Env* env = run.env();
    Prog* prog = nullptr;
    ReportClock previousClock = nullptr;
};

TEST_F(ScheduleReport, FlowSchedule) {
    Lpf_wrtReport(prog, 0);
    EXPECT_EQ(Lpf_reportPath(prog, 0), dir.file("demo.SCH"));
    std::string actual = dir.read("demo.SCH");
    EXPECT_EQ(actual, golden("report_flow.SCH", actual));
}

TEST_F(ScheduleReport, DynamicResultsExtended) {
    env->fgc = EnvModel_dynamic;
    Env_setSwt(EnvSwt_lrExtended);
    Lev* top = static_cast<Lev*>(Node_find(Lev_key(2), prog->mainMod));
    top->bcastSize = 400;
    top->bcastGain = -25;
    Stat* stat = Prog_getStat(prog, 2);
    stat->bcastSize = 4;
    stat->bcastGain = -5;
    Prog_releaseStat(prog, stat);
    Vec_set(&prog->isUnusedMod, 3);
    Lpf_wrtReport(prog, 1);
    std::string actual = dir.read("demo.RES");
    EXPECT_EQ(actual, golden("report_dynamic.RES", actual));
}

}  // namespace
}  // namespace zarn
