// The spine of zarn.dan: start-up with the profile and the global database,
// pass 1 over the modules callers first (loader, alias pass, module end), the
// recursion report when the calls form a cycle, pass 2 callees first
// (loader, statement analysis, module end), and the end of the run with
// 0.LEN, 0.VER and the clean-up of the stage's scratch files.
#pragma once

#include "dan/state.h"

namespace zarn::dan {

// Runs the whole analysis on the database of d.opt; ends the process through
// the stage message system (0 after a complete run, -6 on a fatal message or
// a call cycle).
[[noreturn]] void runDataAnalysis(Dan& d, int argc, char** argv);

// The parts of a run, for tests that drive a database step by step.
void Dan_startRun(Dan& d, int argc, char** argv);
void Dan_pass1(Dan& d);
void Dan_pass2(Dan& d);
void Dan_endRun(Dan& d);

}  // namespace zarn::dan
