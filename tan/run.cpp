// The scheduler's program: error sets, banner, options, database, the
// normal and draft passes with their reports and model files, exit status.
#include "tan/run.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/berror.h"
#include "base/libpath.h"
#include "flow/load/db_files.h"
#include "flow/lpf/tree.h"
#include "flow/options/env.h"
#include "flow/prog/count_reach.h"
#include "flow/prog/prog.h"
#include "flow/report/schedule_report.h"
#include "flow/run/run.h"
#include "flow/support/app_errors.h"
#include "flow/support/progress.h"
#include "tan/io_check.h"
#include "tan/loader.h"
#include "tan/options.h"
#include "tan/sched.h"
#include "zivid/directory_mark.h"

namespace zarn::tan {

void preparePass(Prog* prog, bool draft) {
    Lst_each(prog->mods.get(), [&](Obj* mod) {
        Lpf_eachNode(mod, [&](Obj* node) {
            if (!Node_isIns(node)) return;
            auto* ins = static_cast<Ins*>(node);
            if (ins->savedType != InsType_seqDo || ins->utype == InsUType_userSeqDo) return;
            LB* lb = ins->lb.get();
            if (draft) {
                ins->type = InsType_parDo;
                LB_unsetFlag(lb, LBFlag_no_par);
            } else {
                ins->type = ins->savedType;
                if (LB_isFlag(lb, LBFlag_savedNoPar)) LB_setFlag(lb, LBFlag_no_par);
                else LB_unsetFlag(lb, LBFlag_no_par);
            }
        });
    });
}

namespace {

// The loops whose counts the program does not state and on which the gain
// of a level kept sequential rests, one a line, for message 25: the place
// where a REPEATED count would let the level run in parallel. Then those
// whose guessed counts carry the estimated time, so that the figures of the
// next run rest on the user's counts.
std::string unstatedCountsText(Prog* prog) {
    std::vector<std::int32_t> loops;
    for (const UnstatedLevel& level : Prog_unstatedLevels(prog))
        loops.insert(loops.end(), level.loops.begin(), level.loops.end());
    std::sort(loops.begin(), loops.end());
    loops.erase(std::unique(loops.begin(), loops.end()), loops.end());
    std::vector<std::int32_t> estimate;
    for (std::int32_t line : Prog_estimateLoops(prog))
        if (!std::binary_search(loops.begin(), loops.end(), line)) estimate.push_back(line);
    std::string text;
    if (!loops.empty()) {
        text += "\n\t      Give a count with REPEATED for each loop whose count the\n\t      program does not state:";
        for (std::int32_t line : loops) text += "\n\t        " + Prog_loopText(prog, line);
    }
    if (!estimate.empty()) {
        text += loops.empty() ? "\n\t      Give a count with REPEATED for each loop whose guessed count"
                                "\n\t      carries the estimated time:"
                              : "\n\t      and for each loop whose guessed count carries the estimated"
                                "\n\t      time:";
        for (std::int32_t line : estimate) text += "\n\t        " + Prog_loopText(prog, line);
    }
    return text;
}

// The reports of the requested pass; 127 when nothing was parallelized and
// the user asked for more than analysis or pragma copies.
int writeReports(Prog* prog) {
    Env* env = Env_current();
    bool parallelized = Prog_isWrkLower(prog) != 0;
    if (Env_isSwt(EnvSwt_ls) || !parallelized) {
        if (!parallelized) Env_setSwt(EnvSwt_lsExtended);
        Lpf_wrtReport(prog, 0);
    }
    if (Env_isSwt(EnvSwt_lr)) Lpf_wrtReport(prog, 1);
    if (parallelized || Env_isSwt(EnvSwt_an) || Env_isSwt(EnvSwt_pio)) return 0;
    Path* path = Path_new_ddfe("", Str_s(&env->tgDir), Str_s(&prog->prj->name), ".SCH");
    Err_prn(AppErr_notEfficient, path ? Path_merge(path) : "", unstatedCountsText(prog).c_str());
    Path_del(path);
    return notParallelized;
}

}  // namespace

int runScheduler(int argc, char** argv) {
    AppErr_register();
    // Everything this run builds lives in `run` and goes with it, its name
    // and its message digit too.
    ModelRun run(tan::Env_new());
    RunScope use(run);
    run.messageModule = 5;
    Env_setProgramName(argc > 0 ? argv[0] : "zarn.tan");
    if (argc <= 1) {
        printBanner();
        return 0;
    }
    Env* env = run.env();
    Prog* prog = Prog_new();
    Env_parseOptions(prog, argc, argv);
    if (!stageMayUseDatabase(Str_s(&env->tmpDir))) Err_prn(AppErr_illegalDatabase, kNotADatabaseDirectory);
    loadTanDatabase(prog);
    Sched_markCountOrigins(prog);
    tan::Env_checkIoArrays(prog);

    int requested = Env_isSwt(EnvSwt_draft) ? 1 : 0;
    int status = 0;
    for (int pass = 0; pass <= 1; ++pass) {
        env->fgc = env->oriFgc;
        Mes_progress(prog, MesProgress_pass, static_cast<long>(pass + 1));
        if (pass == 0) Env_unsetSwt(EnvSwt_draft);
        else Env_setSwt(EnvSwt_draft);
        preparePass(prog, pass == 1);
        Sched_run(prog);
        if (pass == requested) status = writeReports(prog);
        // The generator would otherwise read the model of an earlier run.
        if (!Prog_save(prog)) {
            const char* model = Env_isSwt(EnvSwt_draft) ? draftModelFileName : modelFileName;
            Err_prn(ErrWriteFile, Flow_dbPath(model).c_str());
            normalExitWithCode(-6);
        }
    }
    // "Done" is the last word about the program, said while it is held.
    Mes_progress(prog, MesProgress_done);
    Prog_del(prog);
    return status;
}

}  // namespace zarn::tan
