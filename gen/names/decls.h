// What a generated routine that runs a piece of a user module outside it
// must declare: the names the piece uses (passed as arguments), the
// module's PARAMETER constants, COMMON blocks, called functions, statement
// functions and, in the DYNAMIC model, the arrays of split-loop bounds; the
// copies of the module's specification statements; the module's local
// COMMON block with its block data unit; the broadcasts of a statement.
//
// Name sets are bit vectors over global numbers 0 .. nvg-1 followed by the
// module's locals at nvg + local number.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zarn {

struct Ins;
struct Lev;
struct Lname;
struct Gname;
struct Mod;
struct Obj;
struct Prog;
struct Stat;
struct Vec;

// Selection bits: which descriptor items and used names count.
enum NameSelect : int {
    Select_in = 0x1,       // input items (not in the DYNAMIC model when the selection is 1 or 33)
    Select_out = 0x2,      // output and reduction items
    Select_used = 0x10,    // the names the statement uses
    Select_bounds = 0x20,  // DYNAMIC: induction variables and the split loop's index into the bound set
    Select_sendArgs = 1,
    Select_recArgs = 3,
    Select_all = 31,
    Select_allBounds = 63,
    // Alone: the values the FLOW worker takes before it enters the module's
    // routine (WorkerValues::entry and commons).
    Select_entry = 0x40,
};

// Flags of Mod_copySpecs.
enum SpecFlags : int {
    Specs_statFuns = 0x1,
    Specs_equivalence = 0x2,
    Specs_save = 0x4,
    Specs_data = 0x8,
    Specs_implicit = 0x10,
    Specs_externals = 0x20,
    Specs_declarations = 80,  // exactly: declarations and IMPLICIT
    Specs_rest = 47,          // statement functions, EQUIVALENCE, SAVE, DATA, EXTERNAL
};

// A Fortran name in lower case, as names are compared.
std::string Gen_lower(std::string text);

// Whether local k of the module shares its storage with other names: a
// member of a COMMON block (the local one too) or of an EQUIVALENCE group.
bool Mod_isShared(const Mod* mod, std::int32_t k);

// Whether local k of the module is the first member of a COMMON block as the
// module declares it, and in no EQUIVALENCE group: nothing of the block lies
// before its first element.
bool Mod_startsCommonBlock(Mod* mod, Prog* prog, std::int32_t k);

void Mod_insNames(Mod* mod, Ins* ins, Prog* prog, Vec* names, Vec* called, Vec* pragmaNames, Vec* bounds,
                  int selection);
// The argument list of a generated routine for an instruction, a level or
// a module: "(" when parens has bit 1, the locals (a comma before each but
// the first when first is set), ")" when parens has bit 2, all on the
// current pending line. Whether a name was written.
bool Mod_outArgs(Mod* mod, Prog* prog, Obj* node, int selection, bool first, int parens);
// The same list as text.
std::string Mod_argsText(Mod* mod, Prog* prog, Obj* node, int selection, bool first);
// The same list, a name each.
std::vector<std::string> Mod_argNames(Mod* mod, Prog* prog, Obj* node, int selection);
void Mod_outDecls(Mod* mod, Prog* prog, Lev* level, Obj* node, int selection, Vec* statFuns);
// The declarations of a name set of the module as Mod_outDecls writes them
// (PARAMETER constants, locals, COMMON blocks), no called function.
void Mod_outNameDecls(Mod* mod, Prog* prog, Vec* names);
void Mod_copyStatFuns(Mod* mod, Prog* prog, const Vec* statFuns);
void Mod_copySpecs(Mod* mod, int flags, Prog* prog);
void Mod_outExternals(Mod* mod, Prog* prog);
// The type statement of a FUNCTION's result variable when the type stands
// in the FUNCTION header, for a routine that copies the function's
// specification statements but not its header.
void Mod_outResultDecl(Mod* mod, Prog* prog);
void Mod_outLocCom(Mod* mod, Prog* prog);
// The COMMON block of a global name a DYNAMIC broadcast after the master's
// I/O sends (a block, one of its members, or a routine's saved locals), or
// -1 for a name that is no storage of a block.
std::int32_t Prog_bcastBlock(Prog* prog, std::uint32_t name);
// The blocks the broadcasts of the module's statements send that the module
// does not declare itself, declared as a generated routine declares them,
// so that the master's copy of the module can name what it sends.
void Mod_outBcastComs(Mod* mod, Prog* prog);
void Mod_writeBlockData(Mod* mod, Prog* prog);
void Prog_outCom(std::int32_t block, Mod* mod, Prog* prog);
std::string Gname_typeText(const Gname* gname);
// A CHARACTER local of assumed length (CHARACTER*(*)).
bool Lname_hasAssumedLength(const Lname* lname);
std::string Lname_typeText(const Lname* lname, const Mod* mod);
std::string Lname_declText(const Lname* lname, const Mod* mod);
void Lname_outDecl(const Lname* lname, const Mod* mod);
void Lname_outType(const Lname* lname, const Mod* mod);
void Stat_outBcast(Stat* stat, Prog* prog);
void Stat_bcastNames(Stat* stat, Vec* set, Prog* prog);
void Stat_boundNames(Stat* stat, Vec* set, Mod* mod, Prog* prog);

