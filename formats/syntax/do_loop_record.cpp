// The DO loop file %d.do.
//
//   offset size field
//   0      4    NameId of the loop variable
//   4      4    label: terminal label, -1 none
//   8      4    start value (2147483647 when not constant)
//   12     4    end value
//   16     4    step value (1 when absent)
//   20     ...  start, end and step texts, each ended by a NUL byte
#include "formats/syntax/do_loop_record.h"

namespace zarn {

void encodeDoLoopRecord(ByteWriter& out, const DoLoopRecord& r) {
    out.i32(r.variable);
    out.i32(r.label);
    for (std::int32_t v : r.values) out.i32(v);
    for (const auto& t : r.texts) out.cstr(t);
}

bool decodeDoLoopRecord(ByteReader& in, DoLoopRecord& r) {
    r.variable = in.i32();
    r.label = in.i32();
    for (auto& v : r.values) v = in.i32();
    for (auto& t : r.texts) t = in.cstr();
    return in.ok();
}

std::string dumpDoLoopRecord(const DoLoopRecord& r, const DumpNames& names) {
    return "    do " + names.name(r.variable) + " label=" + std::to_string(r.label) + " " + std::to_string(r.values[0]) +
           "," + std::to_string(r.values[1]) + "," + std::to_string(r.values[2]) + " [" + r.texts[0] + "] [" +
           r.texts[1] + "] [" + r.texts[2] + "]";
}

}  // namespace zarn
