// 0.prt: one record per STOP or PAUSE that is the object of a logical IF,
// with the texts of the condition and of the operand.
#pragma once

#include <cstdint>
#include <string>

#include "zivid/endian.h"

namespace zarn {

struct StopTextRecord {
    std::int32_t start = 0;  // 0.src line of the statement
    std::int32_t type = 0;   // always 1019: STOP (19) under a logical IF (+1000)
    std::string condition;
    std::string operand;     // empty when the statement has none
};

void encodeStopTextRecord(ByteWriter& out, const StopTextRecord& r);
[[nodiscard]] bool decodeStopTextRecord(ByteReader& in, StopTextRecord& r);
// "0.prt: src <start> <type> [<condition>] [<operand>]"
std::string dumpStopTextRecord(const StopTextRecord& r);

}  // namespace zarn
