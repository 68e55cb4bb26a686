// The summary walks of the scheduler over the call graph: flag propagation
// and master/worker places on a chain of modules each calling the next one
// from two places (2^40 call paths, which must not be walked one by one),
// and on a recursive call (not valid Fortran 77, but it must end).
#include <gtest/gtest.h>

#include <vector>

#include "flow/lpf/tree.h"
#include "flow/options/env.h"
#include "flow/prog/prog.h"
#include "flow/run/run.h"
#include "tan/sched.h"

namespace zarn::tan {
namespace {

class SchedWalks : public ::testing::Test {
protected:
    void SetUp() override {
        prog = Prog_new();
        prog->nvg = 100;
    }
    void TearDown() override {
        Prog_del(prog);
    }

    // Module `num` with one level of `calls` instructions, each calling
    // every module of `callees`.
    Mod* module(std::int32_t num) {
        Mod* mod = Mod_new_a(num, num * 10, num * 10 + 9);
        LevLst_app(mod->levs.get(), Lev_new(static_cast<std::uint32_t>(num * 10), static_cast<std::uint32_t>(num * 10 + 2), 1));
        ModLst_app(prog->mods.get(), mod);
        mods.push_back(mod);
        return mod;
    }
    Ins* call(Mod* caller, Mod* callee, std::uint32_t line) {
        Ins* ins = Ins_new(line);
        ins->calls.reset(Lst_newShallow());
        Lst_app(ins->calls.get(), callee);
        auto* lev = static_cast<Lev*>(caller->levs->last->data);
        InsLst_app(lev->inss.get(), ins);
        return ins;
    }

    ModelRun run;
    RunScope use{run};
    Env* env = run.env();
    Prog* prog = nullptr;
    std::vector<Mod*> mods;
};

TEST_F(SchedWalks, SharedCalleesAreWalkedOncePerState) {
    constexpr int depth = 40;
    for (int i = 0; i < depth; ++i) module(i + 2);
    Ins* worker = nullptr;
    for (int i = 0; i + 1 < depth; ++i) {
        Ins* a = call(mods[i], mods[i + 1], static_cast<std::uint32_t>((i + 2) * 10));
        call(mods[i], mods[i + 1], static_cast<std::uint32_t>((i + 2) * 10 + 1));
        if (i == 20) worker = a;
    }
    worker->wtype = InsWType_block;
    Ins* user = Ins_new(static_cast<std::uint32_t>((depth + 1) * 10 + 5));
    user->utype = InsUType_userParDo;
    InsLst_app(static_cast<Lev*>(mods[depth - 1]->levs->last->data)->inss.get(), user);
    prog->mainMod = mods[0];

    Sched_propagateFlags(prog, prog->mainMod, 0, 0);
    EXPECT_TRUE(LB_isFlag(mods[0]->lb.get(), LBFlag_isWrkLower));
    EXPECT_TRUE(LB_isFlag(mods[0]->lb.get(), LBFlag_inPragPath));
    EXPECT_FALSE(LB_isFlag(mods[0]->lb.get(), LBFlag_isWrkUpper));
    EXPECT_TRUE(LB_isFlag(mods[22]->lb.get(), LBFlag_isWrkUpper)) << "reached through the worker call";
    EXPECT_FALSE(LB_isFlag(worker->lb.get(), LBFlag_isWrkLower));

    Vec mst;
    Vec wrk;
    Sched_place(prog, prog->mainMod, 0, &mst, &wrk);
    EXPECT_EQ(LB_place(mods[20]->lb.get()), LBPlace_toMst);
    EXPECT_EQ(LB_place(worker->lb.get()), LBPlace_toWrk);
    EXPECT_EQ(LB_place(mods[22]->lb.get()), LBPlace_mixed) << "called from master code and from a worker";
    EXPECT_EQ(LB_place(mods[depth - 1]->lb.get()), LBPlace_mixed);
}

TEST_F(SchedWalks, ARecursiveCallEnds) {
    Mod* a = module(2);
    Mod* b = module(3);
    call(a, b, 20);
    Ins* back = call(b, a, 30);
    back->wtype = InsWType_block;
    prog->mainMod = a;
    Sched_propagateFlags(prog, a, 0, 0);
    EXPECT_TRUE(LB_isFlag(a->lb.get(), LBFlag_isWrkLower));
    EXPECT_TRUE(LB_isFlag(a->lb.get(), LBFlag_isWrkUpper)) << "a is also called from the worker instruction";
    Vec mst;
    Vec wrk;
    Sched_place(prog, a, 0, &mst, &wrk);
    EXPECT_EQ(LB_place(a->lb.get()), LBPlace_mixed);
    EXPECT_EQ(LB_place(b->lb.get()), LBPlace_mixed) << "below a, which a worker calls";
}

}  // namespace
}  // namespace zarn::tan
