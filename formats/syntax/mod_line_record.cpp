// The statement kinds file 0.mod.
//
//   offset size field
//   0      4    beg: 0.src line of the statement's first line
//   4      4    kind: 1 executable ... 10 STOP or PAUSE (ModLineKind)
//   8      4    num: module number of the most recent unit header
#include "formats/syntax/mod_line_record.h"

namespace zarn {

void encodeModLineRecord(ByteWriter& out, const ModLineRecord& r) {
    out.i32(r.beg);
    out.i32(r.kind);
    out.i32(r.num);
}

bool decodeModLineRecord(ByteReader& in, ModLineRecord& r) {
    r.beg = in.i32();
    r.kind = in.i32();
    r.num = in.i32();
    return in.ok();
}

Decoded<std::vector<ModLineRecord>> decodeModLineRecords(std::span<const std::uint8_t> bytes) {
    return decodeFixedRecords<ModLineRecord>(bytes, kModLineRecordSize, decodeModLineRecord);
}

std::string dumpModLineRecord(const ModLineRecord& r, const DumpNames& names) {
    static const char* const kinds[] = {"?",    "exec", "spec",    "header", "end", "decl",
                                        "save", "data", "pragma", "stmtfn", "stop"};
    const char* kind = r.kind >= 1 && r.kind <= 10 ? kinds[r.kind] : "?";
    return "  src " + std::to_string(r.beg) + " " + kind + " " + names.global(r.num);
}

}  // namespace zarn
