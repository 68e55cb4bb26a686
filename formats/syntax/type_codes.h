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

// Fortran type numbers: a negative database type code is minus one of them,
// and the program model numbers its data types by them (CHARACTER, which
// has no negative code, is 38 there).
enum TypeNumber : std::int32_t {
    typeNumberByte = 1,
    typeNumberLogical = 2,  // default size
    typeNumberInteger = 3,  // default size
    typeNumberReal = 4,     // default size
    typeNumberDoublePrecision = 5,
    typeNumberComplex = 6,  // default size
    typeNumberDoubleComplex = 7,
    typeNumberLogical1 = 8,
    typeNumberLogical2 = 9,
    typeNumberLogical4 = 10,
    typeNumberLogical8 = 11,
    typeNumberInteger1 = 15,
    typeNumberInteger2 = 16,
    typeNumberInteger4 = 17,
    typeNumberInteger8 = 18,
    typeNumberReal4 = 22,
    typeNumberReal8 = 23,
    typeNumberReal16 = 24,
    typeNumberComplex8 = 31,
    typeNumberComplex16 = 32,
    typeNumberComplex32 = 33,
    typeNumberCharacter = 38,
};
// Negative database codes run from -1 to minus this.
inline constexpr std::int32_t kLastTypeNumber = 37;

// The database type code of a type of the table: minus its number.
constexpr std::int32_t typeCodeOf(TypeNumber n) { return -static_cast<std::int32_t>(n); }

void encodeTypeCode(ByteWriter& out, std::int32_t code);
// The codes in file order; a part code at the end is damage. The caller
// checks that there is one per name line.
Decoded<std::vector<std::int32_t>> decodeTypeCodes(std::span<const std::uint8_t> bytes);

}  // namespace zarn
