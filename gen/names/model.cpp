// Small questions the generator asks of the program model.
#include "gen/names/model.h"

#include "flow/lpf/nodes.h"
#include "flow/module/mod.h"
#include "flow/prog/prog.h"
#include "flow/stat/stat.h"

namespace zarn {

Lname* Gen_loopIndex(Prog* prog, Ins* loop) {
    HeldStat stat(prog, loop);
    return stat ? Stat_loopIndex(stat.get()) : nullptr;
}

bool Gen_isIoStat(const Stat* stat) {
    // A statement under a logical IF has its kind plus 1000.
    return (stat->type > 1000 ? stat->type - 1000 : stat->type) == statTypeIo;
}

const Des* Gen_insDes(Stat* stat, const Ins* ins) {
    if (Ins_wtype(ins) == InsWType_block) return Stat_des(stat);
    const Dol* dol = Stat_dol(stat);
    return dol->des ? dol->des.get() : Stat_des(stat);
}

bool Gen_isGlobal(const Prog* prog, std::uint32_t name) { return name < static_cast<std::uint32_t>(prog->nvg); }

Lname* Gen_local(const Prog* prog, const Mod* mod, std::uint32_t name) {
    if (Gen_isGlobal(prog, name) || !mod) return nullptr;
    return Mod_lname(mod, static_cast<std::int32_t>(name - static_cast<std::uint32_t>(prog->nvg)));
}

HeldStat::HeldStat(Prog* prog, std::int32_t line)
    : prog_(prog), stat_(Prog_hasStat(prog, line) ? Prog_getStat(prog, line) : nullptr) {}

HeldStat::HeldStat(Prog* prog, const Ins* ins) : prog_(prog), stat_(Prog_insStat(prog, ins)) {}

HeldStat::~HeldStat() {
    if (stat_) Prog_releaseStat(prog_, stat_);
}

}  // namespace zarn
