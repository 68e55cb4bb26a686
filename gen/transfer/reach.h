// How far the sections of a dummy array that a worker part moves reach
// against the bounds the routine declares for it. A dummy's declared bounds
// are often a note rather than its extent (X(N) read at N+1 where the
// caller keeps a wrap or a halo), so a section moves whole, as the loop's
// subscripts reach it; this tells whether that reach is known, and by how
// many elements it passes the declared ends.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zarn {

struct Ins;
struct Mod;
struct Prog;

// One dummy array that one worker part moves.
struct DummyReach {
    std::int32_t local = 0;  // the dummy's local number
    std::string name;        // the dummy's name
    // What the loop reaches is known against the array's extent. It is
    // not when the section's bounds are the declared ones standing for
    // subscripts the parallelism analysis could not describe (X(IDX(J))
    // of X(N) where the caller's index reaches N+1): the descriptor marks
    // them, and nothing tells how far the loop goes. Nor when the part
    // reads and writes the array (a write under a condition keeps the old
    // values, which come in and go back) and the section's last dimension,
    // declared to a name, runs (over the loop, or as a range) to an end
    // that names something else (Y(LY) run to Y(M), M an argument, a
    // COMMON member, a local, an expression or a named constant): which
    // of the two lengths the caller's array has nothing
    // tells, and what goes back may land past its end. Ends that compare
    // (the same expression plus a constant, or two constants) are known.
    // An array the part only reads, or writes whole, holds every element
    // the sequential program touches. Other ends that do not compare lie
    // in the caller's array as the sequential program touches it: a start
    // from a variable, one element the statements name, a constant beside
    // the declared bound, an indirect end (A(IA(J)) to A(IA(J+1)-1)), a
    // leading dimension (rows 1 to M of A(LDA, N)); and, where the part
    // only reads or writes whole, a COMMON value beside the bound.
    bool bounded = true;
    // Elements before the first and past the last declared element that
    // the section reaches; known when `placed`: every dimension that
    // reaches past a bound lies inside dimensions of constant extent, and
    // the FLOW worker's slot holds every end: its size is the callers'
    // largest array where a declared bound is not constant, the declared
    // extent where all are, and there every end compares with its bound
    // (X(10) run to X(M) is not placed). A start that does not compare
    // counts as many elements before as the callers' arrays hold before
    // the element they pass (none for whole arrays); where the data
    // analysis does not know that, the section is not placed.
    std::int64_t below = 0;
    std::int64_t above = 0;
    bool placed = true;
};

// The subscripts of a descriptor's reference at its top level: the texts
// between the first "(" and the final ")", split at the separators outside
// sections.
std::vector<std::string> Gen_topSubscripts(const std::string& reference);

// The dummy arrays whose sections a worker part moves in the model being
// written (an input moves only in the FLOW model), one entry per array.
std::vector<DummyReach> Gen_dummyReaches(Prog* prog, Mod* mod, Ins* ins);

// The elements a FLOW worker holds before and after dummy `local` of a
// module beyond its declared extent: the most that the module's worker
// parts reach past its bounds.
struct DummyMargin {
    std::int64_t below = 0;
    std::int64_t above = 0;
};
DummyMargin Gen_dummyMargin(Prog* prog, Mod* mod, std::int32_t local);

}  // namespace zarn
