// The alias pass (pass 1, once per module, callers first): at every call
// site it finds the arguments that share storage with one another or with
// COMMON storage the callee may see, and appends what it found to the
// callee's %d.ALS, which the callee's loader turns into alias groups. The
// same walk counts the module's DO loops, block IFs, labelled statements and
// statements, and starts with the module's variable lengths.
#pragma once

#include <cstdint>
#include <span>

#include "dan/state.h"

namespace zarn::dan {

void Alias_pass(Dan& d, int m);

// The call groups of one statement's names record (its words): the alias
// records of its calls are appended to the callees' %d.ALS files.
void Alias_callGroups(Dan& d, int m, std::span<const std::int32_t> words);

}  // namespace zarn::dan
