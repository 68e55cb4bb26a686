// %d.dln: PackedBitSet records over the locals of a module (bit k is local
// k): six attribute sets, then one set per EQUIVALENCE group. The number of
// groups is not stored: readers read sets to the end of the file.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/decoded.h"
#include "formats/dump_names.h"
#include "formats/packed_bit_set.h"
#include "zivid/endian.h"

namespace zarn {

struct LocalSets {
    PackedBitSet isArg;     // formal arguments
    PackedBitSet isArr;     // arrays
    PackedBitSet isSave;    // SAVE (or DATA-initialised) locals
    PackedBitSet isLoc;     // none of: argument, procedure, unit name, NAMELIST group
    PackedBitSet isExtern;  // declared EXTERNAL
    PackedBitSet isIntr;    // declared INTRINSIC
    std::vector<PackedBitSet> equivalence;
};
inline constexpr std::size_t kLocalAttributeSets = 6;

// The byte count of every set of a module with `locals` names: at least 1.
inline std::int32_t localSetBytes(std::int32_t locals) { return locals + 7 < 8 ? 1 : (locals + 7) / 8; }

void encodeLocalSets(ByteWriter& out, const LocalSets& sets);
// At least the six attribute sets, all of one byte count.
Decoded<LocalSets> decodeLocalSets(std::span<const std::uint8_t> bytes);
// " arg arr ..." for the attribute sets that hold local k.
std::string dumpLocalFlags(const LocalSets& sets, std::int32_t k);
// "  equivalence <names>"
std::string dumpEquivalenceGroup(const PackedBitSet& group, const DumpNames& names);

}  // namespace zarn
