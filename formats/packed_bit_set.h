// PackedBitSet, the record every set of names is stored as (0.dgn, %d.dln,
// and the body of %d.dcb records): an int32 byte count, then the bytes; bit i
// is bit i % 8 of byte i / 8, least significant first.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "formats/decoded.h"
#include "zivid/endian.h"

namespace zarn {

struct NFILE;

struct PackedBitSet {
    std::vector<std::uint8_t> bytes;

    PackedBitSet() = default;
    explicit PackedBitSet(std::size_t byteCount) : bytes(byteCount, 0) {}

    // False, and nothing set, when bit i lies outside the set.
    [[nodiscard]] bool set(std::int64_t i);
    bool test(std::int64_t i) const;
    void clear() { std::fill(bytes.begin(), bytes.end(), 0); }
    // The indexes of the bits set, in increasing order.
    std::vector<std::int32_t> members() const;
};

// Just the bits, for the records that hold a set without its count (%d.dcb).
std::vector<std::int32_t> packedMembers(std::span<const std::uint8_t> bytes);

void encodePackedBitSet(ByteWriter& out, const PackedBitSet& set);
// One record; false when the count is negative or runs past the end.
[[nodiscard]] bool decodePackedBitSet(ByteReader& in, PackedBitSet& set);
// A file that is nothing but PackedBitSet records, read to its end.
Decoded<std::vector<PackedBitSet>> decodePackedBitSets(std::span<const std::uint8_t> bytes);

// Stream readers of the stages read a set record piece by piece: first its
// count, then as many bytes as they keep.
enum class RecordRead { record, end, damaged };
// The count field of the next record: end at the end of the file, damaged
// for a short or negative count.
RecordRead readPackedBitSetCount(NFILE* file, std::int32_t& count);

}  // namespace zarn
