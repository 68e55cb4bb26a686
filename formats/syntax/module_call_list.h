// 0.mln: one ModuleCallList per unit that is not BLOCK DATA, in unit order:
// the unit's own module number, then each distinct callee in the order of
// its first call (a module number, or a formal argument's local NameId).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/decoded.h"
#include "formats/dump_names.h"
#include "zivid/endian.h"

namespace zarn {

struct ModuleCallList {
    std::int32_t module = 0;
    std::vector<std::int32_t> callees;
};

// The most entries (the unit and its callees) a list holds.
inline constexpr std::size_t kMaxCallList = 2048;

void encodeModuleCallList(ByteWriter& out, const ModuleCallList& list);
[[nodiscard]] bool decodeModuleCallList(ByteReader& in, ModuleCallList& list);
Decoded<std::vector<ModuleCallList>> decodeModuleCallLists(std::span<const std::uint8_t> bytes);
// "  <module> -> <callees>"
std::string dumpModuleCallList(const ModuleCallList& list, const DumpNames& names);

}  // namespace zarn
