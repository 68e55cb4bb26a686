// The version record of the data-usage database.
//
//   offset  size  field
//   0       4     version characters "1.11", no terminator
//   4       8     mean array extent, IEEE 754 double
#include "formats/data/dan_version_record.h"

#include <cstdio>

namespace zarn {

void encodeDanVersionRecord(ByteWriter& out, const DanVersionRecord& r) {
    out.fixed(r.version, 4);
    out.f64(r.meanExtent);
}

Decoded<DanVersionRecord> decodeDanVersionRecord(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != kDanVersionRecordSize)
        return FormatError{0, "version record of " + std::to_string(bytes.size()) + " bytes",
                           bytes.size() < kDanVersionRecordSize ? Damage::truncated : Damage::badCount};
    ByteReader in(bytes);
    DanVersionRecord r;
    auto text = in.bytes(4);
    r.version.assign(text.begin(), text.end());
    r.meanExtent = in.f64();
    return r;
}

std::string dumpDanVersionRecord(const DanVersionRecord& r) {
    char extent[64];
    std::snprintf(extent, sizeof extent, "%.6g", r.meanExtent);
    return "0.VER: " + r.version + " mean extent " + extent;
}

}  // namespace zarn
