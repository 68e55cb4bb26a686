// The main sequence of zarn.gen: options, the saved model, then pragma
// copies or the parallel program, and the exit status.
#include "gen/frame/run.h"

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "base/berror.h"
#include "base/str.h"
#include "flow/load/stat_loader.h"
#include "flow/lpf/nodes.h"
#include "flow/module/mod.h"
#include "flow/options/env.h"
#include "flow/options/env_options.h"
#include "flow/output/out.h"
#include "flow/prog/prog.h"
#include "flow/run/run.h"
#include "flow/support/app_errors.h"
#include "flow/support/progress.h"
#include "flow/support/unit.h"
#include "zivid/nfile.h"
#include "gen/frame/reader.h"
#include "gen/names/decls.h"
#include "gen/names/model.h"
#include "gen/names/user_names.h"
#include "gen/pragma/pragma_copy.h"
#include "gen/sides/master.h"
#include "gen/sides/worker.h"
#include "gen/support/support.h"
#include "zivid/directory_mark.h"

namespace zarn {

namespace {

// DYNAMIC: the modules that input/output statements call, directly or
// through other modules. Only the master node executes those statements.
std::set<const Mod*> modsCalledFromIo(Prog* prog) {
    std::set<const Mod*> found;
    std::vector<Mod*> pending;
    if (!is1src()) return found;
    auto reach = [&](Mod* callee) {
        if (callee && found.insert(callee).second) pending.push_back(callee);
    };
    Lst_each<Mod>(prog->mods.get(), [&](Mod* mod) {
        for (std::int32_t line = mod->firstLine; line <= mod->lastLine; ++line) {
            if (!Prog_hasStat(prog, line)) continue;
            HeldStat stat(prog, line);
            if (stat && Gen_isIoStat(stat.get()) && stat->ins && stat->ins->calls)
                Lst_each<Mod>(stat->ins->calls.get(), reach);
        }
    });
    while (!pending.empty()) {
        Mod* mod = pending.back();
        pending.pop_back();
        Lst_each<Mod>(mod->calls.get(), reach);
    }
    return found;
}

}  // namespace

bool Gen_refuseUnsafeModules(Prog* prog) {
    bool refused = false;
    const std::set<const Mod*> fromIo = modsCalledFromIo(prog);
    Lst_each<Mod>(prog->mods.get(), [&](Mod* mod) {
        if (!Mod_hasWrk(mod, prog)) return;
        // A level that calls a dummy procedure stays on the master alone;
        // the rest of the module is checked as it is then.
        refused = Wrk_keepProcedureLevels(prog, mod) || refused;
        refused = Wrk_keepUnboundedDummyLevels(prog, mod) || refused;
        refused = Wrk_keepAssignLevels(prog, mod) || refused;
        refused = Wrk_keepNonIntegerSplitLevels(prog, mod) || refused;
        if (!Mod_hasWrk(mod, prog)) return;
        bool unsafe = Mst_checkIntrinsics(prog, mod);
        unsafe = Wrk_checkUnknownSizes(prog, mod) || unsafe;
        unsafe = Wrk_checkAssumedLengthArrays(prog, mod) || unsafe;
        if (fromIo.count(mod)) {
            Gname* g = Prog_gname(prog, mod->num);
            Err_prn(AppErr_calledFromIo, g ? Str_s(&g->name) : "");
            unsafe = true;
        }
        if (!unsafe) return;
        Lpf_eachNode(mod, [](Obj* node) {
            if (Node_isWrk(node)) Ins_setWtype(static_cast<Ins*>(node), InsWType_undef);
        });
        refused = true;
    });
    if (!refused) return true;
    // Every module answers again whether it has worker parts.
    Lst_each<Mod>(prog->mods.get(), [](Mod* mod) { mod->hasWrk = -1; });
    bool any = false;
    Lst_each<Mod>(prog->mods.get(), [&](Mod* mod) { any = any || Mod_hasWrk(mod, prog); });
    return any;
}

void Gen_writeProgram(Prog* prog) {
    Mst_analyse(prog);
    Wrk_analyse(prog);
    Mes_progress(prog, MesProgress_pass, 8L);
    Mst_writeProgram(prog);
    if (is2src()) Wrk_writeProgram(prog);
    Mst_copyBlockData(prog);
    Sup_writeSupport(prog);
    Lst_each<Mod>(prog->mods.get(), [&](Mod* mod) {
        Mes_progress(prog, MesProgress_module, mod);
        Out_nextFiles(0);
        Mst_writeMod(prog, mod);
        Wrk_writeMod(prog, mod);
    });
    Out_endPrj();
    Out_close();
    Wrk_clean(prog);
    Mst_clean(prog);
}

int runGenerator(int argc, char** argv) {
    name_of_me = program_number::generator;
    AppErr_register();
    // Everything this run builds lives in `run` and goes with it, its name
    // for the banner too.
    ModelRun run;
    RunScope use(run);
    Env_setProgramName(argc > 0 ? argv[0] : "zarn.gen");
    if (argc <= 1) {
        std::fprintf(stderr, "%s %s\n%s\n", Env_programName(), Env_version, Env_notice);
        normalExitWithCode(0);
    }
    Prog* prog = Prog_new();
    // Options that cannot be taken have been reported as fatal.
    if (!Env_parseOptions(prog, argc, argv)) normalExitWithCode(-6);
    if (!stageMayUseDatabase(Str_s(&Env_current()->tmpDir))) {
        Err_prn(AppErr_illegalDatabase, kNotADatabaseDirectory);
        normalExitWithCode(-6);
    }
    // A model that cannot be read has been reported as fatal.
    if (!Prog_load(prog)) normalExitWithCode(-6);
    int status = 0;
    if (Env_isSwt(EnvSwt_pio)) {
        Prog_loadStats(prog);
        In_open(prog);
        Prag_writeCopies(prog);
        Out_close();
        In_close();
    } else if (Env_isNotSwt(EnvSwt_an) && Prog_isWrkLower(prog)) {
        Prog_loadStats(prog);
        // The user's names that meet generated ones are respelled before
        // anything is written, so every writer sees the fresh spellings.
        const UserNames names = UserNames::of(prog);
        for (const std::string& routine : names.outsideRoutines())
            Err_prn(AppErr_routineNamedLikeGenerated, routine.c_str());
        names.applyTo(prog);
        if (!names.outsideRoutines().empty()) {
            status = genNameRefused;
        } else {
            // The checks read statements' texts through the reader too.
            In_open(prog, &names);
            if (Gen_refuseUnsafeModules(prog)) {
                Gen_writeProgram(prog);
            } else {
                Err_prn(AppErr_notParallelized, Str_s(&prog->prj->name));
                status = genNotParallelized;
            }
            In_close();
        }
    } else if (!Prog_isWrkLower(prog)) {
        Err_prn(AppErr_notParallelized, Str_s(&prog->prj->name));
        status = genNotParallelized;
    }
    Mes_progress(prog, MesProgress_done);
    Prog_del(prog);
    return status;
}

}  // namespace zarn
