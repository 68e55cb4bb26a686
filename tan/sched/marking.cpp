// Marking nodes: sequential, sequential below, and the reset every
// configuration starts from.
#include "tan/sched/common.h"

namespace zarn::tan {

void Sched_setSeq(Obj* node) {
    LB* lb = lbOf(node);
    if (!lb) return;
    clearFlags(lb, LBFlag_par);
    if (node->isA == InsClass) static_cast<Ins*>(node)->wtype = InsWType_undef;
}

void Sched_seqBelow(Prog* prog, Obj* node, int mode) {
    (void)prog;
    std::unordered_set<const Obj*> modules;
    std::vector<Obj*> pending;
    Node_forEachChild(node, followsCalls(mode), [&](Obj* c) { pending.push_back(c); });
    while (!pending.empty()) {
        Obj* n = pending.back();
        pending.pop_back();
        if (n->isA == ModClass && !modules.insert(n).second) continue;
        Sched_setSeq(n);
        Node_forEachChild(n, followsCalls(mode), [&](Obj* c) { pending.push_back(c); });
    }
}

void Sched_resetNode(Obj* node) {
    LB* lb = lbOf(node);
    clearFlags(lb, LBFlag_resetMask);
    if (node->isA == InsClass) static_cast<Ins*>(node)->wtype = InsWType_undef;
    if (node->isA == ModClass) static_cast<Mod*>(node)->hasWrk = -1;
    if (node->isA == LevClass) {
        auto* lev = static_cast<Lev*>(node);
        lev->bcastSize = 0;
        lev->bcastGain = 0;
    }
    lb->place = LBPlace_noBelong;
    lb->gain = resetGain;
    // What a configuration computes it computes afresh, so that the winner's
    // replay reproduces its gain exactly, whatever ran before it.
    lb->numParts = 1;
    lb->gainIfPar = 0;
    lb->numPartsIfPar = 1;
}

void Sched_reset(Prog* prog) {
    prog->gain = resetGain;
    auto reset = [](Obj* node) { Sched_resetNode(node); };
    Lst_each(prog->mods.get(), [&](Obj* mod) { eachInSubtree(mod, reset); });
}

}  // namespace zarn::tan
