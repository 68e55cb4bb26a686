// Usage entries of the module's summaries for its callers (%d.FPR over its
// dummy arguments, %d.PGB over the global names): a name not touched, touched
// as a whole, or an array touched in the section of level 0.
#pragma once

#include "dan/state.h"
#include "formats/data/usage_summary.h"

namespace zarn::dan {

// The entry of dummy argument n: tag 0 when not flagged; tag 1 with its type
// for a scalar or an array without level-0 section; else tag 3 with the
// section, whose loop ranges are first resolved in the level-0 list itself:
// what the loop's subscripts reach, which may pass the declared bounds, as
// numbers or (tag 4) as the routine's arguments; the whole dimension where
// the callers cannot read the reach.
UsageEntry argumentEntry(Dan& d, int n, bool flagged, bool isUse);

// The tag-3 entry of local array v from its level-0 section, loop ranges
// written as the declared bounds; nullopt-like: tag 0 when v has no section.
UsageEntry globalArrayEntry(const Dan& d, int v, bool isUse);

}  // namespace zarn::dan
