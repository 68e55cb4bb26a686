// The loop-splitting estimate and the processor-load model, as tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "flow/cost/net.h"
#include "flow/cost/split.h"
#include "flow/lpf/nodes.h"
#include "flow/options/env.h"
#include "flow/prog/prog.h"
#include "flow/run/run.h"
#include "flow/stat/stat.h"
#include "flow/support/app_errors.h"
#include "flow_test_support.h"

namespace zarn {
namespace {

using test::runChild;

class Cost : public ::testing::Test {
protected:
    void SetUp() override {
        env->fgc = EnvModel_flow;
        env->numProcs = 8;
    }
    void TearDown() override {
        for (Stat* s : made) {
            Ins_del(s->ins);
            Stat_del(s);
        }
    }

    // A DO loop statement of n iterations, R executions of time T each, that
    // sends one per-iteration input item of 8 bytes; parDo unless `user`
    // gives the parts text of a user PARDO pragma.
    Stat* loop(std::uint32_t n, double R, double T, const char* user = nullptr) {
        Stat* s = Stat_new(10, 10);
        s->ins = Ins_new(10);
        Ins_setType(s->ins, InsType_parDo);
        if (user) {
            Ins_setUtype(s->ins, InsUType_userParDo);
            Ins_setType(s->ins, InsType_seqDo);
        }
        s->times.reset(Times_new());
        s->times->numReps = R;
        s->times->time = T;
        s->times->balance = T / 4;
        s->dol.reset(Dol_new());
        s->dol->times->numIters = n;
        if (user) Str_as_s(&s->dol->sparts, user);
        Ditem* d = Ditem_new(9, DitemType_in);
        d->ne = -1;
        d->esize = 8;
        DitemLst_app(s->dol->des->items.get(), d);
        made.push_back(s);
        return s;
    }