// The bound arrays of a level's split loops (and, in the DYNAMIC model, of
// its induction variables), one per local in local-number order, held in
// the level's COMMON block; declared with the position of an instruction
// when one is given. Every routine that reads or writes a bound declares
// the same block.
std::vector<Lname*> Lev_boundLocals(Mod* mod, Prog* prog, Lev* lev);
void Lev_outBounds(Mod* mod, Prog* prog, Lev* lev, Ins* ins);

// The members of a COMMON block in the module, in their order in the block:
// as the module's COMMON statements list them (the generated local block:
// by local number).
std::vector<std::int32_t> Mod_comMembers(Mod* mod, Prog* prog, std::int32_t block);
// Whether a local may stand in an argument list and be declared there: a
// variable, not a PARAMETER constant, a function or a statement function.
bool Mod_isVariable(const Mod* mod, std::int32_t local);
// Whether local k is a dummy procedure: a dummy argument named in EXTERNAL
// or referenced as a function. What a caller passes for it is a routine,
// never data: it is not sent, received or held in a worker's buffer.
bool Mod_isProcedureDummy(const Mod* mod, std::int32_t local);
// Whether the module has IMPLICIT statements of its own (not IMPLICIT NONE).
bool Mod_hasImplicit(Mod* mod, Prog* prog);
// "implicit none" for a unit of the module (-im), unless the module's own
// IMPLICIT statements give the types.
void Mod_implicitNone(Mod* mod, Prog* prog);
// The local COMMON block of the module when it has members, or null.
bool Mod_hasLocalCommon(const Mod* mod);
// A split DO loop as Fortran fixes it when the loop begins. The node that
// runs the DO statement evaluates the texts of its start, end and step once,
// into the level's bound array (the master in the FLOW model; in the DYNAMIC
// model the master, and every other node too when a bound calls a function
// of the program, whose side effects each node's copy of the program must
// see once); the trip count comes from those values. Every routine written
// for the loop reads the values, never the texts: the parts' bounds and
// step (sent and received with each part), the workers' copies of the loop,
// the transfers of its sections, and the value the DO variable is left
// with, which is set wherever the variable lives. The generated bookkeeping
// has the DO variable's type, so only a loop over a default INTEGER is
// split (`integerIndex`); any other stays on the master.
struct SplitLoop {
    Lname* index = nullptr;
    std::string start, end, step;  // the DO statement's texts; step "1" when absent
    bool callsFunction = false;    // a bound calls a function of the program
    bool integerIndex = false;     // the DO variable is a default INTEGER
};
SplitLoop Gen_splitLoop(Prog* prog, Ins* ins);

// What the FLOW worker's copy of a module evaluates for an instruction that
// no descriptor item brings, since the worker never runs the statements
// that set it. The bounds of the declarations it keeps for the arrays the
// instruction touches (adjustable and assumed-size dimensions, lower
// bounds included) that are neither constants nor scalar dummy arguments
// (those reach the worker with every packet): `entry`, the module's COMMON
// members among them, which the worker needs before it enters the module's
// routine, since the bounds of a dummy array are taken on entry; and
// `commons`, the COMMON members that bound the arrays of the routines the
// instruction calls (the worker runs them whole), as global numbers of the
// members (of their blocks where a member cannot travel alone). Then
// `scalars`: any other local that bounds an array, received with the part.
// The master sends them all. (A split loop's step travels with the part as
// the value the loop took at entry, not as the names its text reads.)
struct WorkerValues {
    std::vector<Lname*> entry;
    std::vector<std::int32_t> commons;
    std::vector<Lname*> scalars;
    bool beforeEntry() const { return !entry.empty() || !commons.empty(); }
};
WorkerValues Gen_workerValues(Prog* prog, Ins* ins);

}  // namespace zarn
