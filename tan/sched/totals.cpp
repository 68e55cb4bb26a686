// The totals of a configuration: each module's gain from its parallel
// levels and, in the DYNAMIC model, the broadcasts of its I/O statements.
#include <algorithm>

#include "flow/stat/stat.h"
#include "tan/sched/common.h"

namespace zarn::tan {

namespace {

// The statements with data to broadcast (I/O statements) of a module.
const std::vector<std::int32_t>& broadcastLinesOf(Prog* prog, Mod* mod) {
    // The scan of a module's lines is kept until Sched_run clears it, so trying many
    // configurations reads each statement for this only once. A module with no such lines keeps an
    // empty entry and is not scanned again.
    auto& all = schedState(prog).broadcastLines;
    auto found = all.find(mod);
    if (found != all.end()) return found->second;
    std::vector<std::int32_t>& lines = all[mod];
    for (std::int32_t line = mod->firstLine; line <= mod->lastLine; ++line) {
        HeldStat stat(prog, line);
        if (stat && Vec_hasSet(&stat->bcast)) lines.push_back(line);
    }
    return lines;
}

}  // namespace

// Sums afresh from the levels the last configuration marked parallel, so it must run after
// Sched_config. Sched_model compares the resulting program gain exactly between the trial and its
// replay.
void Sched_totals(Prog* prog) {
    prog->gain = 0;
    bool dynamic = is1src() != 0;
    Lst_each(prog->mods.get(), [&](Obj* o) {
        auto* mod = static_cast<Mod*>(o);
        double g = 0;
        auto sum = [&](Obj* node) {
            if (node->isA == LevClass && flagged(lbOf(node), LBFlag_par)) g += lbOf(node)->gain;
        };
        eachInSubtree(mod, sum);
        mod->lb->gain = g;
        prog->gain += g;
        // The module's gain is already stored, so I/O broadcasts lower the program's gain alone.
        if (!dynamic) return;
        for (std::int32_t line : broadcastLinesOf(prog, mod)) {
            HeldStat held(prog, line);
            Stat* stat = held.get();
            if (!stat) continue;
            std::int64_t size = 0;
            for (std::uint32_t b = 0; b < Vec_bits(&stat->bcast); ++b) {
                if (!Vec_bit(&stat->bcast, b)) continue;
                // Bits from nvg up number the module's own names: with nvg 10, bit 12 is local 2.
                if (b < static_cast<std::uint32_t>(prog->nvg)) {
                    size += Prog_gname(prog, static_cast<std::int32_t>(b))->size;
                } else {
                    Lname* ln = Mod_lname(mod, static_cast<std::int32_t>(b) - prog->nvg);
                    if (ln) size += ln->size;
                }
            }
            if (size != 0) {
                // Only the stored size is capped at 32 bits; the time below is charged for the
                // full size.
                stat->bcastSize = static_cast<std::int32_t>(std::min<std::int64_t>(size, 2147483647));
                stat->bcastGain = -Stat_times(stat)->numReps * Env_bcastTime(size);
                prog->gain += stat->bcastGain;
                Prog_chgStat(prog, stat);
            }
        }
    });
}

}  // namespace zarn::tan
