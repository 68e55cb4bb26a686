// The local sets file %d.dln.
//
//   record 1..6  PackedBitSet isArg, isArr, isSave, isLoc, isExtern, isIntr
//   record 7..   PackedBitSet per EQUIVALENCE group, in statement order
//   every record has byte count max(1, (locals + 7) / 8)
#include "formats/syntax/local_sets.h"

#include "formats/syntax/name_ids.h"

namespace zarn {

namespace {
// The table order is the record order on disk: the encoder, the decoder and dumpLocalFlags walk it
// by index, so a reordering would make existing files decode into the wrong sets.
PackedBitSet LocalSets::*const kAttributeSets[kLocalAttributeSets] = {
    &LocalSets::isArg, &LocalSets::isArr, &LocalSets::isSave, &LocalSets::isLoc, &LocalSets::isExtern, &LocalSets::isIntr};
// Entry i labels entry i of kAttributeSets, so the two tables change together.
const char* const kAttributeNames[kLocalAttributeSets] = {"arg", "arr", "save", "loc", "ext", "intr"};
}  // namespace

void encodeLocalSets(ByteWriter& out, const LocalSets& sets) {
    for (auto member : kAttributeSets) encodePackedBitSet(out, sets.*member);
    // The groups come last because no count is written for them: the decoder takes every set after
    // the sixth as a group.
    for (const auto& group : sets.equivalence) encodePackedBitSet(out, group);
}

Decoded<LocalSets> decodeLocalSets(std::span<const std::uint8_t> bytes) {
    auto all = decodePackedBitSets(bytes);
    if (!all) return all.error();
    auto& list = all.value();
    // Past this check list[0] exists, which the size comparison below relies on.
    if (list.size() < kLocalAttributeSets) return FormatError{bytes.size(), "fewer than six attribute sets"};
    // All sets cover the same locals, so one differing size condemns the file. With 20 locals each
    // set has (20 + 7) / 8 = 3 bytes.
    for (const auto& set : list)
        if (set.bytes.size() != list[0].bytes.size()) return FormatError{0, "sets differ in size", Damage::badCount};
    LocalSets sets;
    for (std::size_t i = 0; i < kLocalAttributeSets; ++i) sets.*kAttributeSets[i] = list[i];
    sets.equivalence.assign(list.begin() + kLocalAttributeSets, list.end());
    return sets;
}

std::string dumpLocalFlags(const LocalSets& sets, std::int32_t k) {
    std::string out;
    for (std::size_t i = 0; i < kLocalAttributeSets; ++i)
        if ((sets.*kAttributeSets[i]).test(k)) out += std::string(" ") + kAttributeNames[i];
    return out;
}

std::string dumpEquivalenceGroup(const PackedBitSet& group, const DumpNames& names) {
    std::string out = "  equivalence";
    // Members are local numbers from 0, so bit 3 is looked up as NameId 10003.
    for (std::int32_t k : group.members()) out += " " + names.name(kLocalBase + k);
    return out;
}

}  // namespace zarn
