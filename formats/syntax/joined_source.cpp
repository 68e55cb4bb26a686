// 0.ds and 0.fn, the maps of the joined source back to the user's files.
//
// 0.ds, per 0.src line one SourceLineRecord:
//   offset size field
//   0      4    file: index in 0.fn, from 0
//   4      4    line: line in that file, from 1
// 0.fn:
//   offset size field
//   0      4    count: number of names + 1
//   4      4    length of the first name
//   8      n    its bytes (no NUL); then the next length and name ...
#include "formats/syntax/joined_source.h"

namespace zarn {

void encodeSourceLineRecord(ByteWriter& out, const SourceLineRecord& r) {
    out.i32(r.file);
    out.i32(r.line);
}

bool decodeSourceLineRecord(ByteReader& in, SourceLineRecord& r) {
    r.file = in.i32();
    r.line = in.i32();
    return in.ok();
}

Decoded<std::vector<SourceLineRecord>> decodeSourceLineRecords(std::span<const std::uint8_t> bytes) {
    return decodeFixedRecords<SourceLineRecord>(bytes, kSourceLineRecordSize, decodeSourceLineRecord);
}

void encodeFileNames(ByteWriter& out, const std::vector<std::string>& names) {
    out.i32(static_cast<std::int32_t>(names.size()) + 1);
    for (const auto& name : names) {
        out.i32(static_cast<std::int32_t>(name.size()));
        out.bytes(name);
    }
}

Decoded<std::vector<std::string>> decodeFileNames(std::span<const std::uint8_t> bytes) {
    ByteReader in(bytes);
    std::int32_t count = in.i32();
    if (!in.ok()) return FormatError{0, "no name count"};
    if (count <= 0) return FormatError{0, "name count below 1", Damage::badCount};
    std::vector<std::string> names;
    for (std::int32_t i = 1; i < count; ++i) {
        std::size_t at = in.pos();
        std::int32_t length = in.i32();
        if (!in.ok()) return FormatError{at, "fewer names than the count"};
        if (length < 0) return FormatError{at, "negative name length", Damage::badCount};
        auto text = in.bytes(static_cast<std::size_t>(length));
        if (!in.ok()) return FormatError{at, "name runs past the end of the file"};
        names.emplace_back(text.begin(), text.end());
    }
    if (!in.at_end()) return FormatError{in.pos(), "bytes after the last name"};
    return names;
}

std::string dumpFileNames(const std::vector<std::string>& names) {
    std::string out = "0.fn:";
    for (const auto& name : names) {
        std::size_t slash = name.rfind('/');
        out += " " + (slash == std::string::npos ? name : name.substr(slash + 1));
    }
    return out;
}

std::string dumpSourceLine(std::size_t n, const SourceLineRecord& r, const std::string& text) {
    return "src " + std::to_string(n) + " f" + std::to_string(r.file) + ":" + std::to_string(r.line) + " |" + text;
}

}  // namespace zarn
