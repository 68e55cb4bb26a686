// Pragma mode of the generator (-pio): instead of a parallel program, a copy
// <file>.PRG of every source file of the user's program, line for line, with
// pragma patterns ("C ZARN ...") written as comments around the statements
// of the heaviest levels, which the user may switch on ("C$ZARN ...") and
// feed back into the pipeline.
#pragma once

#include <cstdint>

namespace zarn {

struct Ins;
struct Lev;
struct Mod;
struct Prog;

// The whole pragma mode: level choice (-Pn, -Pp) and one .PRG per source file.
void Prag_writeCopies(Prog* prog);
// Reads <n>.txt of a module into the DATA and loop pragma texts of its
// statements.
void Prag_readTexts(Mod* mod, Prog* prog);

}  // namespace zarn
