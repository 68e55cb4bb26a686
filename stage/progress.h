// Progress tokens for the GUI's information bar: short "KIND value$" texts on
// stdout, written only when the program was started with -ide.
#pragma once

namespace zarn {

enum ProgressKind : int {
    progressLine = 0,    // "LIN %ld$"
    progressModule = 1,  // "MOD %s$"
    progressAction = 2,  // "ACT %s$"
    progressMemory = 3,  // writes nothing
    progressFile = 4,    // "FIL %s$"
    progressPass = 5,    // "PAS %s$"
};

void Progress_enable();
bool Progress_enabled();
// Kind 0 takes a line number, kinds 1, 2, 4 and 5 a text; other kinds and a
// program without -ide write nothing.
void Progress_put(int kind, long line);
void Progress_put(int kind, const char* value);

}  // namespace zarn
