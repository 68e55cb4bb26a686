// The WORKER side of the parallel program: the program worker that waits
// for packets and calls the WORKER version of the module that a packet's
// statement belongs to (FLOW), or the level routines that serve one level's
// packets (DYNAMIC); both run the user's statements between the receive of
// their input and the send of their output.
#include "gen/sides/worker.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/berror.h"
#include "base/str.h"
#include "flow/lpf/nodes.h"
#include "flow/module/mod.h"
#include "flow/options/env.h"
#include "flow/output/comment.h"
#include "flow/output/out.h"
#include "flow/prog/prog.h"
#include "flow/stat/stat.h"
#include "flow/support/app_errors.h"
#include "flow/support/progress.h"
#include "flow/support/util.h"
#include "formats/syntax/mod_line_record.h"
#include "formats/syntax/type_codes.h"
#include "gen/frame/reader.h"
#include "gen/frame/lines.h"
#include "gen/names/decls.h"
#include "gen/names/model.h"
#include "gen/names/snames.h"
#include "gen/support/support.h"
#include "gen/transfer/levels.h"
#include "gen/transfer/reach.h"
#include "gen/transfer/transfer.h"
#include "stage/tokenizer.h"

namespace zarn {

namespace {

inline constexpr const char* unitWork = "source/work";
// Labels of worker_main, which holds no statement of the user.
inline constexpr long labelWait = 5268;
inline constexpr long labelData = 6268;
inline constexpr long labelStop = 6269;

using gen_lines::code;
using gen_lines::in;
using gen_lines::out;
using gen_lines::num;

// The dummy arguments worker_main holds, receives and passes, in local-number
// order: every one but the dummy procedures, which are routines, not data
// (a level that calls one stays on the master).
std::vector<std::int32_t> dummyArguments(const Mod* mod) {
    std::vector<std::int32_t> list;
    for (std::uint32_t k = 0; k < Vec_bits(&mod->isArg); ++k) {
        const auto local = static_cast<std::int32_t>(k);
        if (Vec_bit(&mod->isArg, k) && !Mod_isProcedureDummy(mod, local)) list.push_back(local);
    }
    return list;
}

std::int32_t doubleUnits(std::int32_t bytes) {
    std::int32_t unit = Dtype_length(doublePrecision) > 0 ? Dtype_length(doublePrecision) : 8;
    return (bytes + unit - 1) / unit;
}

// The place of a dummy argument in worker_main's parameter buffer, in
// double units: its own size, and for an array the elements its module's
// worker parts reach before its first and past its last declared element
// (a wrap or a halo the caller keeps), which the buffer holds around it.
struct Slot {
    std::int32_t before = 0, units = 0, after = 0;
};

Slot slotOf(Prog* prog, Mod* mod, std::int32_t k) {
    Slot slot;
    const Lname* ln = Mod_lname(mod, k);
    if (!ln) return slot;
    slot.units = doubleUnits(ln->size);
    if (!Vec_bit(&mod->isArr, static_cast<std::uint32_t>(k))) return slot;
    const DummyMargin margin = Gen_dummyMargin(prog, mod, k);
    const std::int64_t elem = std::max<std::int64_t>(Lname_elemLen(ln), 1);
    slot.before = doubleUnits(static_cast<std::int32_t>(margin.below * elem));
    slot.after = doubleUnits(static_cast<std::int32_t>(margin.above * elem));
    return slot;
}

// The modules the WORKER program copies whole: those that worker parts
// call, directly or through other modules, and those they pass as EXTERNAL
// actual arguments (a whole copy passes any of its module's EXTERNAL names;
// a worker part, those its statements use).
struct WorkerWalk {
    Prog* prog;
    ModIndex index;
    std::unordered_set<const Mod*> seen;

