// Level scheduling: node decisions bottom-up on the processor-load model,
// configurations of frozen modules, the choice of the execution model, and
// the summary flags and places of the scheduled tree.
#include "tan/sched.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/berror.h"
#include "flow/cost/net.h"
#include "flow/lpf/tree.h"
#include "flow/options/env.h"
#include "flow/prog/prog.h"
#include "flow/stat/stat.h"
#include "flow/support/app_errors.h"
#include "flow/support/progress.h"
#include "formats/syntax/name_ids.h"

namespace zarn::tan {

namespace {

constexpr const char* unitSched = "source/sched";

bool followsCalls(int mode) { return mode == 0 || mode == 4; }

// The search runs over a tree whose records were checked as it was built:
// its hot paths read the schedule attributes and walk the nodes directly,
// without a class check or a callback object per node.
inline LB* lbOf(Obj* node) {
    switch (node->isA) {
    case InsClass: return static_cast<Ins*>(node)->lb.get();
    case LevClass: return static_cast<Lev*>(node)->lb.get();
    default: return static_cast<Mod*>(node)->lb.get();
    }
}
inline bool flagged(const LB* lb, std::uint32_t bits) { return (lb->flags & bits) != 0; }
inline void setFlags(LB* lb, std::uint32_t bits) { lb->flags |= bits; }
inline void clearFlags(LB* lb, std::uint32_t bits) { lb->flags &= ~bits; }

// The node and its subtree in pre-order, called modules not entered.
template <class F>
void eachInSubtree(Obj* node, F& f) {
    f(node);
    Node_forEachChild(node, false, [&](Obj* child) { eachInSubtree(child, f); });
}

bool isWorkerIns(const Obj* node) { return Node_isIns(node) && static_cast<const Ins*>(node)->wtype != InsWType_undef; }

// An instruction a user typed for parallel execution: any user type but
// userSeqDo, which asks for the loop to stay sequential.
bool isUserParallel(const Ins* ins) { return ins->utype != InsUType_undef && ins->utype != InsUType_userSeqDo; }

// Processor-load models of the program's processor count, one made at a
// time and freed with the scope.
struct NetScope {
    Own<Net, Net_del> net;
    explicit NetScope(const Env* env) : net(Net_new(static_cast<std::uint32_t>(env->numProcs))) {}
};

// A statement pinned for the scope.
struct StatScope {
    Prog* prog;
    Stat* stat;
    StatScope(Prog* p, const Ins* ins) : prog(p), stat(Prog_insStat(p, ins)) {}
    ~StatScope() { Prog_releaseStat(prog, stat); }
};

// Places a statement on a fresh model as the split rule says; when that
// gains nothing (and the user gave no parts), as one part instead. The parts
// used and the gain.
std::pair<std::uint32_t, double> placeAlone(Prog* prog, const Env* env, const Stat* stat, double t, int split,
                                            bool keepParts) {
    NetScope n(env);
    auto parts = static_cast<std::uint32_t>(Net_addStat(n.net.get(), prog, stat, split));
    double gain = t - Net_maxLoad(n.net.get());
    if (gain <= 0 && !keepParts) {
        Net_clean(n.net.get());
        parts = static_cast<std::uint32_t>(Net_addStat(n.net.get(), prog, stat, 0));
        gain = t - Net_maxLoad(n.net.get());
    }
    return {parts, gain};
}

// The instructions of a level, in order.
std::vector<Ins*> instructionsOf(Lev* lev) {
    std::vector<Ins*> out;
    Lst_each(lev->inss.get(), [&](Obj* o) { out.push_back(static_cast<Ins*>(o)); });
    return out;
}

// The first user's parallel instruction below a node, calls followed, in
// tree order. A module's answer is kept; a call back into a module being
// walked (recursion) adds nothing, and a module of `skipped` holds none.
class UserParallelFinder {
public:
    explicit UserParallelFinder(const std::unordered_set<const Mod*>* skipped = nullptr) : skipped_(skipped) {}

    Ins* below(Obj* node) {
        Ins* found = nullptr;
        Node_forEachChild(node, true, [&](Obj* child) {
            if (found) return;
            if (child->isA == ModClass) {
                found = in(static_cast<Mod*>(child));
            } else if (Node_isIns(child) && isUserParallel(static_cast<Ins*>(child))) {
                found = static_cast<Ins*>(child);
            } else {
                found = below(child);
            }
        });
        return found;
    }

