// Alias records of %d.ALS.
//
//   offset  size       field
//   0       4          n: argument items of the call (subscript groups not counted)
//   4       G + n + 1  one byte per index 0 .. G + n: 1 when it shares storage,
//                      2 for positions that receive one and the same actual
#include "formats/data/alias_record.h"

namespace zarn {

void encodeAliasRecord(ByteWriter& out, const AliasRecord& r) {
    out.i32(r.argumentCount);
    out.bytes(r.flags);
}

Decoded<std::vector<AliasRecord>> decodeAliasRecords(std::span<const std::uint8_t> bytes, std::int32_t G) {
    ByteReader in(bytes);
    std::vector<AliasRecord> records;
    while (!in.at_end()) {
        std::size_t at = in.pos();
        AliasRecord r;
        r.argumentCount = in.i32();
        if (!in.ok()) return FormatError{at, "alias record count cut short"};
        std::int64_t size = static_cast<std::int64_t>(G) + r.argumentCount + 1;
        if (r.argumentCount < 0 || size > static_cast<std::int64_t>(in.remaining()))
            return FormatError{at, "alias record of " + std::to_string(r.argumentCount) + " arguments",
                               r.argumentCount < 0 ? Damage::badCount : Damage::truncated};
        auto flags = in.bytes(static_cast<std::size_t>(size));
        r.flags.assign(flags.begin(), flags.end());
        records.push_back(std::move(r));
    }
    return records;
}

std::string dumpAliasRecord(const AliasRecord& r, std::int32_t G, const DumpNames& names) {
    std::string out = "  alias n=" + std::to_string(r.argumentCount) + ":";
    for (std::int32_t g = 0; g < G && static_cast<std::size_t>(g) < r.flags.size(); ++g)
        if (r.flags[static_cast<std::size_t>(g)] != 0) out += " " + names.global(g);
    out += " args";
    for (std::size_t i = static_cast<std::size_t>(G) + 1; i < r.flags.size(); ++i)
        if (r.flags[i] != 0)
            out += " " + std::to_string(i - static_cast<std::size_t>(G) - 1) + (r.flags[i] == kAliasSameActual ? "=" : "");
    return out;
}

}  // namespace zarn
