// The recurrence file %d.REC: its layout, encoder, bounds-checked decoder
// and text dump. No header; per level 0 .. numLoops of the module:
//   G bytes             one per global name (level 0: kinds of invariant
//                       COMMON members mapped from their locals; else 0)
//   per local k < L:    byte kind; when kind >= 64 also
//                         int32 len     length of the text + 1
//                         len bytes     the text and its NUL
//                         N bytes       dependency row, one byte per name
//   byte 0xFF           end of the level
// Integers are little-endian.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zarn::dan {

inline constexpr unsigned char recLevelEnd = 0xFF;
inline constexpr unsigned char recFormKind = 64;  // kinds from here on carry a text and a row

struct RecEntry {
    unsigned char kind = 0;
    std::string text;               // kinds >= 64
    std::vector<unsigned char> deps;  // kinds >= 64: N bytes
};

struct RecLevel {
    std::vector<unsigned char> globals;  // G bytes
    std::vector<RecEntry> locals;        // L entries
};

void RecFile_encodeLevel(std::vector<unsigned char>& out, const RecLevel& level);
// Reads every level of a file written for G globals and L locals; empty when
// the bytes are damaged (short, a bad length or end byte, trailing bytes).
std::optional<std::vector<RecLevel>> RecFile_decode(std::span<const unsigned char> bytes, int G, int L);
// One line per level: "level i:" then "name=kind" for every non-zero kind,
// with "[text]{deps}" for kinds of 64 and more (names from `names`, N long).
std::string RecFile_dump(const std::vector<RecLevel>& levels, const std::vector<std::string>& names);

}  // namespace zarn::dan
