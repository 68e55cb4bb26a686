// CALL statements and function references in pass 2: every call group of a
// statement adds its callee's effects to the statement level, from the
// summaries the callee left (%d.FPR for its arguments, %d.PGB for the global
// names, %d.REC for its recurrences, its time): the names used and modified,
// array sections translated from the callee's dummy arrays to the actual
// arrays, COMMON storage reached through the callee, and the cost. A call
// of a dummy procedure does what every routine bound to the dummy does. A
// callee without summary gets the worst case; with "-call", a routine
// outside the project gets its arguments and the file pseudo-name only.
#pragma once

#include <cstddef>
#include <vector>

#include "dan/state.h"
#include "dan/walk/liveness.h"

namespace zarn::dan {

// The call groups of the current statement; `marker` is the position of the
// used-names end marker in d.walk.tokens.
void Call_apply(Dan& d, int m, std::size_t marker);

// What callee c (a global name index) does with the value passed at each
// position by the call in statement `statement` (an index of the module's
// statements), from its %d.FPR; `passed` holds per position the name
// passed whole there (0 for anything else). An argument it never reads (no
// exposed use) is ignored, and one it also modifies whole is replaced (the
// routine's walk counts a name it may leave unassigned as read): a scalar
// whose entry is whole, an array whose every element the callee's section
// covers, with the values this call passes for its bounds. A routine
// without a summary that fits reads them all.
std::vector<ArgumentUse> Call_argumentUses(Dan& d, int c, std::size_t statement, const std::vector<int>& passed);

}  // namespace zarn::dan
