// The length files 0.LEN and %d.LEN.
//
//   offset  size  field
//   0       4     n: number of lengths
//   4       4n    lengths, int32 each, in name-index order
#include "formats/data/length_file.h"

#include "formats/data/name_index.h"

namespace zarn {

// Stores a list of lengths behind its count, reads it back and prints it. A length's position is
// its name index, so zeros must be kept in the list, and only the dump leaves them out.
void encodeLengths(ByteWriter& out, std::span<const std::int32_t> lengths) {
    out.i32(static_cast<std::int32_t>(lengths.size()));
    for (std::int32_t v : lengths) out.i32(v);
}

Decoded<std::vector<std::int32_t>> decodeLengths(std::span<const std::uint8_t> bytes) {
    ByteReader in(bytes);
    std::int32_t n = in.i32();
    if (!in.ok()) return FormatError{0, "length count missing"};
    // The remainder test is needed because the division rounds down: with n = 2 and 9 bytes left,
    // 9 / 4 is still 2. Once this passes, n is bounded by the size of the file.
    if (n < 0 || static_cast<std::size_t>(n) != in.remaining() / 4 || in.remaining() % 4 != 0)
        return FormatError{0, "length count " + std::to_string(n) + " does not match the file", Damage::badCount};
    std::vector<std::int32_t> lengths(static_cast<std::size_t>(n));
    for (std::int32_t& v : lengths) v = in.i32();
    return lengths;
}

std::string dumpLengths(std::span<const std::int32_t> lengths, std::int32_t G, const DumpNames& names) {
    std::string out;
    for (std::size_t i = 0; i < lengths.size(); ++i)
        if (lengths[i] != 0)
            out += "  " + dumpNameIndex(names, G, static_cast<std::int32_t>(i)) + " " + std::to_string(lengths[i]) + "\n";
    return out;
}

}  // namespace zarn
