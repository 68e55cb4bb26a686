// The reader of the user's source: every user statement that reaches the
// generated program is copied from the joined source 0.src through it, one
// module at a time, with the generator's rewrites (labelled DO loops, STOP,
// the master's guard around input/output in the DYNAMIC model, blanked
// labels, broadcasts, closing ENDDOs, pragma lines, user comments). It
// remembers which statements of the module it has copied, so that a later
// walk over the module skips them.
#pragma once

#include <cstdint>
#include <string>

namespace zarn {

struct Mod;
struct Prog;
class UserNames;

// With `names`, the user's names that meet generated ones are respelled in
// every line and text the reader gives out.
void In_open(Prog* prog, const UserNames* names = nullptr);
void In_close();

void In_setMod(Prog* prog, Mod* mod);
void In_endMod();
bool In_atEnd();
void In_seek(std::int32_t line);
bool In_next();
void In_advance();
void In_skipStat();
void In_skipLine(std::int32_t line);
void In_skipUpTo(std::int32_t line, std::int32_t last);
void In_copyStat();
void In_copyLine(std::int32_t line);
void In_copyUpTo(std::int32_t line, std::int32_t last);
// Marks the statement at a line copied without writing it, where the caller
// writes what it says in its own form; the current statement stays.
void In_markCopied(std::int32_t line);

// The current statement: its start line (0 at the end), line kind, code.
std::int32_t In_line();
std::int32_t In_code();
std::int32_t In_code2();
// The squeezed text of the current statement (or of the one at a line):
// label fields blanked, blanks outside character constants left out.
std::string In_text();
std::string In_textAt(std::int32_t line);
// The raw lines of 0.src from first to last, and how many lines it has.
std::string In_rawLines(std::int32_t first, std::int32_t last);
std::int32_t In_numLines();
// Re-copy mode: copied statements are copied again. Returns the old mode.
bool In_setRaw(bool mode);

bool In_isContinued(const std::string& line);
int In_commentKind(const std::string& line);

// Writes again the FORMAT statements among the lines first to last of the
// current module, whether copied or not, and marks nothing: for a unit
// whose statements name FORMAT labels that a part moved into another unit
// defines (a FORMAT may stand anywhere in the executable part).
void In_copyFormats(std::int32_t first, std::int32_t last);

// The labelled DO loops of the current module that end on the statement at
// a line and need an ENDDO after its copy (an END DO closes its own loop):
// mode 0, those from the first loop placed on workers on (all of them when
// none is), which the copy of that statement closes; mode 1, the enclosing
// ones before that loop when there is one, else 0.
std::int32_t In_doEnds(std::int32_t line, int mode);

// While set, DATA and SAVE statements are copied although the module has a
// local COMMON block (its block data unit copies them).
void In_hideLocalCommon(bool hide);

// Labels the generator may use in a module without meeting a user label.
std::int32_t In_freeLabel();

}  // namespace zarn
