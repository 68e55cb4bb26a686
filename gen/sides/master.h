// The MASTER side of the parallel program: program master, the MASTER
// version of every module with each level that has worker parts replaced by
// a call of its zarn_exec_level_<line>, that routine, the copies of the block
// data units, and the check of locals that hide intrinsics the generated
// code calls.
#pragma once

namespace zarn {

struct GenNames;
struct Lev;
struct Mod;
struct Prog;

void Mst_analyse(Prog* prog);
void Mst_clean(Prog* prog);
void Mst_writeProgram(Prog* prog);
void Mst_copyBlockData(Prog* prog);
void Mst_writeMod(Prog* prog, Mod* mod);
void Mst_writeLevel(Prog* prog, Mod* mod, Lev* lev);
void Mst_writeLevelBody(Prog* prog, Mod* mod, Lev* lev);
void Mst_writeExecLevel(Prog* prog, Mod* mod, Lev* lev);
void Mst_writeBcastBounds(Prog* prog, Mod* mod, Lev* lev, GenNames* collect);
// Whether a local of the module has the name of an intrinsic that the
// routines written for its worker parts call (each such local reported):
// such a module must stay sequential, or a generated call would reach the
// user's name.
bool Mst_checkIntrinsics(Prog* prog, Mod* mod);

}  // namespace zarn
