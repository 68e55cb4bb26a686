// The global half of the syntax database: the numbering of global names
// (pseudo-names, COMMON members and blocks, units, external procedures) that
// every later stage relies on, the module call lists, and the writers of
// 0.gn, 0.tgn, 0.dgn, 0.mln, 0.mod and 0.prt.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "formats/syntax/module_call_list.h"
#include "san/core/state.h"

namespace zarn {

struct ExternalProcedure {
    std::string name;
    std::int32_t typeCode = 0;  // database type code when referenced as a typed function
    bool typed = false;         // the code comes from a function reference
};

struct GlobalNumbering {
    std::int32_t firstBlockLine = 2;  // FB
    std::int32_t firstUnitLine = 2;   // FU
    std::int32_t unitCount = 0;       // units of the project, BLOCK DATA included
    std::vector<std::int32_t> blockFirstMember;  // per COMMON record (from 1): its first member line
    std::unordered_map<std::string, std::int32_t> moduleByName;
    std::vector<ExternalProcedure> externals;
    // The current unit's call list: its own module number, then its callees.
    std::vector<std::int32_t> callList;

    std::int32_t unitModule(std::int32_t unit) const { return firstUnitLine + unit - 1; }
    std::int32_t lineCount() const { return firstUnitLine + unitCount + static_cast<std::int32_t>(externals.size()); }
};

// The text of a block's 0.gn line ("anonymous_common" for blank COMMON).
std::string blockLineName(const std::string& blockName);

// Computes FB and FU from the COMMON registry and indexes the unit names.
void numberGlobals(SanState& s, GlobalNumbering& g);
// The module number of the unit or external procedure of that name; 0 when
// none, unless `create` registers a new external procedure. `typeCode` is
// its database type code when it is referenced as a typed function.
std::int32_t moduleOfName(SanState& s, GlobalNumbering& g, const std::string& name, bool create, bool function,
                          std::int32_t typeCode);
// Adds a callee to the current unit's call list unless it is there.
void addCallee(SanState& s, GlobalNumbering& g, std::int32_t callee);

// Writers of the global files into the database directory.
void writeGlobalNames(SanState& s, const GlobalNumbering& g, const std::string& databaseDirectory);
void writeStatementKinds(SanState& s, const GlobalNumbering& g, const std::string& databaseDirectory);

}  // namespace zarn
