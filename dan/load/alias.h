// The alias pass (pass 1, once per module, callers first): at every call
// site it finds the arguments that share storage with one another or with
// COMMON storage the callee may see, and appends what it found to the
// callee's %d.ALS, which the callee's loader turns into alias groups. The
// same walk counts the module's DO loops, block IFs, labelled statements and
// statements, and starts with the module's variable lengths.
#pragma once

#include "dan/state.h"

namespace zarn::dan {

void Alias_pass(Dan& d, int m);

// After pass 1: the bytes every call of module m passes from its actual
// argument at position p to the end of that array, through the dummies
// callers pass on; kBytesUnknown where calls differ or nothing tells.
std::int64_t Alias_passedBytes(const Dan& d, int m, int p);

}  // namespace zarn::dan
