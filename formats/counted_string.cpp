// CountedString fields.
//
//   offset size field
//   0      4    n: text length + 1
//   4      n    the text, then one NUL byte
#include "formats/counted_string.h"

namespace zarn {

void encodeCountedString(ByteWriter& out, std::string_view text) {
    out.i32(static_cast<std::int32_t>(text.size() + 1));
    out.cstr(text);
}

bool decodeCountedString(ByteReader& in, std::string& text) {
    std::int32_t n = in.i32();
    if (!in.ok() || n < 1 || static_cast<std::size_t>(n) > in.remaining()) return false;
    auto bytes = in.bytes(static_cast<std::size_t>(n));
    if (bytes.back() != 0) return false;
    text.assign(bytes.begin(), bytes.end() - 1);
    return true;
}

}  // namespace zarn
