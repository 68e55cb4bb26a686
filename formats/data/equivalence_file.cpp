// The equivalence file %d.EQV.
//
//   offset        size   field
//   0             4      E: equivalence groups
//   4             4      A: alias rows
//   8             E * N  the groups, one byte per name index (1 = member)
//   8 + E * N     A * N  the alias rows
#include "formats/data/equivalence_file.h"

#include "formats/data/name_index.h"

namespace zarn {

// Converts equivalence groups and alias rows to bytes, back again and to text. The file stores how
// many rows of each kind follow but not how long a row is, so the reader must be given the same N
// the rows were made with. Rows are written just as they are held, and each must therefore already
// have N bytes.
void encodeEquivalenceFile(ByteWriter& out, const EquivalenceFile& f) {
    out.i32(static_cast<std::int32_t>(f.groups.size()));
    out.i32(static_cast<std::int32_t>(f.aliasRows.size()));
    for (const auto& row : f.groups) out.bytes(row);
    for (const auto& row : f.aliasRows) out.bytes(row);
}

Decoded<EquivalenceFile> decodeEquivalenceFile(std::span<const std::uint8_t> bytes, std::int32_t N) {
    ByteReader in(bytes);
    std::int32_t e = in.i32();
    std::int32_t a = in.i32();
    if (!in.ok()) return FormatError{0, "equivalence counts missing"};
    if (e < 0 || a < 0 || N <= 0) return FormatError{0, "negative equivalence counts", Damage::badCount};
    // Computed in 64 bits so that large counts cannot overflow. With e = 2, a = 1 and N = 5,
    // exactly 15 bytes must follow the 8 bytes of counts.
    std::int64_t need = (static_cast<std::int64_t>(e) + a) * N;
    if (need != static_cast<std::int64_t>(in.remaining()))
        return FormatError{8, "equivalence rows do not match the counts",
                           need > static_cast<std::int64_t>(in.remaining()) ? Damage::truncated : Damage::badCount};
    EquivalenceFile f;
    // Each call takes the next N bytes from the reader, so the groups must be read before the
    // alias rows. The size check above guarantees that the bytes are there.
    auto row = [&] {
        auto b = in.bytes(static_cast<std::size_t>(N));
        return std::vector<std::uint8_t>(b.begin(), b.end());
    };
    for (std::int32_t i = 0; i < e; ++i) f.groups.push_back(row());
    for (std::int32_t i = 0; i < a; ++i) f.aliasRows.push_back(row());
    return f;
}

std::string dumpEquivalenceFile(const EquivalenceFile& f, std::int32_t G, const DumpNames& names) {
    std::string out;
    for (const auto& row : f.groups) out += "  equivalence" + dumpFlagRow(names, G, row) + "\n";
    for (const auto& row : f.aliasRows) out += "  alias" + dumpFlagRow(names, G, row) + "\n";
    return out;
}

}  // namespace zarn
