// Timing a level: each instruction alone, the level as scheduled and as it
// would be with every loop in parallel, played onto the processor-load
// model, with the DYNAMIC model's broadcasts; kept per level for the
// configurations of one model. And what a model pass finds once: the
// modules I/O reaches and the modules that hold a user's pragma.
#include <algorithm>

#include "flow/stat/stat.h"
#include "tan/sched/common.h"

namespace zarn::tan {

std::int64_t Sched_levelOutSize(Prog* prog, Lev* lev) {
    std::int64_t size = 0;
    for (Ins* ins : instructionsOf(lev)) {
        if (flagged(ins->lb.get(), LBFlag_no_par | LBFlag_empty)) continue;
        HeldStat s(prog, ins);
        if (!s.get()) continue;
        if (ins->lb->numParts > 1) {
            const Dol* dol = Stat_dol(s.get());
            size += Des_outSize(dol->des ? dol->des.get() : Stat_des(nullptr), prog, dol->times->numIters,
                                DesSelect_all);
        } else {
            size += Des_outSize(Stat_des(s.get()), prog, 1, DesSelect_all);
        }
    }
    return size;
}

namespace {

LevelTiming timingOf(Lev* lev, double result) {
    const LB* lb = lev->lb.get();
    LevelTiming t{lb->seqTime, lb->gain, lb->gainIfPar, lev->bcastGain, lb->numParts, lb->numPartsIfPar,
                  lev->bcastSize, {}, result};
    for (Ins* ins : instructionsOf(lev)) {
        const LB* ilb = ins->lb.get();
        t.inss.push_back({ilb->numParts, ilb->numPartsIfPar, ilb->gain, ilb->gainIfPar});
    }
    return t;
}

double applyTiming(Lev* lev, const LevelTiming& t) {
    LB* lb = lev->lb.get();
    lb->seqTime = t.seqTime;
    lb->gain = t.gain;
    lb->gainIfPar = t.gainIfPar;
    lb->numParts = t.numParts;
    lb->numPartsIfPar = t.numPartsIfPar;
    lev->bcastGain = t.bcastGain;
    lev->bcastSize = t.bcastSize;
    std::size_t i = 0;
    for (Ins* ins : instructionsOf(lev)) {
        LB* ilb = ins->lb.get();
        ilb->numParts = t.inss[i].numParts;
        ilb->numPartsIfPar = t.inss[i].numPartsIfPar;
        ilb->gain = t.inss[i].gain;
        ilb->gainIfPar = t.inss[i].gainIfPar;
        ++i;
    }
    return t.result;
}

// Places a statement on a fresh model as the split rule says; when that
// gains nothing (and the user gave no parts), as one part instead. The parts
// used and the gain.
std::pair<std::uint32_t, double> placeAlone(Prog* prog, const Env* env, const Stat* stat, double t, int split,
                                            bool keepParts) {
    NetScope n(env);
    auto parts = static_cast<std::uint32_t>(Net_addStat(n.net.get(), prog, stat, split));
    double gain = t - Net_maxLoad(n.net.get());
    if (gain <= 0 && !keepParts) {
        Net_clean(n.net.get());
        parts = static_cast<std::uint32_t>(Net_addStat(n.net.get(), prog, stat, 0));
        gain = t - Net_maxLoad(n.net.get());
    }
    return {parts, gain};
}

bool splitsWhenParallel(const Ins* ins) {
    return ins->type == InsType_seqDo && ins->utype != InsUType_userSeqDo && ins->utype != InsUType_userParDo;
}

// Each instruction alone: what it gains as scheduled, and as a loop run in
// parallel. False when a statement cannot be read.
bool timeEachAlone(Prog* prog, const Env* env, const std::vector<Ins*>& inss) {
    for (Ins* ins : inss) {
        HeldStat s(prog, ins);
        if (!s.get()) return false;
        LB* ilb = ins->lb.get();
        double t = Stat_time(s.get());
        if (t <= 0) {
            ilb->numParts = 1;
            ilb->gain = 0;
        } else {
            int split = ins->utype == InsUType_userSeqDo ? 0 : 2;
            auto [parts, gain] = placeAlone(prog, env, s.get(), t, split, Ins_hasUserParts(ins, prog) != 0);
            ilb->numParts = parts;
            ilb->gain = gain;
        }
        if (splitsWhenParallel(ins)) {
            ins->type = InsType_parDo;
            auto [parts, gain] = placeAlone(prog, env, s.get(), t, 2, false);
            ins->type = InsType_seqDo;
            ilb->numPartsIfPar = parts;
            ilb->gainIfPar = gain;
        } else {
            ilb->gainIfPar = ilb->gain;
            ilb->numPartsIfPar = ilb->numParts;
        }
    }
    return true;
}

// The level as scheduled: the instructions that may run in parallel played
// together.
void timeAsScheduled(Prog* prog, const Env* env, LB* lb, const std::vector<Ins*>& inss) {
    NetScope n(env);
    lb->seqTime = 0;
    lb->numParts = 0;
    double sum = 0;
    for (Ins* ins : inss) {
        LB* ilb = ins->lb.get();
        lb->numParts += ilb->numParts;
        if (flagged(ilb, LBFlag_empty)) continue;
        lb->seqTime += ilb->seqTime;
        if (flagged(ilb, LBFlag_no_par)) continue;
        sum += ilb->seqTime;
        HeldStat s(prog, ins);
        Net_addStat(n.net.get(), prog, s.get(), ilb->numParts > 1 ? 1 : 0);
    }
    lb->gain = sum - Net_maxLoad(n.net.get());
}

// The level as it would be with every loop in parallel.
void timeAllParallel(Prog* prog, const Env* env, LB* lb, const std::vector<Ins*>& inss) {
    NetScope n(env);
    lb->numPartsIfPar = 0;
    double total = 0;
    for (Ins* ins : inss) {
        LB* ilb = ins->lb.get();
        lb->numPartsIfPar += ilb->numPartsIfPar;
        if (flagged(ilb, LBFlag_empty)) continue;
        unsigned saved = ins->type;
        if (splitsWhenParallel(ins)) ins->type = InsType_parDo;
        total += ilb->seqTime;
        HeldStat s(prog, ins);
        Net_addStat(n.net.get(), prog, s.get(), ilb->numPartsIfPar > 1 ? 1 : 0);
        ins->type = saved;
    }
    lb->gainIfPar = total - Net_maxLoad(n.net.get());
}

// In the DYNAMIC model every node runs the master program: the level's
// results go to all of them.
void chargeBroadcast(Prog* prog, Lev* lev) {
    LB* lb = lev->lb.get();
    std::int64_t size = Sched_levelOutSize(prog, lev);
    lev->bcastSize = static_cast<std::int32_t>(std::min<std::int64_t>(size, 2147483647));
    lev->bcastGain = -Lev_numReps(lev, prog) * Env_bcastTime(size);
    lb->gain += lev->bcastGain;
    lb->gainIfPar += lev->bcastGain;
}

double timeLevel(Prog* prog, Lev* lev) {
    LB* lb = lev->lb.get();
    const Env* env = Env_current();
    std::vector<Ins*> inss = instructionsOf(lev);
    if (!timeEachAlone(prog, env, inss)) return 0;
    timeAsScheduled(prog, env, lb, inss);
    timeAllParallel(prog, env, lb, inss);
    if (is1src()) chargeBroadcast(prog, lev);
    // A user's parallel pragma wins whatever it costs; a sequential pragma
    // (userSeqDo) asks for nothing of the kind.
    if (Lev_isUserPar(lev)) return pragmaGain;
    return lb->gain > 0 ? lb->gain : 0;
}

bool keptSequentialForIo(const Prog* prog, const Lev* lev) {
    const ModelPass& pass = modelPass(prog);
    if (pass.reachedFromIo.empty()) return false;
    auto owner = pass.touched.owner.find(lev);
    return owner != pass.touched.owner.end() && pass.reachedFromIo.count(owner->second) != 0;
}

}  // namespace

// In the DYNAMIC model an I/O statement runs on the master node alone, and
// so do the functions it references: a parallel level in one of them, or in
// anything they call, would wait for workers that never come. The modules an
// I/O statement reaches through calls, found once per model; their levels
// are timed as usual (for the reports) but gain nothing, so they stay
// sequential, a user's pragma included.
void findReachedFromIo(Prog* prog) {
    auto& reached = modelPass(prog).reachedFromIo;
    reached.clear();
    if (!is1src()) return;
    std::vector<Mod*> pending;
    // Every statement of a module's lines, pinned for the call.
    auto eachStat = [&](Mod* mod, auto&& f) {
        for (std::int32_t line = mod->firstLine; line <= mod->lastLine; ++line) {
            HeldStat stat(prog, line);
            if (stat) f(stat.get());
        }
    };
    auto addCalled = [&](const Stat* stat) {
        const Vec* called = stat->calledMods.get();
        if (!called) return;
        for (std::uint32_t b = 0; b < Vec_bits(called); ++b) {
            if (!Vec_bit(called, b)) continue;
            Mod* callee = Prog_mod(prog, static_cast<std::int32_t>(b));
            if (callee && reached.insert(callee).second) pending.push_back(callee);
        }
    };
    Lst_each<Mod>(prog->mods.get(), [&](Mod* mod) {
        eachStat(mod, [&](Stat* stat) {
            if (stat->type == typeIo) addCalled(stat);
        });
    });
    while (!pending.empty()) {
        Mod* mod = pending.back();
        pending.pop_back();
        eachStat(mod, [&](Stat* stat) { addCalled(stat); });
    }
}

// A module scheduled alone does not follow its calls, so a level of a
// caller holding a call into a module with a user's parallel pragma would
// win there, and freezing that caller would keep the pragma below it
// sequential; the call counts as the pragma's gain instead, as it does when
// the whole program is scheduled. A pragma counts where the model may run
// it in parallel: in DYNAMIC not in a module an I/O statement reaches.
void findPragmaBelow(Prog* prog) {
    ModelPass& pass = modelPass(prog);
    pass.pragmaBelow.clear();
    // Everything a module reached from an I/O statement calls is reached
    // too: nothing below it runs in parallel in this model.
    UserParallelFinder finder(&pass.reachedFromIo);
    Lst_each<Mod>(prog->mods.get(), [&](Mod* mod) {
        if (finder.in(mod)) pass.pragmaBelow.insert(mod);
    });
}

bool callsPragma(const Prog* prog, Obj* ins) {
    const auto& holding = modelPass(prog).pragmaBelow;
    if (holding.empty()) return false;
    bool calls = false;
    Node_forEachChild(ins, true, [&](Obj* c) {
        if (c->isA == ModClass && holding.count(static_cast<Mod*>(c))) calls = true;
    });
    return calls;
}

bool leadsToUserPardo(const Prog* prog, Ins* ins) {
    if (isUserParallel(ins)) return false;
    bool found = false;
    auto look = [&](Obj* node) {
        if (found) return;
        if (node->isA == LevClass && Lev_isUserPar(static_cast<Lev*>(node))) found = true;
        if (node->isA == InsClass && callsPragma(prog, node)) found = true;
    };
    eachInSubtree(ins, look);
    return found;
}

double Sched_levelGain(Prog* prog, Obj* node, Mod* mod) {
    (void)mod;
    if (!node || node->isA != LevClass) return 0;
    auto* lev = static_cast<Lev*>(node);
    if (flagged(lev->lb.get(), LBFlag_notPar)) return 0;
    auto& timings = modelPass(prog).timings;
    auto found = timings.find(lev);
    double result = 0;
    if (found != timings.end()) {
        result = applyTiming(lev, found->second);
    } else {
        result = timeLevel(prog, lev);
        timings.emplace(lev, timingOf(lev, result));
    }
    return keptSequentialForIo(prog, lev) ? 0 : result;
}

}  // namespace zarn::tan
