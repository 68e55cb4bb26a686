// The processor-load model: one part per worker, least loaded up to 24
// processors, round robin above.
#include "flow/cost/net.h"

#include "flow/cost/split.h"
#include "flow/lpf/nodes.h"
#include "flow/stat/stat.h"

namespace zarn {

namespace {

constexpr double halfLargestDouble = 8.988465674311579e307;  // bits 0x7fdfffffffffffff
constexpr std::uint32_t leastLoadedUpTo = 24;

}  // namespace

int Net_check(const Obj* record) { return Flow_checkStamp(record, NetClass, unitNet); }

Net* Net_new(std::uint32_t size) {
    Net* net = newRecord<Net>();
    if (!net) return nullptr;
    net->size = size;
    net->loads.assign(size, 0.0);
    return net;
}

void Net_del(Net* net) {
    if (net && Net_check(net)) delete net;
}

// The cursor is kept, so a later round robin goes on after the last worker served.
void Net_clean(Net* net) {
    if (!Net_check(net)) return;
    std::fill(net->loads.begin(), net->loads.end(), 0.0);
    net->maxLoad = 0;
}

double Net_maxLoad(Net* net) {
    if (!Net_check(net)) return 0;
    // Zero doubles as the "unknown" mark, so a net without load is scanned again on each call.
    if (net->maxLoad == 0) {
        double largest = 0;
        for (double load : net->loads)
            if (load > largest) largest = load;
        net->maxLoad = largest;
    }
    return net->maxLoad;
}

double* Net_load(Net* net, std::uint32_t n) {
    if (!Net_check(net)) return nullptr;
    // size is tested first because size - 1 would wrap around for an empty net.
    if (!(net->size > 0 && n <= net->size - 1)) {
        Flow_internal(unitNet, "n <= net->size - 1");
        return nullptr;
    }
    // The cache is dropped now, not when the caller writes, so write through the pointer before
    // the next Net_maxLoad.
    net->maxLoad = 0;
    return &net->loads[n];
}

std::int32_t Net_addStat(Net* net, const Prog* prog, const Stat* stat, int split) {
    if (!Net_check(net) || !Stat_check(stat)) return 0;
    SplitTimes st = Stat_splitTimes(stat, prog, 1);
    double t = Stat_time(stat);
    std::int32_t parts = split ? st.optNumParts : 1;
    if (!(parts != 0 && stat->ins != nullptr)) {
        Flow_internal(unitNet, "numParts != 0 && stat->ins != NULL");
        return 0;
    }
    const Ins* ins = stat->ins;
    // Each part is charged its share of the computing plus the sending of all parts: t = 100, 4
    // parts and partSendTime 2 give 25 + 8 = 33. A user's parallel loop takes this formula even
    // unsplit, with parts = 1.
    double h;
    if (ins->utype == InsUType_userParDo || (split && ins->type == InsType_parDo))
        h = t / parts + parts * st.partSendTime;
    else
        h = st.wholeSendTime + t;

    const std::uint32_t size = net->size;
    if (size >= 1 && static_cast<std::uint32_t>(parts) == size - 1) {
        // One part per worker.
        for (std::uint32_t slot = 1; slot < size; ++slot) net->loads[slot] += h;
        // The largest of all loads, the master's included, so the cache
        // stays true when the master carries more than any worker.
        double largest = 0;
        for (double load : net->loads)
            if (load > largest) largest = load;
        net->maxLoad = largest;
        // The next round robin or search starts afresh; from 0, round robin serves worker 1 first.
        net->cursor = 0;
    } else if (size <= leastLoadedUpTo) {
        // The search is repeated for each part, so it sees the load just added: with three idle
        // workers, two parts go to slot 3, then slot 2.
        for (std::int32_t part = 0; part < parts; ++part) {
            std::uint32_t chosen = 0;
            double least = halfLargestDouble;
            // Among equally loaded workers the last one wins.
            for (std::uint32_t slot = 1; slot < size; ++slot)
                if (net->loads[slot] <= least) {
                    least = net->loads[slot];
                    chosen = slot;
                }
            // Without workers the choice stays at slot 0, so a lone master takes the load; an
            // empty net has no slot to write.
            if (size > 0) net->loads[chosen] += h;
            net->cursor = static_cast<std::int32_t>(chosen);
        }
        net->maxLoad = 0;
    } else {
        std::uint32_t slot = static_cast<std::uint32_t>(net->cursor);
        for (std::int32_t part = 0; part < parts; ++part) {
            // Wraps past the master's slot: with size 30 and cursor 28, three parts go to slots
            // 29, 1 and 2.
            slot = slot + 1 >= size ? 1 : slot + 1;
            net->loads[slot] += h;
        }
        net->cursor = static_cast<std::int32_t>(slot);
        net->maxLoad = 0;
    }
    return parts;
}

}  // namespace zarn
