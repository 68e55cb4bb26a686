// The end of a module in both passes. In pass 2 the module's results go to
// the database: per statement %d.IO, %d.TM0 and %d.AR (gathered by the walk),
// per region (the module, then each DO loop) %d.DIO, %d.DHI, %d.DAR and
// %d.DT0, and the module's usage summary over the global names %d.PGB for
// its callers; unused dummy arguments and COMMON storage are reported. Then
// in both passes the module's tables are freed; in pass 2 its alias file
// goes and its length vector keeps only what callers read.
#pragma once

#include "dan/state.h"

namespace zarn::dan {

void Module_end(Dan& d, int m);

}  // namespace zarn::dan
