// What a dummy procedure may stand for. A call through a dummy names no
// routine, so its effects come from the routines the program may bind to
// that dummy: every routine of the project that some call passes at its
// position, directly or through the dummies of its callers. The alias pass
// (callers first) records what each call passes; `resolve` then carries the
// callers' sets down to their callees in that same order, once, in time
// linear in what the calls pass. A set is unknown when anything bound there
// is not a routine of the project (a routine outside the project, an
// intrinsic), when it is fed by an unknown set, and for every dummy of a
// routine that is itself passed as an argument: its calls through dummies
// are calls this pass never sees, so what they bind is not followed.
#pragma once

#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace zarn::dan {

// The routines (module numbers, ascending) a dummy may stand for.
struct BoundRoutines {
    std::vector<int> routines;
    bool unknown = false;
};

class ProcedureBindings {
public:
    // A call passes routine `routine` of the project at position p of
    // `callee`; every module number is a global name index.
    void passRoutine(int callee, int p, int routine);
    // A call passes at position p of `callee` something that is no routine
    // of the project but may be called (outside the project, an intrinsic).
    void passUnknown(int callee, int p);
    // A call in `caller` passes its own dummy at position q on to position
    // p of `callee`.
    void passDummy(int callee, int p, int caller, int q);
    // `routine` is named as an actual argument somewhere.
    void passedAsArgument(int routine);
    bool isPassed(int routine) const { return passed_.count(routine) != 0; }

    // Carries the sets down the calls; `order` holds the module numbers
    // callers first (the order of pass 1).
    void resolve(const std::vector<int>& order);
    // After `resolve`: what the dummy at `position` of `module` may stand
    // for. A dummy nothing was passed for has an empty, known set.
    BoundRoutines boundTo(int module, int position) const;
    // After `resolve`: every routine any dummy of `module` may stand for.
    std::vector<int> routinesOf(int module) const;

private:
    struct Node {
        BoundRoutines bound;
        std::vector<std::pair<int, int>> from;  // (caller, dummy position) feeding this one
        bool resolved = false;
    };
    Node& node(int module, int p);
    const Node* find(int module, int p) const;

    std::unordered_map<int, std::vector<Node>> nodes_;
    std::unordered_set<int> passed_;
};

}  // namespace zarn::dan
