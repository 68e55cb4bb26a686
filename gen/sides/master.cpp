// The MASTER side: program master, the MASTER version of each module copied
// from the user's source with its parallel levels replaced by calls, and the
// level routines that hand the work out and collect it (in the DYNAMIC model
// every node runs them and the workers branch off to their own routine).
#include "gen/sides/master.h"

#include <cctype>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/berror.h"
#include "base/str.h"
#include "flow/load/mod_readers.h"
#include "flow/lpf/nodes.h"
#include "flow/module/mod.h"
#include "flow/options/env.h"
#include "flow/output/comment.h"
#include "flow/output/out.h"
#include "flow/prog/prog.h"
#include "flow/stat/stat.h"
#include "flow/support/app_errors.h"
#include "flow/support/progress.h"
#include "formats/syntax/mod_line_record.h"
#include "gen/frame/reader.h"
#include "gen/frame/lines.h"
#include "gen/names/decls.h"
#include "gen/names/model.h"
#include "gen/names/snames.h"
#include "gen/sides/worker.h"
#include "gen/support/support.h"
#include "gen/transfer/levels.h"
#include "gen/transfer/transfer.h"

namespace zarn {

namespace {

inline constexpr const char* unitMast = "source/mast";

using gen_lines::code;
using gen_lines::in;
using gen_lines::out;
using gen_lines::num;

// The modules the MASTER program holds: those its code reaches by calls
// and those it passes as EXTERNAL actual arguments, which the routines that
// receive them call through a dummy procedure.
struct MasterWalk {
    Prog* prog;
    ModIndex index;
    std::unordered_set<const Mod*> seen;