    void walk(Obj* node, bool inWorker, Mod* owner) {
        if (node->isA == ModClass) {
            Mod* mod = static_cast<Mod*>(node);
            bool wasSeen = !seen.insert(mod).second;
            bool wasWorker = Gen_holdsMod(prog->wrk->mods.get(), mod);
            if (inWorker && !wasWorker) Lst_app(prog->wrk->mods.get(), mod);
            // A module already copied for the workers has had its calls walked
            // for them; one seen only from the MASTER's code had them walked
            // for the MASTER alone, so they are walked again for the workers.
            if (inWorker ? wasWorker : wasSeen) return;
            for (Lev* lev : Gen_levels(mod->levs.get())) walk(lev, inWorker, mod);
            if (inWorker)
                for (Mod* passed : index.externalMods(mod, nullptr)) walk(passed, true, passed);
            return;
        }
        if (node->isA == LevClass) {
            Lst_each<Ins>(static_cast<Lev*>(node)->inss.get(), [&](Ins* ins) { walk(ins, inWorker, owner); });
            return;
        }
        Ins* ins = static_cast<Ins*>(node);
        bool flag = inWorker || Node_isWrk(ins);
        if (!inWorker && flag && owner && Vec_hasSet(&owner->isExtern)) {
            HeldStat stat(prog, ins);
            const Gst* gst = stat ? Stat_gst(stat.get()) : nullptr;
            if (gst && gst->usedNames)
                for (Mod* passed : index.externalMods(owner, gst->usedNames.get()))
                    if (passed != owner) walk(passed, true, passed);
        }
        for (Lev* lev : Gen_levels(ins->levs.get())) walk(lev, flag, owner);
        if (ins->calls) Lst_each<Mod>(ins->calls.get(), [&](Mod* called) { walk(called, flag, called); });
    }
};

void collectWorkerNames(Prog* prog, const std::vector<Ins*>& list, GenNames* names) {
    for (Ins* ins : list) {
        Ins_genTransfers(prog, ins, Transfer_receive, Transfer_worker, false, names);
        Ins_genTransfers(prog, ins, Transfer_send, Transfer_worker, false, names);
        if (Ins_wtype(ins) == InsWType_loopWrk) {
            Sname_startCollection(names);
            for (int kind : {Sname_lst, Sname_cur, Sname_low, Sname_up, Sname_stp, Sname_stp2})
                Sname_ofLoop(prog, kind, ins);
            Sname_endCollection();
        }
    }
}

void profileDeclarations(bool withRep) {
    if (!Env_isSwt(EnvSwt_tm)) return;
    code("include 'profile.inc'");
    code("real*8 zarn_prof( zarn_prof_num_params )");
    code("doubleprecision zarn_clock");
    code("real*8 zarn_prof_ptime, zarn_prof_utime");
    if (Env_isSwt(EnvSwt_rpdt)) code(withRep ? "integer*4 zarn_prof_rep, zarn_packet_type, zarn_statement_number"
                                             : "integer*4 zarn_prof_rep");
}

// The scalars a split loop keeps to itself: locals of the module that every
// iteration writes before it reads them, so that its descriptor sends them
// back from the last part only (the values the last iteration leaves), and
// its DO variable; none that a COMMON block, an EQUIVALENCE group or an
// argument list shares with other names. A worker runs all iterations of
// its part but the last in a routine of its own where these are locals,
// which the compiler keeps in registers (as dummy arguments they are
// stored on every iteration and block vectorising the loop), and the last
// iteration in place, which leaves their values as the user's loop does.
struct PrivateLoop {
    std::string routine;             // empty: the loop runs in place whole
    std::vector<std::string> args;   // the level routine's arguments less the privates
    std::string indexType;
};

bool mayBeLocal(Prog* prog, const Mod* mod, std::int32_t k) {
    const auto bit = static_cast<std::uint32_t>(k);
    if (!Mod_isVariable(mod, k) || Vec_bit(&mod->isArg, bit) || Vec_bit(&mod->isArr, bit) || Mod_isShared(mod, k))
        return false;
    // A FUNCTION's result bears the module's name.
    const Lname* ln = Mod_lname(mod, k);
    const Gname* g = Prog_gname(prog, mod->num);
    return !(g && Gen_lower(Str_s(&ln->name)) == Gen_lower(Str_s(&g->name)));
}

// A worker runs its part with the step the loop took at entry, received
// with the part: the DO statement's text is the master's to evaluate, once
// (the body may assign the step's variable, the step may call a function).
std::string loopStep(Prog* prog, Ins* ins) { return Sname_ofLoop(prog, Sname_stp2, ins); }

PrivateLoop privateLoop(Prog* prog, Mod* mod, Lev* lev, Ins* ins) {
    PrivateLoop loop;
    if (Ins_wtype(ins) != InsWType_loopWrk) return loop;
    HeldStat stat(prog, ins);
    Lname* index = Gen_loopIndex(prog, ins);
    if (!stat || !stat->dol || !index || index->type != integerDtype) return loop;
    const Des* des = Gen_insDes(stat.get(), ins);
    if (!des) return loop;
    const auto nvg = static_cast<std::uint32_t>(prog->nvg);
    std::vector<std::int32_t> lastOnly, others;
    Lst_each<Ditem>(des->items.get(), [&](Ditem* d) {
        if (d->name < nvg) return;
        const auto k = static_cast<std::int32_t>(d->name - nvg);
        if (d->type == DitemType_out && d->forLastOnly) lastOnly.push_back(k);
        else others.push_back(k);
    });
    std::unordered_set<std::string> privates;
    auto add = [&](std::int32_t k) {
        if (std::find(others.begin(), others.end(), k) != others.end() || !mayBeLocal(prog, mod, k)) return;
        privates.insert(Str_s(&Mod_lname(mod, k)->name));
    };
    for (std::int32_t k : lastOnly) add(k);
    add(index->num);
    if (privates.empty()) return loop;
    for (std::string& name : Mod_argNames(mod, prog, lev, Select_all))
        if (!privates.count(name)) loop.args.push_back(std::move(name));
    loop.routine = "zarn_wrk_prv_" + num(ins->start);
    loop.indexType = Lname_typeText(index, mod);
    return loop;
}

// The body of a split loop under the given DO statement.
void copyLoop(Stat* stat, const std::string& head) {
    In_seek(stat->start);
    // The user's own label may be the target of nothing here: a blank
    // field keeps it out of the worker's copy.
    In_skipStat();
    code(head);
    in();
    // The loop's end closes the generated head as it closed the user's DO:
    // an END DO as it stands (with its label, which a jump in the body may
    // name), another statement by the ENDDO the reader writes after it.
    std::int32_t end = stat->dol->end;
    while (!In_atEnd() && In_line() <= end) In_copyStat();
    out();
}

// The user's statement of a worker instruction, run on its input: a split
// loop over the part it received.
void copyStatement(Prog* prog, Ins* ins, const PrivateLoop* fast) {
    HeldStat stat(prog, ins);
    if (!stat) return;
    In_seek(stat->start);
    if (Ins_wtype(ins) == InsWType_loopWrk) {
        if (!stat->dol) {
            Flow_internal(unitWork, "stat->dol != NULL");
            return;
        }
        Lname* index = Gen_loopIndex(prog, ins);
        const std::string var = index ? Str_s(&index->name) : "";
        const std::string step = loopStep(prog, ins);
        const std::string low = Sname_ofLoop(prog, Sname_low, ins), up = Sname_ofLoop(prog, Sname_up, ins);
        if (!fast || fast->routine.empty()) {
            copyLoop(stat.get(), "do " + var + " = " + low + ", " + up + ", " + step);
            return;
        }
        const std::string trip = "((" + up + " - " + low + " + " + step + ")/" + step + ")";
        std::string call = "call " + fast->routine + "(zarn_n, " + low + ", " + low + " + (" + trip + " - 2)*" + step +
                           ", " + step;
        for (const std::string& arg : fast->args) call += ", " + arg;
        code("if ( " + trip + " .gt. 1 ) " + call + ")");
        copyLoop(stat.get(), "do " + var + " = " + low + " + (" + trip + " - min(" + trip + ", 1))*" + step + ", " +
                                 up + ", " + step);
        return;
    }
    std::int32_t end = Node_isLoop(ins) && stat->dol ? stat->dol->end : stat->end;
    while (!In_atEnd() && In_line() <= end) In_copyStat();
}

void writeBranchBody(Prog* prog, Mod* mod, Ins* ins, bool dynamic, const PrivateLoop* fast) {
    const bool profile = Env_isSwt(EnvSwt_tm) != 0;
    const bool repeat = profile && Env_isSwt(EnvSwt_rpdt);
    if (profile) {
        code("zarn_prof( zarn_prof_iunpack ) = 0");
        if (repeat) {
            code("do zarn_prof_rep = 1, zarn_prof_numReps, 1");
            in();
        }
    }
    Ins_genRec(prog, nullptr, ins);
    code("call zarn_stop_receive()");
    if (repeat) {
        code("if ( zarn_prof_rep.ne.zarn_prof_numReps ) then");
        in();
        code("call zarn_start_receive( zarn_master_node )");
        code("call zarn_net_receive( zarn_packet_type, 1, 0, 4 )");
        code("call zarn_net_receive( zarn_statement_number, 1, 0, 4 )");
        out();
        code("endif");
        out();
        code("enddo");
    }
    if (profile) code("zarn_prof( zarn_prof_calc ) = zarn_clock()");
    Comment_header(prog, commentModuleStatement, mod->num, ins);
    copyStatement(prog, ins, fast);
    if (profile) {
        code("zarn_prof( zarn_prof_calc ) = zarn_clock() - zarn_prof( zarn_prof_calc )");
        code("zarn_prof( zarn_prof_opack ) = 0");
        if (repeat) {
            code("do zarn_prof_rep = 1, zarn_prof_numReps, 1");
            in();
        }
    }
    code(dynamic ? "do while ( zarn_start_send(zarn_master_node) .ne. zarn_normal_state )"
                 : "dowhile ( zarn_start_send(zarn_master_node).ne.zarn_normal_state )");
    code("enddo");
    Ins_genSend(prog, nullptr, ins);
    code("call zarn_stop_send()");
    if (repeat) {
        out();
        code("enddo");
    }
}

std::string entryRoutine(const Mod* mod) { return "zarn_wrk_val_" + num(mod->num); }

// The routine that takes, before worker_main enters the module's routine,
// the COMMON values that bound the arrays of an instruction's code (Fortran
// takes an array's bounds on entry to a routine). It declares only those
// blocks, in the form the master's send routine declares them for the
// module, so that both move the same bytes.
void writeEntryValues(Prog* prog, Mod* mod) {
    std::vector<Ins*> list;
    for (Ins* ins : Gen_workerInstructionsUnder(mod))
        if (Gen_workerValues(prog, ins).beforeEntry()) list.push_back(ins);
    if (list.empty()) return;
    Out_open(prog, OutKind_worker);
    In_setMod(prog, mod);
    bool raw = In_setRaw(true);
    code("");
    code("subroutine " + entryRoutine(mod) + "(zarn_n,zarn_ins)");
    Mod_implicitNone(mod, prog);
    Mod_copySpecs(mod, Specs_implicit, prog);
    code("integer*4 zarn_n, zarn_ins");
    Vec names;
    for (Ins* ins : list) {
        Vec one;
        Mod_insNames(mod, ins, prog, &one, nullptr, nullptr, nullptr, Select_entry);
        Vec_as_or(&names, &one);
    }
    Mod_outNameDecls(mod, prog, &names);
    for (const char* inc : {"net.inc", "conv.inc"}) code(std::string("include '") + inc + "'");
    bool first = true;
    for (Ins* ins : list) {
        Out_code_printf("%sif ( zarn_ins.eq.%ld ) then\n", first ? "" : "else ", static_cast<long>(ins->start));
        first = false;
        in();
        Gen_workerValueTransfers(prog, ins, mod, Transfer_receive, true);
        out();
    }
    code("endif");
    code("end");
    In_setRaw(raw);
    In_endMod();
}

void writeBranches(Prog* prog, Mod* mod, const std::vector<Ins*>& list, const char* selector, bool dynamic,
                   const std::vector<PrivateLoop>* fast = nullptr) {
    bool first = true;
    for (std::size_t n = 0; n < list.size(); ++n) {
        Ins* ins = list[n];
        Out_code_printf("%sif ( %s.eq.%ld ) then\n", first ? "" : "else ", selector, static_cast<long>(ins->start));
        first = false;
        in();
        writeBranchBody(prog, mod, ins, dynamic, fast ? &(*fast)[n] : nullptr);
        out();
    }
}

}  // namespace

void Wrk_analyse(Prog* prog) {
    Mes_progress(prog, MesProgress_analysingWorker);
    if (!prog->wrk) prog->wrk.reset(Wrk_new());
    if (!prog->wrk->mods) prog->wrk->mods.reset(Lst_newShallow());
    if (is2src() && prog->lpf) {
        WorkerWalk walk{prog, ModIndex(prog), {}};
        walk.walk(prog->lpf, false, nullptr);
    }
    std::int32_t largest = 0;
    Lst_each<Mod>(prog->mods.get(), [&](Mod* mod) {
        if (!Mod_hasWrk(mod, prog)) return;
        std::int32_t sum = 0;
        for (std::int32_t k : dummyArguments(mod)) {
            const Slot slot = slotOf(prog, mod, k);
            sum += (slot.before + slot.units + slot.after) *
                   (Dtype_length(doublePrecision) > 0 ? Dtype_length(doublePrecision) : 8);
        }
        largest = std::max(largest, sum);
    });
    prog->wrk->bufSize = largest;
}

bool Wrk_checkUnknownSizes(Prog* prog, Mod* mod) {
    if (!is2src()) return false;
    bool unknown = false;
    for (std::int32_t k : dummyArguments(mod)) {
        const Lname* ln = Mod_lname(mod, k);
        if (!ln || !Vec_bit(&mod->isArr, static_cast<std::uint32_t>(k)) || ln->size > 0) continue;
        Gname* g = Prog_gname(prog, mod->num);
        Err_prn(AppErr_unknownDummySize, Str_s(&ln->name), g ? Str_s(&g->name) : "");
        unknown = true;
    }
    return unknown;
}

namespace {

// Puts every worker part of a level back on the master: its parts were
// scheduled together, and a level with one part fewer is a schedule
// nobody weighed.
void keepLevel(const std::vector<Ins*>& parts) {
    for (Ins* part : parts)
        Lpf_eachNode(part, [](Obj* node) {
            if (Node_isWrk(node)) Ins_setWtype(static_cast<Ins*>(node), InsWType_undef);
        });
}

// Asks of every level of the module with worker parts whether one part
// makes it stay on the master (the part's reason is reported by the
// question), and keeps those levels there.
template <class Question>
bool keepLevels(Mod* mod, Question&& keeps) {
    std::vector<Lev*> levels;
    Lpf_eachNode(mod, [&](Obj* node) {
        if (node->isA == LevClass) levels.push_back(static_cast<Lev*>(node));
    });
    bool kept = false;
    for (Lev* lev : levels) {
        const std::vector<Ins*> parts = Gen_workerInstructions(lev);
        if (std::any_of(parts.begin(), parts.end(), [&](Ins* ins) { return keeps(ins); })) {
            keepLevel(parts);
            kept = true;
        }
    }
    if (kept) mod->hasWrk = -1;
    return kept;
}

}  // namespace

bool Wrk_keepProcedureLevels(Prog* prog, Mod* mod) {
    std::vector<std::int32_t> procedures;
    for (std::uint32_t k = 0; k < Vec_bits(&mod->isArg); ++k) {
        const auto local = static_cast<std::int32_t>(k);
        if (Mod_isProcedureDummy(mod, local)) procedures.push_back(local);
    }
    if (procedures.empty()) return false;
    const auto nvg = static_cast<std::uint32_t>(prog->nvg);
    return keepLevels(mod, [&](Ins* ins) {
        HeldStat stat(prog, ins);
        const Gst* gst = stat ? Stat_gst(stat.get()) : nullptr;
        if (!gst || !gst->usedNames) return false;
        const auto used = std::find_if(procedures.begin(), procedures.end(), [&](std::int32_t k) {
            return Vec_bit(gst->usedNames.get(), nvg + static_cast<std::uint32_t>(k)) != 0;
        });
        if (used == procedures.end()) return false;
        const Lname* ln = Mod_lname(mod, *used);
        const Gname* g = Prog_gname(prog, mod->num);
        Err_prn(AppErr_procedureDummyOnWorker, stat->file ? Str_s(&stat->file->name) : "",
                static_cast<long>(stat->oriStart), ln ? Str_s(&ln->name) : "", g ? Str_s(&g->name) : "");
        return true;
    });
}

bool Wrk_keepUnboundedDummyLevels(Prog* prog, Mod* mod) {
    return keepLevels(mod, [&](Ins* ins) {
        for (const DummyReach& r : Gen_dummyReaches(prog, mod, ins)) {
            if (r.bounded && (r.placed || !is2src())) continue;
            HeldStat stat(prog, ins);
            const Gname* g = Prog_gname(prog, mod->num);
            Err_prn(AppErr_unboundedDummyReach, stat && stat->file ? Str_s(&stat->file->name) : "",
                    static_cast<long>(stat ? stat->oriStart : 0), r.name.c_str(), g ? Str_s(&g->name) : "");
            return true;
        }
        return false;
    });
}

namespace {

// The variable an ASSIGN statement gives a label, from its squeezed text
// ("assign10toifmt", under a logical IF too); empty for any other statement.
std::string assignedVariable(const std::string& squeezed) {
    std::string text = Gen_lower(squeezed);
    if (text.rfind("if(", 0) == 0) {
        const std::size_t at = Tok_closingParenthesis(text, 2);
        text = at == std::string::npos ? std::string() : text.substr(at);
    }
    if (text.rfind("assign", 0) != 0) return "";
    std::size_t at = 6;
    const std::size_t digits = at;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
    if (at == digits || text.compare(at, 2, "to") != 0) return "";
    const std::string name = text.substr(at + 2);
    if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0]))) return "";
    for (char c : name)
        if (!Util_isIdChar(static_cast<unsigned char>(c))) return "";
    return name;
}

}  // namespace

