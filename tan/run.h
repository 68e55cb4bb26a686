// zarn.tan, the scheduler stage: loads the analysis database into the
// program model, checks that the DYNAMIC model can run the program's I/O,
// schedules the program twice (the normal pass, then the draft pass in which
// every DO loop counts as parallel), saves the model after each pass and
// writes the schedule reports of the pass that was asked for.
#pragma once

namespace zarn {
struct Prog;
}

namespace zarn::tan {

// Exit status 127 when nothing was parallelized in the requested pass
// (unless only analysis or pragma copies were asked for).
inline constexpr int notParallelized = 127;

// The whole program; returns its exit status (0 or 127), or does not return
// after a fatal message or an information request.
int runScheduler(int argc, char** argv);

// Prepares the instruction types and no_par flags of a pass: in the draft
// pass every loop the analysis left sequential counts as parallel.
void preparePass(Prog* prog, bool draft);

}  // namespace zarn::tan
