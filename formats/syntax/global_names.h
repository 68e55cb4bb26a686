// 0.gn, the table of global names (text, one name a line, numbered from 0):
// the pseudo-names, COMMON member names, COMMON blocks, units and external
// procedures. The line number is the name's number in every later file.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zivid/endian.h"

namespace zarn {

// The longest name a line holds; longer names are cut to it.
inline constexpr std::size_t kMaxDatabaseName = 32;

// Texts of lines that stand for something without a name of its own.
inline constexpr std::string_view kBlankCommonName = "anonymous_common";
inline constexpr std::string_view kUnnamedUnitName = "anonymous_data";

// "_<block>@<j>": the line of the j-th member (from 1) of a COMMON block.
std::string commonMemberLine(std::string_view blockName, std::int32_t j);
// The block's line of a member's line, or "" when the line is no member's.
std::string commonMemberBlock(std::string_view line);
// A name as a line holds it: cut to kMaxDatabaseName characters.
std::string databaseName(std::string_view name);

void encodeGlobalNames(ByteWriter& out, const std::vector<std::string>& names);
std::vector<std::string> decodeGlobalNames(std::span<const std::uint8_t> bytes);
// "  <n> <name> t=<type code>" for line n.
std::string dumpGlobalName(std::size_t n, const std::string& name, std::int32_t typeCode);

}  // namespace zarn
