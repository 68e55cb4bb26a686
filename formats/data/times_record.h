// The Times file form: the 28-byte time record of a statement or region in
// %d.tm0 and %d.dt0 (written by the data-usage analysis) and %d.tm and
// %d.dtm (written by the parallelism analysis, read by the scheduler).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/decoded.h"
#include "zivid/endian.h"

namespace zarn {

struct TimesRecord {
    double numReps = 0;          // executions in one run of the program
    std::int32_t numIters = 0;   // iterations of one execution of a DO loop
    double balance = 0;          // balance time of a loop, in profile ticks
    double time = 0;             // time of one execution or iteration, in profile ticks
};
inline constexpr std::size_t kTimesRecordSize = 28;

void encodeTimesRecord(ByteWriter& out, const TimesRecord& r);
[[nodiscard]] bool decodeTimesRecord(ByteReader& in, TimesRecord& r);
// Multiplies the repetitions of the record written at `offset` of `out`.
void scaleTimesRecordReps(ByteWriter& out, std::size_t offset, double factor);
// A whole file; a part record at the end is damage.
Decoded<std::vector<TimesRecord>> decodeTimesRecords(std::span<const std::uint8_t> bytes);
// "reps=<numReps> iters=<numIters> balance=<balance> time=<time>"
std::string dumpTimesRecord(const TimesRecord& r);

}  // namespace zarn
