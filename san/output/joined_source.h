// The joined source of a project: 0.src holds every source line in
// statement order with each INCLUDE file in place of its INCLUDE line; 0.ds
// maps every 0.src line back to its file and line; 0.fn lists the files.
// Every later stage names a statement by its 0.src line.
#pragma once

#include <string>

#include "san/core/state.h"

namespace zarn {

// Writes 0.src, 0.ds and 0.fn and stores each statement's 0.src line in its
// statement record.
void writeProjectFiles(SanState& s, const std::string& databaseDirectory);

}  // namespace zarn
