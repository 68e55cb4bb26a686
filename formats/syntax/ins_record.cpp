// The statement file %d.ins.
//
//   offset size field
//   0      4    oriStart: first line in its own source file
//   4      4    file: source file's position in 0.fn (from 0)
//   8      4    start: first line in 0.src
//   12     4    type: statement type code (+1000 under a logical IF)
//   16     4    lab1: label, 0 none
//   20     4    lab2: second label
//   24     4    numCalls: call groups of the names record
//   28     4    cost: estimated cost, never negative
#include "formats/syntax/ins_record.h"

namespace zarn {

int Ins_loopsClosed(std::int32_t type, std::int32_t label, std::span<const std::int32_t> openLabels) {
    if (baseStatementType(type) == typeEndDo) return openLabels.empty() ? 0 : 1;
    if (label <= 0) return 0;
    int count = 0;
    for (auto open = openLabels.rbegin(); open != openLabels.rend() && *open == label; ++open) ++count;
    return count;
}

void encodeInsRecord(ByteWriter& out, const InsRecord& r) {
    out.i32(r.oriStart);
    out.i32(r.file);
    out.i32(r.start);
    out.i32(r.type);
    out.i32(r.lab1);
    out.i32(r.lab2);
    out.i32(r.numCalls);
    out.i32(r.cost);
}

bool decodeInsRecord(ByteReader& in, InsRecord& r) {
    r.oriStart = in.i32();
    r.file = in.i32();
    r.start = in.i32();
    r.type = in.i32();
    r.lab1 = in.i32();
    r.lab2 = in.i32();
    r.numCalls = in.i32();
    r.cost = in.i32();
    return in.ok();
}

Decoded<std::vector<InsRecord>> decodeInsRecords(std::span<const std::uint8_t> bytes) {
    return decodeFixedRecords<InsRecord>(bytes, kInsRecordSize, decodeInsRecord);
}

std::string dumpInsRecord(const InsRecord& r) {
    return "  src " + std::to_string(r.start) + " f" + std::to_string(r.file) + ":" + std::to_string(r.oriStart) +
           " type=" + std::to_string(r.type) + " lab=" + std::to_string(r.lab1) + "," + std::to_string(r.lab2) +
           " calls=" + std::to_string(r.numCalls) + " cost=" + std::to_string(r.cost);
}

}  // namespace zarn
