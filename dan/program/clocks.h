// Routines that keep time: they read a clock and keep what they read in
// COMMON blocks that only such routines declare. What they keep says how
// long the program ran, never what it computes, so a loop that calls them
// stays free to run in parallel; the statement that calls one outside a
// parallel loop runs on the master, whose clock the program reports.
#pragma once

#include <string_view>

#include "dan/state.h"

namespace zarn::dan {

// A clock routine the compilers offer (SYSTEM_CLOCK, CPU_TIME, ...): outside
// the project, it sets its arguments and nothing else.
[[nodiscard]] bool Clock_isIntrinsic(std::string_view name);

// Found before pass 2 from every module's statements, calls and COMMON
// blocks: p.keepsTime and p.clockState.
void Clock_find(ProgramTables& p);

}  // namespace zarn::dan
