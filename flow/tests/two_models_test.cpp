// Two models in one process, as the GUI holds them: loaded, used and freed
// one after the other and side by side, each must read exactly as a process
// of its own reads it. The two models differ in everything a run keeps
// (execution model, time unit, cost rows, type lengths, swapping and its
// memory budget, report banners), so a piece of one run's state reaching the
// other shows.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <string>

#include <unistd.h>

#include "flow/options/env.h"
#include "flow/prog/prog.h"
#include "flow/report/schedule_report.h"
#include "flow/run/run.h"
#include "flow/support/app_errors.h"
#include "flow_test_support.h"
#include "model_fixture.h"

namespace zarn {
namespace {

using test::runChild;

std::time_t fixedClock() { return 945104709; }

struct ModelSpec {
    const char* project;
    std::int32_t model;
    double ticks;
    std::int32_t realLength;
    bool swap;  // the loader swaps its statements under a budget of one byte
};

const ModelSpec flowModel{"first", EnvModel_flow, 1e9, 4, false};
const ModelSpec dynamicModel{"second", EnvModel_dynamic, 3e8, 8, true};

// Saves the sample model of `spec` into `dir`, in a run of its own.
void save(const ModelSpec& spec, const std::string& dir) {
    ModelRun run;
    RunScope use(run);
    Env* env = run.env();
    Str_as_s(&env->tmpDir, dir.c_str());
    env->fgc = spec.model;
    env->TICKS_PER_SECOND = spec.ticks;
    NetDif row;
    row.START_SIZE = 64;
    row.SEND_INIT_TIME = spec.ticks / 1e6;
    row.SEND_CONST = 0.25;
    Env_addNetDif(env, &row);
    Dtype_lengths()[realDtype] = spec.realLength;
    Prog* prog = buildSampleModel(dir);
    Str_as_s(&prog->prj->name, spec.project);
    prog->seqTime = 1000;
    prog->gain = 250;
    ASSERT_EQ(Prog_save(prog), 1);
    Env_setSwt(EnvSwt_draft);  // the draft pass writes the best gain beside it
    ASSERT_EQ(Prog_save(prog), 1);
    Prog_del(prog);
}

// Loads the model of `dir` into the run in use, with that run's own options.
Prog* load(const ModelSpec& spec, const std::string& dir) {
    Env* env = Env_current();
    Str_as_s(&env->tmpDir, dir.c_str());
    Str_as_s(&env->tgDir, dir.c_str());
    env->numProcs = 4;
    if (spec.swap) {
        Env_setSwt(EnvSwt_swap);
        Prog_setMemLimit(1);
    }
    Lpf_setReportClock(fixedClock);
    Prog* prog = Prog_new();
    if (!Prog_load(prog)) {
        Prog_del(prog);
        return nullptr;
    }
    return prog;
}

// What a user of the loaded model sees: the model, the options it took
// over, the type lengths, every statement walked through the table, and
// the schedule report written twice (its file banners are remembered).
std::string describe(Prog* prog) {
    const Env* env = Env_current();
    std::string text = dumpOf(prog);
    text += "model " + std::to_string(env->fgc) + " ticks " + std::to_string(env->TICKS_PER_SECOND) + " real " +
            std::to_string(Dtype_length(realDtype)) + " send " + std::to_string(Env_sendTime(100)) + "\n";
    StatI* si = StatI_new_prog(prog);
    while (StatI_cont(si)) {
        Stat* stat = StatI_tnext(si, prog);
        text += "statement " + std::to_string(stat->start) + " of " + Mod_name(stat->mod, prog) + "\n";
        Prog_releaseStat(prog, stat);
    }
    StatI_del(si);
    for (int pass = 0; pass < 2; ++pass) {
        Lpf_wrtReport(prog, 0);
        FILE* report = std::fopen(Lpf_reportPath(prog, 0).c_str(), "r");
        if (!report) return text + "no report\n";
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, report)) > 0) text.append(buffer, n);
        std::fclose(report);
    }
    return text;
}

// The description a process of its own gives.
std::string inOwnProcess(const ModelSpec& spec, const std::string& dir) {
    auto child = runChild([&] {
        ModelRun run;
        RunScope use(run);
        Prog* prog = load(spec, dir);
        if (!prog) _exit(3);
        std::fputs(describe(prog).c_str(), stdout);
        Prog_del(prog);
    });
    EXPECT_TRUE(child.returned) << child.err;
    return child.out;
}

class TwoModels : public ::testing::Test {
protected:
    void SetUp() override {
        dava_use = 0;
        AppErr_register();
        save(flowModel, first.path());
        save(dynamicModel, second.path());
        alone[0] = inOwnProcess(flowModel, first.path());
        alone[1] = inOwnProcess(dynamicModel, second.path());
        ASSERT_NE(alone[0], alone[1]);
    }

    FlowTemp first, second;
    std::string alone[2];
};

TEST_F(TwoModels, OneAfterTheOtherReadAsInProcessesOfTheirOwn) {
    for (int round = 0; round < 2; ++round) {
        for (int k = 0; k < 2; ++k) {
            SCOPED_TRACE("round " + std::to_string(round) + ", model " + std::to_string(k));
            ModelRun run;
            RunScope use(run);
            Prog* prog = k == 0 ? load(flowModel, first.path()) : load(dynamicModel, second.path());
            ASSERT_NE(prog, nullptr);
            EXPECT_EQ(describe(prog), alone[k]);
            Prog_del(prog);
        }
    }
}

TEST_F(TwoModels, SideBySideEachReadsAsInAProcessOfItsOwn) {
    ModelRun runs[2];
    Prog* progs[2] = {};
    {
        RunScope use(runs[0]);
        progs[0] = load(flowModel, first.path());
    }
    {
        RunScope use(runs[1]);
        progs[1] = load(dynamicModel, second.path());
    }
    ASSERT_NE(progs[0], nullptr);
    ASSERT_NE(progs[1], nullptr);
    // Turning from one to the other and back, twice each.
    for (int k : {0, 1, 0, 1}) {
        RunScope use(runs[k]);
        EXPECT_EQ(describe(progs[k]), alone[k]) << "model " << k;
    }
    // A model's own calls find its run even while the other is in use.
    {
        RunScope use(runs[1]);
        EXPECT_EQ(&Run_of(progs[0]), &runs[0]);
    }
    // Freeing the first leaves the second whole.
    {
        RunScope use(runs[0]);
        Prog_del(progs[0]);
    }
    RunScope use(runs[1]);
    EXPECT_EQ(describe(progs[1]), alone[1]);
    Prog_del(progs[1]);
}

}  // namespace
}  // namespace zarn