    Ins* in(Mod* mod) {
        if (skipped_ && skipped_->count(mod)) return nullptr;
        auto known = first_.find(mod);
        if (known != first_.end()) return known->second;
        first_[mod] = nullptr;
        Ins* found = below(mod);
        first_[mod] = found;
        return found;
    }

private:
    const std::unordered_set<const Mod*>* skipped_;
    std::unordered_map<const Mod*, Ins*> first_;
};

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
            Lpf_anyNode(mod, [&](Obj* node) {
                if (!Node_isIns(node) || !isUserParallel(static_cast<Ins*>(node))) return false;
                auto* outer = static_cast<Ins*>(node);
                if (Ins* inner = finder_.below(outer)) report(outer, inner);
                return false;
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

// The module whose tree holds each node, and the modules whose nodes the
// freezing of a configuration changed since their last decision: a module
// nothing changed in decides as it did, so the search over configurations
// decides again only what a freeze reached.
struct Touched {
    std::unordered_map<const Obj*, Mod*> owner;
    std::unordered_set<const Mod*> modules;

    void build(Prog* prog) {
        owner.clear();
        Lst_each<Mod>(prog->mods.get(), [&](Mod* mod) {
            auto own = [&](Obj* node) { owner[node] = mod; };
            eachInSubtree(mod, own);
        });
    }
    void mark(const Obj* node) {
        auto found = owner.find(node);
        if (found != owner.end()) modules.insert(found->second);
    }
};

Touched& touched() {
    static Touched t;
    return t;
}

}  // namespace

// --- Marking ------------------------------------------------------------------

void Sched_setSeq(Obj* node) {
    LB* lb = lbOf(node);
    if (!lb) return;
    clearFlags(lb, LBFlag_par);
    if (node->isA == InsClass) static_cast<Ins*>(node)->wtype = InsWType_undef;
}

void Sched_seqBelow(Prog* prog, Obj* node, int mode) {
    (void)prog;
    std::unordered_set<const Obj*> modules;
    std::vector<Obj*> pending;
    Node_forEachChild(node, followsCalls(mode), [&](Obj* c) { pending.push_back(c); });
    while (!pending.empty()) {
        Obj* n = pending.back();
        pending.pop_back();
        if (n->isA == ModClass && !modules.insert(n).second) continue;
        Sched_setSeq(n);
        Node_forEachChild(n, followsCalls(mode), [&](Obj* c) { pending.push_back(c); });
    }
}

void Sched_resetNode(Obj* node) {
    LB* lb = lbOf(node);
    clearFlags(lb, LBFlag_resetMask);
    if (node->isA == InsClass) static_cast<Ins*>(node)->wtype = InsWType_undef;
    if (node->isA == ModClass) static_cast<Mod*>(node)->hasWrk = -1;
    if (node->isA == LevClass) {
        auto* lev = static_cast<Lev*>(node);
        lev->bcastSize = 0;
        lev->bcastGain = 0;
    }
    lb->place = LBPlace_noBelong;
    lb->gain = resetGain;
    // What a configuration computes it computes afresh, so that the winner's
    // replay reproduces its gain exactly, whatever ran before it.
    lb->numParts = 1;
    lb->gainIfPar = 0;
    lb->numPartsIfPar = 1;
}

void Sched_reset(Prog* prog) {
    prog->gain = resetGain;
    auto reset = [](Obj* node) { Sched_resetNode(node); };
    Lst_each(prog->mods.get(), [&](Obj* mod) { eachInSubtree(mod, reset); });
}

// --- Timing -------------------------------------------------------------------

std::int64_t Sched_levelOutSize(Prog* prog, Lev* lev) {
    std::int64_t size = 0;
    for (Ins* ins : instructionsOf(lev)) {
        if (flagged(ins->lb.get(), LBFlag_no_par | LBFlag_empty)) continue;
        StatScope s(prog, ins);
        if (!s.stat) continue;
        if (ins->lb->numParts > 1) {
            const Dol* dol = Stat_dol(s.stat);
            size += Des_outSize(dol->des ? dol->des.get() : Stat_des(nullptr), prog, dol->times->numIters,
                                DesSelect_all);
        } else {
            size += Des_outSize(Stat_des(s.stat), prog, 1, DesSelect_all);
        }
    }
    return size;
}

namespace {

// What the timing of a level wrote into its LB and its instructions' LBs,
// and what it returned. Within one model the timing of a level depends on
// nothing that a configuration changes (notPar only stops it), so each
// configuration after the first takes it from here: a configuration then
// costs a walk of the tree, not a simulation of every level.
struct LevelTiming {
    struct InsTiming {
        std::uint32_t numParts, numPartsIfPar;
        double gain, gainIfPar;
    };
    double seqTime, gain, gainIfPar, bcastGain;
    std::uint32_t numParts, numPartsIfPar;
    std::int32_t bcastSize;
    std::vector<InsTiming> inss;
    double result;
};

std::unordered_map<const Lev*, LevelTiming>& levelTimings() {
    static std::unordered_map<const Lev*, LevelTiming> timings;
    return timings;
}

LevelTiming timingOf(Lev* lev, double result) {
    const LB* lb = lev->lb.get();
    LevelTiming t{lb->seqTime, lb->gain, lb->gainIfPar, lev->bcastGain, lb->numParts, lb->numPartsIfPar,
                  lev->bcastSize, {}, result};
    for (Ins* ins : instructionsOf(lev)) {
        const LB* ilb = ins->lb.get();
        t.inss.push_back({ilb->numParts, ilb->numPartsIfPar, ilb->gain, ilb->gainIfPar});
    }
    return t;
}

double applyTiming(Lev* lev, const LevelTiming& t) {
    LB* lb = lev->lb.get();
    lb->seqTime = t.seqTime;
    lb->gain = t.gain;
    lb->gainIfPar = t.gainIfPar;
    lb->numParts = t.numParts;
    lb->numPartsIfPar = t.numPartsIfPar;
    lev->bcastGain = t.bcastGain;
    lev->bcastSize = t.bcastSize;
    std::size_t i = 0;
    for (Ins* ins : instructionsOf(lev)) {
        LB* ilb = ins->lb.get();
        ilb->numParts = t.inss[i].numParts;
        ilb->numPartsIfPar = t.inss[i].numPartsIfPar;
        ilb->gain = t.inss[i].gain;
        ilb->gainIfPar = t.inss[i].gainIfPar;
        ++i;
    }
    return t.result;
}

double timeLevel(Prog* prog, Lev* lev);

// In the DYNAMIC model an I/O statement runs on the master node alone, and
// so do the functions it references: a parallel level in one of them, or in
// anything they call, would wait for workers that never come. The modules an
// I/O statement reaches through calls, found once per model; their levels
// are timed as usual (for the reports) but gain nothing, so they stay
// sequential, a user's pragma included.
std::unordered_set<const Mod*>& reachedFromIo() {
    static std::unordered_set<const Mod*> mods;
    return mods;
}

void findReachedFromIo(Prog* prog) {
    auto& reached = reachedFromIo();
    reached.clear();
    if (!is1src()) return;
    std::vector<Mod*> pending;
    // Every statement of a module's lines, pinned for the call.
    auto eachStat = [&](Mod* mod, auto&& f) {
        for (std::int32_t line = mod->firstLine; line <= mod->lastLine; ++line) {
            if (!Prog_hasStat(prog, line)) continue;
            Stat* stat = Prog_getStat(prog, line);
            if (stat) f(stat);
            Prog_releaseStat(prog, stat);
        }
    };
    auto addCalled = [&](const Stat* stat) {
        const Vec* called = stat->calledMods.get();
        if (!called) return;
        for (std::uint32_t b = 0; b < Vec_bits(called); ++b) {
            if (!Vec_bit(called, b)) continue;
            Mod* callee = Prog_mod(prog, static_cast<std::int32_t>(b));
            if (callee && reached.insert(callee).second) pending.push_back(callee);
        }
    };
    Lst_each<Mod>(prog->mods.get(), [&](Mod* mod) {
        eachStat(mod, [&](Stat* stat) {
            if (stat->type == typeIo) addCalled(stat);
        });
    });
    while (!pending.empty()) {
        Mod* mod = pending.back();
        pending.pop_back();
        eachStat(mod, [&](Stat* stat) { addCalled(stat); });
    }
}

bool keptSequentialForIo(const Lev* lev) {
    const auto& reached = reachedFromIo();
    if (reached.empty()) return false;
    auto owner = touched().owner.find(lev);
    return owner != touched().owner.end() && reached.count(owner->second) != 0;
}

// The modules whose tree, calls followed, holds a level that a user's
// parallel pragma makes parallel (one the model may run so: in DYNAMIC not
// in a module an I/O statement reaches). A module scheduled alone does not
// follow its calls, so a level of a caller holding a call into one of them
// would win there, and freezing that caller would keep the user's pragma
// below it sequential; the call counts as the pragma's gain instead, as it
// does when the whole program is scheduled. Found once per model.
std::unordered_set<const Mod*>& pragmaBelow() {
    static std::unordered_set<const Mod*> mods;
    return mods;
}

void findPragmaBelow(Prog* prog) {
    auto& holding = pragmaBelow();
    holding.clear();
    // Everything a module reached from an I/O statement calls is reached
    // too: nothing below it runs in parallel in this model.
    UserParallelFinder finder(&reachedFromIo());
    Lst_each<Mod>(prog->mods.get(), [&](Mod* mod) {
        if (finder.in(mod)) holding.insert(mod);
    });
}

bool callsPragma(Obj* ins) {
    const auto& holding = pragmaBelow();
    if (holding.empty()) return false;
    bool calls = false;
    Node_forEachChild(ins, true, [&](Obj* c) {
        if (c->isA == ModClass && holding.count(static_cast<Mod*>(c))) calls = true;
    });
    return calls;
}

// Whether an instruction that is not a user's parallel one has a level
// typed so by the user below it, in its own body or through its calls.
bool leadsToUserPardo(Ins* ins) {
    if (isUserParallel(ins)) return false;
    bool found = false;
    auto look = [&](Obj* node) {
        if (found) return;
        if (node->isA == LevClass && Lev_isUserPar(static_cast<Lev*>(node))) found = true;
        if (node->isA == InsClass && callsPragma(node)) found = true;
    };
    eachInSubtree(ins, look);
    return found;
}

}  // namespace

double Sched_levelGain(Prog* prog, Obj* node, Mod* mod) {
    (void)mod;
    if (!node || node->isA != LevClass) return 0;
    auto* lev = static_cast<Lev*>(node);
    if (flagged(lev->lb.get(), LBFlag_notPar)) return 0;
    auto& timings = levelTimings();
    auto found = timings.find(lev);
    double result = 0;
    if (found != timings.end()) {
        result = applyTiming(lev, found->second);
    } else {
        result = timeLevel(prog, lev);
        timings.emplace(lev, timingOf(lev, result));
    }
    return keptSequentialForIo(lev) ? 0 : result;
}

namespace {

double timeLevel(Prog* prog, Lev* lev) {
    LB* lb = lev->lb.get();
    const Env* env = Env_current();
    std::vector<Ins*> inss = instructionsOf(lev);

    // Each instruction alone: what it gains as scheduled, and as a loop run
    // in parallel.
    for (Ins* ins : inss) {
        StatScope s(prog, ins);
        if (!s.stat) return 0;
        LB* ilb = ins->lb.get();
        double t = Stat_time(s.stat);
        if (t <= 0) {
            ilb->numParts = 1;
            ilb->gain = 0;
        } else {
            int split = ins->utype == InsUType_userSeqDo ? 0 : 2;
            auto [parts, gain] = placeAlone(prog, env, s.stat, t, split, Ins_hasUserParts(ins, prog) != 0);
            ilb->numParts = parts;
            ilb->gain = gain;
        }
        if (ins->type == InsType_seqDo && ins->utype != InsUType_userSeqDo && ins->utype != InsUType_userParDo) {
            ins->type = InsType_parDo;
            auto [parts, gain] = placeAlone(prog, env, s.stat, t, 2, false);
            ins->type = InsType_seqDo;
            ilb->numPartsIfPar = parts;
            ilb->gainIfPar = gain;
        } else {
            ilb->gainIfPar = ilb->gain;
            ilb->numPartsIfPar = ilb->numParts;
        }
    }

    // The level as scheduled: the instructions that may run in parallel
    // played together.
    {
        NetScope n(env);
        lb->seqTime = 0;
        lb->numParts = 0;
        double sum = 0;
        for (Ins* ins : inss) {
            LB* ilb = ins->lb.get();
            lb->numParts += ilb->numParts;
            if (flagged(ilb, LBFlag_empty)) continue;
            lb->seqTime += ilb->seqTime;
            if (flagged(ilb, LBFlag_no_par)) continue;
            sum += ilb->seqTime;
            StatScope s(prog, ins);
            Net_addStat(n.net.get(), prog, s.stat, ilb->numParts > 1 ? 1 : 0);
        }
        lb->gain = sum - Net_maxLoad(n.net.get());
    }

    // The level as it would be with every loop in parallel.
    {
        NetScope n(env);
        lb->numPartsIfPar = 0;
        double total = 0;
        for (Ins* ins : inss) {
            LB* ilb = ins->lb.get();
            lb->numPartsIfPar += ilb->numPartsIfPar;
            if (flagged(ilb, LBFlag_empty)) continue;
            unsigned saved = ins->type;
            if (ins->type == InsType_seqDo && ins->utype != InsUType_userSeqDo && ins->utype != InsUType_userParDo)
                ins->type = InsType_parDo;
            total += ilb->seqTime;
            StatScope s(prog, ins);
            Net_addStat(n.net.get(), prog, s.stat, ilb->numPartsIfPar > 1 ? 1 : 0);
            ins->type = saved;
        }
        lb->gainIfPar = total - Net_maxLoad(n.net.get());
    }

    if (is1src()) {
        std::int64_t size = Sched_levelOutSize(prog, lev);
        lev->bcastSize = static_cast<std::int32_t>(std::min<std::int64_t>(size, 2147483647));
        lev->bcastGain = -Lev_numReps(lev, prog) * Env_bcastTime(size);
        lb->gain += lev->bcastGain;
        lb->gainIfPar += lev->bcastGain;
    }

    // A user's parallel pragma wins whatever it costs; a sequential pragma
    // (userSeqDo) asks for nothing of the kind.
    if (Lev_isUserPar(lev)) return pragmaGain;
    return lb->gain > 0 ? lb->gain : 0;
}

}  // namespace

// --- Decisions ----------------------------------------------------------------

double Sched_nodeGain(Prog* prog, Obj* node, int mode, Mod* mod) {
    LB* lb = lbOf(node);
    if (!lb || flagged(lb, LBFlag_notSched)) return 0;
    if (node->isA == InsClass && Progress_enabled())
        Mes_progress(prog, MesProgress_line, static_cast<long>(Prog_oriLine(prog, static_cast<std::int32_t>(
                                                                                 static_cast<Ins*>(node)->start))),
                     0);
    else if (node->isA == ModClass)
        Mes_progress(prog, MesProgress_module, static_cast<Mod*>(node));

    double childSum = 0;
    Node_forEachChild(node, followsCalls(mode), [&](Obj* c) {
        double g = Sched_nodeGain(prog, c, mode, c->isA == ModClass ? static_cast<Mod*>(c) : mod);
        if (g == pragmaGain) childSum = pragmaGain;
        else childSum += g;
    });
    if (!followsCalls(mode) && node->isA == InsClass && callsPragma(node)) childSum = pragmaGain;
    double own = Sched_levelGain(prog, node, mod);

    // A level holding a user's parallel instruction beside one that leads to
    // another (a call into a module with its own): both are the user's, and
    // they do not cross (crossing ended the run already). The level runs in
    // parallel, and the instructions leading to the other pragma stay on the
    // master, which runs them, their parallel levels included, before it
    // starts the level's parts.
    const bool besidePragma = node->isA == LevClass && own == pragmaGain && childSum == pragmaGain;
    if (node->isA == LevClass && (own > childSum || besidePragma)) {
        auto* lev = static_cast<Lev*>(node);
        const bool userLevel = Lev_isUserPar(lev) != 0;
        int counted = 0;
        // A user's parallel instruction makes its level parallel even when it
        // runs as one part and the level loses time: the user asked for it, its
        // negative gain counts in the totals, and a freeze then keeps every
        // level above it sequential as for any parallel level.
        bool userPlaced = false;
        for (Ins* ins : instructionsOf(lev)) {
            if (userLevel && leadsToUserPardo(ins)) continue;
            Sched_seqBelow(prog, ins, mode);
            LB* ilb = ins->lb.get();
            if (flagged(ilb, LBFlag_empty | LBFlag_no_par)) continue;
            if (isUserParallel(ins)) userPlaced = true;
            if (ilb->numParts > 1) {
                setFlags(ilb, LBFlag_par);
                ins->wtype = ins->utype == InsUType_block || ins->utype == InsUType_userSeqDo ? InsWType_block
                                                                                              : InsWType_loopWrk;
                setFlags(lev->lb.get(), LBFlag_par);
            } else {
                if (ins->utype == InsUType_userParDo) {
                    setFlags(ilb, LBFlag_par);
                    ins->wtype = InsWType_loopWrk;
                } else {
                    ins->wtype = InsWType_block;
                }
                ++counted;
            }
        }
        if (counted > 1 || userPlaced) setFlags(lev->lb.get(), LBFlag_par);
        return own;
    }
    Sched_setSeq(node);
    return childSum;
}

void Sched_freezeBelow(Obj* node, int keep) {
    LB* lb = lbOf(node);
    if (!lb || flagged(lb, LBFlag_notSched)) return;
    touched().mark(node);
    setFlags(lb, LBFlag_notSched);
    if (!keep) Sched_setSeq(node);
    Node_forEachChild(node, true, [](Obj* c) { Sched_freezeBelow(c, 0); });
}

void Sched_markNotParUp(Obj* node) {
    LB* lb = lbOf(node);
    if (!lb || flagged(lb, LBFlag_notPar)) return;
    touched().mark(node);
    setFlags(lb, LBFlag_notPar);
    Lst_each(lb->parents.get(), [&](Obj* parent) {
        // A level the user typed parallel may still run so: the instruction
        // leading up here stays on its master (see Sched_nodeGain). The
        // levels above it may not.
        if (parent->isA == LevClass && Lev_isUserPar(static_cast<Lev*>(parent)) && Node_isIns(node) &&
            !isUserParallel(static_cast<Ins*>(node))) {
            Lst_each(lbOf(parent)->parents.get(), [](Obj* above) {
                if (above->isA == LevClass) Sched_setSeq(above);
                Sched_markNotParUp(above);
            });
            return;
        }
        if (parent->isA == LevClass) Sched_setSeq(parent);
        Sched_markNotParUp(parent);
    });
}

void Sched_freezeMod(Prog* prog, Mod* mod) {
    (void)prog;
    std::vector<Obj*> nodes;
    auto collect = [&](Obj* node) { nodes.push_back(node); };
    eachInSubtree(mod, collect);
    touched().mark(mod);
    for (Obj* node : nodes) {
        LB* lb = lbOf(node);
        if (isWorkerIns(node)) {
            Sched_freezeBelow(node, 1);
            setFlags(lb, LBFlag_notPar);
        } else if (node->isA == LevClass && flagged(lb, LBFlag_par)) {
            Sched_markNotParUp(node);
            setFlags(lb, LBFlag_notSched);
        }
    }
}

Mod* Sched_bestMod(Lst* mods) {
    Mod* best = nullptr;
    bool pragma = false;
    Lst_each(mods, [&](Obj* o) {
        auto* mod = static_cast<Mod*>(o);
        if (pragma || flagged(mod->lb.get(), LBFlag_notSched)) return;
        if (mod->lb->gain == pragmaGain) {
            best = mod;
            pragma = true;
            return;
        }
        if (!best || mod->lb->gain > best->lb->gain) best = mod;
    });
    if (pragma) return best;
    return best && best->lb->gain > 0 ? best : nullptr;
}

namespace {

// Whether the last configuration never made the call structure a tree and
// no freeze in it changed a candidate module other than the one frozen.
// Then every configuration freezes the same modules with the same decisions
// (freezing only adds flags; a tree that the whole set of candidates does not
// make no part of it makes) and ends with the same gain, so the first one,
// which wins among equals, is the only one to try.
bool lastConfigIndependent = false;

}  // namespace

Mod* Sched_config(Prog* prog, int k) {
    Sched_reset(prog);
    touched().modules.clear();
    lastConfigIndependent = false;
    std::vector<Mod*> candidates;
    Mod* chosen = nullptr;
    int counted = 0;
    Lst_each(prog->mods.get(), [&](Obj* o) {
        auto* mod = static_cast<Mod*>(o);
        mod->lb->gain = Sched_nodeGain(prog, mod, 2, mod);
        if (!(mod->lb->gain > 0)) return;
        candidates.push_back(mod);
        if (k == -1) {
            if (!chosen || mod->lb->gain > chosen->lb->gain) chosen = mod;
        } else if (!prog->hasPrag || mod->hasUser) {
            if (counted++ == k) chosen = mod;
        }
    });
    if (!chosen) return nullptr;
    std::unordered_set<const Mod*> candidateSet(candidates.begin(), candidates.end());
    bool independent = true;
    auto touchedOthers = [&](const Mod* frozen) {
        for (const Mod* mod : touched().modules)
            if (mod != frozen && candidateSet.count(mod)) return true;
        return false;
    };
    Sched_freezeMod(prog, chosen);
    if (Lpf_isTree(prog->mainMod, prog)) {
        Sched_nodeGain(prog, prog->mainMod, 0, prog->mainMod);
        return chosen;
    }
    if (touchedOthers(chosen)) independent = false;
    // The other candidates, in list order, ranked as Sched_bestMod ranks
    // them: a pragma's gain first (the earliest), then the largest gain (the
    // earliest of equals); frozen modules are out of the ranking. Every one
    // was decided in step 1; since then only what a freeze touched can decide
    // otherwise, so only those are decided again and ranked anew.
    std::vector<Mod*> others;
    for (Mod* mod : candidates)
        if (mod->num != chosen->num) others.push_back(mod);
    using Rank = std::tuple<int, double, std::size_t>;
    std::set<Rank> ranking;
    std::vector<std::optional<Rank>> rankOf(others.size());
    std::unordered_map<const Mod*, std::size_t> position;
    auto rank = [&](std::size_t i) {
        if (rankOf[i]) ranking.erase(*rankOf[i]);
        rankOf[i].reset();
        const LB* lb = others[i]->lb.get();
        if (flagged(lb, LBFlag_notSched)) return;
        rankOf[i] = lb->gain == pragmaGain ? Rank{0, 0.0, i} : Rank{1, -lb->gain, i};
        ranking.insert(*rankOf[i]);
    };
    for (std::size_t i = 0; i < others.size(); ++i) {
        position[others[i]] = i;
        if (touched().modules.count(others[i])) others[i]->lb->gain = Sched_nodeGain(prog, others[i], 2, others[i]);
        rank(i);
    }
    touched().modules.clear();
    while (!ranking.empty()) {
        auto [kind, negGain, i] = *ranking.begin();
        if (kind == 1 && !(-negGain > 0)) break;
        Mod* best = others[i];
        Sched_freezeMod(prog, best);
        if (Lpf_isTree(prog->mainMod, prog)) {
            Sched_nodeGain(prog, prog->mainMod, 0, prog->mainMod);
            return chosen;
        }
        if (touchedOthers(best)) independent = false;
        ranking.erase(*rankOf[i]);
        rankOf[i].reset();
        position.erase(best);
        std::vector<std::size_t> again;
        for (const Mod* mod : touched().modules) {
            auto at = position.find(mod);
            if (at != position.end()) again.push_back(at->second);
        }
        touched().modules.clear();
        std::sort(again.begin(), again.end());
        for (std::size_t j : again) {
            others[j]->lb->gain = Sched_nodeGain(prog, others[j], 2, others[j]);
            rank(j);
        }
    }
    lastConfigIndependent = independent;
    return chosen;
}

// --- Totals -------------------------------------------------------------------

namespace {

// The statements with data to broadcast (I/O statements), by module: the
// sets do not change while a program is scheduled.
using BroadcastLines = std::unordered_map<const Mod*, std::vector<std::int32_t>>;

BroadcastLines& broadcastLines() {
    static BroadcastLines lines;
    return lines;
}

const std::vector<std::int32_t>& broadcastLinesOf(Prog* prog, Mod* mod) {
    auto& all = broadcastLines();
    auto found = all.find(mod);
    if (found != all.end()) return found->second;
    std::vector<std::int32_t>& lines = all[mod];
    for (std::int32_t line = mod->firstLine; line <= mod->lastLine; ++line) {
        if (!Prog_hasStat(prog, line)) continue;
        Stat* stat = Prog_getStat(prog, line);
        if (stat && Vec_hasSet(&stat->bcast)) lines.push_back(line);
        Prog_releaseStat(prog, stat);
    }
    return lines;
}

}  // namespace

void Sched_totals(Prog* prog) {
    prog->gain = 0;
    bool dynamic = is1src() != 0;
    Lst_each(prog->mods.get(), [&](Obj* o) {
        auto* mod = static_cast<Mod*>(o);
        double g = 0;
        auto sum = [&](Obj* node) {
            if (node->isA == LevClass && flagged(lbOf(node), LBFlag_par)) g += lbOf(node)->gain;
        };
        eachInSubtree(mod, sum);
        mod->lb->gain = g;
        prog->gain += g;
        if (!dynamic) return;
        for (std::int32_t line : broadcastLinesOf(prog, mod)) {
            Stat* stat = Prog_getStat(prog, line);
            if (!stat) continue;
            std::int64_t size = 0;
            for (std::uint32_t b = 0; b < Vec_bits(&stat->bcast); ++b) {
                if (!Vec_bit(&stat->bcast, b)) continue;
                if (b < static_cast<std::uint32_t>(prog->nvg)) {
                    size += Prog_gname(prog, static_cast<std::int32_t>(b))->size;
                } else {
                    Lname* ln = Mod_lname(mod, static_cast<std::int32_t>(b) - prog->nvg);
                    if (ln) size += ln->size;
                }
            }
            if (size != 0) {
                stat->bcastSize = static_cast<std::int32_t>(std::min<std::int64_t>(size, 2147483647));
                stat->bcastGain = -Stat_times(stat)->numReps * Env_bcastTime(size);
                prog->gain += stat->bcastGain;
                Prog_chgStat(prog, stat);
            }
            Prog_releaseStat(prog, stat);
        }
    });
}

// --- Loop counts the front end assumed -----------------------------------------

namespace {

std::unordered_set<std::int32_t>& userCounts() {
    static std::unordered_set<std::int32_t> lines;
    return lines;
}

// A DO control text of the form name, name+k, name-k, k+name or k: the
// name (empty for a constant) and the offset; nothing for any other text.
std::optional<std::pair<std::string, long>> linearText(const char* text) {
    std::string t;
    for (const char* c = text; *c; ++c)
        if (*c != ' ') t += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    std::string name;
    long offset = 0;
    int sign = 1;
    bool number = false;
    for (std::size_t i = 0; i < t.size();) {
        char c = t[i];
        if (c == '+' || c == '-') {
            sign = c == '-' ? -1 : 1;
            ++i;
            continue;
        }
        if (std::isdigit(static_cast<unsigned char>(c))) {
            if (number) return std::nullopt;
            long v = 0;
            for (; i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])); ++i) {
                v = v * 10 + (t[i] - '0');
                if (v > 2147483647L) return std::nullopt;
            }
            offset = sign * v;
            number = true;
            sign = 1;
            continue;
        }
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '$') {
            if (!name.empty() || sign < 0) return std::nullopt;
            for (; i < t.size() && (std::isalnum(static_cast<unsigned char>(t[i])) || t[i] == '_' || t[i] == '$'); ++i)
                name += t[i];
            continue;
        }
        return std::nullopt;
    }
    return std::make_pair(name, offset);
}

