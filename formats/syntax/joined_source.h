// The joined source of a project: 0.src (text, every source line in
// statement order, INCLUDE files in place), 0.ds (one SourceLineRecord per
// 0.src line) and 0.fn (the source file names).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/decoded.h"
#include "zivid/endian.h"

namespace zarn {

struct SourceLineRecord {
    std::int32_t file = 0;  // index in 0.fn, from 0
    std::int32_t line = 0;  // line in that file, from 1
};
inline constexpr std::size_t kSourceLineRecordSize = 8;

void encodeSourceLineRecord(ByteWriter& out, const SourceLineRecord& r);
[[nodiscard]] bool decodeSourceLineRecord(ByteReader& in, SourceLineRecord& r);
// The byte offset of the record of 0.src line n (from 1).
inline long sourceLineRecordOffset(long n) { return static_cast<long>(kSourceLineRecordSize) * (n - 1); }
// All of 0.ds; a trailing part record is damage.
Decoded<std::vector<SourceLineRecord>> decodeSourceLineRecords(std::span<const std::uint8_t> bytes);

// 0.fn: the count (names + 1), then per name its length and its bytes. A
// count below 1 or a negative length is Damage::badCount.
void encodeFileNames(ByteWriter& out, const std::vector<std::string>& names);
Decoded<std::vector<std::string>> decodeFileNames(std::span<const std::uint8_t> bytes);

// "0.fn: a.f b.f" with the names without their directories.
std::string dumpFileNames(const std::vector<std::string>& names);
// "src <n> f<file>:<line> |<text>" for 0.src line n.
std::string dumpSourceLine(std::size_t n, const SourceLineRecord& r, const std::string& text);

}  // namespace zarn
