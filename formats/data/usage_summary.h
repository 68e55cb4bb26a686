// What a module uses and modifies, for its callers: %d.PGB over the global
// names (a use part of G entries, the byte 2, a mod part of G entries) and
// %d.FPR over the module's formal arguments (a use part, the byte 2, a mod
// part, the byte 2, one recurrence kind byte per argument, the byte 2). Both
// are written in pass 2 by the module and read by its callers later in the
// same pass; no other program reads them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "formats/decoded.h"
#include "formats/dump_names.h"
#include "formats/data/section_list.h"
#include "zivid/endian.h"

namespace zarn {

inline constexpr std::uint8_t kUsageNone = 0;     // not used (not modified)
inline constexpr std::uint8_t kUsageWhole = 1;    // used as a whole: a type code follows
inline constexpr std::uint8_t kUsageSection = 3;  // an array used in a section
inline constexpr std::uint8_t kUsagePartEnd = 2;  // ends each part
// Written for a tag-3 entry of %d.FPR that carries bounds given by the
// module's dummy arguments; decoded as kUsageSection with `arguments` filled.
inline constexpr std::uint8_t kUsageSectionArguments = 4;

// A bound as the callee knows it: a constant, or the value of one of its
// INTEGER dummy arguments (which it never changes) plus an offset.
inline constexpr std::int32_t kBoundUnknown = -2;
inline constexpr std::int32_t kBoundConstant = -1;
struct ArgumentBound {
    std::int32_t argument = kBoundUnknown;  // kBoundUnknown, kBoundConstant or a 0-based dummy position
    std::int32_t value = 0;                 // the constant, or the offset added to the argument
    bool operator==(const ArgumentBound&) const = default;
};
// One dimension of a dummy array whose declared bounds or section range are
// not constants in the callee: its declared bounds and the range its section
// covers, each as an ArgumentBound, so that a caller that knows the value it
// passes can bound the section by them.
struct DimensionArguments {
    ArgumentBound declaredLower, declaredUpper;
    ArgumentBound sectionLow, sectionUp;
    bool operator==(const DimensionArguments&) const = default;
};

struct DeclaredBounds {
    std::int32_t lower = 0;
    std::int32_t upper = 0;
};

struct UsageEntry {
    std::uint8_t tag = kUsageNone;
    std::int32_t type = 0;                 // database type code (tags 1 and 3)
    std::int32_t zero = 0;                 // tag 3: always 0
    std::vector<DeclaredBounds> declared;  // tag 3: the array's declared bounds
    std::vector<SectionDimension> section; // tag 3: one triple per dimension
    // Empty, or one per dimension (written as tag 4): bounds given by dummies.
    std::vector<DimensionArguments> arguments;
};

void encodeUsageEntry(ByteWriter& out, const UsageEntry& e);
// False for a short entry or a tag other than 0, 1, 3 and 4.
[[nodiscard]] bool decodeUsageEntry(ByteReader& in, UsageEntry& e);

struct GlobalUsage {  // %d.PGB
    std::vector<UsageEntry> use;
    std::vector<UsageEntry> mod;
};
void encodeGlobalUsage(ByteWriter& out, const GlobalUsage& u);
Decoded<GlobalUsage> decodeGlobalUsage(std::span<const std::uint8_t> bytes, std::int32_t G);
// The same file as only the entries that are not kUsageNone, by global index:
// what a caller applies, without a table over every global name per callee.
struct UsedGlobals {
    std::vector<std::pair<std::int32_t, UsageEntry>> use;
    std::vector<std::pair<std::int32_t, UsageEntry>> mod;
};
Decoded<UsedGlobals> decodeUsedGlobals(std::span<const std::uint8_t> bytes, std::int32_t G);
// Writes the file of G globals from the used entries (ascending indexes).
void encodeUsedGlobals(ByteWriter& out, const UsedGlobals& u, std::int32_t G);

struct ArgumentUsage {  // %d.FPR
    std::vector<UsageEntry> use;
    std::vector<UsageEntry> mod;
    std::vector<std::uint8_t> recurrence;
};
void encodeArgumentUsage(ByteWriter& out, const ArgumentUsage& u);
// The summary of a module with n formal arguments: any other shape (the
// callee declares another number of arguments) is damage.
Decoded<ArgumentUsage> decodeArgumentUsage(std::span<const std::uint8_t> bytes, std::int32_t n);

// "  use <i>: <entry>" lines for the entries that are not kUsageNone; a
// dimension with argument bounds adds " args [<lower>:<upper>] <low>:<up>",
// each bound "?" (unknown), a constant, or "arg<p>+<offset>".
std::string dumpUsageEntries(const char* label, const std::vector<UsageEntry>& entries);

}  // namespace zarn
