// The operations of zarn.pan, one group per phase of the analysis. Every
// operation works on the one PanState of the run.
#pragma once

#include <cstdarg>
#include <map>
#include <cstdint>
#include <string>

#include "formats/parallel/des_record.h"
#include "pan/program/messages.h"
#include "pan/state.h"

namespace zarn {

// --- program (run.cpp) ---------------------------------------------------
// Runs the whole stage after the information requests; returns only through
// the stage library's exit.
[[noreturn]] void Pan_run(int argc, char** argv);
void Pan_moduleLoop(PanState& s);
void Pan_doModule(PanState& s);

// Messages at the current position.
[[noreturn]] void Pan_fatal(PanState& s, int systemRow);
// Module fatal row 2, "Database error %s".
[[noreturn]] void Pan_databaseError(PanState& s, const std::string& what);
template <class... A>
void Pan_diag(PanState& s, PanMessage row, const A&... args) {
    Msg_diag(s.curLine, s.curFile.c_str(), row, args...);
}
// Moves the message position to a statement (0.src line).
void Pan_locate(PanState& s, std::int32_t statement);

// --- database input (input.cpp) -------------------------------------------
void Pan_readGlobals(PanState& s);
void Pan_readGlobalLengths(PanState& s);
void Pan_readCallLists(PanState& s);
int Pan_readModule(PanState& s);
// Reads one packed row of P bytes; a short read is fatal.
Row Pan_readRow(PanState& s, DbStream& file);
// Clears the globals 2 .. G-1 of length below 1 from a row.
void Pan_removeEmptyGlobals(PanState& s, Row& row);
void Pan_stepStatement(PanState& s);
void Pan_freeSections(PanState& s, int row);
// The next pair of section lists (USE, MOD) of <n>.dar (loops) or <n>.ar; a
// list longer than the module has arrays is fatal, "Internal." when asked.
SectionLists Pan_readSectionLists(PanState& s, bool loops, bool internalOnCount);

// --- write-back (times.cpp) -----------------------------------------------
void Pan_copyTimes(PanState& s);
void Pan_writeModule(PanState& s);
void Pan_freeGlobals(PanState& s);

// --- statements, pragmas and call records (statements.cpp) ---------------
void Pan_readStatement(PanState& s);
void Pan_skipStatementNames(PanState& s);
void Pan_clearPragma(PanState& s);
// Reads the next InsRecord into s.rec, sets the position and how many of the
// loops being walked it ends; false at the end.
bool Pan_nextInsRecord(PanState& s);
// Reads the next record and its names record as the walk does: a PARDO or SEQDO no DO statement took is misplaced, any
// other record goes to Pan_readStatement. False at the end of <n>.ins.
bool Pan_readRecord(PanState& s);

// --- statement walker (walker.cpp) ---------------------------------------
// Walks the statements up to the end of the module or, inside a DO loop's
// walk, up to the record that ends the loop.
void Pan_walkStatements(PanState& s);
// Appends a node of depth lpf_depth + 1 and returns its index.
std::size_t Pan_appendNode(PanState& s);
bool Pan_isLinearKind(std::int32_t type);

// --- segments (segments.cpp) ----------------------------------------------
void Pan_segment(PanState& s);
int Pan_conflict(PanState& s, bool par, const Row& levelRow, const Row& itemRow, int mode);

// --- DO loops and the array test (loops.cpp, subscripts.cpp) --------------
// Analyses the loop whose DO statement was just read and walks its body;
// true when a jump leaves the loop.
bool Pan_analyseDoLoop(PanState& s, Row& stmtIn, Row& stmtOut, std::int32_t first);
void Pan_loadLoopSections(PanState& s, int region);
void Pan_summariseLoopSections(PanState& s, int region, const Row& loopIn, const Row& loopOut, Row& stmtIn,
                               Row& stmtOut);
int Pan_lastParensValue(const std::string* text);

// --- construct descriptions and sections (describe.cpp, sections.cpp) -----
// `type` is the construct's DesConstructType, as <n>.des records it.
int Pan_describeConstruct(PanState& s, int type, int region, std::int32_t statement, Row& in, Row& out, int mode);
void Pan_writeArgTable(PanState& s);
long Pan_sectionCount(PanState& s, int name, int region, int direction);
// Writes the DesItem of a name; false when it was written in this slot already.
bool Pan_writeDesItem(PanState& s, int name, int slot);
std::string Pan_boundText(PanState& s, SubscriptDescriptor& d, int array, int index, int dimension, int flag);
std::string Pan_markLoopVar(PanState& s, const std::string& text, int loopVariable, int index, int flag);
void Pan_allocSections(PanState& s, int name, std::map<int, Descriptors>& table);
void Pan_setWholeDim(SubscriptDescriptor& d);
std::string Pan_typedConst(const std::string& text, int type);
const std::string* Pan_lastParens(const std::string* text, std::string& buffer);

// --- listing and pragma texts (listing.cpp) -------------------------------
// A write or the close of the .PAR listing failed: the system's reason,
// then the stage ends with its message 0404, naming the write.
[[noreturn]] void Pan_listingWriteFailed(PanState& s);
int Pan_listf(PanState& s, const char* format, ...) __attribute__((format(printf, 2, 3)));
int Pan_notef(PanState& s, const char* format, ...) __attribute__((format(printf, 2, 3)));
// As Pan_listf, but the piece is never broken: the lines a reader of the
// listing finds its blocks by (a construct's "<file>:  LINE: <n>", PARBEGIN
// and its members, PAREND, the module rule) stay whole however long a
// source path is.
int Pan_listLine(PanState& s, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The separator line written unwrapped: a newline and 36 times "- ".
void Pan_listSeparator(PanState& s);
void Pan_textAppend(PanState& s, const std::string& text);
void Pan_textAppendChar(PanState& s, char c);
void Pan_writeText(PanState& s);
void Pan_writeNote(PanState& s);
void Pan_listConstruct(PanState& s, int type, int region, std::int32_t statement, Row& in, Row& out, int mode);
// Network time in ticks of an n-byte message.
double Pan_netTime(long bytes);

// --- small helpers shared by the phases ------------------------------------
inline bool rowHas(const Row& row, int i) {
    return i >= 0 && static_cast<std::size_t>(i / 8) < row.size() && (row[static_cast<std::size_t>(i / 8)] >> (i % 8)) & 1;
}
inline void rowSet(Row& row, int i) {
    if (i >= 0 && static_cast<std::size_t>(i / 8) < row.size()) row[static_cast<std::size_t>(i / 8)] |= static_cast<std::uint8_t>(1u << (i % 8));
}
inline void rowClear(Row& row, int i) {
    if (i >= 0 && static_cast<std::size_t>(i / 8) < row.size()) row[static_cast<std::size_t>(i / 8)] &= static_cast<std::uint8_t>(~(1u << (i % 8)));
}
bool rowsMeet(const Row& a, const Row& b);
// The recurrence class of a name in a region (0 outside the tables).
inline int Pan_recKind(const PanState& s, int region, int name) {
    if (region < 0 || static_cast<std::size_t>(region) >= s.m.recKind.size()) return 0;
    const auto& kinds = s.m.recKind[static_cast<std::size_t>(region)];
    if (name < 0 || static_cast<std::size_t>(name) >= kinds.size()) return 0;
    return kinds[static_cast<std::size_t>(name)];
}
void Pan_setRecKind(PanState& s, int region, int name, int kind);
inline bool Pan_isArray(const PanState& s, int name) {
    return name >= 0 && static_cast<std::size_t>(name) < s.m.isArray.size() && s.m.isArray[static_cast<std::size_t>(name)];
}
// A region of a DO loop (1 .. R-1), as opposed to the module and statements.
inline bool Pan_isLoopRegion(const PanState& s, int region) { return region > 0 && region < s.R(); }
// The text a name is stored under in 0.gn or <n>.ln.
std::string Pan_storedName(const PanState& s, int name);
// The progress tokens of the current position: the line, and the file when
// it changed.
void Pan_progressPosition(PanState& s);
// Names 2 .. T-2 of a set that the DO statements of the loops a section
// refers to (its negative kinds) use: the control values a receiver needs
// before the section itself.
std::vector<int> Pan_loopControlNames(const PanState& s, const Descriptors& d, const Row& set);
// The overlap of successive iterations' writes of a dimension whose both
// ends move with the loop variable (0 when none), and whether a bound of a
// dimension depends on what the construct writes or on the loop variable.
std::int64_t Pan_overlapWidth(const SubscriptDescriptor& d, std::int32_t step);
// True when some dimension of an array's section is the loop variable alone
// (moved by a constant): the parts of the split loop then write apart, and
// a range of another dimension that overlaps from one iteration to the next
// shares no element between parts.
bool Pan_partsWriteApart(const Descriptors& desc, int loopVariable);
bool Pan_boundDependsOnOutput(const PanState& s, const SubscriptDescriptor& d, int loopVariable);
inline int Pan_ndims(const PanState& s, int name) {
    if (name < 0 || static_cast<std::size_t>(name) >= s.m.arrayNdims.size()) return 0;
    return s.m.arrayNdims[static_cast<std::size_t>(name)];
}

}  // namespace zarn