bool Wrk_keepAssignLevels(Prog* prog, Mod* mod) {
    return keepLevels(mod, [&](Ins* ins) {
        HeldStat stat(prog, ins);
        if (!stat) return false;
        const std::int32_t last = stat->dol && Node_isLoop(ins) ? stat->dol->end : stat->end;
        for (std::int32_t line = stat->start; line <= last; ++line) {
            if (!Prog_hasStat(prog, line)) continue;
            HeldStat s(prog, line);
            if (!s || baseStatementType(s->type) != typeAssignment) continue;
            const std::string name = assignedVariable(In_textAt(line));
            if (name.empty()) continue;
            const Gname* g = Prog_gname(prog, mod->num);
            Err_prn(AppErr_assignOnWorker, stat->file ? Str_s(&stat->file->name) : "",
                    static_cast<long>(stat->oriStart), name.c_str(), g ? Str_s(&g->name) : "");
            return true;
        }
        return false;
    });
}

bool Wrk_keepNonIntegerSplitLevels(Prog* prog, Mod* mod) {
    return keepLevels(mod, [&](Ins* ins) {
        if (Ins_wtype(ins) != InsWType_loopWrk) return false;
        const SplitLoop loop = Gen_splitLoop(prog, ins);
        if (loop.integerIndex || !loop.index) return false;
        HeldStat stat(prog, ins);
        const Gname* g = Prog_gname(prog, mod->num);
        Err_prn(AppErr_nonIntegerSplitLoop, stat && stat->file ? Str_s(&stat->file->name) : "",
                static_cast<long>(stat ? stat->oriStart : 0), Str_s(&loop.index->name),
                Dtype_spelling(loop.index->type).c_str(), g ? Str_s(&g->name) : "");
        return true;
    });
}

