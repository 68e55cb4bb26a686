// The processor-load model of the scheduler: one accumulated load per
// processor (slot 0 the master, the others the workers) and the rules that
// spread the parts of a statement over the workers. The parallel time of a
// level or an instruction is the largest load after its statements are added.
#pragma once

#include <cstdint>
#include <vector>

#include "flow/support/unit.h"

namespace zarn {

struct Prog;
struct Stat;

struct Net : Obj {
    std::uint32_t size = 0;     // processors
    std::vector<double> loads;  // ticks per processor
    double maxLoad = 0;         // 0: to be recomputed; else the largest load
    std::int32_t cursor = 0;    // the worker that got the last part

    Net() : Obj(NetClass) {}
};

[[nodiscard]] int Net_check(const Obj* record);
Net* Net_new(std::uint32_t size);
void Net_del(Net* net);
void Net_clean(Net* net);
double Net_maxLoad(Net* net);
// Adds a statement, split into parts when split is not 0; the parts used.
std::int32_t Net_addStat(Net* net, const Prog* prog, const Stat* stat, int split);
// The load of processor n, to be changed by the caller; the cached largest
// load is forgotten, since the caller may change it.
double* Net_load(Net* net, std::uint32_t n);

}  // namespace zarn
