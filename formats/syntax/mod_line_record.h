// 0.mod: one 12-byte ModLineRecord per statement of the project (comment
// lines and INCLUDE lines left out): where it starts in 0.src, its kind, and
// the module of the unit header before it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/decoded.h"
#include "formats/dump_names.h"
#include "zivid/endian.h"

namespace zarn {

enum class ModLineKind : std::int32_t {
    executable = 1,
    specification = 2,  // EQUIVALENCE, EXTERNAL, INTRINSIC, COMMON, IMPLICIT, ...
    unitHeader = 3,
    end = 4,
    declaration = 5,  // type declaration or DIMENSION
    save = 6,
    data = 7,
    pragma = 8,  // one record per comment line of a pragma
    statementFunction = 9,
    stop = 10,  // STOP or PAUSE
};

struct ModLineRecord {
    std::int32_t beg = 0;   // 0.src line of the statement's first line
    std::int32_t kind = 0;  // a ModLineKind
    std::int32_t num = 0;   // module number of the most recent unit header
};
inline constexpr std::size_t kModLineRecordSize = 12;

void encodeModLineRecord(ByteWriter& out, const ModLineRecord& r);
[[nodiscard]] bool decodeModLineRecord(ByteReader& in, ModLineRecord& r);
Decoded<std::vector<ModLineRecord>> decodeModLineRecords(std::span<const std::uint8_t> bytes);
// "  src <beg> <kind> <module>"
std::string dumpModLineRecord(const ModLineRecord& r, const DumpNames& names);

}  // namespace zarn