// Whether a DO loop's iteration count is the front end's assumption: its
// bounds are not known before the run (not constants, nor one variable
// plus constants on both sides, DO I = N, N + 9) and the user gave no count.
bool countAssumed(const Stat* stat, std::int32_t line) {
    const Dol* dol = stat->dol.get();
    if (!dol || userCounts().count(line)) return false;
    if (dol->step == kNotConstant || dol->step == 0) return true;
    if (dol->low != kNotConstant && dol->up != kNotConstant) return false;
    auto low = linearText(Str_s(&dol->slow));
    auto up = linearText(Str_s(&dol->sup));
    return !(low && up && !low->first.empty() && low->first == up->first);
}

// Where the program's loops of an assumed count lie: in a level's lines or
// anything they call (its time per execution), or around it, in its module
// or around a call leading to it (how often it runs). Each module's answer
// and the index of loops and call sites are found once.
class AssumedCounts {
public:
    explicit AssumedCounts(Prog* prog) : prog_(prog) {}

    bool inLines(std::int32_t first, std::int32_t last) {
        bool found = false;
        for (std::int32_t line = first; line <= last && !found; ++line) {
            if (!Prog_hasStat(prog_, line)) continue;
            Stat* stat = Prog_getStat(prog_, line);
            if (!stat) continue;
            std::vector<Mod*> callees;
            if (stat->type == typeDo && countAssumed(stat, line)) found = true;
            calleesOf(stat, callees);
            Prog_releaseStat(prog_, stat);
            for (Mod* callee : callees)
                if (!found && inModule(callee)) found = true;
        }
        return found;
    }