    ModelRun run;
    RunScope use{run};
    Env* env = run.env();
    std::vector<Stat*> made;
};

TEST_F(Cost, OptimumNumberOfParts) {
    struct Case {
        const char* name;
        std::uint32_t iterations;
        double time;
        const char* user;
        std::int32_t parts;
    } cases[] = {
        {"time far above the fixed cost: one part per worker", 10, 1e12, nullptr, 7},
        {"no more parts than iterations", 3, 1e12, nullptr, 3},
        {"a root below one half gives one part", 10, 1, nullptr, 1},
        {"user parts 6", 10, 1, "6", 6},
        {"user parts *", 10, 1, "*", 7},
        {"user parts as an expression", 10, 1, "nw", 7},
    };
    for (const Case& c : cases) {
        SplitTimes st = Stat_splitTimes(loop(c.iterations, 1, c.time, c.user), nullptr, 1);
        EXPECT_EQ(st.optNumParts, c.parts) << c.name;
    }
}

TEST_F(Cost, ZeroUserPartsIsTheUsersMessage) {
    Stat* s = loop(10, 1, 1, "0");
    File* file = File_new(0);
    Str_as_s(&file->name, "heat.f");
    s->file = file;
    s->oriStart = 31;
    auto run = runChild([&] {
        AppErr_register();
        Stat_splitTimes(s, nullptr, 1);
    });
    EXPECT_EQ(run.status, -6);
    EXPECT_EQ(run.err,
              "1639 : **Error**: heat.f (31): pragma asks to split the DO loop into 0 parts. Give a positive number of "
              "parts, or *\n");
    File_del(file);
}

TEST_F(Cost, SendCostsOfAPart) {
    // 100 iterations in 8 parts: 13 iterations each; the descriptor has no
    // item of a fixed size, so the fixed packets are the 12-byte headers.
    Stat* s = loop(100, 2, 50);
    s->ins->lb->numParts = 8;
    SplitTimes st = Stat_splitTimes(s, nullptr, 0);
    const double in = Env_sendTime(12 + 13 * 8), out = Env_sendTime(12);
    EXPECT_DOUBLE_EQ(st.partSendTime, 2 * (in + out));
    // The run-time factor: the time of one iteration over the fixed cost of
    // a part in one execution (the 12-byte packets both ways).
    const double perIteration = 100 * (Env_sendTime(12) + out);
    EXPECT_DOUBLE_EQ(st.timeFactor, std::sqrt(50 / perIteration));
    EXPECT_DOUBLE_EQ(st.balanceFactor,
                     (std::sqrt(50 / perIteration) - std::sqrt(12.5 / perIteration)) / std::sqrt(50 / perIteration));
    EXPECT_DOUBLE_EQ(st.wholeSendTime, 2 * (Env_sendTime(12) + Env_sendTime(12)));

    env->fgc = EnvModel_dynamic;  // a part starts with a 16-byte message
    st = Stat_splitTimes(s, nullptr, 0);
    EXPECT_DOUBLE_EQ(st.partSendTime, 2 * (Env_sendTime(16) + out));
    EXPECT_DOUBLE_EQ(st.wholeSendTime, 2 * Env_sendTime(12));
}

// The parts the generated program cuts the loop into when it meets n
// iterations, as its run-time formula computes them with six significant
// digits of the factors (balance weight 1).
std::int64_t runTimeParts(const SplitTimes& st, std::int64_t workers, std::int64_t n) {
    auto six = [](double v) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", v);
        return std::stod(text);
    };
    double g = six(st.timeFactor), f = six(st.balanceFactor);
    auto parts = static_cast<std::int64_t>((1 + f) * std::min<double>(workers, std::max(g * std::sqrt(n), 1.0)));
    return std::min(parts, n);
}

// On the shipped rows (ticks of 0.1 ns: a message costs 650 ns and 0.53 ns a
// byte), a loop run for each instance of an outer loop: the parts chosen and
// the parts the generated program cuts it into must agree, and an instance
// too small to pay for a round trip per part is not split.
TEST_F(Cost, AnInstanceIsSplitOnlyWhereItsPartsPayTheirRoundTrips) {
    NetDif rows[3];
    rows[0].START_SIZE = 0, rows[0].SEND_INIT_TIME = 6500, rows[0].SEND_CONST = 5.3;
    rows[1].START_SIZE = 4096, rows[1].SEND_INIT_TIME = 45300, rows[1].SEND_CONST = 4.14;
    rows[2].START_SIZE = 65536, rows[2].SEND_INIT_TIME = 30000, rows[2].SEND_CONST = 5.6;
    for (const NetDif& r : rows) Env_addNetDif(env, &r);
    struct Case {
        const char* name;
        double time;  // of one instance, in ticks
        std::int32_t parts;
    } cases[] = {
        {"50 ns an instance: less than a round trip", 500, 1},
        {"15 us: three parts gain the most", 150000, 3},
        {"0.1 s: one part per worker", 1e9, 7},
    };
    for (const Case& c : cases) {
        for (int model : {EnvModel_flow, EnvModel_dynamic}) {
            env->fgc = model;
            Stat* s = loop(64, 100000, c.time);
            s->times->balance = c.time;  // iterations of equal time
            SplitTimes st = Stat_splitTimes(s, nullptr, 1);
            EXPECT_EQ(st.optNumParts, c.parts) << c.name;
            EXPECT_EQ(runTimeParts(st, 7, 64), c.parts) << c.name << ": at run time";
            // The load model splits only where the split gains.
            Net* net = Net_new(8);
            double whole = c.time * 100000;
            std::int32_t used = Net_addStat(net, nullptr, s, 2);
            bool gains = whole - Net_maxLoad(net) > 0;
            EXPECT_EQ(used > 1 && gains, c.parts > 1) << c.name;
            Net_del(net);
        }
    }
}

TEST_F(Cost, FreeMessagesGiveTheLargestFactor) {
    NetDif free;
    Env_addNetDif(env, &free);
    SplitTimes st = Stat_splitTimes(loop(100, 1, 50), nullptr, 1);
    EXPECT_EQ(st.timeFactor, 2147483647);
    EXPECT_EQ(st.balanceFactor, 0);
}

TEST_F(Cost, OnlyParallelLoopsAreSplit) {
    Stat* s = loop(100, 3, 50);
    Ins_setType(s->ins, InsType_seqDo);
    SplitTimes st = Stat_splitTimes(s, nullptr, 1);
    EXPECT_EQ(st.optNumParts, 1);
    EXPECT_EQ(st.partSendTime, 0);
    EXPECT_DOUBLE_EQ(st.wholeSendTime, 3 * 2 * Env_sendTime(12));
    env->fgc = EnvModel_auto;
    auto run = runChild([&] { Stat_splitTimes(s, nullptr, 1); });
    EXPECT_NE(run.err.find("is1src() || is2src()"), std::string::npos);
}

std::vector<double> loads(const Net* net) { return net->loads; }

TEST_F(Cost, OnePartPerWorker) {
    Net* net = Net_new(8);
    Stat* s = loop(100, 1, 700, "7");
    EXPECT_EQ(Net_addStat(net, nullptr, s, 1), 7);
    double h = 700.0 / 7 + 7 * Stat_splitTimes(s, nullptr, 1).partSendTime;
    EXPECT_EQ(net->loads[0], 0);
    for (std::uint32_t slot = 1; slot < 8; ++slot) EXPECT_DOUBLE_EQ(net->loads[slot], h);
    EXPECT_DOUBLE_EQ(Net_maxLoad(net), h);
    Net_clean(net);
    EXPECT_EQ(Net_maxLoad(net), 0);
    Net_del(net);
}

TEST_F(Cost, PartsGoToTheLeastLoadedLastWorkerFirst) {
    Net* net = Net_new(8);
    Stat* s = loop(100, 1, 300, "3");
    Net_addStat(net, nullptr, s, 1);
    double h = net->loads[7];
    EXPECT_GT(h, 0);
    EXPECT_EQ(loads(net), (std::vector<double>{0, 0, 0, 0, 0, h, h, h}));
    EXPECT_EQ(net->cursor, 5);
    EXPECT_DOUBLE_EQ(Net_maxLoad(net), h);
    // A load changed by the caller is taken into the largest load.
    *Net_load(net, 0) = 10 * h;
    EXPECT_DOUBLE_EQ(Net_maxLoad(net), 10 * h);
    Net_del(net);
}

TEST_F(Cost, AboveTwentyFourProcessorsPartsGoRoundRobin) {
    env->numProcs = 30;
    Net* net = Net_new(30);
    Net_addStat(net, nullptr, loop(100, 1, 300, "3"), 1);
    for (std::uint32_t slot = 1; slot <= 3; ++slot) EXPECT_GT(net->loads[slot], 0) << slot;
    EXPECT_EQ(net->loads[4], 0);
    Net_addStat(net, nullptr, loop(100, 1, 300, "28"), 1);
    EXPECT_EQ(net->cursor, 2) << "4 .. 29, then 1 and 2";
    EXPECT_GT(net->loads[1], net->loads[3]);
    EXPECT_EQ(net->loads[0], 0);
    Net_del(net);
}

TEST_F(Cost, UnsplitStatementsAreOnePart) {
    Net* net = Net_new(8);
    Stat* par = loop(100, 1, 300);
    EXPECT_EQ(Net_addStat(net, nullptr, par, 0), 1);
    SplitTimes st = Stat_splitTimes(par, nullptr, 1);
    EXPECT_DOUBLE_EQ(net->loads[7], st.wholeSendTime + 300) << "a parallel loop not split";
    Net_clean(net);
    Stat* user = loop(100, 1, 300, "4");
    EXPECT_EQ(Net_addStat(net, nullptr, user, 0), 1);
    EXPECT_DOUBLE_EQ(net->loads[7], 300 + Stat_splitTimes(user, nullptr, 1).partSendTime) << "a user PARDO";
    Net_del(net);

    env->numProcs = 1;
    Net* single = Net_new(1);
    Net_addStat(single, nullptr, loop(10, 1, 5), 0);
    EXPECT_GT(single->loads[0], 0) << "one processor: everything on the master";
    Net_del(single);
}

}  // namespace
}  // namespace zarn
