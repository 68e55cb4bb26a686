// %d.dcb: one CommonMemberSet per local that names a COMMON block: the
// block's 0.gn line and the set of its members among the module's locals.
#pragma once

#include <cstdint>
#include <string>

#include "formats/dump_names.h"
#include "formats/packed_bit_set.h"
#include "zivid/endian.h"

namespace zarn {

struct CommonMemberSet {
    std::int32_t block = 0;  // 0.gn line of the block's name
    PackedBitSet members;    // over the locals, bit k = local k
};

void encodeCommonMemberSet(ByteWriter& out, const CommonMemberSet& r);
[[nodiscard]] bool decodeCommonMemberSet(ByteReader& in, CommonMemberSet& r);
// "  common <block>: <members>"
std::string dumpCommonMemberSet(const CommonMemberSet& r, const DumpNames& names);

}  // namespace zarn
