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
// What the user can do about a loop that stayed sequential, with the pragma
// of this program that lifts each kind of inhibitor named in the text (an
// unknown iteration count: DO REPEATED(n); a dependence the user knows is
// not there: PARDO); `concurrent` for a loop that is concurrent but was
// judged not worth it. Empty when nothing but a code change can help.
std::string Pragma_Advice(const std::string& inhibitors, bool concurrent);
// The module whose lines hold the instruction, first in list order.
Mod* Find_Statement_Module(Model& model, Ins* ins);

}  // namespace zarn::xgui
