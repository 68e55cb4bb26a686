// The global half of the syntax database, read once before pass 1 and kept
// for the whole run: global names with their module and COMMON flags and
// types, source file names, the call graph and the length vectors.
#pragma once

#include "dan/state.h"

namespace zarn::dan {

// 0.gn, 0.fn, 0.dgn and 0.tgn into d.prog; the stage's name table is set to
// the global names.
void Glob_read(Dan& d);
// 0.mln: at most `moduleCount` lists. Callee entries that are not the number
// of some list become 0. A module number outside the global names, or one
// that has two lists, is a database error.
void CallGraph_read(Dan& d, int moduleCount);
// Zero length vectors for every module whose %d.LN exists, sized from it.
void Len_alloc(Dan& d);

}  // namespace zarn::dan
