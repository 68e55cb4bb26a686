// The STOP texts file 0.prt.
//
//   offset size field
//   0      4    start: 0.src line of the statement
//   4      4    type: 1019
//   8      ...  CountedString: the condition's text
//   ...    ...  CountedString: the operand's text (n = 1 when none)
#include "formats/syntax/stop_text_record.h"

#include "formats/counted_string.h"

namespace zarn {

void encodeStopTextRecord(ByteWriter& out, const StopTextRecord& r) {
    out.i32(r.start);
    out.i32(r.type);
    encodeCountedString(out, r.condition);
    encodeCountedString(out, r.operand);
}

bool decodeStopTextRecord(ByteReader& in, StopTextRecord& r) {
    r.start = in.i32();
    r.type = in.i32();
    return in.ok() && decodeCountedString(in, r.condition) && decodeCountedString(in, r.operand);
}

std::string dumpStopTextRecord(const StopTextRecord& r) {
    return "0.prt: src " + std::to_string(r.start) + " " + std::to_string(r.type) + " [" + r.condition + "] [" +
           r.operand + "]";
}

}  // namespace zarn
