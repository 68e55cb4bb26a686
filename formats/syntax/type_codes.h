// 0.tgn and %d.tln: one int32 database type code per line of 0.gn or %d.ln.
// A code is 0 for no type, n > 0 for CHARACTER*n (32767 for *(*)), and
// minus the type number otherwise (-3 INTEGER, -4 REAL, ...).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "formats/decoded.h"
#include "zivid/endian.h"

namespace zarn {

inline constexpr std::int32_t kAssumedLengthCode = 32767;  // CHARACTER*(*)

void encodeTypeCode(ByteWriter& out, std::int32_t code);
// The codes in file order; a part code at the end is damage. The caller
// checks that there is one per name line.
Decoded<std::vector<std::int32_t>> decodeTypeCodes(std::span<const std::uint8_t> bytes);

}  // namespace zarn
