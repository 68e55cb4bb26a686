// Type code files 0.tgn and %d.tln.
//
//   offset size field
//   4k     4    int32 database type code of name line k
#include "formats/syntax/type_codes.h"

namespace zarn {

void encodeTypeCode(ByteWriter& out, std::int32_t code) { out.i32(code); }

Decoded<std::vector<std::int32_t>> decodeTypeCodes(std::span<const std::uint8_t> bytes) {
    if (bytes.size() % 4 != 0) return FormatError{bytes.size() - bytes.size() % 4, "part of a type code"};
    ByteReader in(bytes);
    std::vector<std::int32_t> codes(bytes.size() / 4);
    for (auto& code : codes) code = in.i32();
    return codes;
}

}  // namespace zarn
