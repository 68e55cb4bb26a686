// %d.rec: how every local name of a module is updated at each of its levels
// (module, DO loops in statement order): untouched, not recurrent, an
// additive or multiplicative recurrence, or an induction variable with its
// increment or closed form. Written by zarn.dan, read by zarn.pan (every
// level) and by zarn.dan's CALL handling (level 0's global bytes).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/decoded.h"
#include "formats/dump_names.h"
#include "zivid/endian.h"

namespace zarn {

inline constexpr std::uint8_t kRecurrenceLevelEnd = 0xFF;

// Recurrence kinds of a name in a level: the one table zarn.dan writes by
// and zarn.pan reads by.
enum RecKind : std::uint8_t {
    recUntouched = 0,
    recNone = 1,               // not recurrent
    recReadFirst = 2,          // read before any assignment
    recUserReduction = 10,     // a reduction its PARDO pragma names (zarn.pan's own)
    recAdditive = 11,          // x = x + e
    recProduct = 12,           // x = x * e
    recInductionRead = 64,     // induction variable also read in the level
    recInduction = 75,         // x = x + c or x = x + y, with its increment
    recInductionCarried = 96,  // carried into a level that reads it
};
// Kinds from this one on are induction variables and carry a text and a
// dependency row; the kinds from 1 to the one before are the plain ones.
inline constexpr std::uint8_t kRecurrenceFormKind = recInductionRead;

struct RecurrenceEntry {
    std::uint8_t kind = 0;            // 0 untouched, 1 not recurrent, 11 additive, 12 multiplicative, >= 64 induction
    std::string text;                 // kinds >= 64: the increment or closed form
    std::vector<std::uint8_t> deps;   // kinds >= 64: one byte per name index (G + L), the names the text uses
};

// One level: a byte per global name, then an entry per local name.
struct RecurrenceLevel {
    std::vector<std::uint8_t> globals;  // level 0: kinds of invariant COMMON members; else 0
    std::vector<RecurrenceEntry> locals;
};

void encodeRecurrenceLevel(ByteWriter& out, const RecurrenceLevel& level);
// One level of a module with G globals and L locals; false when the bytes
// end early, a text length is below 1 or its text lacks the NUL, or the end
// byte is not 0xFF.
[[nodiscard]] bool decodeRecurrenceLevel(ByteReader& in, int G, int L, RecurrenceLevel& level);
// The global bytes of level 0 (the first G bytes of the file), which is all
// a caller reads of its callee's file; false when the file is shorter.
[[nodiscard]] bool decodeRecurrenceGlobals(std::span<const std::uint8_t> bytes, int G, std::vector<std::uint8_t>& globals);
// Every level of a file, until its end.
Decoded<std::vector<RecurrenceLevel>> decodeRecurrenceFile(std::span<const std::uint8_t> bytes, int G, int L);
// "  rec level <i>:" then " name=kind" for every non-zero kind, with
// "[text]{deps}" for kinds of 64 and more.
std::string dumpRecurrenceLevel(std::size_t index, const RecurrenceLevel& level, int G, const DumpNames& names);

}  // namespace zarn