bool Wrk_checkAssumedLengthArrays(Prog* prog, Mod* mod) {
    const auto nvg = static_cast<std::uint32_t>(prog->nvg);
    std::vector<std::int32_t> found;
    for (Ins* ins : Gen_workerInstructionsUnder(mod)) {
        HeldStat stat(prog, ins);
        const Des* des = stat ? Gen_insDes(stat.get(), ins) : nullptr;
        if (!des) continue;
        Lst_each<Ditem>(des->items.get(), [&](Ditem* d) {
            // The DYNAMIC model transfers no input: every node holds it.
            if (d->name < nvg || (is1src() && d->type == DitemType_in)) return;
            const auto k = static_cast<std::int32_t>(d->name - nvg);
            const Lname* ln = Mod_lname(mod, k);
            if (!ln || !Vec_bit(&mod->isArr, static_cast<std::uint32_t>(k)) || !Lname_hasAssumedLength(ln)) return;
            if (std::find(found.begin(), found.end(), k) == found.end()) found.push_back(k);
        });
    }
    for (std::int32_t k : found) {
        Gname* g = Prog_gname(prog, mod->num);
        Err_prn(AppErr_assumedLengthArray, Str_s(&Mod_lname(mod, k)->name), g ? Str_s(&g->name) : "");
    }
    return !found.empty();
}

