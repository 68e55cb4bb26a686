// Scheduling a program: the crossing check, each execution model's
// configurations and the best of them, the choice between DYNAMIC and FLOW,
// the job-start rule, and the summary flags and places of the result.
#include <optional>
#include <vector>

#include "base/berror.h"
#include "flow/support/app_errors.h"
#include "flow/support/progress.h"
#include "tan/sched/common.h"

namespace zarn::tan {

namespace {

// Crossing pragmas: a user's parallel instruction with another one below it,
// in its own body or in a module it calls, directly or through further
// calls. The generated program runs a worker's part sequentially, so it
// cannot honour the inner one; rather than drop one of the user's requests
// unsaid, the run ends naming both. (Within one module the parallelism
// analysis already refuses such pragmas; through calls only this check
// sees them.)
class CrossingCheck {
public:
    explicit CrossingCheck(Prog* prog) : prog_(prog) {}

    void run() {
        Lst_each<Mod>(prog_->mods.get(), [&](Mod* mod) {
            Lpf_eachNode(mod, [&](Obj* node) {
                if (!Node_isIns(node) || !isUserParallel(static_cast<Ins*>(node))) return;
                auto* outer = static_cast<Ins*>(node);
                if (Ins* inner = finder_.below(outer)) report(outer, inner);
            });
        });
    }

private:
    void report(const Ins* outer, const Ins* inner) {
        auto fileOf = [&](const Ins* ins) {
            const File* f = Prog_fileOfLine(prog_, static_cast<std::int32_t>(ins->start));
            return f ? Str_s(&f->name) : "";
        };
        auto lineOf = [&](const Ins* ins) {
            return static_cast<long>(Prog_oriLine(prog_, static_cast<std::int32_t>(ins->start)));
        };
        Err_prn(AppErr_crossingPragmas, fileOf(outer), lineOf(outer), fileOf(inner), lineOf(inner));
    }

