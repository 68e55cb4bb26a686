// %d.ins: one 32-byte InsRecord per executable statement and per pragma of
// a module, in statement order.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/decoded.h"
#include "zivid/endian.h"

namespace zarn {

struct InsRecord {
    std::int32_t oriStart = 0;  // first line in its own source file
    std::int32_t file = 0;      // source file's position in 0.fn, from 0
    std::int32_t start = 0;     // first line in 0.src
    std::int32_t type = 0;      // statement type code, +1000 under a logical IF; 400-411 pragma
    std::int32_t lab1 = 0;      // label, 0 none
    std::int32_t lab2 = 0;      // second label (DO end, GO TO target, ERR=/END=, -1 several)
    std::int32_t numCalls = 0;  // call groups of its %d.ni record
    std::int32_t cost = 0;      // estimated cost, never negative
};
inline constexpr std::size_t kInsRecordSize = 32;

// Statement type codes of InsRecord::type, the one table every stage that
// branches on a statement's kind uses. The pragma records' codes 400-411
// are PragmaType (pragma_body.h).
enum StatementType : std::int32_t {
    typeAssignment = 1,     // assignment; ASSIGN label TO variable
    typeArithmeticIf = 2,
    typeIfThen = 3,
    typeElse = 4,
    typeElseIf = 5,
    typeEndIf = 6,
    typeDo = 8,             // DO, DO WHILE
    typeContinue = 11,
    typeReturn = 16,
    typeComputedGoto = 17,
    typeGoto = 18,          // GO TO label; assigned GO TO
    typeStop = 19,          // STOP, PAUSE
    typeCall = 20,
    typeIo = 21,            // READ, WRITE, PRINT and the file-control statements
    typeEndDo = 23,
    typeExit = 24,
    // Records without a statement of their own: no %d.io rows belong to
    // them, and 204 carries no calls. zarn.san writes none of them today;
    // the readers still step over them.
    typeNoStatement = 201,
    typeNoStatementToo = 202,
    typeRefused = 203,      // no stage writes it; the program model refuses it as damage
    typeNoCalls = 204,
};
// Added to the type of a statement that is the object of a logical IF.
inline constexpr std::int32_t kLogicalIfType = 1000;
inline constexpr std::int32_t kFirstPragmaType = 400;
inline constexpr std::int32_t kLastPragmaType = 411;
// The range the readers reserve for pragma records (only 400-411 are written).
inline constexpr std::int32_t kLastPragmaRange = 499;

inline bool isPragmaType(std::int32_t type) { return type >= kFirstPragmaType && type <= kLastPragmaType; }
// A kind in the range reserved for pragma records.
inline bool isPragmaRange(std::int32_t type) { return type >= kFirstPragmaType && type <= kLastPragmaRange; }
// The statement's own kind, without kLogicalIfType.
inline std::int32_t baseStatementType(std::int32_t type) { return type > kLogicalIfType ? type - kLogicalIfType : type; }
// Whether a statement record has two usage rows in %d.io and one record in
// the time files %d.tm0 and %d.tm: every record but the pragma records and
// those that stand for no statement of their own. The data-usage analysis
// writes the rows and every reader steps through them by this one rule, so
// the files stay in step.
inline bool Ins_hasUsageRows(std::int32_t type) {
    std::int32_t kind = baseStatementType(type);
    return kind >= 0 && kind != typeNoStatement && kind != typeNoStatementToo && !isPragmaRange(kind);
}

// How many of the open DO loops a statement of type `type` with label
// `label` closes, innermost first; `openLabels` holds the terminal labels of
// the open loops, outermost first (0 or less for a loop without one). An END
// DO closes the innermost loop whatever its kind, so a labelled DO may end in
// an END DO that carries its label; any other labelled statement closes the
// labelled loops on top whose terminal label it is. The analysis and the
// generator pair loops with their ends by this one rule.
[[nodiscard]] int Ins_loopsClosed(std::int32_t type, std::int32_t label, std::span<const std::int32_t> openLabels);

void encodeInsRecord(ByteWriter& out, const InsRecord& r);
[[nodiscard]] bool decodeInsRecord(ByteReader& in, InsRecord& r);
Decoded<std::vector<InsRecord>> decodeInsRecords(std::span<const std::uint8_t> bytes);
// "  src <start> f<file>:<oriStart> type=<type> lab=<lab1>,<lab2> calls=<n> cost=<c>"
std::string dumpInsRecord(const InsRecord& r);

}  // namespace zarn
