// The call-record file %d.cal: records one after another, no header. A
// callee is a global name index below G, or G + k for local k (a dummy
// procedure).
//
//   offset size field
//   0      4    statement: 0.src line
//   4      4    ncalls: callees that follow
//   8      4n   callee name indexes
#include "formats/parallel/call_record.h"

namespace zarn {

void encodeCallRecord(ByteWriter& out, const CallRecord& r) {
    out.i32(r.statement);
    out.i32(static_cast<std::int32_t>(r.callees.size()));
    for (std::int32_t c : r.callees) out.i32(c);
}

bool decodeCallRecord(ByteReader& in, CallRecord& r) {
    r.statement = in.i32();
    std::int32_t n = in.i32();
    if (!in.ok() || n < 0 || static_cast<std::size_t>(n) > in.remaining() / 4) return false;
    r.callees.resize(static_cast<std::size_t>(n));
    for (std::int32_t& c : r.callees) c = in.i32();
    return in.ok();
}

Decoded<std::vector<CallRecord>> decodeCallRecords(std::span<const std::uint8_t> bytes) {
    ByteReader in(bytes);
    std::vector<CallRecord> out;
    while (!in.at_end()) {
        std::size_t at = in.pos();
        CallRecord r;
        if (!decodeCallRecord(in, r)) return FormatError{at, "damaged call record", Damage::truncated};
        out.push_back(std::move(r));
    }
    return out;
}

std::string dumpCallRecord(const CallRecord& r) {
    std::string line = std::to_string(r.statement) + ":";
    for (std::int32_t c : r.callees) line += " " + std::to_string(c);
    return line;
}

}  // namespace zarn
