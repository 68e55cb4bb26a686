// CALL statements and function references in pass 2: every call group of a
// statement adds its callee's effects to the statement level, from the
// summaries the callee left (%d.FPR for its arguments, %d.PGB for the global
// names, %d.REC for its recurrences, its time): the names used and modified,
// array sections translated from the callee's dummy arrays to the actual
// arrays, COMMON storage reached through the callee, and the cost. A callee
// without summary gets the worst case, or with "-call" only its arguments.
#pragma once

#include <cstddef>

#include "dan/state.h"

namespace zarn::dan {

// The call groups of the current statement; `marker` is the position of the
// used-names end marker in d.walk.tokens.
void Call_apply(Dan& d, int m, std::size_t marker);

}  // namespace zarn::dan
