// Node decisions, bottom-up: a level runs in parallel when it gains more
// than everything below it; freezing a module's decisions and marking what
// lies above a parallel level; the best module of a configuration.
#include "flow/support/progress.h"
#include "tan/sched/common.h"

namespace zarn::tan {

namespace {

void announce(Prog* prog, Obj* node) {
    if (node->isA == InsClass && Progress_enabled())
        Mes_progress(prog, MesProgress_line,
                     static_cast<long>(Prog_oriLine(prog, static_cast<std::int32_t>(static_cast<Ins*>(node)->start))),
                     0);
    else if (node->isA == ModClass)
        Mes_progress(prog, MesProgress_module, static_cast<Mod*>(node));
}

// The level runs in parallel: its instructions are decided, and what lies
// below them runs sequentially. An instruction leading to another pragma of
// the user's beside a user's parallel one stays on the master (Sched_nodeGain).
void makeLevelParallel(Prog* prog, Lev* lev, int mode) {
    const bool userLevel = Lev_isUserPar(lev) != 0;
    int counted = 0;
    // A user's parallel instruction makes its level parallel even when it
    // runs as one part and the level loses time: the user asked for it, its
    // negative gain counts in the totals, and a freeze then keeps every
    // level above it sequential as for any parallel level.
    bool userPlaced = false;
    for (Ins* ins : instructionsOf(lev)) {
        if (userLevel && leadsToUserPardo(prog, ins)) continue;
        Sched_seqBelow(prog, ins, mode);
        LB* ilb = ins->lb.get();
        if (flagged(ilb, LBFlag_empty | LBFlag_no_par)) continue;
        if (isUserParallel(ins)) userPlaced = true;
        if (ilb->numParts > 1) {
            setFlags(ilb, LBFlag_par);
            ins->wtype = ins->utype == InsUType_block || ins->utype == InsUType_userSeqDo ? InsWType_block
                                                                                          : InsWType_loopWrk;
            setFlags(lev->lb.get(), LBFlag_par);
        } else {
            if (ins->utype == InsUType_userParDo) {
                setFlags(ilb, LBFlag_par);
                ins->wtype = InsWType_loopWrk;
            } else {
                ins->wtype = InsWType_block;
            }
            ++counted;
        }
    }
    if (counted > 1 || userPlaced) setFlags(lev->lb.get(), LBFlag_par);
}

}  // namespace

double Sched_nodeGain(Prog* prog, Obj* node, int mode, Mod* mod) {
    LB* lb = lbOf(node);
    if (!lb || flagged(lb, LBFlag_notSched)) return 0;
    announce(prog, node);

    double childSum = 0;
    Node_forEachChild(node, followsCalls(mode), [&](Obj* c) {
        double g = Sched_nodeGain(prog, c, mode, c->isA == ModClass ? static_cast<Mod*>(c) : mod);
        if (g == pragmaGain) childSum = pragmaGain;
        else childSum += g;
    });
    if (!followsCalls(mode) && node->isA == InsClass && callsPragma(prog, node)) childSum = pragmaGain;
    double own = Sched_levelGain(prog, node, mod);

    // A level holding a user's parallel instruction beside one that leads to
    // another (a call into a module with its own): both are the user's, and
    // they do not cross (crossing ended the run already). The level runs in
    // parallel, and the instructions leading to the other pragma stay on the
    // master, which runs them, their parallel levels included, before it
    // starts the level's parts.
    const bool besidePragma = node->isA == LevClass && own == pragmaGain && childSum == pragmaGain;
    if (node->isA == LevClass && (own > childSum || besidePragma)) {
        makeLevelParallel(prog, static_cast<Lev*>(node), mode);
        return own;
    }
    Sched_setSeq(node);
    return childSum;
}

void Sched_freezeBelow(Obj* node, int keep) {
    LB* lb = lbOf(node);
    if (!lb || flagged(lb, LBFlag_notSched)) return;
    modelPass(nullptr).touched.mark(node);
    setFlags(lb, LBFlag_notSched);
    if (!keep) Sched_setSeq(node);
    Node_forEachChild(node, true, [](Obj* c) { Sched_freezeBelow(c, 0); });
}

void Sched_markNotParUp(Obj* node) {
    LB* lb = lbOf(node);
    if (!lb || flagged(lb, LBFlag_notPar)) return;
    modelPass(nullptr).touched.mark(node);
    setFlags(lb, LBFlag_notPar);
    Lst_each(lb->parents.get(), [&](Obj* parent) {
        // A level the user typed parallel may still run so: the instruction
        // leading up here stays on its master (see Sched_nodeGain). The
        // levels above it may not.
        if (parent->isA == LevClass && Lev_isUserPar(static_cast<Lev*>(parent)) && Node_isIns(node) &&
            !isUserParallel(static_cast<Ins*>(node))) {
            Lst_each(lbOf(parent)->parents.get(), [](Obj* above) {
                if (above->isA == LevClass) Sched_setSeq(above);
                Sched_markNotParUp(above);
            });
            return;
        }
        if (parent->isA == LevClass) Sched_setSeq(parent);
        Sched_markNotParUp(parent);
    });
}

void Sched_freezeMod(Prog* prog, Mod* mod) {
    std::vector<Obj*> nodes;
    auto collect = [&](Obj* node) { nodes.push_back(node); };
    eachInSubtree(mod, collect);
    modelPass(prog).touched.mark(mod);
    for (Obj* node : nodes) {
        LB* lb = lbOf(node);
        if (isWorkerIns(node)) {
            Sched_freezeBelow(node, 1);
            setFlags(lb, LBFlag_notPar);
        } else if (node->isA == LevClass && flagged(lb, LBFlag_par)) {
            Sched_markNotParUp(node);
            setFlags(lb, LBFlag_notSched);
        }
    }
}

Mod* Sched_bestMod(Lst* mods) {
    Mod* best = nullptr;
    bool pragma = false;
    Lst_each(mods, [&](Obj* o) {
        auto* mod = static_cast<Mod*>(o);
        if (pragma || flagged(mod->lb.get(), LBFlag_notSched)) return;
        if (mod->lb->gain == pragmaGain) {
            best = mod;
            pragma = true;
            return;
        }
        if (!best || mod->lb->gain > best->lb->gain) best = mod;
    });
    if (pragma) return best;
    return best && best->lb->gain > 0 ? best : nullptr;
}

}  // namespace zarn::tan
