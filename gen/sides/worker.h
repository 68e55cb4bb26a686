// The WORKER side of the parallel program: in the FLOW model the program
// worker with its dispatcher worker_main, the WORKER version of every module
// with worker parts and whole copies of the modules its statements call; in
// the DYNAMIC model the workers' routine of each level; in both the
// worker's error routine.
#pragma once

namespace zarn {

struct Lev;
struct Mod;
struct Prog;

void Wrk_analyse(Prog* prog);
// FLOW: whether a dummy array of the module has a size the analysis could
// not tell (each reported): worker_main cannot give it a place in its
// parameter buffer, so the module must stay sequential.
bool Wrk_checkUnknownSizes(Prog* prog, Mod* mod);
// Both models: keeps on the master every level of the module whose worker
// part calls one of the module's dummy procedures (warning 43 for each):
// what the routine passed for it reads, writes or prints is unknown to the
// analysis, and a FLOW worker holds none of the caller's routines. Whether
// it kept any.
bool Wrk_keepProcedureLevels(Prog* prog, Mod* mod);
// Both models: keeps on the master every level of the module whose worker
// part moves a section of a dummy array that the analysis cannot bound
// against the array's declared bounds (warning 47 for each), and in the
// FLOW model one that reaches past them where the WORKER could not hold the
// elements. Whether it kept any.
bool Wrk_keepUnboundedDummyLevels(Prog* prog, Mod* mod);

// Keeps on the master every level of the module with a worker part that
// runs an ASSIGN statement (warning 48 for each): the label it assigns
// stands in the unit that ran it, and the variable's value means nothing
// in another routine or on another node. Reads the statements' texts, so
// the source reader is open. Whether it kept any.
bool Wrk_keepAssignLevels(Prog* prog, Mod* mod);
// Both models: keeps on the master every level of the module with a split
// loop whose DO variable is not a default INTEGER (warning 49 for each):
// the bookkeeping of a split loop is integer arithmetic. Whether it kept
// any.
bool Wrk_keepNonIntegerSplitLevels(Prog* prog, Mod* mod);
// Whether a worker instruction of the module transfers a CHARACTER array
// of assumed length (warning 46 for each): its elements' length is known
// only at run time, where the transfers take the declared one.
bool Wrk_checkAssumedLengthArrays(Prog* prog, Mod* mod);
void Wrk_clean(Prog* prog);
void Wrk_writeProgram(Prog* prog);
void Wrk_writeMod(Prog* prog, Mod* mod);
void Wrk_writeExecLevel(Prog* prog, Mod* mod, Lev* lev);
void Wrk_declareCommons(Prog* prog, Mod* mod);
void Wrk_writeError(Prog* prog);

}  // namespace zarn
