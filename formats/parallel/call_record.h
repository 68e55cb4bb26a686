// %d.cal: the calls of a module's statements, written by the parallelism
// analysis: one CallRecord per statement that calls something, in statement
// order.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/decoded.h"
#include "zivid/endian.h"

namespace zarn {

struct CallRecord {
    std::int32_t statement = 0;         // 0.src line of the statement
    std::vector<std::int32_t> callees;  // name index of each callee, in call order
};

void encodeCallRecord(ByteWriter& out, const CallRecord& r);
[[nodiscard]] bool decodeCallRecord(ByteReader& in, CallRecord& r);
Decoded<std::vector<CallRecord>> decodeCallRecords(std::span<const std::uint8_t> bytes);
// "<statement>: <callees>"
std::string dumpCallRecord(const CallRecord& r);

}  // namespace zarn
