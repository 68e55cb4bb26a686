// The state of one DO loop under analysis, shared by the loop analysis and
// the array subscript test: its rows, its verdict and the ways a finding is
// reported (a message under a PARDO pragma, otherwise a listing line; a
// note for the loop's pragma text in either case).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "formats/parallel/prag_text_record.h"
#include "pan/pan.h"
#include "stage/msg.h"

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
    // Pairs of names (the first written in the loop) that are one array
    // (Pan_oneArray), for the subscript test.
    std::vector<std::pair<int, int>> oneArray;

    void refuse() { concurrent = false; }
    void kill() {
        (*row)[0] = 0;
        (*enclosing)[0] = 0;
    }
    // Adds the note; under a PARDO reports the message, whose code the
    // note then carries (the GUI names it beside the finding), otherwise
    // lists the note when DO loops are listed.
    template <class Report>
    void finding(PanMessage message, const std::string& note, Report report) {
        noteOf(message, note);
        if (pardo) report();
        else if (s.opt.infoLoops) Pan_listf(s, "\n%s", note.c_str());
    }
    // The note alone, with the message's code under a PARDO.
    void noteOf(PanMessage message, const std::string& note) {
        Pan_notef(s, "%s\n", encodePragNote(note, pardo ? Msg_diagCode(message) : std::string()).c_str());
    }
};

// Whether dummies i and j are one array: every caller relating them passes
// one and the same actual argument, and both are declared alike (type,
// length, bounds), so each element of one is the same element of the other.
bool Pan_oneArray(const PanState& s, int i, int j);
// Whether a section of array i in the loop provably reaches past its
// declared bounds (constants, or the constant hulls of DO loops: its own,
// an inner one, or an enclosing one whose variable it does not write), or,
// for a dummy, past what a call passes for it.
bool Pan_pastOwnStorage(const PanState& s, const LoopAnalysis& a, int i);
void Pan_arrayTest(PanState& s, LoopAnalysis& a);
void Pan_asteriskChecks(PanState& s, LoopAnalysis& a);

}  // namespace zarn
