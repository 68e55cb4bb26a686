// The level-parallel-form (LPF) tree of the modules as a whole: a module's
// tree built from its %d.lpf and %d.ins files, the pre-order iterator LpfI,
// the parent links, the check that the call structure below a module is a
// tree, and the times and gains of a node that the reports and the GUI show.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "base/families.h"
#include "flow/lpf/nodes.h"
#include "flow/module/mod.h"
#include "flow/support/unit.h"
#include "formats/syntax/ins_record.h"

namespace zarn {

struct Prog;

// --- Building a module's tree -------------------------------------------

// A node on the walker's stack: the module (depth 0) or a DO-loop
// instruction (an even depth).
struct Lnode : Obj {
    Obj* node = nullptr;
    std::int32_t depth = 0;

    Lnode() : Obj(LnodeClass) {}
};

// The walker that builds one module's tree from the depths of its %d.lpf
// records: a stack of nodes, the top one current.
struct Stree : Obj {
    Prog* prog = nullptr;
    Mod* mod = nullptr;
    std::vector<Lnode> stack;
    // Each instruction made so far with the node whose level holds it, by
    // its start line: a DO record finds its loop without a search.
    std::unordered_map<std::uint32_t, std::pair<Ins*, Obj*>> placed;

    Stree() : Obj(StreeClass) {}
};

[[nodiscard]] int Stree_check(const Obj* record);
Stree* Stree_new(Prog* prog, Mod* mod);
void Stree_del(Stree* st);
// The top of the stack; null when it is empty.
Lnode* Stree_cur(Stree* st);
// Pops the entries of a depth not below `depth`; the new top must be the
// node the record of that depth belongs to. 0 after an internal error.
[[nodiscard]] int Stree_up(Stree* st, std::int32_t depth);
// Pushes the instruction of the current node equal to the key at `depth`.
[[nodiscard]] int Stree_downIns(Stree* st, const Ins* key, std::int32_t depth);
// A new level (start, end) in the current node's level list, in level order.
Lev* Stree_addLev(Stree* st, std::uint32_t start, std::uint32_t end);
// Sets the type and the saved type of the current instruction.
[[nodiscard]] int Stree_setInsType(Stree* st, int type);
// The next DO record of a module's statement records from `*cursor` on,
// which is moved past it; null when there is none.
const InsRecord* Lpf_nextDoRec(const std::vector<InsRecord>& records, std::size_t* cursor);

// Builds the module's tree from <num>.lpf and <num>.ins of the database
// directory; the statement table must cover the module's lines. A file that
// cannot be read is error 17 or 18; a record that does not fit the tree is
// an internal error.
void Lpf_rd(Mod* mainMod, Mod* mod, Prog* prog);
// Removes and destroys the levels without instructions below the node.
void Lpf_delEmptyLevs(Obj* node);

// --- Walking --------------------------------------------------------------

enum LpfIMode : int {
    LpfI_allModules = 1,   // every module of the program, each with its subtree
    LpfI_subtree = 2,      // the node and its subtree
    LpfI_children = 3,     // the node's children
    LpfI_childrenCalls = 4,  // the node's children, called modules first
};

// The pre-order iterator over the tree; calls are followed only in mode 4,
// which does not descend.
struct LpfI : Obj {
    struct Cursor {
        const Lst* lst = nullptr;
        LstElem* elem = nullptr;  // null when exhausted
    };
    Prog* prog = nullptr;
    int mode = 0;
    Obj* root = nullptr;
    ShallowLst temp;               // the node itself (mode 2), or an instruction's calls and levels (mode 4)
    Cursor cur;
    std::vector<Cursor> suspended;  // the lists above the current one

    LpfI() : Obj(LpfIClass) {}
};

[[nodiscard]] int LpfI_check(const Obj* record);
LpfI* LpfI_new(Prog* prog, int mode, Obj* node);
void LpfI_del(LpfI* li);
[[nodiscard]] int LpfI_cont(const LpfI* li);
Obj* LpfI_tnext(LpfI* li);
Obj* LpfI_next(LpfI* li);
Obj* LpfI_cur(const LpfI* li);
void LpfI_restart(LpfI* li);

// The children of a node, called modules first when `calls` is set.
template <class F>
void Node_forEachChild(Obj* node, bool calls, F&& f);

// Fills the parent lists of the tree below the node, calls followed.
void Lpf_linkParents(Prog* prog, Obj* node);
// Whether, from the module over all children with calls followed and
// without entering nodes flagged notSched, no module is met twice.
[[nodiscard]] int Lpf_isTree(Mod* mod, Prog* prog);
// ORs the called-module sets of the statements of the node's subtree into
// `set`, which it returns.
Vec* Node_calledMods(Obj* node, Vec* set, Prog* prog);
// An instruction typed userParDo whose loop has a user parts text.
[[nodiscard]] int Ins_hasUserParts(const Obj* node, Prog* prog);
[[nodiscard]] int Lpf_prn(Prog* prog);

// --- Times and gains --------------------------------------------------------

// Whether the schedule estimates the node's times and gain: every node but an
// instruction flagged empty (no description of a parallel construct). Such
// an instruction is never placed: the scheduler works out what it would gain
// alone, then leaves it out of its level's timing, so it gains nothing and
// the reports print no times for it. The reports and the GUI's views both
// ask this.
bool Node_isEstimated(const Obj* node);

double Node_gain(const Obj* node);
double Node_speedup(const Obj* node);
double Node_relGain(const Obj* node);
std::uint32_t Node_numParts(const Obj* node);
double Node_progSpeedup(const Obj* node, const Prog* prog);
double Node_progGain(const Obj* node, const Prog* prog);
double Node_gainIfPar(const Obj* node);
double Node_speedupIfPar(const Obj* node);
double Node_relGainIfPar(const Obj* node);
std::uint32_t Node_numPartsIfPar(const Obj* node);
double Node_progSpeedupIfPar(const Obj* node, const Prog* prog);
double Node_progGainIfPar(const Obj* node, const Prog* prog);

// --- Inline definitions -----------------------------------------------------

template <class F>
void Node_forEachChild(Obj* node, bool calls, F&& f) {
    auto each = [&](const Lst* lst) { Lst_each(lst, f); };
    switch (node->isA) {
    case ModClass: each(static_cast<Mod*>(node)->levs.get()); return;
    case LevClass: each(static_cast<Lev*>(node)->inss.get()); return;
    case InsClass:
        if (calls) each(static_cast<Ins*>(node)->calls.get());
        each(static_cast<Ins*>(node)->levs.get());
        return;
    default: Flow_internal(unitLpf, "");
    }
}

}  // namespace zarn
