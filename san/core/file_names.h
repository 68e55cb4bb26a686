// The source file-name table of zarn.san: one entry per distinct file that
// the lexer opened (outermost inputs and INCLUDE files), numbered from 1.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "san/core/state.h"

namespace zarn {

// A file name holds at most 99 characters (100 bytes with the terminator).
inline constexpr std::size_t kMaxFileName = 99;

std::int32_t registerFileName(SanState& s, std::string_view name);
std::string fileName(SanState& s, std::int32_t index);
std::int32_t fileNameCount(SanState& s);  // number of entries

}  // namespace zarn
