// %d.ard: one ArrayBoundsRecord per array local: its dimensions as folded
// bounds and as texts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/dump_names.h"
#include "zivid/endian.h"

namespace zarn {

struct ArrayDimension {
    std::int32_t lower = 1;  // kNotConstant when it does not fold
    std::int32_t upper = 0;  // kNotConstant for "*" and when it does not fold
    std::string text;        // "<lower>:<upper>", "1" for an absent lower bound
};

struct ArrayBoundsRecord {
    std::int32_t nameId = 0;  // NameId of the array
    std::vector<ArrayDimension> dimensions;
};

// The texts of a dimension's two bounds in its "<lower>:<upper>": the lower
// one before the first ':', the upper one after it (empty without a ':').
std::string lowerBoundText(const ArrayDimension& d);
std::string upperBoundText(const ArrayDimension& d);

void encodeArrayBoundsRecord(ByteWriter& out, const ArrayBoundsRecord& r);
[[nodiscard]] bool decodeArrayBoundsRecord(ByteReader& in, ArrayBoundsRecord& r);
// "  array <name> <lo>:<hi>... [<text>]..."
std::string dumpArrayBoundsRecord(const ArrayBoundsRecord& r, const DumpNames& names);

}  // namespace zarn
