// The recurrence block of the swap file IO.SWP: the recurrence cells of one
// level while the level is swapped out of memory. It opens with the byte 0
// and ends with the byte 255, so that a block read from a wrong place is
// caught.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "zivid/endian.h"

namespace zarn {

struct RecurrenceCellRecord {
    std::uint8_t kind = 0;
    std::int32_t line = 0;
    std::string text;                // kinds 64 and more
    std::vector<std::uint8_t> deps;  // kinds 64 and more: N bytes
};

void encodeRecurrenceBlock(ByteWriter& out, std::span<const RecurrenceCellRecord> cells);
// A block of `count` cells of a module of N names; false on a short block,
// wrong end marks or a text length below 1.
[[nodiscard]] bool decodeRecurrenceBlock(ByteReader& in, std::int32_t count, std::int32_t N,
                                         std::vector<RecurrenceCellRecord>& cells);

}  // namespace zarn