    // A loop of an assumed count of `mod` enclosing its lines first..last,
    // or one around any call that leads to `mod`.
    bool around(const Mod* mod, std::int32_t first, std::int32_t last) {
        if (!indexed_) index();
        return enclosed(mod, first, last) || calledUnder(mod);
    }

private:
    struct Loop {
        std::int32_t line;
        std::int32_t end;
    };

    void calleesOf(const Stat* stat, std::vector<Mod*>& out) const {
        if (const Vec* called = stat->calledMods.get())
            for (std::uint32_t b = 0; b < Vec_bits(called); ++b)
                if (Vec_bit(called, b))
                    if (Mod* callee = Prog_mod(prog_, static_cast<std::int32_t>(b))) out.push_back(callee);
    }

    // One pass over the program: every module's loops of assumed counts and
    // every call site, by callee.
    void index() {
        indexed_ = true;
        Lst_each<Mod>(prog_->mods.get(), [&](Mod* mod) {
            for (std::int32_t line = mod->firstLine; line <= mod->lastLine; ++line) {
                if (!Prog_hasStat(prog_, line)) continue;
                Stat* stat = Prog_getStat(prog_, line);
                if (!stat) continue;
                if (stat->type == typeDo && stat->dol && countAssumed(stat, line))
                    loops_[mod].push_back({line, stat->dol->end});
                std::vector<Mod*> callees;
                calleesOf(stat, callees);
                Prog_releaseStat(prog_, stat);
                for (Mod* callee : callees) sites_[callee].emplace_back(mod, line);
            }
        });
    }

