// 0.dgn: three PackedBitSet records over the global names: isMod (units
// that are not BLOCK DATA, and external procedures), isCom (COMMON block
// lines), isBlockData.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "formats/decoded.h"
#include "formats/dump_names.h"
#include "formats/packed_bit_set.h"
#include "zivid/endian.h"

namespace zarn {

struct GlobalSets {
    PackedBitSet isMod;
    PackedBitSet isCom;
    PackedBitSet isBlockData;
};

// The byte counts the writer gives the sets of a 0.gn of `lines` lines
// whose first unit line is `firstUnitLine`.
inline std::int32_t moduleSetBytes(std::int32_t lines) { return lines / 8 + 1; }
inline std::int32_t commonSetBytes(std::int32_t firstUnitLine) { return (firstUnitLine + 7) / 8; }

void encodeGlobalSets(ByteWriter& out, const GlobalSets& sets);
// Exactly three sets.
Decoded<GlobalSets> decodeGlobalSets(std::span<const std::uint8_t> bytes);
// "  isMod[<bytes>]: <names>", one line per set.
std::string dumpGlobalSets(const GlobalSets& sets, const DumpNames& names);

}  // namespace zarn
