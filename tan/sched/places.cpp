// The summary flags of the scheduled tree (worker and efficient nodes above
// and below, inhibition and pragma paths) and the place of every node:
// master, workers, or both.
#include "tan/sched/common.h"

namespace zarn::tan {

namespace {

// What a subtree holds, for the flags of the nodes above it.
struct Below {
    bool inhib = false;
    bool prag = false;
    bool wrk = false;
    bool eff = false;

    void add(const Below& b) {
        inhib = inhib || b.inhib;
        prag = prag || b.prag;
        wrk = wrk || b.wrk;
        eff = eff || b.eff;
    }
};

bool isWorkerNode(const Obj* node) {
    return isWorkerIns(node) || (!Node_isIns(node) && flagged(lbOf(const_cast<Obj*>(node)), LBFlag_par));
}

bool isEfficient(const Obj* node) { return Node_speedupIfPar(node) > 1; }

// The flag walk. A module's subtree is walked once for each pair of upper
// flags it is reached with (at most four times), however many call paths
// lead to it: what lies below a node does not depend on those flags, and a
// second walk with the same flags would set nothing new. A call back into a
// module being walked (recursion) is not followed again.
class FlagWalk {
public:
    explicit FlagWalk(Prog* prog) : prog_(prog) {}

    // The node itself as a descendant: what it adds to its parents' flags.
    Below visit(Obj* node, int upperWrk, int upperEff) {
        if (node->isA == ModClass) {
            auto* mod = static_cast<Mod*>(node);
            int state = upperWrk * 2 + upperEff;
            auto& seen = visited_[mod];
            if (seen & (1 << state)) return summary_[mod];
            seen |= 1 << state;
            Below b = walk(node, upperWrk, upperEff);
            summary_[mod].add(b);
            return summary_[mod];
        }
        return walk(node, upperWrk, upperEff);
    }

private:
    Below walk(Obj* node, int upperWrk, int upperEff) {
        LB* lb = lbOf(node);
        if (upperWrk) setFlags(lb, LBFlag_isWrkUpper);
        if (upperEff) setFlags(lb, LBFlag_isEffUpper);
        int childWrk = isWorkerNode(node) ? 1 : upperWrk;
        int childEff = isEfficient(node) ? 1 : upperEff;
        Below below;
        Node_forEachChild(node, true, [&](Obj* c) {
            Below b = visit(c, childWrk, childEff);
            below.add(b);
        });
        Below self;
        self.inhib = below.inhib || flagged(lb, LBFlag_inInhibPath);
        self.prag = below.prag || (Node_isIns(node) && static_cast<Ins*>(node)->utype != InsUType_undef);
        if (self.inhib) setFlags(lb, LBFlag_inInhibPath);
        if (self.prag) setFlags(lb, LBFlag_inPragPath);
        if (below.wrk) setFlags(lb, LBFlag_isWrkLower);
        if (below.eff) setFlags(lb, LBFlag_isEffLower);
        // As a descendant of its parents the node counts itself too.
        self.wrk = below.wrk || isWorkerNode(node);
        self.eff = below.eff || isEfficient(node);
        return self;
    }

    Prog* prog_;
    std::unordered_map<const Mod*, int> visited_;
    std::unordered_map<const Mod*, Below> summary_;
};

void place(Obj* node, int upper, Vec* mst, Vec* wrk) {
    LB* lb = lbOf(node);
    bool worker = isWorkerIns(node) || upper == 1;
    if (node->isA == ModClass) {
        Vec* side = upper ? wrk : mst;
        auto num = static_cast<std::uint32_t>(static_cast<Mod*>(node)->num);
        if (Vec_bit(side, num)) return;
        Vec_set(side, num);
    }
    int childUpper = isWorkerIns(node) ? 1 : upper;
    Node_forEachChild(node, true, [&](Obj* c) { place(c, childUpper, mst, wrk); });
    int p = LB_place(lb);
    if (worker) {
        if (p == LBPlace_toMst) LB_setPlace(lb, LBPlace_mixed);
        else if (p == LBPlace_noBelong) LB_setPlace(lb, LBPlace_toWrk);
    } else {
        if (p == LBPlace_toWrk) LB_setPlace(lb, LBPlace_mixed);
        else if (p == LBPlace_noBelong) LB_setPlace(lb, LBPlace_toMst);
    }
}

}  // namespace

void Sched_propagateFlags(Prog* prog, Obj* node, int upperWrk, int upperEff) {
    FlagWalk walk(prog);
    walk.visit(node, upperWrk, upperEff);
}

void Sched_place(Prog* prog, Obj* node, int upper, Vec* mstSet, Vec* wrkSet) {
    (void)prog;
    place(node, upper, mstSet, wrkSet);
}

}  // namespace zarn::tan
