// The array bounds file %d.ard.
//
//   offset size field
//   0      4    NameId of the array
//   4      4    D: number of dimensions
//   8      8D   per dimension int32 lower, int32 upper (2147483647: not constant)
//   8+8D   ...  per dimension the text "<lower>:<upper>" and a NUL byte
#include "formats/syntax/array_bounds_record.h"

namespace zarn {

std::string lowerBoundText(const ArrayDimension& d) { return d.text.substr(0, d.text.find(':')); }

std::string upperBoundText(const ArrayDimension& d) {
    std::size_t colon = d.text.find(':');
    return colon == std::string::npos ? std::string() : d.text.substr(colon + 1);
}

void encodeArrayBoundsRecord(ByteWriter& out, const ArrayBoundsRecord& r) {
    out.i32(r.nameId);
    out.i32(static_cast<std::int32_t>(r.dimensions.size()));
    for (const auto& d : r.dimensions) {
        out.i32(d.lower);
        out.i32(d.upper);
    }
    for (const auto& d : r.dimensions) out.cstr(d.text);
}

bool decodeArrayBoundsRecord(ByteReader& in, ArrayBoundsRecord& r) {
    r.nameId = in.i32();
    std::int32_t count = in.i32();
    if (!in.ok() || count < 0 || static_cast<std::size_t>(count) > in.remaining() / 8) return false;
    r.dimensions.assign(static_cast<std::size_t>(count), {});
    for (auto& d : r.dimensions) {
        d.lower = in.i32();
        d.upper = in.i32();
    }
    for (auto& d : r.dimensions) d.text = in.cstr();
    return in.ok();
}

std::string dumpArrayBoundsRecord(const ArrayBoundsRecord& r, const DumpNames& names) {
    std::string out = "  array " + names.name(r.nameId);
    for (const auto& d : r.dimensions) out += " " + std::to_string(d.lower) + ":" + std::to_string(d.upper);
    for (const auto& d : r.dimensions) out += " [" + d.text + "]";
    return out;
}

}  // namespace zarn
