// The module loader: before any work on a module, in both passes, its files
// of the syntax database become the module tables of d.mod (names, types,
// attributes, COMMON blocks and member maps, EQUIVALENCE groups, the alias
// groups its callers recorded, arrays with their bounds, and in pass 2 its
// DO loops). In pass 2 it also appends "_control" to %d.LN once and writes
// %d.EQV; in pass 1 it feeds the extent statistics of 0.VER.
#pragma once

#include "dan/state.h"

namespace zarn::dan {

void Module_load(Dan& d, int m);

// Drops every table of the loaded module (the module end of both passes).
void Module_free(Dan& d);

}  // namespace zarn::dan