void Wrk_clean(Prog* prog) {
    if (!prog->wrk) return;
    if (prog->wrk->mods) Lst_clean(prog->wrk->mods.get(), nullptr);
    prog->wrk->bufSize = 0;
    prog->wrk->size = 0;
}

void Wrk_writeProgram(Prog* prog) {
    Out_open(prog, OutKind_wrkspr);
    code("");
    Comment_header(prog, commentMainUnit);
    code("program worker");
    Sup_implicitNone();
    code("include 'memory.inc'");
    code("integer*4 zarn_n");
    Out_code_printf("call zarn_setup( %d, 1, zarn_eval_memory )\n", is1src() ? 1 : 0);
    code("call zarn_init_lib( zarn_n )");
    code("call worker_main()");
    code("call zarn_exit()");
    code("end");
    code("");
    code("subroutine worker_main()");
    Sup_implicitNone();
    for (const char* inc : {"net.inc", "conv.inc", "packet.inc", "error.inc"})
        code(std::string("include '") + inc + "'");
    const std::int32_t unit = Dtype_length(doublePrecision) > 0 ? Dtype_length(doublePrecision) : 8;
    std::vector<Mod*> mods;
    Lst_each<Mod>(prog->mods.get(), [&](Mod* mod) {
        if (Mod_hasWrk(mod, prog)) mods.push_back(mod);
    });
    if (prog->wrk->bufSize != 0) {
        Comment_header(prog, commentActualArguments);
        Out_code_printf("doubleprecision zarn_wrk_par_buf( %ld )\n", static_cast<long>(prog->wrk->bufSize / unit));
        for (Mod* mod : mods) {
            long k = 0, offset = 1;
            for (std::int32_t arg : dummyArguments(mod)) {
                const Lname* ln = Mod_lname(mod, arg);
                if (!ln) continue;
                ++k;
                // A dummy of assumed length is held at the longest length and
                // passed as the part its length (received first) names.
                Str type;
                if (Lname_hasAssumedLength(ln) && Lname_typeStr(ln, &type)) {
                    Out_code_printf("%s zarn_wrk_par_%ld_%ld\n", Str_s(&type), static_cast<long>(mod->num), k);
                    Out_code_printf("integer*4 zarn_wrk_len_%ld_%ld\n", static_cast<long>(mod->num), k);
                } else {
                    Out_code_printf("%s zarn_wrk_par_%ld_%ld\n", Lname_typeText(ln, mod).c_str(),
                                    static_cast<long>(mod->num), k);
                }
                const Slot slot = slotOf(prog, mod, arg);
                offset += slot.before;
                Out_code_printf("equivalence ( zarn_wrk_par_%ld_%ld, zarn_wrk_par_buf(%ld) )\n",
                                static_cast<long>(mod->num), k, offset);
                offset += slot.units + slot.after;
            }
        }
    }
    code("integer*4 zarn_n");
    code("integer*4 zarn_packet_type, zarn_statement_number");
    if (Env_isSwt(EnvSwt_shmem)) {
        code("integer*4 zarn_current_proc");
        code("zarn_n = zarn_current_proc()");
    } else {
        code("zarn_n = 0");
    }
    code("");
    Sup_labelContinue(labelWait);
    code("call zarn_start_receive( zarn_master_node )");
    Gen_recScalar("zarn_packet_type", typeNumberInteger4, false);
    code("if ( zarn_packet_type .eq. zarn_stop_packet ) then");
    in();
    Out_code_printf("goto %ld\n", labelStop);
    out();
    code("else if ( zarn_packet_type .eq. zarn_data_packet ) then");
    in();
    Out_code_printf("goto %ld\n", labelData);
    out();
    code("else");
    in();
    code("call zarn_stop_receive()");
    code("call zarn_wrk_error(zarn_error_internal, zarn_n)");
    out();
    code("endif");
    code("");
    Sup_labelContinue(labelStop);
    code("call zarn_stop_receive()");
    code("call zarn_exit()");
    code("");
    Sup_labelContinue(labelData);
    Comment_header(prog, commentUnpackPacketId);
    Gen_recScalar("zarn_statement_number", typeNumberInteger4, false);
    Comment_header(prog, commentCallReceiver);
    bool first = true;
    for (Mod* mod : mods) {
        std::vector<std::int32_t> args = dummyArguments(mod);
        for (Ins* ins : Gen_workerInstructionsUnder(mod)) {
            Out_code_printf("%sif ( zarn_statement_number .eq. %ld ) then\n", first ? "" : "else ",
                            static_cast<long>(ins->start));
            first = false;
            in();
            std::string call = "call zarn_wrk_mod_" + num(mod->num) + "(zarn_n," + num(ins->start);
            long k = 0;
            for (std::int32_t arg : args) {
                const Lname* ln = Mod_lname(mod, arg);
                if (!ln) continue;
                ++k;
                std::string slot = "zarn_wrk_par_" + num(mod->num) + "_" + num(k);
                if (Vec_bit(&mod->isArr, static_cast<std::uint32_t>(arg))) {
                    call += "," + slot;
                } else if (Lname_hasAssumedLength(ln)) {
                    const std::string length = "zarn_wrk_len_" + num(mod->num) + "_" + num(k);
                    code("call zarn_net_receive( " + length + ", 1, 0, 4 )");
                    code("call zarn_net_receive( " + slot + ", 1, 0, " + length + " )");
                    call += "," + slot + "(1:" + length + ")";
                } else {
                    Gen_recSized(slot, Lname_elemLen(ln) > 0 ? Lname_elemLen(ln) : 4, ln->type, false);
                    call += "," + slot;
                }
            }
            if (Gen_workerValues(prog, ins).beforeEntry())
                code("call " + entryRoutine(mod) + "(zarn_n," + num(ins->start) + ")");
            code(call + ")");
            out();
        }
    }
    if (!first) {
        code("else");
        in();
    }
    code("call zarn_stop_receive()");
    code("call zarn_wrk_error(zarn_error_internal, zarn_n)");
    if (!first) {
        out();
        code("endif");
    }
    Out_code_printf("goto %ld\n", labelWait);
    code("end");
}

