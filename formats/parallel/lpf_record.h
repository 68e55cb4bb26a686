// %d.lpf: the level-parallel form of a module, written by the parallelism
// analysis and read with %d.ins by the scheduler: one record per linear
// area (odd depth) and per DO loop (even depth), in pre-order.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/decoded.h"
#include "zivid/endian.h"

namespace zarn {

struct LpfRecord {
    std::int32_t depth = 0;  // 1, 2, 3 ...: odd a linear area, even a DO loop
    // A linear area: groups {k, k pairs (first, last)}, one per level, then
    // zeros; a DO loop: {1, s, e} when parallel, nothing when sequential.
    std::vector<std::int32_t> values;
};

// One member of a level: the first line of its statement and, for a DO
// loop, the loop's last line (else the same line), both lines of 0.src.
struct LpfPair {
    std::int32_t first = 0;
    std::int32_t last = 0;
};
using LpfGroup = std::vector<LpfPair>;

void encodeLpfRecord(ByteWriter& out, const LpfRecord& r);
[[nodiscard]] bool decodeLpfRecord(ByteReader& in, LpfRecord& r);
Decoded<std::vector<LpfRecord>> decodeLpfRecords(std::span<const std::uint8_t> bytes);
// The values of a record as groups, one per level; a zero of the filling
// reads as an empty group. False when a group's pairs run past the values.
[[nodiscard]] bool lpfGroups(std::span<const std::int32_t> values, std::vector<LpfGroup>& groups);
// "<depth>: <values>"
std::string dumpLpfRecord(const LpfRecord& r);

}  // namespace zarn
