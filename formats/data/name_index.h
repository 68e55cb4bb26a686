// The data-usage files number names by name index, not by NameId: global
// names 0 .. G-1 by their 0.gn line, local k of a module as G + k, the
// control pseudo-name last. The dumps print them through the syntax
// database's names.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "formats/dump_names.h"
#include "formats/syntax/name_ids.h"

namespace zarn {

// The printable name of a name index.
std::string dumpNameIndex(const DumpNames& names, std::int32_t G, std::int32_t index);

// " <name> <name> ..." for the bytes of a flag row that are set.
std::string dumpFlagRow(const DumpNames& names, std::int32_t G, std::span<const std::uint8_t> row);

}  // namespace zarn