void Wrk_declareCommons(Prog* prog, Mod* mod) {
    std::vector<std::int32_t> blocks;
    auto add = [&](std::int32_t block) {
        if (std::find(blocks.begin(), blocks.end(), block) == blocks.end()) blocks.push_back(block);
    };
    const std::uint32_t nvg = static_cast<std::uint32_t>(prog->nvg);
    for (Ins* ins : Gen_workerInstructionsUnder(mod)) {
        HeldStat stat(prog, ins);
        if (!stat) continue;
        const Des* des = Gen_insDes(stat.get(), ins);
        if (!des) continue;
        Lst_each<Ditem>(des->items.get(), [&](Ditem* d) {
            if (d->name >= nvg) return;
            std::int32_t g = static_cast<std::int32_t>(d->name);
            if (Vec_bit(&prog->isMod, d->name) && !Vec_bit(&prog->isUnknownMod, d->name)) {
                Mod* owner = Prog_mod(prog, g);
                if (!owner) {
                    Flow_internal(unitWork, "mod != NULL");
                    return;
                }
                if (Mod_hasLocalCommon(owner)) add(owner->com->num);
                return;
            }
            if (!(Prog_isCom(prog, g) || Prog_isFrog(prog, g))) {
                Flow_internal(unitWork, "Prog_isCom(prog, ditem->name) || Prog_isFrog(prog, ditem->name)");
                return;
            }
            Gname* gname = Prog_gname(prog, g);
            if (!gname) {
                Flow_internal(unitWork, "gname != NULL");
                return;
            }
            add(Prog_isFrog(prog, g) ? gname->parent : g);
        });
    }
    for (std::int32_t block : blocks)
        if (!ComLst_mem(mod->coms.get(), Com_key(block))) Prog_outCom(block, mod, prog);
}

