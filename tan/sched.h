// Level scheduling, the heart of the scheduler: for every node of the LPF
// tree whether it runs in parallel, into how many parts each parallel
// instruction is split, which instructions go to worker processors, and
// which execution model the generated program uses. Each level is played
// onto the processor-load model; its gain is the sequential time less the
// simulated makespan (less broadcast costs in the DYNAMIC model). Modules
// are scheduled one by one, the best one's decisions frozen, then the whole
// program from the main module once its call structure is a tree; several
// such configurations are tried and the one of the largest gain wins.
#pragma once

#include <cstdint>
#include <vector>

#include "flow/prog/count_reach.h"

namespace zarn {

struct Lev;
struct Lst;
struct Mod;
struct Obj;
struct Prog;
struct Vec;

namespace tan {

// The gain of a level holding a user's parallel pragma: it always wins.
inline constexpr double pragmaGain = 8.988465674311579e303;
// The gain every node takes at a reset: below any gain worth having.
inline constexpr double resetGain = -8.988465674311579e303;

// Schedules the program for one pass; leaves the decisions in the tree, the
// program's gain and hasPrag, the Env's model (1 DYNAMIC or 2 FLOW) and
// every node's place.
void Sched_run(Prog* prog);

// The steps, exposed for the tests.
void Sched_model(Prog* prog);
Mod* Sched_config(Prog* prog, int k);
double Sched_nodeGain(Prog* prog, Obj* node, int mode, Mod* mod);
double Sched_levelGain(Prog* prog, Obj* node, Mod* mod);
std::int64_t Sched_levelOutSize(Prog* prog, Lev* lev);
void Sched_totals(Prog* prog);
void Sched_reset(Prog* prog);
void Sched_resetNode(Obj* node);
void Sched_setSeq(Obj* node);
void Sched_seqBelow(Prog* prog, Obj* node, int mode);
Mod* Sched_bestMod(Lst* mods);
void Sched_freezeMod(Prog* prog, Mod* mod);
void Sched_freezeBelow(Obj* node, int keep);
void Sched_markNotParUp(Obj* node);
void Sched_propagateFlags(Prog* prog, Obj* node, int upperWrk, int upperEff);
void Sched_place(Prog* prog, Obj* node, int upper, Vec* mstSet, Vec* wrkSet);

// The DO loops (by their statement's line) whose iteration count the user
// gave with REPEATED in a DO, PARDO or SEQDO pragma, and those whose count
// the data-usage analysis found known: the loader notes them in the
// program's run; the job start check counts them as known (a known count of
// a loop that a jump may leave early only as its bound).
void Sched_noteUserCount(Prog* prog, std::int32_t doLine);
void Sched_noteKnownCount(Prog* prog, std::int32_t doLine);
// Flags each DO instruction by where its count comes from (LBFlag_countGiven
// for the user's, LBFlag_countGuessed for one the front end assumed), after
// the loader noted the counts above; the model keeps the flags.
void Sched_markCountOrigins(Prog* prog);

// The program's gain from the parallel levels whose time rests on no loop
// count the front end assumed (a loop whose bounds are not known before the
// run, with no count of the user's; around them, also one that a jump may
// leave before its last iteration): not in their own body or in anything
// they call, nor around them, in their module or around any call leading to
// it (how often they run); with the other costs of the schedule (broadcasts
// of I/O statements).
// With `dropped`, each parallel level left out of that gain, with the DO
// lines of the loops of an assumed count it rests on.
double Sched_knownGain(Prog* prog, std::vector<UnstatedLevel>* dropped = nullptr);

// The DO lines of the loops whose count the program does not state and whose
// time, with the count the front end guessed, is at least kEstimateShare
// (flow/prog/count_reach.h) of the program's estimated time: the guesses
// that carry the estimate. A user who gives these counts as well as those
// the known-gain rule wants gets an estimate the run bears out.
std::vector<std::int32_t> Sched_estimateLoops(Prog* prog);

}  // namespace tan
}  // namespace zarn
