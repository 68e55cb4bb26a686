// CountedString, a text field with its length: int32 n = length + 1, then
// the text and its NUL byte (n bytes). Used by 0.prt.
#pragma once

#include <string>
#include <string_view>

#include "zivid/endian.h"

namespace zarn {

void encodeCountedString(ByteWriter& out, std::string_view text);
// False when the count is below 1, runs past the end, or the last of its
// bytes is not the NUL.
[[nodiscard]] bool decodeCountedString(ByteReader& in, std::string& text);

}  // namespace zarn