void Wrk_writeMod(Prog* prog, Mod* mod) {
    if (!is2src()) return;
    if (Mod_hasWrk(mod, prog)) {
        writeEntryValues(prog, mod);
        Out_open(prog, OutKind_worker);
        In_setMod(prog, mod);
        bool raw = In_setRaw(true);
        code("");
        Comment_header(prog, commentInputUnit, mod->num);
        std::string head = "subroutine zarn_wrk_mod_" + num(mod->num) + "(zarn_n,zarn_ins";
        for (std::int32_t arg : dummyArguments(mod))
            if (const Lname* ln = Mod_lname(mod, arg)) head += "," + std::string(Str_s(&ln->name));
        code(head + ")");
        Mod_implicitNone(mod, prog);
        Mod_copySpecs(mod, Specs_declarations, prog);
        // A FUNCTION's result is a local of this subroutine.
        Mod_outResultDecl(mod, prog);
        code("integer*4 zarn_n, zarn_ins");
        for (const char* inc : {"net.inc", "conv.inc", "packet.inc", "error.inc"})
            code(std::string("include '") + inc + "'");
        code("integer*4 zarn_start_send");
        std::vector<Ins*> list = Gen_workerInstructionsUnder(mod);
        GenNames names;
        collectWorkerNames(prog, list, &names);
        Sup_declNames(&names);
        Wrk_declareCommons(prog, mod);
        Mod_outLocCom(mod, prog);
        profileDeclarations(true);
        Mod_copySpecs(mod, Specs_rest, prog);
        writeBranches(prog, mod, list, "zarn_ins", false);
        if (!list.empty()) code("endif");
        code("return");
        code("end");
        In_setRaw(raw);
        In_endMod();
        return;
    }
    if (!Gen_holdsMod(prog->wrk->mods.get(), mod)) return;
    Out_open(prog, OutKind_worker);
    In_setMod(prog, mod);
    code("");
    Comment_header(prog, commentInputUnit, mod->num);
    while (!In_atEnd()) {
        std::int32_t kind = In_code();
        if (kind == static_cast<std::int32_t>(ModLineKind::executable) ||
            kind == static_cast<std::int32_t>(ModLineKind::data) ||
            kind == static_cast<std::int32_t>(ModLineKind::statementFunction) ||
            kind == static_cast<std::int32_t>(ModLineKind::end))
            break;
        In_copyStat();
    }
    Mod_outLocCom(mod, prog);
    while (!In_atEnd()) In_copyStat();
    In_endMod();
    Mod_writeBlockData(mod, prog);
}

