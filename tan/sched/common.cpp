// The walks the parts of the scheduler share.
#include "tan/sched/common.h"

namespace zarn::tan {

std::vector<Ins*> instructionsOf(Lev* lev) {
    std::vector<Ins*> out;
    Lst_each(lev->inss.get(), [&](Obj* o) { out.push_back(static_cast<Ins*>(o)); });
    return out;
}

Ins* UserParallelFinder::below(Obj* node) {
    Ins* found = nullptr;
    Node_forEachChild(node, true, [&](Obj* child) {
        // The child walk is not stopped by a hit, so later children are passed over here and the
        // first in tree order stands.
        if (found) return;
        if (child->isA == ModClass) {
            found = in(static_cast<Mod*>(child));
        } else if (Node_isIns(child) && isUserParallel(static_cast<Ins*>(child))) {
            found = static_cast<Ins*>(child);
        } else {
            found = below(child);
        }
    });
    return found;
}

Ins* UserParallelFinder::in(Mod* mod) {
    if (skipped_ && skipped_->count(mod)) return nullptr;
    auto known = first_.find(mod);
    if (known != first_.end()) return known->second;
    // Entered before the walk: when A calls B and B calls A, the inner lookup finds this null and
    // returns instead of recursing without end.
    first_[mod] = nullptr;
    Ins* found = below(mod);
    first_[mod] = found;
    return found;
}

void Touched::build(Prog* prog) {
    owner.clear();
    Lst_each<Mod>(prog->mods.get(), [&](Mod* mod) {
        auto own = [&](Obj* node) { owner[node] = mod; };
        // Calls are not followed, so a called module's nodes are owned by that module and mark()
        // never charges a change to its caller.
        eachInSubtree(mod, own);
    });
}

}  // namespace zarn::tan
