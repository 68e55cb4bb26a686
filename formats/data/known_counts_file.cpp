// The known-count file 0.KNC.
//
//   offset  size  field
//   0       4     n: number of loops
//   4       8n    per loop: 0.src line of its DO (int32), iteration count (int32)
#include "formats/data/known_counts_file.h"

namespace zarn {

// Stores loop lines with their iteration counts as a counted list of pairs, reads it back and
// prints it. The encoder writes the pairs in the order given without checking it, while the
// decoder refuses lines that do not increase, so callers must pass them sorted and without
// duplicates.
void encodeKnownCounts(ByteWriter& out, std::span<const KnownCount> counts) {
    out.i32(static_cast<std::int32_t>(counts.size()));
    for (const KnownCount& c : counts) {
        out.i32(c.line);
        out.i32(c.count);
    }
}

Decoded<std::vector<KnownCount>> decodeKnownCounts(std::span<const std::uint8_t> bytes) {
    ByteReader in(bytes);
    std::int32_t n = in.i32();
    if (!in.ok()) return FormatError{0, "known-count count missing"};
    // Checked before n sizes the vector. For n = 2 exactly 16 bytes must follow.
    if (n < 0 || in.remaining() % 8 != 0 || static_cast<std::size_t>(n) != in.remaining() / 8)
        return FormatError{0, "known-count count " + std::to_string(n) + " does not match the file", Damage::badCount};
    std::vector<KnownCount> counts(static_cast<std::size_t>(n));
    std::int32_t last = 0;
    for (KnownCount& c : counts) {
        c.line = in.i32();
        c.count = in.i32();
        if (c.line <= last) return FormatError{0, "known-count lines out of order at " + std::to_string(c.line)};
        last = c.line;
    }
    return counts;
}

std::string dumpKnownCounts(std::span<const KnownCount> counts) {
    std::string out;
    for (const KnownCount& c : counts)
        out += "  src " + std::to_string(c.line) + " count " + std::to_string(c.count) + "\n";
    return out;
}

}  // namespace zarn
