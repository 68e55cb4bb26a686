// %d.ins: one 32-byte InsRecord per executable statement and per pragma of
// a module, in statement order.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/decoded.h"
#include "zivid/endian.h"

namespace zarn {

struct InsRecord {
    std::int32_t oriStart = 0;  // first line in its own source file
    std::int32_t file = 0;      // source file's position in 0.fn, from 0
    std::int32_t start = 0;     // first line in 0.src
    std::int32_t type = 0;      // statement type code, +1000 under a logical IF; 400-411 pragma
    std::int32_t lab1 = 0;      // label, 0 none
    std::int32_t lab2 = 0;      // second label (DO end, GO TO target, ERR=/END=, -1 several)
    std::int32_t numCalls = 0;  // call groups of its %d.ni record
    std::int32_t cost = 0;      // estimated cost, never negative
};
inline constexpr std::size_t kInsRecordSize = 32;
// Added to the type of a statement that is the object of a logical IF.
inline constexpr std::int32_t kLogicalIfType = 1000;
inline constexpr std::int32_t kDoType = 8;
inline constexpr std::int32_t kStopType = 19;
inline constexpr std::int32_t kFirstPragmaType = 400;
inline constexpr std::int32_t kLastPragmaType = 411;

inline bool isPragmaType(std::int32_t type) { return type >= kFirstPragmaType && type <= kLastPragmaType; }

void encodeInsRecord(ByteWriter& out, const InsRecord& r);
[[nodiscard]] bool decodeInsRecord(ByteReader& in, InsRecord& r);
Decoded<std::vector<InsRecord>> decodeInsRecords(std::span<const std::uint8_t> bytes);
// "  src <start> f<file>:<oriStart> type=<type> lab=<lab1>,<lab2> calls=<n> cost=<c>"
std::string dumpInsRecord(const InsRecord& r);

}  // namespace zarn
