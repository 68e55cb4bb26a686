// The global sets file 0.dgn.
//
//   record 1  PackedBitSet isMod        byte count lines / 8 + 1
//   record 2  PackedBitSet isCom        byte count (FU + 7) / 8
//   record 3  PackedBitSet isBlockData  byte count lines / 8 + 1
#include "formats/syntax/global_sets.h"

namespace zarn {

void encodeGlobalSets(ByteWriter& out, const GlobalSets& sets) {
    encodePackedBitSet(out, sets.isMod);
    encodePackedBitSet(out, sets.isCom);
    encodePackedBitSet(out, sets.isBlockData);
}

Decoded<GlobalSets> decodeGlobalSets(std::span<const std::uint8_t> bytes) {
    auto sets = decodePackedBitSets(bytes);
    if (!sets) return sets.error();
    if (sets.value().size() != 3) return FormatError{bytes.size(), "not three sets"};
    return GlobalSets{sets.value()[0], sets.value()[1], sets.value()[2]};
}

std::string dumpGlobalSets(const GlobalSets& sets, const DumpNames& names) {
    std::string out;
    const std::pair<const char*, const PackedBitSet*> rows[] = {
        {"isMod", &sets.isMod}, {"isCom", &sets.isCom}, {"isBlockData", &sets.isBlockData}};
    for (const auto& [label, set] : rows) {
        out += "  " + std::string(label) + "[" + std::to_string(set->bytes.size()) + "]:";
        for (std::int32_t m : set->members()) out += " " + names.global(m);
        out += "\n";
    }
    return out;
}

}  // namespace zarn
