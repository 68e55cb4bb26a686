// PackedBitSet records.
//
//   offset size field
//   0      4    n: byte count of the set
//   4      n    the set: bit i is bit i % 8 of byte i / 8
#include "formats/packed_bit_set.h"

#include "zivid/nfile.h"

namespace zarn {

bool PackedBitSet::set(std::int64_t i) {
    // The sign test is needed because i / 8 rounds toward zero: -1 to -7 would give byte 0 and
    // pass the size check.
    if (i < 0 || static_cast<std::uint64_t>(i / 8) >= bytes.size()) return false;
    // Bit 10 lands in byte 1 as 1 << 2; the OR keeps the bits already set there.
    bytes[static_cast<std::size_t>(i / 8)] |= static_cast<std::uint8_t>(1u << (i % 8));
    return true;
}

bool PackedBitSet::test(std::int64_t i) const {
    if (i < 0 || static_cast<std::uint64_t>(i / 8) >= bytes.size()) return false;
    return (bytes[static_cast<std::size_t>(i / 8)] >> (i % 8)) & 1u;
}

std::vector<std::int32_t> PackedBitSet::members() const { return packedMembers(bytes); }

std::vector<std::int32_t> packedMembers(std::span<const std::uint8_t> bytes) {
    std::vector<std::int32_t> out;
    // Walking i upward gives the increasing order: bytes 5, 1 yield 0, 2, 8.
    for (std::size_t i = 0; i < bytes.size() * 8; ++i)
        if (bytes[i / 8] & (1u << (i % 8))) out.push_back(static_cast<std::int32_t>(i));
    return out;
}

void encodePackedBitSet(ByteWriter& out, const PackedBitSet& set) {
    out.i32(static_cast<std::int32_t>(set.bytes.size()));
    out.bytes(set.bytes);
}

bool decodePackedBitSet(ByteReader& in, PackedBitSet& set) {
    std::int32_t count = in.i32();
    // Checked before the copy, so a bad count leaves the set as it was, though the reader may have
    // moved past the count.
    if (!in.ok() || count < 0 || static_cast<std::size_t>(count) > in.remaining()) return false;
    auto bytes = in.bytes(static_cast<std::size_t>(count));
    set.bytes.assign(bytes.begin(), bytes.end());
    return true;
}

Decoded<std::vector<PackedBitSet>> decodePackedBitSets(std::span<const std::uint8_t> bytes) {
    ByteReader in(bytes);
    std::vector<PackedBitSet> sets;
    while (!in.at_end()) {
        // Taken before decoding so that the error names the start of the record, not where reading
        // stopped.
        std::size_t at = in.pos();
        PackedBitSet set;
        if (!decodePackedBitSet(in, set)) return FormatError{at, "set record runs past the end of the file"};
        sets.push_back(std::move(set));
    }
    return sets;
}

RecordRead readPackedBitSetCount(NFILE* file, std::int32_t& count) {
    std::uint8_t field[4];
    std::size_t got = nfread(field, 1, sizeof field, file);
    // No bytes at all is a normal end between records; 1 to 3 bytes are a count cut short.
    if (got == 0) return RecordRead::end;
    if (got != sizeof field) return RecordRead::damaged;
    ByteReader in(field);
    count = in.i32();
    // A negative count is stored too, so count is usable only with RecordRead::record.
    return count < 0 ? RecordRead::damaged : RecordRead::record;
}

}  // namespace zarn
