// What the parts of the scheduler share: fast access to a node's schedule
// attributes, the walks over a module's tree, the processor-load model of a
// scope, the user's parallel instructions, and the state a scheduling keeps
// on its run (SchedState).
#pragma once

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "flow/cost/net.h"
#include "flow/lpf/tree.h"
#include "flow/options/env.h"
#include "flow/prog/prog.h"
#include "flow/run/run.h"
#include "tan/sched.h"

namespace zarn::tan {

inline constexpr const char* unitSched = "source/sched";

inline bool followsCalls(int mode) { return mode == 0 || mode == 4; }

// The search runs over a tree whose records were checked as it was built:
// its hot paths read the schedule attributes and walk the nodes directly,
// without a class check or a callback object per node.
inline LB* lbOf(Obj* node) {
    switch (node->isA) {
    case InsClass: return static_cast<Ins*>(node)->lb.get();
    case LevClass: return static_cast<Lev*>(node)->lb.get();
    default: return static_cast<Mod*>(node)->lb.get();
    }
}
inline bool flagged(const LB* lb, std::uint32_t bits) { return (lb->flags & bits) != 0; }
inline void setFlags(LB* lb, std::uint32_t bits) { lb->flags |= bits; }
inline void clearFlags(LB* lb, std::uint32_t bits) { lb->flags &= ~bits; }

// The node and its subtree in pre-order, called modules not entered.
template <class F>
void eachInSubtree(Obj* node, F& f) {
    f(node);
    Node_forEachChild(node, false, [&](Obj* child) { eachInSubtree(child, f); });
}

inline bool isWorkerIns(const Obj* node) {
    return Node_isIns(node) && static_cast<const Ins*>(node)->wtype != InsWType_undef;
}

// An instruction a user typed for parallel execution: any user type but
// userSeqDo, which asks for the loop to stay sequential.
inline bool isUserParallel(const Ins* ins) {
    return ins->utype != InsUType_undef && ins->utype != InsUType_userSeqDo;
}

// Processor-load models of the program's processor count, one made at a
// time and freed with the scope.
struct NetScope {
    Own<Net, Net_del> net;
    explicit NetScope(const Env* env) : net(Net_new(static_cast<std::uint32_t>(env->numProcs))) {}
};

// The instructions of a level, in order.
std::vector<Ins*> instructionsOf(Lev* lev);

// The first user's parallel instruction below a node, calls followed, in
// tree order. A module's answer is kept; a call back into a module being
// walked (recursion) adds nothing, and a module of `skipped` holds none.
class UserParallelFinder {
public:
    explicit UserParallelFinder(const std::unordered_set<const Mod*>* skipped = nullptr) : skipped_(skipped) {}

    Ins* below(Obj* node);
    Ins* in(Mod* mod);

private:
    const std::unordered_set<const Mod*>* skipped_;
    std::unordered_map<const Mod*, Ins*> first_;
};

// What the timing of a level wrote into its LB and its instructions' LBs,
// and what it returned. Within one model the timing of a level depends on
// nothing that a configuration changes (notPar only stops it), so each
// configuration after the first takes it from here: a configuration then
// costs a walk of the tree, not a simulation of every level.
struct LevelTiming {
    struct InsTiming {
        std::uint32_t numParts, numPartsIfPar;
        double gain, gainIfPar;
    };
    double seqTime, gain, gainIfPar, bcastGain;
    std::uint32_t numParts, numPartsIfPar;
    std::int32_t bcastSize;
    std::vector<InsTiming> inss;
    double result;
};

// The module whose tree holds each node, and the modules whose nodes the
// freezing of a configuration changed since their last decision: a module
// nothing changed in decides as it did, so the search over configurations
// decides again only what a freeze reached.
struct Touched {
    std::unordered_map<const Obj*, Mod*> owner;
    std::unordered_set<const Mod*> modules;

    void build(Prog* prog);
    void mark(const Obj* node) {
        auto found = owner.find(node);
        if (found != owner.end()) modules.insert(found->second);
    }
};

// What the scheduling of one execution model finds once and uses all
// through its configurations.
struct ModelPass {
    Touched touched;
    std::unordered_map<const Lev*, LevelTiming> timings;
    // In the DYNAMIC model, the modules an I/O statement reaches through
    // calls (timing.cpp).
    std::unordered_set<const Mod*> reachedFromIo;
    // The modules whose tree, calls followed, holds a level a user's
    // parallel pragma makes parallel (timing.cpp).
    std::unordered_set<const Mod*> pragmaBelow;
    // Whether the last configuration never made the call structure a tree
    // and no freeze in it changed a candidate module other than the one
    // frozen (configs.cpp).
    bool lastConfigIndependent = false;
};

// The scheduler's state in a run: the loops whose count the user gave and
// those zarn.dan found known (noted while the program loads), the statements with data to broadcast
// by module (their sets do not change while a program is scheduled), and
// the pass of the model being scheduled, begun afresh by each Sched_model.
struct SchedState : RunPart {
    std::unordered_set<std::int32_t> userCounts;
    std::unordered_set<std::int32_t> knownCounts;
    std::unordered_map<const Mod*, std::vector<std::int32_t>> broadcastLines;
    ModelPass pass;
};

// What a model pass finds once (timing.cpp): the modules an I/O statement
// reaches in the DYNAMIC model, and the modules holding a user's parallel
// pragma below them.
void findReachedFromIo(Prog* prog);
void findPragmaBelow(Prog* prog);
// Whether a call of the instruction leads into a module holding a user's
// parallel pragma, and whether an instruction that is not a user's parallel
// one has a level the user typed so below it, in its body or its calls.
bool callsPragma(const Prog* prog, Obj* ins);
bool leadsToUserPardo(const Prog* prog, Ins* ins);

inline SchedState& schedState(const Prog* prog) { return Run_of(prog).part<SchedState>(); }
inline ModelPass& modelPass(const Prog* prog) { return schedState(prog).pass; }

}  // namespace zarn::tan
