// The member map file %d.@.
//
//   offset size field
//   0      4    local NameId of the member
//   4      4    0.gn line of its member name
#include "formats/syntax/member_map_record.h"

namespace zarn {

void encodeMemberMapRecord(ByteWriter& out, const MemberMapRecord& r) {
    out.i32(r.local);
    out.i32(r.global);
}

bool decodeMemberMapRecord(ByteReader& in, MemberMapRecord& r) {
    r.local = in.i32();
    r.global = in.i32();
    return in.ok();
}

std::string dumpMemberMapRecord(const MemberMapRecord& r, const DumpNames& names) {
    return "  member " + names.name(r.local) + " = " + names.global(r.global);
}

}  // namespace zarn
