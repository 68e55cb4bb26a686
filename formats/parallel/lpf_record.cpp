// The level-parallel-form file %d.lpf: records one after another, no header,
// no terminator.
//
//   offset size field
//   0      4    depth: 1, 2, 3 ...; odd a linear area, even a DO loop
//   4      4    n: values that follow
//   8      4n   values, int32 each
#include "formats/parallel/lpf_record.h"

namespace zarn {

void encodeLpfRecord(ByteWriter& out, const LpfRecord& r) {
    out.i32(r.depth);
    out.i32(static_cast<std::int32_t>(r.values.size()));
    for (std::int32_t v : r.values) out.i32(v);
}

bool decodeLpfRecord(ByteReader& in, LpfRecord& r) {
    r.depth = in.i32();
    std::int32_t n = in.i32();
    // n is bounded before the resize, so a damaged count cannot ask for a huge vector; dividing
    // avoids overflow. With 12 bytes left, n may be at most 3.
    if (!in.ok() || n < 0 || static_cast<std::size_t>(n) > in.remaining() / 4) return false;
    r.values.resize(static_cast<std::size_t>(n));
    for (std::int32_t& v : r.values) v = in.i32();
    return in.ok();
}

Decoded<std::vector<LpfRecord>> decodeLpfRecords(std::span<const std::uint8_t> bytes) {
    ByteReader in(bytes);
    std::vector<LpfRecord> out;
    while (!in.at_end()) {
        std::size_t at = in.pos();
        LpfRecord r;
        if (!decodeLpfRecord(in, r)) return FormatError{at, "damaged level-parallel-form record", Damage::truncated};
        out.push_back(std::move(r));
    }
    return out;
}

// Splits the values into groups, each a number k followed by k pairs: 2 5 6 7 8 0 gives one group
// of (5,6) and (7,8), then an empty group. On false, groups keeps those completed before the bad
// k.
bool lpfGroups(std::span<const std::int32_t> values, std::vector<LpfGroup>& groups) {
    groups.clear();
    std::size_t i = 0;
    while (i < values.size()) {
        std::int32_t k = values[i++];
        // i is already past k here, so the limit is the number of whole pairs left, which keeps
        // values[i + 1] below inside the span.
        if (k < 0 || static_cast<std::size_t>(k) > (values.size() - i) / 2) return false;
        LpfGroup group;
        for (std::int32_t p = 0; p < k; ++p) {
            group.push_back({values[i], values[i + 1]});
            i += 2;
        }
        groups.push_back(std::move(group));
    }
    return true;
}

std::string dumpLpfRecord(const LpfRecord& r) {
    std::string line = std::to_string(r.depth) + ":";
    for (std::int32_t v : r.values) line += " " + std::to_string(v);
    return line;
}

}  // namespace zarn
