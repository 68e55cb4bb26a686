// The state of one DO loop under analysis, shared by the loop analysis and
// the array subscript test: its rows, its verdict and the ways a finding is
// reported (a message under a PARDO pragma, otherwise a listing line; a
// note for the loop's pragma text in either case).
#pragma once

#include <string>

#include "pan/pan.h"

namespace zarn {

struct LoopAnalysis {
    explicit LoopAnalysis(PanState& state) : s(state) {}
    PanState& s;
    int region = 0;
    Row loopIn, loopOut, common;  // common = loopIn AND loopOut
    FlagVector* row = nullptr;     // this loop's forefront row
    FlagVector* enclosing = nullptr;
    bool pardo = false;
    bool seqdo = false;
    bool concurrent = true;

    void refuse() { concurrent = false; }
    void kill() {
        (*row)[0] = 0;
        (*enclosing)[0] = 0;
    }
    // Adds the note; under a PARDO reports the message, otherwise lists the
    // note when DO loops are listed.
    template <class Report>
    void finding(PanMessage, const std::string& note, Report report) {
        Pan_notef(s, "%s\n", note.c_str());
        if (pardo) report();
        else if (s.opt.infoLoops) Pan_listf(s, "\n%s", note.c_str());
    }
};

void Pan_arrayTest(PanState& s, LoopAnalysis& a);
void Pan_asteriskChecks(PanState& s, LoopAnalysis& a);

}  // namespace zarn
