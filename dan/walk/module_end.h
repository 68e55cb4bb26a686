// The end of a module in both passes: in pass 2 its result files, then in
// both passes the module's tables are freed; in pass 2 its alias file goes
// and its length vector keeps only what callers read.
#pragma once

#include "dan/state.h"

namespace zarn::dan {

void Module_end(Dan& d, int m);

}  // namespace zarn::dan