    Prog* prog_;
    UserParallelFinder finder_;
};

// Tries the configurations in turn and returns the gain of each; stops
// after the first when every one would decide alike. Nothing after an
// internal error.
std::optional<std::vector<double>> tryConfigs(Prog* prog) {
    const std::size_t maxNumConfs = prog->mods->len;
    std::vector<double> gains;
    for (int k = 0;; ++k) {
        if (!Sched_config(prog, k)) break;
        Sched_totals(prog);
        gains.push_back(prog->gain);
        if (k == 0 && modelPass(prog).lastConfigIndependent) break;
        if (gains.size() > maxNumConfs) {
            Flow_internal(unitSched, "numConfs <= maxNumConfs");
            return std::nullopt;
        }
    }
    return gains;
}

bool holdsUserParallel(Prog* prog) {
    bool found = false;
    Lst_each<Mod>(prog->mods.get(), [&](Mod* mod) {
        if (!found)
            found = Lpf_anyNode(mod, [](Obj* node) {
                return Node_isIns(node) && isUserParallel(static_cast<Ins*>(node));
            }) != 0;
    });
    return found;
}

// Every node sequential as after a run that found nothing worth running in
// parallel: decisions and summary flags cleared, each level's and
// instruction's timing kept for the reports.
void makeSequential(Prog* prog) {
    auto seq = [](Obj* node) {
        LB* lb = lbOf(node);
        clearFlags(lb, LBFlag_resetMask);
        if (node->isA == InsClass) static_cast<Ins*>(node)->wtype = InsWType_undef;
        if (node->isA == ModClass) static_cast<Mod*>(node)->hasWrk = -1;
        lb->place = LBPlace_noBelong;
    };
    Lst_each(prog->mods.get(), [&](Obj* mod) { eachInSubtree(mod, seq); });
    Sched_totals(prog);
}

// The execution model asked for, or for the automatic choice the one of
// the larger gain (FLOW among equals), scheduled; false after an internal
// error.
bool scheduleModel(Prog* prog, Env* env) {
    switch (env->fgc) {
    case EnvModel_dynamic:
    case EnvModel_flow: Sched_model(prog); break;
    case EnvModel_auto: {
        env->fgc = EnvModel_dynamic;
        Sched_model(prog);
        double gDyn = prog->gain;
        env->fgc = EnvModel_flow;
        Sched_model(prog);
        double gFlow = prog->gain;
        if (gDyn > gFlow) {
            env->fgc = EnvModel_dynamic;
            Sched_model(prog);
        }
        break;
    }
    default: Flow_internal(unitSched, "Fals"); return false;
    }
    return true;
}

// Starting the parallel job on its nodes costs time no level counts: a
// program that gains no more than that runs faster as it is, and stays
// sequential, unless the user typed a parallel instruction. The automatic
// choice then takes FLOW, as it does when nothing is worth running in
// parallel. Only gains the program's own figures support pay for it: the
// time of a level over a loop whose count the front end assumed (the mean
// extent of the program's arrays, for bounds read at run time) may be wrong
// by any factor, and a parallel program that loses is far slower than the
// sequential one.
//
// The levels left out for want of counts, and the loops whose counts they
// rest on, are flagged in the kept model: the reports and the pragma copies
// name those loops, where a user who knows the problem's sizes gives each
// count with REPEATED.
void applyJobStart(Prog* prog, Env* env, int asked) {
    const double jobStart = env->jobStartTime + env->jobStartPerNode * env->numProcs;
    if (jobStart <= 0 || holdsUserParallel(prog)) return;
    std::vector<UnstatedLevel> dropped;
    if (Sched_knownGain(prog, &dropped) > jobStart) return;
    if (asked == EnvModel_auto && env->fgc != EnvModel_flow) {
        env->fgc = EnvModel_flow;
        Sched_model(prog);
    }
    makeSequential(prog);
    if (dropped.empty()) return;
    for (const UnstatedLevel& level : dropped) {
        setFlags(level.lev->lb.get(), LBFlag_restsOnUnstatedCount);
        for (std::int32_t line : level.loops) {
            HeldStat stat(prog, line);
            if (stat && stat->ins) setFlags(stat->ins->lb.get(), LBFlag_countUnstated);
        }
    }
    // The user who gives those counts runs the scheduler again, and its
    // figures then rest on the other guessed counts: ask for the ones that
    // carry the estimate in the same advice, so that one round gives an
    // estimate the run bears out.
    for (std::int32_t line : Sched_estimateLoops(prog)) {
        HeldStat stat(prog, line);
        if (stat && stat->ins) setFlags(stat->ins->lb.get(), LBFlag_countCarriesEstimate);
    }
}

// The flags of an earlier scheduling (the other pass) do not hold for this one.
void clearUnstatedFlags(Prog* prog) {
    auto clear = [](Obj* node) {
        clearFlags(lbOf(node), LBFlag_restsOnUnstatedCount | LBFlag_countUnstated | LBFlag_countCarriesEstimate);
    };
    Lst_each(prog->mods.get(), [&](Obj* mod) { eachInSubtree(mod, clear); });
}

}  // namespace

void Sched_model(Prog* prog) {
    Mes_progress(prog, MesProgress_scheduling);
    // What a model pass finds holds for this model only.
    ModelPass& pass = modelPass(prog);
    pass = ModelPass{};
    pass.touched.build(prog);
    findReachedFromIo(prog);
    findPragmaBelow(prog);
    Sched_reset(prog);
    if (Env_isSwt(EnvSwt_fs)) {
        Sched_config(prog, -1);
        Sched_totals(prog);
        return;
    }
    std::optional<std::vector<double>> tried = tryConfigs(prog);
    if (!tried) return;
    const std::vector<double>& gains = *tried;
    if (gains.empty()) {
        Sched_totals(prog);
        return;
    }
    std::size_t best = 0;
    double maxGain = resetGain;
    for (std::size_t k = 0; k < gains.size(); ++k)
        if (gains[k] > maxGain) {
            maxGain = gains[k];
            best = k;
        }
    Sched_reset(prog);
    Sched_config(prog, static_cast<int>(best));
    Sched_totals(prog);
    if (prog->gain != maxGain) Flow_internal(unitSched, "prog->gain == maxGain");
}

void Sched_run(Prog* prog) {
    Env* env = Env_current();
    Mes_progress(prog, MesProgress_scheduling);
    CrossingCheck(prog).run();
    SchedState& state = schedState(prog);
    state.broadcastLines.clear();
    const int asked = env->fgc;
    clearUnstatedFlags(prog);
    if (!scheduleModel(prog, env)) return;
    applyJobStart(prog, env, asked);
    Sched_propagateFlags(prog, prog->mainMod, 0, 0);
    prog->hasPrag = flagged(prog->mainMod->lb.get(), LBFlag_inPragPath) ? 1 : 0;
    Vec mst;
    Vec wrk;
    Vec_setSize(&mst, static_cast<std::uint32_t>(prog->nvg));
    Vec_setSize(&wrk, static_cast<std::uint32_t>(prog->nvg));
    Sched_place(prog, prog->mainMod, 0, &mst, &wrk);
    // What the pass found is of no use once the program is decided.
    state.pass = ModelPass{};
    state.broadcastLines.clear();
}

}  // namespace zarn::tan
