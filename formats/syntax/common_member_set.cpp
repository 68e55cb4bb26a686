// The COMMON membership file %d.dcb.
//
//   offset size field
//   0      4    rl: B + 4 (B the byte count of the module's sets)
//   4      4    n: 0.gn line of the block's name
//   8      B    packed set of the block's members among the locals
#include "formats/syntax/common_member_set.h"

#include "formats/syntax/name_ids.h"

namespace zarn {

void encodeCommonMemberSet(ByteWriter& out, const CommonMemberSet& r) {
    out.i32(static_cast<std::int32_t>(r.members.bytes.size()) + 4);
    out.i32(r.block);
    out.bytes(r.members.bytes);
}

bool decodeCommonMemberSet(ByteReader& in, CommonMemberSet& r) {
    std::int32_t length = in.i32();
    r.block = in.i32();
    if (!in.ok() || length < 4 || static_cast<std::size_t>(length - 4) > in.remaining()) return false;
    auto bits = in.bytes(static_cast<std::size_t>(length - 4));
    r.members.bytes.assign(bits.begin(), bits.end());
    return true;
}

std::string dumpCommonMemberSet(const CommonMemberSet& r, const DumpNames& names) {
    std::string out = "  common " + names.global(r.block) + ":";
    for (std::int32_t k : r.members.members()) out += " " + names.name(kLocalBase + k);
    return out;
}

}  // namespace zarn
