// The body of a pragma's %d.ni record: a byte stream of text bytes and tags.
// A tag is one byte below 32; a name reference carries two int32 after its
// tag. data, pardo, seqdo, distdo and serdo carry a fields section that
// starts with a 12-byte time header {int32 given, double seconds}.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "formats/dump_names.h"
#include "zivid/endian.h"

namespace zarn {

enum PragmaTag : std::uint8_t {
    tagInduction = 0,        // induction entry (also the NUL that ends texts)
    tagIn = 1,               // in list
    tagOut = 2,              // out list
    tagReduction = 3,        // reduction entry
    tagEndFields = 4,        // end of the field lists
    tagName = 5,             // name reference: int32 flags, int32 id
    tagEndItem = 6,          // end of a list item
    tagRange = 7,            // range start
    tagEndRange = 8,         // range end
    tagRangePart = 10,       // range part separator
    tagFourthPart = 12,      // separator before a range's fourth part
    tagSubscript = 13,       // separator between subscripts
    tagOn = 14,              // ON clause: int32 length, text
    tagBy = 15,              // BY clause: bytes up to the range end
    tagWith = 16,            // WITH clause: four int32 length, text pieces
    tagReductionVariable = 17,
};

// Flags of a name reference.
inline constexpr std::int32_t kPragmaFlagGlobal = 129;  // id is a 0.gn line
inline constexpr std::int32_t kPragmaFlagListVariable = 65;
inline constexpr std::int32_t kPragmaFlagSectionArray = 33;
inline constexpr std::int32_t kPragmaFlagText = 2;
inline constexpr std::int32_t kPragmaFlagSuffix = 4;
inline constexpr std::int32_t kPragmaFlagSuffixLow = 8;
inline constexpr std::int32_t kPragmaFlagSuffixUp = 16;
inline constexpr std::int32_t kPragmaFlagElement = 32;
inline constexpr std::int32_t kPragmaFlagScalar = 64;

// Pragma type codes of the InsRecord.
enum PragmaType : std::int32_t {
    pragmaParend = 400, pragmaParbegin = 401, pragmaParOn = 402, pragmaParOff = 403, pragmaData = 404,
    pragmaPardo = 405, pragmaSeqdo = 406, pragmaLoad = 407, pragmaUnload = 408, pragmaDistdo = 409,
    pragmaSerdo = 410, pragmaDo = 411,
};

// The time header of a pragma's fields: whether TIME was given, and its seconds.
struct PragmaTimeHeader {
    std::int32_t given = 0;
    double seconds = 0;
};

// The fixed fields in front of the item stream of a loop pragma (PARDO,
// SEQDO, DO) or a DATA pragma, as far as the body holds them: a field the
// body ends before stays empty, and so does every field after it. A loop
// pragma whose REPEATED count could not be read ends after the count, so
// its time header and stream are optional; DATA's time header is not.
struct PragmaHead {
    std::optional<std::string> text;        // PARDO: its loop text, up to the NUL
    std::optional<std::int32_t> count;      // PARDO, SEQDO, DO: the REPEATED count, -1 when none was given
    std::optional<PragmaTimeHeader> time;   // PARDO, SEQDO, DATA
    std::size_t streamStart = 0;            // where the item stream starts, after the last field read
    bool damaged = false;                   // the body ends inside a field
};

// The head of a body of one of the four types above; for any other type an
// empty head whose stream starts at 0.
PragmaHead decodePragmaHead(std::int32_t type, std::span<const std::uint8_t> body);

// A name reference of the item stream.
struct PragmaName {
    std::int32_t flags = 0;
    std::int32_t id = 0;  // a NameId (name_ids.h), kGotoNameId, or a 0.gn line with kPragmaFlagGlobal
};

// The name reference whose tag byte has just been read: nothing when the
// body ends inside it.
std::optional<PragmaName> decodePragmaName(ByteReader& in);

void encodePragmaName(ByteWriter& out, std::int32_t flags, std::int32_t id);
void encodePragmaTimeHeader(ByteWriter& out, std::int32_t given, double seconds);
// A length-prefixed text of the ON and WITH clauses.
void encodePragmaClauseText(ByteWriter& out, std::string_view text);

// The REPEATED count of a loop pragma (DO, PARDO, SEQDO): nothing when the
// pragma is of another type, gave no count, or its body is damaged.
std::optional<std::int32_t> pragmaRepeatedCount(std::int32_t type, std::span<const std::uint8_t> body);

// The body as text: clauses and time header first, then the stream with
// names in place of references and "[<byte>]" for other tags; " (damaged)"
// when the body ends inside a field.
std::string dumpPragmaBody(std::int32_t type, std::span<const std::uint8_t> body, const DumpNames& names);

}  // namespace zarn
