// The statement loaders: Prog_loadStats completes the statements of a model
// read from the model file (the code generator runs it right after loading):
// their extents, texts and pragma links from 0.mod and 0.src, the
// descriptor texts, the generated local COMMON blocks through which saved
// locals reach the workers, and the names that worker statements use.
// Mod_addIoBcast gives every I/O statement of a module the names it writes
// as the data it must broadcast in the DYNAMIC model (the scheduler's loader).
#pragma once

namespace zarn {

struct Mod;
struct Prog;

void Prog_loadStats(Prog* prog);
void Mod_addIoBcast(Prog* prog, Mod* mod);

}  // namespace zarn
