// The scheduler's loader of the global database files: source files, global
// names, modules and their call graph, and the sizes of COMMON blocks; the
// modules themselves are read by module_loader.cpp.
#include "tan/loader.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/berror.h"
#include "base/libpath.h"
#include "flow/load/db_files.h"
#include "flow/load/stat_loader.h"
#include "flow/lpf/tree.h"
#include "flow/options/env.h"
#include "flow/prog/prog.h"
#include "flow/support/app_errors.h"
#include "flow/support/progress.h"
#include "formats/data/known_counts_file.h"
#include "formats/data/length_file.h"
#include "formats/syntax/global_names.h"
#include "formats/syntax/global_sets.h"
#include "formats/syntax/joined_source.h"
#include "formats/syntax/mod_line_record.h"
#include "formats/syntax/name_ids.h"
#include "formats/syntax/module_call_list.h"
#include "formats/syntax/type_codes.h"
#include "tan/sched.h"
#include "zivid/nfile.h"

namespace zarn::tan {

namespace {

template <class F>
void forEachMod(Prog* prog, F&& f) {
    Lst_each<Mod>(prog->mods.get(), f);
}

// The module of a global number, through its Gname.
Mod* moduleOf(const Prog* prog, std::int32_t num) {
    // A number outside the table, such as -1 or a local name's, gives null, as does a global that
    // has no module attached.
    if (num < 0 || num >= prog->nvg) return nullptr;
    Gname* g = GnameArr_e(prog->gnames.get(), num);
    return g ? g->mod : nullptr;
}

// The test for a negative number comes before the cast, which would turn -1 into a huge bit index.
bool bit(const Vec& v, std::int32_t i) { return i >= 0 && Vec_bit(&v, static_cast<std::uint32_t>(i)); }

// The global names with their types and kinds; the main program's number,
// or -1 when there is none.
std::int32_t readGlobalNames(Prog* prog) {
    // Needs isMod, isBlockData and isCom filled beforehand, because the kind of a name is taken
    // from them. A failed read or a bad code also returns -1, the same as a missing main program.
    std::string gnPath = Flow_dbPath("0.gn");
    std::string tgnPath = Flow_dbPath("0.tgn");
    auto gn = Flow_readDbFile(gnPath);
    if (!gn) return -1;
    auto codes = Flow_decodeDbFile<std::vector<std::int32_t>>(tgnPath, decodeTypeCodes);
    if (!codes) return -1;
    std::vector<std::string> names = decodeGlobalNames(*gn);
    // The type table may be longer than the list of names but not shorter, because it is indexed
    // by name number below.
    if (codes->size() < names.size()) {
        Flow_damaged(tgnPath);
        return -1;
    }
    std::int32_t main = -1;
    prog->nvg = 0;
    for (const std::string& name : names) {
        std::int32_t num = prog->nvg;
        if (name == "*main") main = num;
        Gname* g = Gname_new(num, name.c_str());
        if (!g) return -1;
        std::int32_t code = (*codes)[static_cast<std::size_t>(num)];
        // A positive code is the length of a character name: 8 means character of length 8. Zero
        // or a negative code is the negated type number, so -5 means type 5.
        if (code > 0) {
            g->dtype = typeNumberCharacter;
            g->len = code;
        } else if (code >= -kLastTypeNumber) {
            g->dtype = -code;
        } else {
            // The name is not in the table yet, so it has to be deleted here.
            Gname_del(g);
            Flow_internal(unitProg, "-37 <= code");
            return -1;
        }
        // The sets are asked first; an "@" in the name decides only for a name that is in none of
        // them.
        if (bit(prog->isMod, num)) {
            g->gtype = gt_mod;
        } else if (bit(prog->isBlockData, num)) {
            g->gtype = gt_blockData;
        } else if (bit(prog->isCom, num)) {
            g->gtype = gt_com;
            // A block is its own parent, while its members get the block's number in
            // linkCommonMembers.
            g->parent = num;
        } else if (name.find('@') != std::string::npos) {
            g->gtype = gt_frog;
            Vec_set(&prog->isFrog, static_cast<std::uint32_t>(num));
        }
        GnameArr_addAt(prog->gnames.get(), g, num);
        ++prog->nvg;
    }
    prog->nvg2 = prog->nvg;
    return main;
}

// The members of COMMON blocks whose members are global names of their own.
void linkCommonMembers(Prog* prog) {
    // Blocks are found by name, since a member refers to its block only through the text before
    // its "@".
    std::unordered_map<std::string, std::int32_t> blocks;
    for (std::int32_t k = 2; k < prog->nvg; ++k)
        if (bit(prog->isCom, k)) blocks.emplace(Str_s(&Prog_gname(prog, k)->name), k);
    for (std::int32_t i = 2; i < prog->nvg; ++i) {
        if (!bit(prog->isFrog, i)) continue;
        Gname* member = Prog_gname(prog, i);
        std::string name = Str_s(&member->name);
        std::size_t at = name.find('@');
        // The first character and everything from the "@" on are cut off: with "@" at index 4,
        // characters 1 to 3 are the block name. An "@" at index 0 is ruled out first, as at - 1
        // would wrap.
        auto block = at == std::string::npos || at < 1 ? blocks.end() : blocks.find(name.substr(1, at - 1));
        if (block == blocks.end()) {
            Flow_internal(unitProg, "com != NULL");
            return;
        }
        // The mark makes sizeCommons pass over this block, which therefore keeps the size read
        // from 0.len.
        Vec_set(&prog->isInvCom, static_cast<std::uint32_t>(block->second));
        member->parent = block->second;
        Vec_set(&Prog_gname(prog, block->second)->frogs, static_cast<std::uint32_t>(i));
    }
}

// The modules and their line ranges from 0.mod.
bool readModules(Prog* prog, std::int32_t main) {
    // The records are walked as a small state machine: open is the unit between its first record
    // and its end record, and null between units.
    auto records = Flow_decodeDbFile<std::vector<ModLineRecord>>(Flow_dbPath("0.mod"), decodeModLineRecords);
    if (!records) return false;
    Mod* open = nullptr;
    // Pragma lines before the first unit's header belong to that unit.
    std::int32_t pendingFirst = -1;
    for (const ModLineRecord& r : *records) {
        if (r.beg < 0) {
            Flow_internal(unitProg, "rec.beg >= 0");
            return false;
        }
        auto beg = static_cast<std::uint32_t>(r.beg);
        // Zero means that no line has been seen. The large start value lets the next comparison
        // take the first record's line, whatever it is.
        if (prog->firstLine == 0) prog->firstLine = (1 << 30) - 1;
        if (beg < static_cast<std::uint32_t>(prog->firstLine)) prog->firstLine = r.beg;
        if (beg > static_cast<std::uint32_t>(prog->lastLine)) prog->lastLine = r.beg;
        Mes_progress(prog, MesProgress_line, static_cast<long>(r.beg), 0);
        File* file = Prog_fileOfLine(prog, r.beg);
        if (file) Mes_progress(prog, MesProgress_file, Str_s(&file->name));
        auto kind = static_cast<ModLineKind>(r.kind);
        if (kind == ModLineKind::unitHeader) {
            // A header inside a unit that has not ended is refused, so units cannot nest.
            if (r.num < 0 || open) {
                Flow_internal(unitProg, "rec.num >= 0 && mod == NULL");
                return false;
            }
            std::int32_t first = pendingFirst >= 0 ? pendingFirst : r.beg;
            pendingFirst = -1;
            open = Mod_new_a(r.num, first, r.beg);
            if (!open) return false;
            Mes_progress(prog, MesProgress_module, open);
            continue;
        }
        if (!open) {
            if (kind == ModLineKind::pragma) {
                if (pendingFirst < 0) pendingFirst = r.beg;
                continue;
            }
            // Statements before the first unit's header are the main program's.
            open = Mod_new_a(main, pendingFirst >= 0 ? pendingFirst : r.beg, r.beg);
            // The pending line is used up here, so that it cannot become the start of the next
            // unit too.
            pendingFirst = -1;
            if (!open) return false;
            Mes_progress(prog, MesProgress_module, open);
        }
        if (kind == ModLineKind::statementFunction) open->hasStrFun = 1;
        if (kind == ModLineKind::data) open->hasData = 1;
        if (kind == ModLineKind::end) {
            open->lastLine = r.beg;
            Mod* mod = open;
            // Cleared before the module enters the list, so that the delete after the loop cannot
            // reach a listed module.
            open = nullptr;
            ModLst_app(prog->mods.get(), mod);
            if (mod->num == main) prog->mainMod = prog->lpf = mod;
            // The number is checked against the table and the name's kind, because the link set
            // below is what moduleOf follows for calls and loading.
            Gname* g = mod->num >= 0 && mod->num < prog->nvg ? GnameArr_e(prog->gnames.get(), mod->num) : nullptr;
            if (!g || (g->gtype != gt_mod && g->gtype != gt_blockData)) {
                Flow_internal(unitProg, "gname->gtype == gt_mod || gname->gtype == gt_blockData");
                return false;
            }
            g->mod = mod;
        }
    }
    // A unit with no end record never entered the list, so it is dropped here; this does not fail
    // the load.
    if (open) Mod_del(open);
    return true;
}

// The callees of every module from 0.mln.
bool readCalls(Prog* prog) {
    auto lists = Flow_decodeDbFile<std::vector<ModuleCallList>>(Flow_dbPath("0.mln"), decodeModuleCallLists);
    if (!lists) return false;
    // One set per caller, so that a callee repeated in 0.mln is appended to the call list once.
    std::unordered_map<Mod*, std::unordered_set<Mod*>> called;
    for (const ModuleCallList& list : *lists) {
        // Relies on the links made by readModules; a caller without a loaded module ends the load.
        Mod* caller = list.module >= 0 ? moduleOf(prog, list.module) : nullptr;
        if (!caller) {
            Flow_internal(unitProg, "pn >= 0 && mod != NULL");
            return false;
        }
        for (std::int32_t cn : list.callees) {
            if (cn < 0) {
                Flow_internal(unitProg, "cn >= 0");
                return false;
            }
            // A local name (kLocalBase and above) names no module of the program.
            if (cn >= kLocalBase || bit(prog->isUnknownMod, cn)) continue;
            Mod* callee = moduleOf(prog, cn);
            // A callee without a module, such as a global that is no program unit, is passed over
            // without an error.
            if (callee && called[caller].insert(callee).second) ModLst_app(caller->calls.get(), callee);
        }
    }
    return true;
}

// The units that cannot be reached from the main program, and the modules
// that are no program units (BLOCK DATA).
void markUnused(Prog* prog) {
    // After this call isUnusedMod is read as the set of reachable modules. It is copied, cleared
    // and refilled with the rest of isMod: with modules 2, 3 and 5 and 2 and 5 reachable, only 3
    // is set.
    Prog_markUsed(prog, prog->mainMod);
    Vec reachable;
    Vec_as(&reachable, &prog->isUnusedMod);
    Vec_clean(&prog->isUnusedMod);
    for (std::uint32_t i = 0; i < Vec_bits(&prog->isMod); ++i)
        if (Vec_bit(&prog->isMod, i) && !Vec_bit(&reachable, i)) Vec_set(&prog->isUnusedMod, i);
    forEachMod(prog, [&](Mod* mod) {
        if (!bit(prog->isMod, mod->num)) Vec_set(&prog->isUnusedMod, static_cast<std::uint32_t>(mod->num));
    });
}

void markUsedTypes(Prog* prog) {
    // These types count as used even if no local name has them; the tm switch adds its own below.
    for (int t : {typeNumberInteger, typeNumberInteger4, typeNumberLogical4, typeNumberCharacter}) Vec_set(&prog->isUsedType, static_cast<std::uint32_t>(t));
    if (Env_isSwt(EnvSwt_tm))
        for (int t : {typeNumberInteger4, typeNumberReal8}) Vec_set(&prog->isUsedType, static_cast<std::uint32_t>(t));
    forEachMod(prog, [&](Mod* mod) {
        const Arr* lnames = mod->lnames.get();
        // Both bounds belong to the array, and a slot may be empty.
        for (std::int32_t k = lnames->low; k <= lnames->up; ++k) {
            Lname* ln = LnameArr_e(lnames, k);
            if (ln && ln->type >= 0) Vec_set(&prog->isUsedType, static_cast<std::uint32_t>(ln->type));
        }
    });
    // Comes last, since a local name of type 0 passes the test above and would have set the bit.
    Vec_unset(&prog->isUsedType, 0);
}

// Each COMMON block takes the largest size any module gives it.
void sizeCommons(Prog* prog) {
    for (std::uint32_t j = 0; j < Vec_bits(&prog->isCom); ++j) {
        // Blocks whose members are global names were marked by linkCommonMembers and are not
        // resized.
        if (!Vec_bit(&prog->isCom, j) || Vec_bit(&prog->isInvCom, j)) continue;
        std::int32_t max = 0;
        bool held = false;
        forEachMod(prog, [&](Mod* mod) {
            Com* com = ComLst_mem(mod->coms.get(), Com_key(static_cast<std::int32_t>(j)));
            if (!com) return;
            // Kept apart from max, because a block that is declared with size 0 must be told from
            // one that no module declares.
            held = true;
            max = std::max(max, Com_size(com, mod));
        });
        Gname* g = GnameArr_e(prog->gnames.get(), static_cast<std::int32_t>(j));
        if (!g) {
            Flow_internal(unitProg, "gname != NULL");
            return;
        }
        // A block that only BLOCK DATA units declare is in no loaded module:
        // it keeps the size the data-usage analysis gave it.
        if (!held) continue;
        // The size from 0.len may not exceed what the modules declare; a larger one means that the
        // files disagree.
        if (g->size > max) {
            Flow_internal(unitProg, "gname->size <= max");
            return;
        }
        g->size = max;
        // A second walk is needed because the maximum is known only after the first: sizes 40 and
        // 64 in two modules both become 64.
        forEachMod(prog, [&](Mod* mod) {
            Com* com = ComLst_mem(mod->coms.get(), Com_key(static_cast<std::int32_t>(j)));
            if (!com) return;
            if (com->size > max) Flow_internal(unitProg, "com->size <= max");
            com->size = max;
        });
    }
}

// The loops whose counts the data-usage analysis found known when the
// program is compiled count as known here, as constant bounds do. A
// database without the file (one its analysis did not write) has none.
void readKnownCounts(Prog* prog) {
    const std::string path = Flow_dbPath("0.knc");
    // Opened only to see whether the file exists, so that a missing one ends the step quietly
    // before the decoder asks for it.
    NFILE* probe = nfopen(path, "rb");
    if (!probe) return;
    nfclose(probe);
    auto counts = Flow_decodeDbFile<std::vector<KnownCount>>(path, decodeKnownCounts);
    if (!counts) return;
    for (const KnownCount& c : *counts) Sched_noteKnownCount(prog, c.line);
}

}  // namespace

void Prog_rdFileNames(Prog* prog) {
    auto names = Flow_decodeDbFile<std::vector<std::string>>(Flow_dbPath("0.fn"), decodeFileNames);
    if (!names) return;
    for (std::size_t i = 0; i < names->size(); ++i) {
        // The file's number is its place in 0.fn, counted from 0.
        File* file = File_new(static_cast<std::int32_t>(i));
        if (!file) return;
        Str_as_s(&file->name, (*names)[i].c_str());
        FileLst_app(prog->prj->files.get(), file);
    }
}

void loadTanDatabase(Prog* prog) {
    if (!Prog_check(prog)) return;
    readKnownCounts(prog);
    Prog_rdFileNames(prog);
    Mes_progress(prog, MesProgress_readingDatabase);

    auto sets = Flow_decodeDbFile<GlobalSets>(Flow_dbPath("0.dgn"), decodeGlobalSets);
    if (!sets) return;
    // These sets must be in place before readGlobalNames, which chooses each name's kind from
    // them.
    Vec_fromBytes(&prog->isMod, sets->isMod.bytes);
    Vec_fromBytes(&prog->isCom, sets->isCom.bytes);
    Vec_fromBytes(&prog->isBlockData, sets->isBlockData.bytes);

    std::int32_t main = readGlobalNames(prog);
    if (main < 0) {
        Err_prn(AppErr_noMainModule);
        return;
    }
    auto lengths = Flow_decodeDbFile<std::vector<std::int32_t>>(Flow_dbPath("0.len"), decodeLengths);
    if (!lengths) return;
    // The two files may differ in length; names beyond the shorter one are left without a size
    // from here.
    std::size_t known = std::min(lengths->size(), static_cast<std::size_t>(prog->nvg));
    // The sign is dropped, so a stored -80 gives a size of 80.
    for (std::size_t i = 0; i < known; ++i)
        Prog_gname(prog, static_cast<std::int32_t>(i))->size = std::abs((*lengths)[i]);
    linkCommonMembers(prog);

    Mes_progress(prog, MesProgress_readingSource);
    Mes_progress(prog, MesProgress_pass, 2L);
    const Env* env = Env_current();
    FS* src = FS_open(Str_s(&env->src), "r");
    FS_close(&src);

    if (!readModules(prog, main)) return;
    // 0.mod may lack a complete main unit even if the name exists, and the steps below use mainMod
    // without a check.
    if (!prog->mainMod) {
        Err_prn(AppErr_noMainModule);
        return;
    }
    if (!prog->stups.empty()) {
        Flow_internal(unitProg, "prog->stups == NULL");
        return;
    }
    Prog_newStatTable(prog);
    // A module name with no unit in 0.mod is marked unknown. This has to precede readCalls and the
    // loading loop, which both skip such modules.
    for (std::int32_t i = 2; i < prog->nvg; ++i)
        if (bit(prog->isMod, i) && !moduleOf(prog, i)) Vec_set(&prog->isUnknownMod, static_cast<std::uint32_t>(i));
    if (!readCalls(prog)) return;
    // Follows readCalls, because reachability depends on the call lists built there.
    markUnused(prog);
    // The list is shallow: it only refers to modules, so freeing it leaves them alone.
    Own<Lst, Lst_delShallow> path(Lst_newShallow());
    Prog_mkCallRel(prog, prog->mainMod, path.get());

    // Unreachable modules are loaded too, but unknown ones have nothing to load, and BLOCK DATA
    // units are outside isMod.
    for (std::int32_t i = 2; i < prog->nvg; ++i) {
        if (!bit(prog->isMod, i) || bit(prog->isUnknownMod, i)) continue;
        Mod* mod = moduleOf(prog, i);
        Mod_loadTan(mod, prog);
        // I/O broadcasts are added only to modules that the main program can reach.
        if (!bit(prog->isUnusedMod, i)) Mod_addIoBcast(prog, mod);
    }
    // Has to wait until the modules are loaded, since it goes through their local names.
    markUsedTypes(prog);
    if (Str_len(&prog->prj->name) == 0) {
        Lst* files = prog->prj->files.get();
        // Positions in this list count from 1, unlike the file numbers; an empty list leaves the
        // project without a name.
        File* first = files->len ? FileLst_memInPos(files, 1) : nullptr;
        Path* p = first ? Path_new_s(Str_s(&first->name)) : nullptr;
        if (p) Str_as_s(&prog->prj->name, Path_extfile(p));
        Path_del(p);
    }
    Lpf_linkParents(prog, prog->mainMod);
    prog->seqTime = prog->mainMod->lb->seqTime;
    // Runs after the modules are loaded, since the sizes come from the COMMON blocks each of them
    // holds.
    sizeCommons(prog);
}

}  // namespace zarn::tan
