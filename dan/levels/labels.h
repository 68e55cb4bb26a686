// Labels, jumps and pragma DO: the module's label table (built in advance so
// that the one-pass statement walk knows where every DO loop ends), the
// 0.src line of a label, the effect of every jump on the open loops, and the
// iteration count a pragma DO gives the innermost loop.
#pragma once

#include <cstdint>
#include <span>

#include "dan/levels/levels.h"
#include "formats/syntax/ins_record.h"

namespace zarn {
struct NFILE;
}

namespace zarn::dan {

// Builds the label table from the module's statement records.
void Label_buildTable(Dan& d, std::span<const InsRecord> records);
// Reads %d.INS through, builds the table and rewinds the file.
void Label_readTable(Dan& d, NFILE* ins);


// 0.src line of a label: 0 the current statement's line, a negative label or
// one not in the table kNoName (beyond every statement).
[[nodiscard]] std::int32_t Label_line(const Dan& d, std::int32_t label);
// The current statement may jump to the label (-1: unknown target or out of
// the module).
void Label_goto(Dan& d, std::int32_t label);
// The current statement may jump to the statement at 0.src line `line`.
void Label_jumpToLine(Dan& d, std::int32_t line);
// The jumps of the current statement: a jump label of any statement but DO,
// RETURN (out of the module) and EXIT (out of the innermost loop).
void Label_statementJumps(Dan& d);

// How many open loops the current statement closes, innermost first
// (Ins_loopsClosed): an END DO exactly one; another statement with a label
// every open loop whose terminal label it is, as long as they match from
// the innermost.
[[nodiscard]] int Label_loopsClosedHere(const Dan& d);

// A pragma record of type 405 (pardo), 406 (seqdo) or 411 (do) gives the
// level its iteration count; other types are ignored.
void Loop_pragmaDo(Dan& d, int level, std::int32_t type, std::span<const unsigned char> body);

}  // namespace zarn::dan
