// %d.ni: one StatementNamesRecord per InsRecord, in the same order: a byte
// count and a body. A statement's body is int32 words in three sections
// (defined names, used names, call groups); a pragma's body is its byte
// stream (pragma_body.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/dump_names.h"
#include "zivid/endian.h"

namespace zarn {

// Markers between the words of a statement's body.
inline constexpr std::int32_t kEndDefined = -10000;     // ends the defined names
inline constexpr std::int32_t kEndUsed = -20000;        // ends the used names
inline constexpr std::int32_t kCallArguments = -10001;  // after a callee: its arguments follow
inline constexpr std::int32_t kEndCall = -10002;        // ends a call group
inline constexpr std::int32_t kSubscriptsBegin = -21;   // after a NameId: (v, c) pairs follow
inline constexpr std::int32_t kSubscriptsEnd = -22;

struct StatementNamesRecord {
    std::vector<std::uint8_t> body;
};

// A statement's record from its words.
void encodeStatementNames(ByteWriter& out, std::span<const std::int32_t> words);
// A record whose body is already bytes (a pragma's stream).
void encodeStatementNamesBody(ByteWriter& out, std::span<const std::uint8_t> body);
// False when the count is negative or runs past the end.
[[nodiscard]] bool decodeStatementNamesRecord(ByteReader& in, StatementNamesRecord& r);
// The body as int32 words (a trailing part word is dropped).
std::vector<std::int32_t> statementWords(const StatementNamesRecord& r);
// The number of call groups in the words (what InsRecord.numCalls holds).
std::int32_t callGroupCount(std::span<const std::int32_t> words);

// One name item of a statement's words (a defined or used name, or an
// argument of a call group): its word (a NameId, or kNoName for an argument
// that is no name), where it stands in the words, and the words of its
// subscript group's (v, c) pairs, [pairsBegin, pairsEnd), when it has one.
struct NameItemWords {
    std::int32_t word = 0;
    std::size_t position = 0;
    bool subscripted = false;
    std::size_t pairsBegin = 0;
    std::size_t pairsEnd = 0;
};
// Reads the name item at words[p] (p before the end), with its subscript
// group when it has one, and moves p past it. False when the group runs to
// the end.
bool readItem(std::span<const std::int32_t> words, std::size_t& p, NameItemWords& item);
using CallArgumentWords = NameItemWords;
struct CallGroupWords {
    std::int32_t callee = 0;  // the callee's NameId
    std::vector<CallArgumentWords> arguments;
};
enum class CallGroupFault : std::uint8_t {
    none,
    noArguments,  // the callee is not followed by the arguments' marker
    unended,      // a subscript group or the call group runs to the end of the words
};
// Reads the call group that starts at words[p] and moves p past its end.
CallGroupFault readCallGroup(std::span<const std::int32_t> words, std::size_t& p, CallGroupWords& group);

// A statement's words read whole: its three sections. The positions in the
// items are into the words the record was decoded from.
struct StatementNames {
    std::vector<NameItemWords> defined;
    std::vector<NameItemWords> used;
    std::vector<CallGroupWords> calls;
    // Where the used names' marker stands, the call groups following it; the
    // end of the words when a section runs to their end or an item is cut
    // short.
    std::size_t usedMarker = 0;
};
enum class StatementNamesFault : std::uint8_t {
    none,
    unendedDefined,  // no kEndDefined
    unendedUsed,     // no kEndUsed
    unendedItem,     // a subscript group runs to the end of the words
    badCall,         // a call group without its arguments' marker or its end
};
// Reads the words of a statement's record into `names`; what was read up to
// a fault stays in `names` (a call group cut short with its callee).
[[nodiscard]] StatementNamesFault decodeStatementNames(std::span<const std::int32_t> words, StatementNames& names);
// The (v, c) pairs of an item's subscript group, v a NameId, 0 for a
// constant subscript c, or 1 (with c 0) for one that is neither.
inline constexpr std::int32_t kSubscriptConstant = 0;
inline constexpr std::int32_t kSubscriptUnknown = 1;
// "def <items> | use <items> | calls <callee>(<items>) ..."
std::string dumpStatementNames(std::span<const std::int32_t> words, const DumpNames& names);

}  // namespace zarn
