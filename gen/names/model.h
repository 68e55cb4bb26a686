// What the generator asks of the program model in many places: the DO
// variable of a loop instruction, the descriptor whose items an instruction
// transfers, the local or global a descriptor item names, and a statement
// held for the time of one use.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace zarn {

struct Des;
struct Ditem;
struct Gname;
struct Ins;
struct Lev;
struct Lname;
struct Lst;
struct Obj;
struct Mod;
struct Prog;
struct Stat;
struct Vec;

// The DO variable of a loop instruction's statement, or null.
Lname* Gen_loopIndex(Prog* prog, Ins* loop);
// The items an instruction transfers: the statement's own descriptor for a
// block placed on a worker, the DO loop's descriptor otherwise (an empty
// one when there is none).
const Des* Gen_insDes(Stat* stat, const Ins* ins);
// Whether a statement reads or writes a file (also under a logical IF).
bool Gen_isIoStat(const Stat* stat);
// Whether a descriptor item or a name number stands for a global; the local
// of the module it stands for otherwise (null when the slot is empty).
bool Gen_isGlobal(const Prog* prog, std::uint32_t name);
Lname* Gen_local(const Prog* prog, const Mod* mod, std::uint32_t name);

// The lists of the level-parallel-form tree as the writers walk them: the
// levels of a list (a module's or an instruction's), the instructions of a
// level, those of a level placed on workers, the worker instructions under
// a node (a module, a level) in tree order, and whether a list of modules
// holds a module.
std::vector<Lev*> Gen_levels(const Lst* levs);
std::vector<Ins*> Gen_instructions(const Lev* lev);
std::vector<Ins*> Gen_workerInstructions(const Lev* lev);
std::vector<Ins*> Gen_workerInstructionsUnder(Obj* root);
bool Gen_holdsMod(const Lst* mods, const Mod* mod);

// The program's modules by name and by number, built once, so that a walk
// over the modules that follows the routines they pass as EXTERNAL actual
// arguments stays linear.
class ModIndex {
public:
    explicit ModIndex(Prog* prog);
    // The modules of the program a module names in EXTERNAL statements: of
    // every EXTERNAL local when used is null, else of those in used (a set
    // over global numbers and the module's locals from nvg on), where a
    // module's own number counts too. A dummy procedure and a routine from
    // outside the program name none.
    std::vector<Mod*> externalMods(const Mod* mod, const Vec* used) const;

private:
    Prog* prog_;
    std::unordered_map<std::string, Mod*> byName_;
    std::unordered_map<std::int32_t, Mod*> byNum_;
};


}  // namespace zarn
