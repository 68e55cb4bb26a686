// The statement summary's walk over every DO loop and block of the loaded
// program: collected depth first, sorted and filtered, stepped through one
// at a time, each shown with its place, weight, speed-up and the sentences
// that say why it was or was not made parallel. No X here: the panel in
// summary_panel.cpp writes these texts into its fields.
#pragma once

#include <string>
#include <vector>

#include "xgui/browse/filters.h"
#include "xgui/browse/rows.h"

namespace zarn {
struct Ins;
}

namespace zarn::xgui {

class Model;

struct SummaryState {
    std::vector<Ins*> all;    // every instruction of the program
    std::vector<Ins*> shown;  // sorted and filtered
    std::size_t current = 0;
    int sortMode = kDefaultSortMode;
    StatementFilter filter;  // SummaryFilter
};

// What the panel's fields show for the current statement; a field left
// empty here is written empty.
struct SummaryFields {
    std::string num, max, module, start, end, weight, gain, time, type, seqpar, place, explanation;
    bool seqparWritten = true;
};

// Every module in list order, each level, each instruction before its own
// nested levels.
void Collect_Summary(Model& model, SummaryState& state);
// Sorts, filters and keeps the current statement current when it stays.
void Resort_Summary(Model& model, SummaryState& state);
SummaryFields Summary_Fields(Model& model, const SummaryState& state);
// The sentences for an instruction.
std::string Summary_Explanation(Model& model, Ins* ins);
// The sentence after "this loop is expected to be <efficiency>" of a
// parallel statement with its gain, the program's gain and the program's
// sequential time (ticks): its share of the program's gain, or, for a
// gain at or below zero, that it slows the program.
std::string Parallel_Gain_Sentence(double gain, double programGain, double programTime);
// What the "is" field says of a statement of a saved type: "parallel" when
// it runs in parallel, "concurrent" for a concurrent loop kept sequential,
// else "sequential".
std::string Statement_Execution_Word(int savedType, bool parallel);
// Where a pragma of a DO loop (DO REPEATED, PARDO, SEQDO) is taken as the
// loop's: after its DO statement, with nothing but comment lines between.
// Before the loop the front end ignores it ("Pragma DO is not in DO loop").
// The advice places every loop pragma by these words.
inline constexpr const char* kLoopPragmaPlace = "right after the DO statement";
// Where the count of an instruction's own DO loop comes from, as the
// scheduler found it: the program states it (constant bounds, or bounds the
// analysis knows), the user's REPEATED gives it, or neither does and the
// front end guessed it. Only a guessed count is worth advice.
enum class LoopCount { Stated, Given, Guessed };
LoopCount Loop_Count_Origin(const Ins* ins);
// What the user can do about a loop that stayed sequential, with the pragma
// of this program that lifts each kind of inhibitor named in the text (a
// count the scheduler guessed: DO REPEATED(n); a dependence the user knows
// is not there: PARDO); `concurrent` for a loop that is concurrent but was
// judged not worth it. `count` says where the loop's own count comes from:
// it is asked for only when it was guessed. `guessed` names the loops in it
// whose counts the scheduler guessed (as the schedule report names them):
// the count goes to each of those, not to the loop itself. Empty when
// nothing but a code change can help.
std::string Pragma_Advice(const std::string& inhibitors, bool concurrent, LoopCount count,
                          const std::vector<std::string>& guessed = {});
// The loops within the statement, and in what it calls, whose counts the
// program does not state and the scheduler guessed: "line <n> in file
// <file>: DO ...", in line order.
std::vector<std::string> Guessed_Count_Loops(Model& model, Ins* ins);
// What the summary says of a loop that the user's PARDO made parallel over
// dependences the parallel analysis found: each in the analysis' own words,
// with the number of the warning it gave for it at the pragma's line, and
// what follows if one is real. Empty for any other statement.
std::string User_Parallel_Dependences(Model& model, Ins* ins);
// The same for every such loop of the program, each named by its DO line,
// for the end of a build; empty when there is none.
std::string User_Parallel_Warning(Model& model);
// What the summary says of loops made with GO TO around the instruction or
// within it: their time counts one pass, which no DO pragma can change.
// Empty when there is none.
std::string Goto_Loop_Sentences(Model& model, Ins* ins);
// The module whose lines hold the instruction, first in list order.
Mod* Find_Statement_Module(Model& model, Ins* ins);

}  // namespace zarn::xgui
