// 0.ver, the version file a stage leaves as its last act: the versions of
// the database and the message counts of the run.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "formats/decoded.h"
#include "zivid/endian.h"

namespace zarn {

struct VersionRecord {
    std::string databaseVersion;  // 4 characters, "2.01"
    std::string otherVersion;     // 4 characters, "1.03"
    std::string thirdVersion;     // 4 characters, "1.03"
    std::int32_t errors = 0;      // errors and fatal messages
    std::int32_t warnings = 0;
};
inline constexpr std::size_t kVersionRecordSize = 20;

void encodeVersionRecord(ByteWriter& out, const VersionRecord& r);
Decoded<VersionRecord> decodeVersionRecord(std::span<const std::uint8_t> bytes);
std::string dumpVersionRecord(const VersionRecord& r);

}  // namespace zarn
