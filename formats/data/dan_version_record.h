// 0.VER as zarn.dan leaves it, replacing the front end's version record: the
// four characters "1.11" (the later stages accept the database only with
// them) and the geometric mean of the constant array extents of the program.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "formats/decoded.h"
#include "zivid/endian.h"

namespace zarn {

inline constexpr const char* kDanDatabaseVersion = "1.11";

struct DanVersionRecord {
    std::string version = kDanDatabaseVersion;  // 4 characters
    double meanExtent = 1.0;
};
inline constexpr std::size_t kDanVersionRecordSize = 12;

void encodeDanVersionRecord(ByteWriter& out, const DanVersionRecord& r);
Decoded<DanVersionRecord> decodeDanVersionRecord(std::span<const std::uint8_t> bytes);
// "0.VER: 1.11 mean extent <x>"
std::string dumpDanVersionRecord(const DanVersionRecord& r);

}  // namespace zarn
