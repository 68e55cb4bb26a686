// Module readers of the program model: the construct descriptions of a
// module (%d.des) filled into the descriptors and instruction types of
// statements that exist, the names that worker statements use (%d.ins with
// %d.ni), the warning about locals that hide intrinsic functions the
// generated code uses, and the call-graph printers.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <span>
#include <string>

#include "formats/syntax/statement_names_record.h"

namespace zarn {

struct DesConstruct;
struct Lst;
struct Mod;
struct Prog;
struct Stat;
struct Vec;

// What a loader takes from one construct of %d.des (its user type, its
// items) once the statement has a descriptor and a parallel loop its parts
// text; false after an internal error, which ends the reading.
using DesConstructReader = std::function<bool(const DesConstruct& construct, Stat* stat)>;
// The one reader of %d.des, for the generator's and the scheduler's models:
// the header must name the module's dummy arguments; each construct's
// statement is made if the model lacks it, `take` reads the construct, and
// the loop's parts text decides who splits it.
void Mod_rdDesWith(Mod* mod, Prog* prog, const DesConstructReader& take);
// The generator's reader: the items are in the model already; it takes
// their texts for worker and I/O statements, the user type for the others.
void Mod_rdDes(Mod* mod, Prog* prog);
// A construct gives its statement's instruction a user type, or forbids
// parallel execution.
void Des_applyUserType(const DesConstruct& c, Stat* stat, Mod* mod, Prog* prog);
void Mod_rdUsedNames(Mod* mod, Prog* prog);
// The names of a statement's name list as bits of a set: a global g as bit
// g, a local k (NameId kLocalBase + k) as bit nvg + k. A number that is no name
// of the module comes from damage: it is not added, and `damaged` is set.
struct NiNames {
    Vec* set;
    std::int32_t nvg;
    std::int64_t names;  // nvg + the module's locals
    bool damaged = false;

    void add(std::int32_t token);
};
// Adds a name item of a statement's words (an array element with the names
// of its subscripts).
void Mod_addNiName(std::span<const std::int32_t> words, const NameItemWords& item, NiNames& names);
// Whether a name of the module's own (a variable, EXTERNAL or statement
// function; not a reference to the intrinsic itself) has, lower-cased, the
// name of one of `intrinsics`; each such name is reported (warning 24).
// Generated code calling that intrinsic inside the module would reach the
// user's name instead.
[[nodiscard]] bool Mod_hidesIntrinsics(Mod* mod, Prog* prog, const std::set<std::string>& intrinsics);
// Warns about locals named like the intrinsic functions of the generated
// code in a module with worker parts; the module's nvl (0 without them).
std::int32_t Mod_chkIntrNames(Mod* mod, Prog* prog);

[[nodiscard]] int Mod_prnCalls(const Mod* mod);
[[nodiscard]] int ModLst_prnCalls(const Lst* mods);
[[nodiscard]] int ModLst_prnNums(const Lst* mods);

}  // namespace zarn
