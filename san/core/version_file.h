// The end of a zarn.san run: the version file 0.ver with the message
// counts, the closing of the file layer and the release of the working store.
#pragma once

#include <string>

#include "san/core/state.h"

namespace zarn {

// Flag of Ver_write: leave the file layer open.
inline constexpr int kVerKeepFilesOpen = 8;

// Writes 0.ver into the database directory; then, unless the flag keeps
// them, closes every file of the layer with the error count as status (so
// 0.ext and clean containers are written only after an error-free run);
// then releases the working store and deletes COMMON.ZRN.
void Ver_write(SanState& s, const std::string& databaseDirectory, int flags);
// Ver_write, then the exit status of the run: -6 after any error, else 0.
int finishRun(SanState& s, const std::string& databaseDirectory, int flags);

}  // namespace zarn