    bool enclosed(const Mod* mod, std::int32_t first, std::int32_t last) const {
        auto loops = loops_.find(mod);
        if (loops == loops_.end()) return false;
        return std::any_of(loops->second.begin(), loops->second.end(),
                           [&](const Loop& l) { return l.line < first && l.end >= last; });
    }

    // A call into a module being looked at (recursion) adds no loop.
    bool calledUnder(const Mod* mod) {
        auto known = calledUnder_.find(mod);
        if (known != calledUnder_.end()) return known->second;
        calledUnder_[mod] = false;
        bool found = false;
        auto sites = sites_.find(mod);
        if (sites != sites_.end())
            for (const auto& [caller, line] : sites->second)
                if (!found && (enclosed(caller, line, line) || calledUnder(caller))) found = true;
        calledUnder_[mod] = found;
        return found;
    }

    // A call back into a module being looked at (recursion) adds nothing.
    bool inModule(Mod* mod) {
        auto known = state_.find(mod);
        if (known != state_.end()) return known->second;
        state_[mod] = false;
        bool found = inLines(mod->firstLine, mod->lastLine);
        state_[mod] = found;
        return found;
    }

    Prog* prog_;
    std::unordered_map<const Mod*, bool> state_;
    bool indexed_ = false;
    std::unordered_map<const Mod*, std::vector<Loop>> loops_;
    std::unordered_map<const Mod*, std::vector<std::pair<const Mod*, std::int32_t>>> sites_;
    std::unordered_map<const Mod*, bool> calledUnder_;
};

}  // namespace

