// The version file 0.ver.
//
//   offset size field
//   0      4    database version text, "2.01"
//   4      4    version text, "1.03"
//   8      4    version text, "1.03"
//   12     4    int32 error count (errors and fatal messages)
//   16     4    int32 warning count
#include "formats/syntax/version_record.h"

namespace zarn {

void encodeVersionRecord(ByteWriter& out, const VersionRecord& r) {
    out.fixed(r.databaseVersion, 4);
    out.fixed(r.otherVersion, 4);
    out.fixed(r.thirdVersion, 4);
    out.i32(r.errors);
    out.i32(r.warnings);
}

Decoded<VersionRecord> decodeVersionRecord(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kVersionRecordSize) return FormatError{bytes.size(), "version record cut short"};
    ByteReader in(bytes);
    VersionRecord r;
    r.databaseVersion = in.fixed(4);
    r.otherVersion = in.fixed(4);
    r.thirdVersion = in.fixed(4);
    r.errors = in.i32();
    r.warnings = in.i32();
    return r;
}

std::string dumpVersionRecord(const VersionRecord& r) {
    return "0.ver: " + r.databaseVersion + " " + r.otherVersion + " " + r.thirdVersion +
           " errors=" + std::to_string(r.errors) + " warnings=" + std::to_string(r.warnings);
}

}  // namespace zarn
