// Dummy procedures and the routines bound to them.
#include "dan/program/procedures.h"

#include <algorithm>
#include <iterator>

namespace zarn::dan {
namespace {

std::size_t at(int i) { return static_cast<std::size_t>(i); }

// Both lists must be ascending and free of duplicates, as set_union requires; {3, 7} and {5, 7}
// give {3, 5, 7}.
void merge(std::vector<int>& into, const std::vector<int>& more) {
    std::vector<int> joined;
    joined.reserve(into.size() + more.size());
    std::set_union(into.begin(), into.end(), more.begin(), more.end(), std::back_inserter(joined));
    into = std::move(joined);
}

}  // namespace

// Creates missing nodes up to p, so skipped positions get empty, known sets. p must not be
// negative, and a later call for the same module may move the nodes, so the reference is for
// immediate use.
ProcedureBindings::Node& ProcedureBindings::node(int module, int p) {
    std::vector<Node>& list = nodes_[module];
    if (list.size() <= at(p)) list.resize(at(p) + 1);
    return list[at(p)];
}

// Unlike `node`, this adds nothing, so `resolve` can look up callers while it holds references
// into the lists.
const ProcedureBindings::Node* ProcedureBindings::find(int module, int p) const {
    auto it = nodes_.find(module);
    if (p < 0 || it == nodes_.end() || it->second.size() <= at(p)) return nullptr;
    return &it->second[at(p)];
}

void ProcedureBindings::passRoutine(int callee, int p, int routine) {
    std::vector<int>& routines = node(callee, p).bound.routines;
    // Inserting in place keeps the list ascending and unique, which `merge` relies on.
    auto place = std::lower_bound(routines.begin(), routines.end(), routine);
    if (place == routines.end() || *place != routine) routines.insert(place, routine);
}

void ProcedureBindings::passUnknown(int callee, int p) { node(callee, p).bound.unknown = true; }

// Only the link is stored, because the caller's own set may still grow until `resolve` reads it.
void ProcedureBindings::passDummy(int callee, int p, int caller, int q) { node(callee, p).from.emplace_back(caller, q); }

void ProcedureBindings::passedAsArgument(int routine) { passed_.insert(routine); }

void ProcedureBindings::resolve(const std::vector<int>& order) {
    for (int module : order) {
        auto it = nodes_.find(module);
        if (it == nodes_.end()) continue;
        const bool passed = isPassed(module);
        for (Node& n : it->second) {
            // A caller comes before its callees, so its sets are final;
            // one that is not (a call the call lists did not order) leaves
            // the set unknown.
            for (const auto& [caller, q] : n.from)
                if (const Node* source = find(caller, q)) {
                    merge(n.bound.routines, source->bound.routines);
                    // A routine passing its own dummy to itself at the same position finds its
                    // node unresolved here, and so becomes unknown.
                    n.bound.unknown = n.bound.unknown || source->bound.unknown || !source->resolved;
                }
            n.from.clear();
            n.resolved = true;
            // Routines already found stay listed; the flag only says there may be others.
            if (passed) n.bound.unknown = true;
        }
    }
}

BoundRoutines ProcedureBindings::boundTo(int module, int position) const {
    BoundRoutines b;
    if (const Node* n = find(module, position)) b = n->bound;
    // Repeated from `resolve` for dummies that have no node to carry the flag.
    if (isPassed(module)) b.unknown = true;
    return b;
}

// The unknown flags are dropped, so the result may be incomplete; pass 2 uses it only for
// ordering.
std::vector<int> ProcedureBindings::routinesOf(int module) const {
    std::vector<int> all;
    auto it = nodes_.find(module);
    if (it == nodes_.end()) return all;
    for (const Node& n : it->second) merge(all, n.bound.routines);
    return all;
}

}  // namespace zarn::dan