    void walk(Obj* node) {
        if (node->isA == ModClass) {
            Mod* mod = static_cast<Mod*>(node);
            if (!seen.insert(mod).second) return;
            if (!Vec_bit(&prog->isBlockData, static_cast<std::uint32_t>(mod->num))) Lst_app(prog->mst->mods.get(), mod);
            for (Lev* lev : Gen_levels(mod->levs.get())) walk(lev);
            for (Mod* passed : index.externalMods(mod, nullptr)) walk(passed);
            return;
        }
        if (node->isA == LevClass) {
            for (Ins* ins : Gen_instructions(static_cast<Lev*>(node))) walk(ins);
            return;
        }
        Ins* ins = static_cast<Ins*>(node);
        if (is2src() && Node_isWrk(ins)) return;
        for (Lev* lev : Gen_levels(ins->levs.get())) walk(lev);
        if (ins->calls) Lst_each<Mod>(ins->calls.get(), [&](Mod* called) { walk(called); });
    }
};

void nodeLine(Prog* prog) {
    if (Env_isSwt(EnvSwt_shmem)) code("zarn_n = zarn_current_proc()");
    else code("zarn_n = 0");
    (void)prog;
}

std::string argsOf(Mod* mod, Prog* prog, Obj* node, int selection) {
    return Mod_argsText(mod, prog, node, selection, false);
}

}  // namespace

void Mst_analyse(Prog* prog) {
    Mes_progress(prog, MesProgress_analysingMaster);
    if (!prog->mst) prog->mst.reset(Mst_new());
    if (!prog->mst->mods) prog->mst->mods.reset(Lst_newShallow());
    MasterWalk walk{prog, ModIndex(prog), {}};
    if (prog->lpf) walk.walk(prog->lpf);
}

void Mst_clean(Prog* prog) {
    if (prog->mst && prog->mst->mods) Lst_clean(prog->mst->mods.get(), nullptr);
}

void Mst_writeProgram(Prog* prog) {
    Out_open(prog, OutKind_mstspr);
    code("");
    Comment_header(prog, commentMainUnit);
    code("program master");
    Sup_implicitNone();
    code("include 'net.inc'");
    code("include 'conv.inc'");
    code("include 'memory.inc'");
    const bool profile = Env_isSwt(EnvSwt_tm) != 0;
    if (profile) {
        code("include 'profile.inc'");
        code("doubleprecision zarn_clock");
    }
    code("integer*4 zarn_n");
    Out_code_printf("call zarn_setup( %d, 0, zarn_eval_memory )\n", is1src() ? 1 : 0);
    code("call zarn_init_lib( zarn_n )");
    Sup_traceStart("master");
    if (profile) {
        code("if ( zarn_is_master(zarn_n) ) then");
        in();
        code("zarn_prof_prog = zarn_clock()");
        out();
        code("endif");
    }
    code("call master_main( zarn_n )");
    code("call zarn_exit_2( zarn_n )");
    code("end");
}

void Mst_copyBlockData(Prog* prog) {
    Out_open(prog, OutKind_master);
    Lst_each<Mod>(prog->mods.get(), [&](Mod* mod) {
        if (!Vec_bit(&prog->isBlockData, static_cast<std::uint32_t>(mod->num))) return;
        In_setMod(prog, mod);
        code("");
        Comment_header(prog, commentInputUnit, mod->num);
        while (!In_atEnd()) In_copyStat();
        In_endMod();
    });
    Out_close();
}

bool Mst_checkIntrinsics(Prog* prog, Mod* mod) {
    const bool anySplit = Lpf_anyNode(
        mod, [](Obj* node) { return Node_isWrk(node) && Ins_wtype(static_cast<Ins*>(node)) == InsWType_loopWrk; });
    // The intrinsics the routines written for this module's worker parts
    // call: loop splitting and the bounds of overlapped sections; the number
    // of parts under -ds; the time profile's packet index.
    std::set<std::string> called;
    if (anySplit) called.insert({"sign", "isign", "min"});
    if (anySplit && Env_isSwt(EnvSwt_ds)) called.insert({"int", "real", "max", "sqrt"});
    if (Env_isSwt(EnvSwt_tm)) called.insert("int");
    // FLOW sends a dummy of assumed length with its length.
    if (is2src()) {
        for (std::uint32_t k = 0; k < Vec_bits(&mod->isArg); ++k) {
            const Lname* ln = Vec_bit(&mod->isArg, k) ? Mod_lname(mod, static_cast<std::int32_t>(k)) : nullptr;
            if (ln && Lname_hasAssumedLength(ln)) called.insert("len");
        }
    }
    // Any variable, EXTERNAL or statement function of the module may reach
    // those routines (the WORKER copies the module's whole specification
    // part, EXTERNAL statements travel with the declarations), so any of
    // them may hide one; a reference to the intrinsic itself does not.
    return Mod_hidesIntrinsics(mod, prog, called);
}

void Mst_writeMod(Prog* prog, Mod* mod) {
    if (!prog->mst || !Gen_holdsMod(prog->mst->mods.get(), mod)) return;
    Out_open(prog, OutKind_master);
    In_setMod(prog, mod);
    code("");
    Comment_header(prog, commentInputUnit, mod->num);
    const bool main = mod == prog->mainMod;
    if (main) {
        code("subroutine master_main( zarn_n )");
        if (In_code() == static_cast<std::int32_t>(ModLineKind::unitHeader)) In_skipStat();
    } else {
        In_copyStat();
    }
    const bool hasWrk = Mod_hasWrk(mod, prog) != 0;
    Mod_copySpecs(mod, Specs_declarations, prog);
    code("include 'net.inc'");
    code("include 'conv.inc'");
    const bool file = mod->hasFile || main;
    if (file) {
        code("integer*4 zarn_n");
        if (Env_isSwt(EnvSwt_shmem)) code("integer*4 zarn_current_proc");
    }
    if (is1src()) code("integer*4 zarn_io_jump");
    Mod_outLocCom(mod, prog);
    Mod_outBcastComs(mod, prog);
    Mod_copySpecs(mod, Specs_rest, prog);
    if (file && !main) nodeLine(prog);
    Sup_traceStart(main ? std::string("program") : std::string(Str_s(&Prog_gname(prog, mod->num)->name)));
    if (hasWrk) {
        std::int32_t back = In_line();
        for (Lev* lev : Gen_levels(mod->levs.get())) {
            if (back > 0) In_seek(back);
            while (!In_atEnd() && In_line() < static_cast<std::int32_t>(lev->start)) In_copyStat();
            back = static_cast<std::int32_t>(lev->start);
            Mst_writeLevel(prog, mod, lev);
        }
        if (back > 0) In_seek(back);
    }
    while (!In_atEnd()) In_copyStat();
    In_endMod();
    Mod_writeBlockData(mod, prog);
}

void Mst_writeLevelBody(Prog* prog, Mod* mod, Lev* lev) {
    const bool levWrk = Lev_hasWrk(lev) != 0;
    for (Ins* ins : Gen_instructions(lev)) {
        if (Node_isWrk(ins)) continue;
        {
            HeldStat stat(prog, ins);
            if (!stat) continue;
            std::int32_t label = stat->lab1;
            if (label > 0 && levWrk) {
                stat->lab1 = -33;
                In_copyLine(stat->start);
                stat->lab1 = label;
            } else {
                In_copyLine(stat->start);
            }
        }
        if (Ins_type(ins) == InsType_notDo) continue;
        HeldStat stat(prog, ins);
        std::int32_t end = stat && stat->dol ? stat->dol->end : (stat ? stat->end : static_cast<std::int32_t>(ins->start));
        std::int32_t back = static_cast<std::int32_t>(ins->start);
        for (Lev* nested : Gen_levels(ins->levs.get())) {
            In_seek(back);
            while (!In_atEnd() && In_line() < static_cast<std::int32_t>(nested->start)) In_copyStat();
            back = static_cast<std::int32_t>(nested->start);
            Mst_writeLevel(prog, mod, nested);
        }
        In_seek(back);
        while (!In_atEnd() && In_line() <= end) In_copyStat();
    }
}

void Mst_writeLevel(Prog* prog, Mod* mod, Lev* lev) {
    In_seek(static_cast<std::int32_t>(lev->start));
    if (!Lev_hasWrk(lev)) {
        Mst_writeLevelBody(prog, mod, lev);
        return;
    }
    std::vector<Ins*> list = Gen_instructions(lev);
    Ins* key = nullptr;
    for (Ins* ins : list)
        if (ins->start == lev->start) key = ins;
    if (key) {
        HeldStat stat(prog, key);
        if (stat) {
            if (stat->lab1 > 0) Sup_labelContinue(stat->lab1);
            Stat_outBcast(stat.get(), prog);
        }
    }
    Mst_writeLevelBody(prog, mod, lev);
    std::string args = Mod_argsText(mod, prog, lev, Select_all, true);
    code("call zarn_exec_level_" + num(static_cast<long>(lev->start)) + (args.empty() ? "" : "(" + args + ")"));
    for (Ins* ins : list) {
        if (!Node_isWrk(ins)) continue;
        HeldStat stat(prog, ins);
        if (!stat) continue;
        if (stat->lab2 > 0) Sup_labelContinue(stat->lab2);
        // The part's statements went to the workers' code, its FORMAT
        // statements with them; this unit's input/output may name them
        // too (before, after or around the level), so it keeps a copy.
        In_copyFormats(stat->start, stat->dol && Node_isLoop(ins) ? stat->dol->end : stat->end);
    }
    if (!list.empty()) {
        HeldStat last(prog, list.back());
        if (last && last->lab2 > 0) {
            for (std::int32_t line = last->start; line <= mod->lastLine; ++line) {
                if (!Prog_hasStat(prog, line)) continue;
                HeldStat s(prog, line);
                if (s && s->lab1 == last->lab2) {
                    for (std::int32_t n = In_doEnds(line, 1); n > 0; --n) code("enddo");
                    break;
                }
            }
        }
    }
    Mst_writeExecLevel(prog, mod, lev);
}

void Mst_writeBcastBounds(Prog* prog, Mod* mod, Lev* lev, GenNames* collect) {
    if (collect) Sname_startCollection(collect);
    std::vector<Ins*> list = Gen_instructions(lev);
    std::vector<Lname*> bounds = Lev_boundLocals(mod, prog, lev);
    // One broadcast carries the bounds first and then the results they
    // delimit: every node waits for it anyway, and a second broadcast would
    // cost each worker another message on every execution of the level.
    code("call zarn_init_broadcast_dym()");
    for (Lname* ln : bounds) {
        SnameArgs a;
        a.local = ln;
        Out_code_printf("call zarn_broadcast(%s(1,1), 3*%ld, 0, %ld)\n", Sname_name(prog, Sname_bnd, a).c_str(),
                        static_cast<long>(list.size()), static_cast<long>(Lname_elemLen(ln)));
    }
    for (Ins* ins : list) {
        if (!Node_isWrk(ins)) continue;
        if (Ins_wtype(ins) == InsWType_loopWrk) {
            long pos = Gen_insPos(lev, ins);
            Lname* index = Gen_loopIndex(prog, ins);
            if (index) {
                SnameArgs a;
                a.local = index;
                const std::string bnd = Sname_name(prog, Sname_bnd, a);
                code(Sname_ofLoop(prog, Sname_low, ins) + " = " + bnd + "( 1, " + num(pos) + " )");
                code(Sname_ofLoop(prog, Sname_up, ins) + " = " + bnd + "( 2, " + num(pos) + " )");
                code(Sname_ofLoop(prog, Sname_stp2, ins) + " = " + bnd + "( 3, " + num(pos) + " )");
                code(Sname_ofLoop(prog, Sname_lst, ins) + " = 0");
                code(Sname_ofLoop(prog, Sname_cur, ins) + " = 0");
            }
            HeldStat stat(prog, ins);
            if (stat && stat->dol && stat->dol->des)
                Lst_each<Ditem>(stat->dol->des->items.get(), [&](Ditem* d) {
                    if (d->type != DitemType_induction) return;
                    Lname* ln = Gen_local(prog, mod, d->name);
                    if (!ln) return;
                    SnameArgs a;
                    a.local = ln;
                    const std::string bnd = Sname_name(prog, Sname_bnd, a);
                    code(Sname_ofLocal(prog, Sname_low, ln) + " = " + bnd + "( 1, " + num(pos) + " )");
                    code(Sname_ofLocal(prog, Sname_up, ln) + " = " + bnd + "( 2, " + num(pos) + " )");
                });
        }
        Ins_genTransfers(prog, ins, Transfer_send, Transfer_master, true, nullptr);
    }
    code("call zarn_stop_broadcast()");
    if (collect) Sname_endCollection();
}

// After the level, the index of each split loop holds what the sequential
// loop leaves in it: the start plus the trip count, when positive, times
// the step, from the entry values stored when the loop was split (and
// broadcast to every node in the DYNAMIC model). It is set wherever the
// variable lives: an argument of the level routine (a local the module
// reads later, one an EQUIVALENCE group shares, a dummy argument), or a
// member of a COMMON block, which the level routine declares under the
// module's own names and which any routine may read after the loop. A
// local the level does not pass on is not used after the loop and is left
// alone.
void writeFinalIndexes(Prog* prog, Mod* mod, Lev* lev) {
    std::set<std::string> passed;
    std::string args = Mod_argsText(mod, prog, lev, Select_all, true);
    for (std::size_t from = 0; from <= args.size();) {
        std::size_t comma = args.find(',', from);
        if (comma == std::string::npos) comma = args.size();
        passed.insert(Gen_lower(args.substr(from, comma - from)));
        from = comma + 1;
    }
    for (Ins* ins : Gen_instructions(lev)) {
        if (!Node_isWrk(ins) || Ins_wtype(ins) != InsWType_loopWrk) continue;
        Lname* index = Gen_loopIndex(prog, ins);
        if (!index) continue;
        Com* com = nullptr;
        const bool inCommon = Mod_comOf(mod, index->num, &com) && com && com != mod->com;
        if (!inCommon && !passed.count(Gen_lower(Str_s(&index->name)))) continue;
        SnameArgs a;
        a.local = index;
        const std::string bnd = Sname_name(prog, Sname_bnd, a);
        const std::string pos = num(Gen_insPos(lev, ins));
        auto bound = [&](int k) { return bnd + "(" + std::to_string(k) + ", " + pos + ")"; };
        const std::string trip = "(" + bound(2) + " - " + bound(1) + " + " + bound(3) + ")/" + bound(3);
        const std::string name = Str_s(&index->name);
        code("if ( " + trip + " .gt. 0 ) then");
        in();
        code(name + " = " + bound(1) + " + (" + trip + ")*" + bound(3));
        out();
        code("else");
        in();
        code(name + " = " + bound(1));
        out();
        code("endif");
    }
}

// DYNAMIC: every node runs the program's own statements, so a bound of a
// split loop that calls a function of the program is evaluated on every
// node, once, as the node's sequential copy would (the master does it where
// it splits the loop): what the function keeps in COMMON stays the same on
// every node. The broadcast after the level brings the master's values.
void writeWorkerEntryValues(Prog* prog, Lev* lev) {
    for (Ins* ins : Gen_instructions(lev)) {
        if (!Node_isWrk(ins) || Ins_wtype(ins) != InsWType_loopWrk) continue;
        const SplitLoop loop = Gen_splitLoop(prog, ins);
        if (!loop.callsFunction || !loop.index) continue;
        SnameArgs a;
        a.local = loop.index;
        const std::string bnd = Sname_name(prog, Sname_bnd, a);
        const std::string pos = num(Gen_insPos(lev, ins));
        code(bnd + "( 1, " + pos + " ) = " + loop.start);
        code(bnd + "( 2, " + pos + " ) = " + loop.end);
        code(bnd + "( 3, " + pos + " ) = " + loop.step);
    }
}

void Mst_writeExecLevel(Prog* prog, Mod* mod, Lev* lev) {
    const long line = static_cast<long>(lev->start);
    const bool dynamic = is1src() != 0;
    Out_open(prog, OutKind_mstspr);
    code("");
    Comment_header(prog, commentExecLevel, lev);
    std::string args = Mod_argsText(mod, prog, lev, Select_all, true);
    code("subroutine zarn_exec_level_" + num(line) + (args.empty() ? "" : "(" + args + ")"));
    Mod_implicitNone(mod, prog);
    Mod_copySpecs(mod, Specs_implicit, prog);
    Vec statFuns;
    Mod_outDecls(mod, prog, lev, lev, Select_allBounds, &statFuns);
    for (const char* inc : {"net.inc", "conv.inc", "packet.inc", "error.inc"})
        code(std::string("include '") + inc + "'");
    code("integer zarn_send_parts, zarn_rec_parts");
    code("integer*4 zarn_n");
    if (Env_isSwt(EnvSwt_shmem)) code("integer*4 zarn_current_proc");
    code("logical zarn_sent");
    Out_code_printf("integer zarn_send_level_%ld, zarn_rec_level_%ld\n", line, line);
    if (dynamic) {
        GenNames names;
        Mst_writeBcastBounds(prog, mod, lev, &names);
        Sup_declNames(&names);
    }
    Mod_copySpecs(mod, Specs_externals, prog);
    Mod_copyStatFuns(mod, prog, &statFuns);
    nodeLine(prog);
    Sup_traceStart("zarn_exec_level_" + num(line));
    if (dynamic) {
        code("if ( zarn_is_master(zarn_n) ) then");
        in();
    }
    const std::string sendArgs = argsOf(mod, prog, lev, Select_sendArgs);
    const std::string recArgs = argsOf(mod, prog, lev, Select_recArgs);
    code("zarn_sent = .false.");
    code("zarn_send_parts = zarn_send_level_" + num(line) + "(.true.,zarn_sent,zarn_n" + sendArgs + ")");
    code("zarn_rec_parts = zarn_rec_level_" + num(line) + "(.true.,zarn_n" + recArgs + ")");
    Comment_header(prog, commentLevelExchange, lev);
    code("do while ( .not.(zarn_sent .and. (zarn_send_parts.eq.zarn_rec_parts)) )");
    in();
    code("if ( .not.zarn_sent ) then");
    in();
    code("zarn_send_parts = zarn_send_parts + zarn_send_level_" + num(line) + "(.false.,zarn_sent,zarn_n" + sendArgs +
         ")");
    out();
    code("endif");
    // Results are awaited only for parts that are out.
    code("if ( zarn_send_parts .gt. zarn_rec_parts ) then");
    in();
    code("zarn_rec_parts = zarn_rec_parts + zarn_rec_level_" + num(line) + "(.false.,zarn_n" + recArgs + ")");
    out();
    code("endif");
    out();
    code("enddo");
    if (dynamic) {
        code("call zarn_stop_level_worker( zarn_n )");
        out();
        code("else ");
        in();
        writeWorkerEntryValues(prog, lev);
        code("call zarn_wrk_exec_level_" + num(line) + "(zarn_n" + argsOf(mod, prog, lev, Select_all) + ")");
        out();
        code("endif");
        Mst_writeBcastBounds(prog, mod, lev, nullptr);
    }
    writeFinalIndexes(prog, mod, lev);
    code("return");
    code("end");
    Lev_genSendLevel(prog, lev);
    Lev_genRecLevel(prog, lev);
    if (dynamic) Wrk_writeExecLevel(prog, mod, lev);
    Out_open(prog, OutKind_master);
}

}  // namespace zarn
