// The statement analysis of pass 2: one walk over a module's statements in
// file order that computes every statement's USE and MOD rows, its array
// sections and its time, folds each statement into the innermost open level
// with regard to what is surely assigned within the block structure (IF
// branches, loop bodies, forward jumps), and calls the DO-loop, label,
// section, recurrence and CALL analyses at fixed points.
#pragma once

#include "dan/state.h"

namespace zarn::dan {

// Pass 2, module m loaded: the walk, then %d.FPR and %d.REC.
void Stmt_analyseModule(Dan& d, int m);

}  // namespace zarn::dan
