// %d.@: one MemberMapRecord per member of a COMMON block that keeps global
// member names: the member's local NameId and its member line in 0.gn.
#pragma once

#include <cstdint>
#include <string>

#include "formats/dump_names.h"
#include "zivid/endian.h"

namespace zarn {

struct MemberMapRecord {
    std::int32_t local = 0;   // NameId of the member in this module
    std::int32_t global = 0;  // 0.gn line "_<block>@<j>"
};
inline constexpr std::size_t kMemberMapRecordSize = 8;

void encodeMemberMapRecord(ByteWriter& out, const MemberMapRecord& r);
[[nodiscard]] bool decodeMemberMapRecord(ByteReader& in, MemberMapRecord& r);
// "  member <local> = <global>"
std::string dumpMemberMapRecord(const MemberMapRecord& r, const DumpNames& names);

}  // namespace zarn