void Wrk_writeExecLevel(Prog* prog, Mod* mod, Lev* lev) {
    Out_open(prog, OutKind_wrkspr);
    const long line = static_cast<long>(lev->start);
    std::int32_t back = In_line();
    bool raw = In_setRaw(true);
    // The level's names, declared in the level routine and again in the
    // routines of its loops' private iterations (where the names left out
    // of the argument list are locals).
    Vec statFuns;
    auto declarations = [&](const std::string& head, const std::string& more) {
        code("");
        code(head);
        Mod_implicitNone(mod, prog);
        Mod_copySpecs(mod, Specs_implicit, prog);
        code("integer*4 zarn_n");
        Vec_clean(&statFuns);
        Mod_outDecls(mod, prog, lev, lev, Select_all, &statFuns);
        for (const char* inc : {"net.inc", "conv.inc", "packet.inc", "error.inc"})
            code(std::string("include '") + inc + "'");
        code(more);
    };
    declarations("subroutine zarn_wrk_exec_level_" + num(line) + "(zarn_n" +
                     Mod_argsText(mod, prog, lev, Select_all, false) + ")",
                 "integer*4 zarn_packet_type, zarn_statement_number, zarn_start_send");
    std::vector<Ins*> list;
    std::vector<PrivateLoop> fast;
    Lst_each<Ins>(lev->inss.get(), [&](Ins* ins) {
        if (!Node_isWrk(ins)) return;
        list.push_back(ins);
        fast.push_back(privateLoop(prog, mod, lev, ins));
    });
    GenNames names;
    collectWorkerNames(prog, list, &names);
    Sup_declNames(&names);
    profileDeclarations(false);
    Mod_copySpecs(mod, Specs_externals, prog);
    Mod_copyStatFuns(mod, prog, &statFuns);
    // The user's loops are copied into this routine: its own label is one
    // that no statement of the module carries.
    const long wait = In_freeLabel();
    Sup_labelContinue(wait);
    code("call zarn_start_receive( zarn_master_node )");
    Gen_recScalar("zarn_packet_type", typeNumberInteger4, false);
    code("if ( zarn_packet_type .eq. zarn_stop_packet ) then");
    in();
    code("call zarn_stop_receive()");
    code("call zarn_exit()");
    out();
    code("else if ( zarn_packet_type .eq. zarn_data_packet ) then");
    in();
    Comment_header(prog, commentUnpackPacketId, lev);
    Gen_recScalar("zarn_statement_number", typeNumberInteger4, false);
    Comment_header(prog, commentCallReceiver, lev);
    writeBranches(prog, mod, list, "zarn_statement_number", true, &fast);
    if (!list.empty()) {
        code("else");
        in();
    }
    code("call zarn_wrk_error(zarn_error_internal, zarn_n)");
    if (!list.empty()) {
        out();
        code("endif");
    }
    out();
    code("else if ( zarn_packet_type .eq. zarn_stop_level_packet ) then");
    in();
    code("call zarn_stop_receive()");
    code("return");
    out();
    code("else");
    in();
    code("call zarn_wrk_error(zarn_error_internal, zarn_n)");
    out();
    code("endif");
    Out_code_printf("goto %ld\n", wait);
    code("end");
    for (std::size_t n = 0; n < list.size(); ++n) {
        const PrivateLoop& loop = fast[n];
        if (loop.routine.empty()) continue;
        HeldStat stat(prog, list[n]);
        Lname* index = Gen_loopIndex(prog, list[n]);
        const std::string low = Sname_ofLoop(prog, Sname_low, list[n]), up = Sname_ofLoop(prog, Sname_up, list[n]),
                          step = loopStep(prog, list[n]);
        std::string head = "subroutine " + loop.routine + "(zarn_n, " + low + ", " + up + ", " + step;
        for (const std::string& arg : loop.args) head += ", " + arg;
        declarations(head + ")", loop.indexType + " " + low + ", " + up + ", " + step);
        Mod_copySpecs(mod, Specs_externals, prog);
        Mod_copyStatFuns(mod, prog, &statFuns);
        copyLoop(stat.get(), "do " + std::string(Str_s(&index->name)) + " = " + low + ", " + up + ", " + step);
        code("end");
    }
    In_setRaw(raw);
    if (back > 0) In_seek(back);
}

void Wrk_writeError(Prog* prog) {
    code("");
    Comment_header(prog, commentErrorRoutine);
    code("subroutine zarn_wrk_error(code, zarn_n)");
    Sup_implicitNone();
    code("integer*4 code");
    code("include   'packet.inc'");
    code("include 'conv.inc'");
    code("include   'error.inc'");
    code("include   'net.inc'");
    code("integer*4 zarn_n, zarn_start_send, zarn_current_proc");
    if (Env_isSwt(EnvSwt_tm)) {
        code("include 'profile.inc'");
        code("real*8 zarn_prof( zarn_prof_num_params )");
    }
    code("dowhile( zarn_start_send(zarn_master_node).ne.zarn_normal_state )");
    code("enddo");
    code("call zarn_net_send( zarn_error_packet, 1, 0, 4 )");
    code("call zarn_net_send( code, 1, 0, 4 )");
    code("call zarn_net_send( zarn_current_proc(), 1, 0, 4 )");
    code("call zarn_stop_send()");
    code("call zarn_stop( 1 )");
    code("end");
    if (!is2src()) return;
    code("");
    // The same three arguments as the MASTER's zarn_error: support.f, which
    // both programs link, calls it so.
    code("subroutine zarn_error( code, whose, node )");
    Sup_implicitNone();
    code("integer*4 code, whose, node");
    code("integer*4 zarn_n");
    if (Env_isSwt(EnvSwt_shmem)) {
        code("integer*4 zarn_current_proc");
        code("zarn_n = zarn_current_proc()");
    } else {
        code("zarn_n = 0");
    }
    code("call zarn_wrk_error( code, zarn_n )");
    code("end");
}

}  // namespace zarn
