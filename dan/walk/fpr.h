// The formal-parameter summary %d.FPR: what the module uses and modifies of
// each of its dummy arguments (which part, for an array), and how each takes
// part in recurrences. The CALL handling of the module's callers reads it
// later in pass 2.
#pragma once

#include "dan/state.h"

namespace zarn::dan {

// Written at the end of the module's statement walk.
void Fpr_write(Dan& d, int m);

}  // namespace zarn::dan
