// 0.KNC: the DO loops whose iteration count zarn.dan found known when the
// program is compiled although their bounds are not constants (a dummy
// every caller passes a constant for, a variable set once from constants).
// The scheduler trusts the gains over such loops as it trusts constant
// bounds. One record per loop, in increasing 0.src line order.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/decoded.h"
#include "zivid/endian.h"

namespace zarn {

struct KnownCount {
    std::int32_t line = 0;   // 0.src line of the DO statement
    std::int32_t count = 0;  // its iteration count
};

void encodeKnownCounts(ByteWriter& out, std::span<const KnownCount> counts);
// The count must be 0 or more and match the records that follow exactly;
// lines must be positive and increasing.
Decoded<std::vector<KnownCount>> decodeKnownCounts(std::span<const std::uint8_t> bytes);
// "  src <line> count <count>" per loop.
std::string dumpKnownCounts(std::span<const KnownCount> counts);

}  // namespace zarn
