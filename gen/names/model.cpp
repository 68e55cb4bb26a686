// Small questions the generator asks of the program model.
#include "gen/names/model.h"

#include "flow/lpf/nodes.h"
#include "flow/module/mod.h"
#include "flow/prog/prog.h"
#include "flow/stat/stat.h"
#include "gen/names/decls.h"

namespace zarn {

// Answers questions about the program model without changing it, and flattens its linked lists
// into vectors that callers can walk freely. Name numbers share one space: globals take 0 up to
// nvg - 1 and a module's locals follow from nvg on, which the global and local lookups and the
// EXTERNAL search rely on. ModIndex reads the module list once in its constructor, so it knows
// nothing of modules added later.
Lname* Gen_loopIndex(Prog* prog, Ins* loop) {
    HeldStat stat(prog, loop);
    return stat ? Stat_loopIndex(stat.get()) : nullptr;
}

bool Gen_isIoStat(const Stat* stat) {
    return baseStatementType(stat->type) == typeIo;
}

// Unless the instruction is a block, the statement must have a DO part, because dol is read
// without a null test.
const Des* Gen_insDes(Stat* stat, const Ins* ins) {
    if (Ins_wtype(ins) == InsWType_block) return Stat_des(stat);
    const Dol* dol = Stat_dol(stat);
    return dol->des ? dol->des.get() : Stat_des(stat);
}

bool Gen_isGlobal(const Prog* prog, std::uint32_t name) { return name < static_cast<std::uint32_t>(prog->nvg); }

Lname* Gen_local(const Prog* prog, const Mod* mod, std::uint32_t name) {
    if (Gen_isGlobal(prog, name) || !mod) return nullptr;
    // With nvg at 100, name 103 is local 3; globals have already returned, so the subtraction
    // cannot wrap.
    return Mod_lname(mod, static_cast<std::int32_t>(name - static_cast<std::uint32_t>(prog->nvg)));
}

std::vector<Lev*> Gen_levels(const Lst* levs) {
    std::vector<Lev*> list;
    if (levs) Lst_each<Lev>(levs, [&](Lev* lev) { list.push_back(lev); });
    return list;
}

std::vector<Ins*> Gen_instructions(const Lev* lev) {
    std::vector<Ins*> list;
    Lst_each<Ins>(lev->inss.get(), [&](Ins* ins) { list.push_back(ins); });
    return list;
}

std::vector<Ins*> Gen_workerInstructions(const Lev* lev) {
    std::vector<Ins*> list;
    Lst_each<Ins>(lev->inss.get(), [&](Ins* ins) {
        if (Node_isWrk(ins)) list.push_back(ins);
    });
    return list;
}

std::vector<Ins*> Gen_workerInstructionsUnder(Obj* root) {
    std::vector<Ins*> list;
    Lpf_eachNode(root, [&](Obj* node) {
        if (Node_isWrk(node)) list.push_back(static_cast<Ins*>(node));
    });
    return list;
}

bool Gen_holdsMod(const Lst* mods, const Mod* mod) {
    return mods && Lst_any<Mod>(mods, [&](Mod* m) { return m == mod; });
}

ModIndex::ModIndex(Prog* prog) : prog_(prog) {
    Lst_each<Mod>(prog->mods.get(), [&](Mod* mod) {
        byNum_[mod->num] = mod;
        // Keys are lower case so lookups ignore case; a later module of the same name replaces the
        // earlier one.
        if (const Gname* g = Prog_gname(prog, mod->num)) byName_[Gen_lower(Str_s(&g->name))] = mod;
    });
}

std::vector<Mod*> ModIndex::externalMods(const Mod* mod, const Vec* used) const {
    std::vector<Mod*> found;
    const std::uint32_t nvg = static_cast<std::uint32_t>(prog_->nvg);
    for (std::uint32_t k = 0; k < Vec_bits(&mod->isExtern); ++k) {
        if (!Vec_bit(&mod->isExtern, k) || Vec_bit(&mod->isArg, k)) continue;
        // The set counts locals after globals: with nvg at 100, local 3 is bit 103.
        if (used && !Vec_bit(used, nvg + k)) continue;
        const Lname* ln = Mod_lname(mod, static_cast<std::int32_t>(k));
        if (!ln) continue;
        auto it = byName_.find(Gen_lower(Str_s(&ln->name)));
        if (it != byName_.end()) found.push_back(it->second);
    }
    // Matches by number are appended after those by name without removing duplicates, so a module
    // can appear twice.
    if (used)
        for (std::uint32_t g = 0; g < nvg && g < Vec_bits(used); ++g) {
            if (!Vec_bit(used, g) || !Vec_bit(&prog_->isMod, g) || Vec_bit(&prog_->isUnknownMod, g)) continue;
            auto it = byNum_.find(static_cast<std::int32_t>(g));
            if (it != byNum_.end()) found.push_back(it->second);
        }
    return found;
}

}  // namespace zarn
