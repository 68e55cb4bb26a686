// The source position of the statement being processed, which every message
// and progress token of the stage carries, and the progress tokens that
// report it (a file token only when the file changed).
#pragma once

#include "dan/state.h"
#include "formats/syntax/ins_record.h"

namespace zarn::dan {

// Line and file in the user's source and the 0.src line of a statement.
void Position_set(Dan& d, const InsRecord& r);
// Progress: the line, and the file when it differs from the last reported.
void Position_report(Dan& d);

}  // namespace zarn::dan
