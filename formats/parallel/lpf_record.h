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

void encodeLpfRecord(ByteWriter& out, const LpfRecord& r);
[[nodiscard]] bool decodeLpfRecord(ByteReader& in, LpfRecord& r);
Decoded<std::vector<LpfRecord>> decodeLpfRecords(std::span<const std::uint8_t> bytes);
// "<depth>: <values>"
std::string dumpLpfRecord(const LpfRecord& r);

}  // namespace zarn