void Sched_noteUserCount(std::int32_t doLine) { userCounts().insert(doLine); }
void Sched_forgetUserCounts() { userCounts().clear(); }

double Sched_knownGain(Prog* prog) {
    double gain = prog->gain;
    AssumedCounts assumed(prog);
    Lst_each<Mod>(prog->mods.get(), [&](Mod* mod) {
        auto drop = [&](Obj* node) {
            if (node->isA != LevClass || !flagged(lbOf(node), LBFlag_par)) return;
            auto* lev = static_cast<Lev*>(node);
            const auto first = static_cast<std::int32_t>(lev->start);
            const auto last = static_cast<std::int32_t>(lev->end);
            if (assumed.inLines(first, last) || assumed.around(mod, first, last)) gain -= lev->lb->gain;
        };
        eachInSubtree(mod, drop);
    });
    return gain;
}

// --- Models -------------------------------------------------------------------

void Sched_model(Prog* prog) {
    Mes_progress(prog, MesProgress_scheduling);
    levelTimings().clear();
    touched().build(prog);
    findReachedFromIo(prog);
    findPragmaBelow(prog);
    Sched_reset(prog);
    if (Env_isSwt(EnvSwt_fs)) {
        Sched_config(prog, -1);
        Sched_totals(prog);
        return;
    }
    std::size_t maxNumConfs = prog->mods->len;
    std::vector<double> gains;
    for (int k = 0;; ++k) {
        if (!Sched_config(prog, k)) break;
        Sched_totals(prog);
        gains.push_back(prog->gain);
        if (k == 0 && lastConfigIndependent) break;
        if (gains.size() > maxNumConfs) {
            Flow_internal(unitSched, "numConfs <= maxNumConfs");
            return;
        }
    }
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

// --- Summary flags and places ---------------------------------------------

namespace {

// What a subtree holds, for the flags of the nodes above it.
struct Below {
    bool inhib = false;
    bool prag = false;
    bool wrk = false;
    bool eff = false;

    void add(const Below& b) {
        inhib = inhib || b.inhib;
        prag = prag || b.prag;
        wrk = wrk || b.wrk;
        eff = eff || b.eff;
    }
};

bool isWorkerNode(const Obj* node) {
    return isWorkerIns(node) || (!Node_isIns(node) && flagged(lbOf(const_cast<Obj*>(node)), LBFlag_par));
}

bool isEfficient(const Obj* node) { return Node_speedupIfPar(node) > 1; }

// The flag walk. A module's subtree is walked once for each pair of upper
// flags it is reached with (at most four times), however many call paths
// lead to it: what lies below a node does not depend on those flags, and a
// second walk with the same flags would set nothing new. A call back into a
// module being walked (recursion) is not followed again.
class FlagWalk {
public:
    explicit FlagWalk(Prog* prog) : prog_(prog) {}

    // The node itself as a descendant: what it adds to its parents' flags.
    Below visit(Obj* node, int upperWrk, int upperEff) {
        if (node->isA == ModClass) {
            auto* mod = static_cast<Mod*>(node);
            int state = upperWrk * 2 + upperEff;
            auto& seen = visited_[mod];
            if (seen & (1 << state)) return summary_[mod];
            seen |= 1 << state;
            Below b = walk(node, upperWrk, upperEff);
            summary_[mod].add(b);
            return summary_[mod];
        }
        return walk(node, upperWrk, upperEff);
    }

private:
    Below walk(Obj* node, int upperWrk, int upperEff) {
        LB* lb = lbOf(node);
        if (upperWrk) setFlags(lb, LBFlag_isWrkUpper);
        if (upperEff) setFlags(lb, LBFlag_isEffUpper);
        int childWrk = isWorkerNode(node) ? 1 : upperWrk;
        int childEff = isEfficient(node) ? 1 : upperEff;
        Below below;
        Node_forEachChild(node, true, [&](Obj* c) {
            Below b = visit(c, childWrk, childEff);
            below.add(b);
        });
        Below self;
        self.inhib = below.inhib || flagged(lb, LBFlag_inInhibPath);
        self.prag = below.prag || (Node_isIns(node) && static_cast<Ins*>(node)->utype != InsUType_undef);
        if (self.inhib) setFlags(lb, LBFlag_inInhibPath);
        if (self.prag) setFlags(lb, LBFlag_inPragPath);
        if (below.wrk) setFlags(lb, LBFlag_isWrkLower);
        if (below.eff) setFlags(lb, LBFlag_isEffLower);
        // As a descendant of its parents the node counts itself too.
        self.wrk = below.wrk || isWorkerNode(node);
        self.eff = below.eff || isEfficient(node);
        return self;
    }

    Prog* prog_;
    std::unordered_map<const Mod*, int> visited_;
    std::unordered_map<const Mod*, Below> summary_;
};

void place(Obj* node, int upper, Vec* mst, Vec* wrk) {
    LB* lb = lbOf(node);
    bool worker = isWorkerIns(node) || upper == 1;
    if (node->isA == ModClass) {
        Vec* side = upper ? wrk : mst;
        auto num = static_cast<std::uint32_t>(static_cast<Mod*>(node)->num);
        if (Vec_bit(side, num)) return;
        Vec_set(side, num);
    }
    int childUpper = isWorkerIns(node) ? 1 : upper;
    Node_forEachChild(node, true, [&](Obj* c) { place(c, childUpper, mst, wrk); });
    int p = LB_place(lb);
    if (worker) {
        if (p == LBPlace_toMst) LB_setPlace(lb, LBPlace_mixed);
        else if (p == LBPlace_noBelong) LB_setPlace(lb, LBPlace_toWrk);
    } else {
        if (p == LBPlace_toWrk) LB_setPlace(lb, LBPlace_mixed);
        else if (p == LBPlace_noBelong) LB_setPlace(lb, LBPlace_toMst);
    }
}

}  // namespace

void Sched_propagateFlags(Prog* prog, Obj* node, int upperWrk, int upperEff) {
    FlagWalk walk(prog);
    walk.visit(node, upperWrk, upperEff);
}

void Sched_place(Prog* prog, Obj* node, int upper, Vec* mstSet, Vec* wrkSet) {
    (void)prog;
    place(node, upper, mstSet, wrkSet);
}

namespace {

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

}  // namespace

void Sched_run(Prog* prog) {
    Env* env = Env_current();
    Mes_progress(prog, MesProgress_scheduling);
    CrossingCheck(prog).run();
    broadcastLines().clear();
    const int asked = env->fgc;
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
    default: Flow_internal(unitSched, "Fals"); return;
    }
    // Starting the parallel job on its nodes costs time no level counts: a
    // program that gains no more than that runs faster as it is, and stays
    // sequential, unless the user typed a parallel instruction. The
    // automatic choice then takes FLOW, as it does when nothing is worth
    // running in parallel.
    // Only gains the program's own figures support pay for it: the time of
    // a level over a loop whose count the front end assumed (the mean extent
    // of the program's arrays, for bounds read at run time) may be wrong by
    // any factor, and a parallel program that loses is far slower than the
    // sequential one.
    const double jobStart = env->jobStartTime + env->jobStartPerNode * env->numProcs;
    if (jobStart > 0 && !holdsUserParallel(prog) && Sched_knownGain(prog) <= jobStart) {
        if (asked == EnvModel_auto && env->fgc != EnvModel_flow) {
            env->fgc = EnvModel_flow;
            Sched_model(prog);
        }
        makeSequential(prog);
    }
    Sched_propagateFlags(prog, prog->mainMod, 0, 0);
    prog->hasPrag = flagged(prog->mainMod->lb.get(), LBFlag_inPragPath) ? 1 : 0;
    Vec mst;
    Vec wrk;
    Vec_setSize(&mst, static_cast<std::uint32_t>(prog->nvg));
    Vec_setSize(&wrk, static_cast<std::uint32_t>(prog->nvg));
    Sched_place(prog, prog->mainMod, 0, &mst, &wrk);
    broadcastLines().clear();
    levelTimings().clear();
    reachedFromIo().clear();
    pragmaBelow().clear();
}

}  // namespace zarn::tan
