// Text files of the databases (0.src, 0.gn, %d.ln): lines ended by "\n".
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zivid/endian.h"

namespace zarn {

// Appends one line and its "\n".
void encodeTextLine(ByteWriter& out, std::string_view line);
// The lines without their "\n"; a last line without one still counts, an
// empty file has none.
std::vector<std::string> decodeTextLines(std::span<const std::uint8_t> bytes);

}  // namespace zarn
