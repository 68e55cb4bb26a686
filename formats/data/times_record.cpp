// The time files %d.tm0, %d.dt0, %d.tm and %d.dtm: records packed without
// gaps, no header.
//
//   offset size field
//   0      8    numReps: double, executions in one run of the program
//   8      4    numIters: iterations of one execution of a DO loop
//   12     8    balance: double, balance time of a loop, in ticks
//   20     8    time: double, time of one execution or iteration, in ticks
#include "formats/data/times_record.h"

#include <cstdio>

namespace zarn {

void encodeTimesRecord(ByteWriter& out, const TimesRecord& r) {
    out.f64(r.numReps);
    out.i32(r.numIters);
    out.f64(r.balance);
    out.f64(r.time);
}

void scaleTimesRecordReps(ByteWriter& out, std::size_t offset, double factor) {
    ByteReader in(std::span<const std::uint8_t>(out.data()).subspan(offset, kTimesRecordSize));
    TimesRecord r;
    if (!decodeTimesRecord(in, r)) return;
    out.patch_f64(offset, r.numReps * factor);  // numReps is the record's first field
}

bool decodeTimesRecord(ByteReader& in, TimesRecord& r) {
    r.numReps = in.f64();
    r.numIters = in.i32();
    r.balance = in.f64();
    r.time = in.f64();
    return in.ok();
}

Decoded<std::vector<TimesRecord>> decodeTimesRecords(std::span<const std::uint8_t> bytes) {
    return decodeFixedRecords<TimesRecord>(bytes, kTimesRecordSize, decodeTimesRecord);
}

std::string dumpTimesRecord(const TimesRecord& r) {
    char line[160];
    std::snprintf(line, sizeof line, "reps=%g iters=%d balance=%g time=%g", r.numReps, r.numIters, r.balance, r.time);
    return line;
}

}  // namespace zarn
