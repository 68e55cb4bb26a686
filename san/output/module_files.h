// The per-module half of the syntax database: for every program unit but
// BLOCK DATA its local names with types, attribute sets, array bounds and
// COMMON membership, and per executable statement its statement record,
// names record and, for DO, its loop-control record.
#pragma once

#include <string>

#include "san/output/costs.h"
#include "san/output/global_files.h"
#include "san/core/state.h"

namespace zarn {

// Opens 0.mln and writes the files of every unit that is not BLOCK DATA,
// appending each unit's call list to 0.mln.
void writeLocalData(SanState& s, const ProfileCosts& costs, GlobalNumbering& globals,
                    const std::string& databaseDirectory);

}  // namespace zarn
