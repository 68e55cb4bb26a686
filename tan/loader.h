// The scheduler's loaders of the analysis database into the program model:
// loadTanDatabase reads the global files (source files, global names with
// their types, kinds and sizes, the modules with their line ranges and call
// graph, COMMON sizes) and runs Mod_loadTan for every module, which reads the
// module's names, statements with their times, DO loops and calls, LPF tree,
// pragma texts and construct descriptions.
#pragma once

namespace zarn {

struct Dol;
struct DoLoopRecord;
struct Mod;
struct Prog;

namespace tan {

void loadTanDatabase(Prog* prog);
void Prog_rdFileNames(Prog* prog);
void Mod_loadTan(Mod* mod, Prog* prog);
// A DO statement's loop record from %d.do.
void Dol_rdDo(const DoLoopRecord& record, Dol* dol);
// The scheduler's reader of %d.des: descriptor items, user types and splits
// of the module's constructs.
void Mod_rdDes(Mod* mod, Prog* prog);

}  // namespace tan
}  // namespace zarn
