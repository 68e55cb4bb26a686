// The send side of a level: zarn_send_level_<line>, resumable, which splits
// each parallel loop into parts at run time and starts one packet per block
// and per part while a worker is free; zarn_send_<line>, which packs one
// packet; and the WORKER's inline send of an instruction's output.
#include <cstdio>
#include <string>
#include <vector>

#include "base/str.h"
#include "flow/cost/split.h"
#include "flow/lpf/nodes.h"
#include "flow/module/mod.h"
#include "flow/options/env.h"
#include "flow/output/comment.h"
#include "flow/output/out.h"
#include "flow/prog/prog.h"
#include "flow/stat/stat.h"
#include "formats/syntax/type_codes.h"
#include "gen/frame/reader.h"
#include "gen/frame/lines.h"
#include "gen/names/decls.h"
#include "gen/names/model.h"
#include "gen/names/snames.h"
#include "gen/support/master_support.h"
#include "gen/support/support.h"
#include "gen/transfer/levels.h"
#include "gen/transfer/transfer.h"

namespace zarn {

namespace {

// Generates the Fortran that starts packets and fills them. Lev_genSendLevel emits a function that
// walks the level's instructions, starting one packet for a block and, through writeSplit, one per
// part of a parallel loop; when a start is refused it stores a label and returns, and a later call
// carries on from there. It then has Ins_genSend write the packing for the same instructions, with
// writeSendPrologue emitted before writePacket. The loop bounds link the two levels of routine:
// writeSplit stores them in a bound array, and writePacket derives each part's range from it.
inline constexpr const char* unitSend = "source/pack";
// Zero-trip jump targets count down from here, one per split loop: the first gets 88888, the
// second 88887.
inline constexpr long firstSkipLabel = 88888;

using gen_lines::code;
using gen_lines::in;
using gen_lines::out;
using gen_lines::num;


std::string loopName(Prog* prog, int kind, Ins* ins) { return Sname_ofLoop(prog, kind, ins); }

// The name is built from the loop's index variable. Within the array, rows 1 to 3 hold start, end
// and step, and the column is the instruction's position from Gen_insPos, which keeps the loops of
// one level apart.
std::string bndName(Prog* prog, Ins* ins) {
    SnameArgs a;
    a.local = Gen_loopIndex(prog, ins);
    return Sname_name(prog, Sname_bnd, a);
}

// Without a loop index the type falls back to integerDtype, the same rule writeUnpack applies when
// it reads the partition back.
int indexType(Prog* prog, Ins* ins) {
    Lname* index = Gen_loopIndex(prog, ins);
    return index ? index->type : integerDtype;
}

// %g keeps six significant digits and drops trailing zeros, so 0.25 prints as "0.25" and 1.0 as
// "1". In the part formula a bare "1" still works, because it is multiplied by a real sqrt or
// added inside real arithmetic.
std::string gfmt(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// The split of one parallel loop at run time, inside zarn_send_level_<line>.
void writeSplit(Prog* prog, Lev* lev, Ins* ins, Labels& labels, long skip) {
    // The position is the column of the bound array that belongs to this loop.
    long pos = Gen_insPos(lev, ins);
    HeldStat stat(prog, ins);
    if (!stat || !stat->dol) {
        Flow_internal(unitSend, "stat->dol != NULL");
        return;
    }
    Mod* mod = stat->mod;
    Comment_header(prog, commentSplitPardo, ins);
    const std::string bnd = bndName(prog, ins);
    const std::string sz = loopName(prog, Sname_sz, ins), stp = loopName(prog, Sname_stp, ins),
                      fst = loopName(prog, Sname_fst, ins), fs2 = loopName(prog, Sname_fs2, ins),
                      lst = loopName(prog, Sname_lst, ins), cur = loopName(prog, Sname_cur, ins),
                      part = loopName(prog, Sname_partIndex, ins), np = Sname_of(prog, Sname_npartsOfLoop);
    // The loop's entry values, each bound evaluated once: every later use
    // reads them from the bound array.
    const SplitLoop loop = Gen_splitLoop(prog, ins);
    code(bnd + "( 1, " + num(pos) + " ) = " + loop.start);
    code(bnd + "( 2, " + num(pos) + " ) = " + loop.end);
    code(bnd + "( 3, " + num(pos) + " ) = " + loop.step);
    // Fortran's trip count, (up - low + step) / step, never below 0.
    code(sz + " = ( " + bnd + "(2, " + num(pos) + ") - " + bnd + "(1, " + num(pos) + ") + " + bnd + "(3, " +
         num(pos) + ") )/" + bnd + "(3, " + num(pos) + ")");
    // For "do 1, 10, 3" the size is (10 - 1 + 3) / 3 = 4. A loop without iterations has to leave
    // here: the part count is later raised to at least 1, so going on would send a worker a part
    // of an empty loop.
    code("if ( " + sz + ".le.0 ) goto " + num(skip));
    if (Env_isSwt(EnvSwt_ds) && Ins_split(ins) == InsSplit_byZarn) {
        SplitTimes split = Stat_splitTimes(stat.get(), prog, 0);
        // The square root of the size limits the parts of short loops, and the size itself is the
        // upper limit. With balanceFactor 1, zarn_nparts_factor 1, timeFactor 0.5, 8 workers and
        // 100 iterations: 0.5 * 10 = 5, min(8, 5) = 5, (1 + 1) * 5 = 10 and min(10, 100) = 10. The
        // inner max against 1. keeps a tiny time factor from giving zero.
        code(np + " = min( int((1 + " + gfmt(split.balanceFactor) +
             "*zarn_nparts_factor) * min(real(zarn_number_of_workers), max(" + gfmt(split.timeFactor) +
             "*sqrt(real(" + sz + ")), 1.))), " + sz + " )");
    } else {
        code(np + " = min( (" + Stat_partsText(stat.get()) + "), " + sz + " )");
    }
    code("if ( " + sz + " .le. " + np + " ) then");
    in();
    code(np + " = " + sz);
    out();
    code("endif");
    code("if(zarn_nparts_of_loop .gt. zarn_number_of_workers) then");
    in();
    code(np + " = zarn_number_of_workers");
    out();
    code("endif");
    // At least one part, whatever a user's part count says.
    code("if ( " + np + " .lt. 1 ) " + np + " = 1");
    // Integer division, so the remainder is left for the last part: 10 iterations in 3 parts give
    // a step of 3 and parts of 3, 3 and 4. The count does not exceed the size at this point, so
    // the step is at least 1.
    code(stp + " = " + sz + " / " + np);
    code(fst + " = 0");
    code(lst + " = " + np + " - 1");
    code(fs2 + " = " + fst);
    // The label sits on the DO statement itself, and the loop starts from fs2 rather than fst.
    // Re-entry at this label therefore restarts the loop at the part whose send was refused.
    long k = Sup_labelSave(labels);
    Out_stat_printf("%-5ld do %s = %s, %s, 1\n", k, part.c_str(), fs2.c_str(), lst.c_str());
    in();
    // The part number is saved before the send is tried. If part 2 finds no free worker, fs2 is 2
    // when the function returns, and the resumed loop begins at 2, so parts 0 and 1 are not sent
    // twice.
    code(fs2 + " = " + part);
    code(cur + " = " + part);
    code("if ( zarn_start_send(-1).ne.zarn_normal_state ) then");
    in();
    if (Out_isMst()) code("zarn_label(zarn_n) = " + num(k));
    code("return");
    out();
    code("endif");
    // The first arguments, cur, lst, sz, stp and the part count, must match the order of the
    // subroutine head built in Ins_genSend.
    code("call zarn_send_" + num(ins->start) + "(zarn_n," + cur + "," + lst + "," + sz + "," + stp + "," + np +
         Mod_argsText(mod, prog, ins, Select_sendArgs, false) + ")");
    code("call zarn_stop_send()");
    const std::string fn = "zarn_send_level_" + num(lev->start);
    code(fn + " = " + fn + " + 1");
    out();
    code("enddo");
    Sup_labelContinue(skip);
}

// Emits nothing unless profiling is on. For a repeating master it also opens the zarn_prof_rep
// loop and leaves it open; Ins_genSend closes it after the packet has been written, so the two
// must stay paired.
void writeSendPrologue(Prog* prog, Ins* ins, Stat* stat) {
    const bool profile = Env_isSwt(EnvSwt_tm) != 0;
    const bool master = Out_isMst() != 0;
    const bool split = Ins_wtype(ins) == InsWType_loopWrk;
    if (profile && master) {
        // The table is flushed before the new packet is counted, so the number assigned below
        // starts again at 1 after a flush and does not pass zarn_prof_max_packets.
        code("if ( zarn_prof_num_packets.eq.zarn_prof_max_packets ) then");
        in();
        code("call zarn_flush_prof()");
        code("zarn_prof_num_packets = 0");
        out();
        code("endif");
        code("zarn_prof_num_packets = zarn_prof_num_packets + 1");
        Comment_put("New packet to be profiled.", CommentType_text, 0, ' ', 0);
        code("do zarn_prof_index = 1, zarn_prof_num_params, 1");
        in();
        code("zarn_prof( zarn_prof_index ) = 0");
        out();
        code("enddo");
        code("zarn_prof( zarn_prof_packet ) = zarn_prof_num_packets");
        code("zarn_prof( zarn_prof_line ) = " + num(Prog_oriLine(prog, stat->start)));
        File* file = Prog_fileOfLine(prog, stat->start);
        code("zarn_prof( zarn_prof_file ) = " + num(file ? file->num : 0));
        // Parts are counted from 0 in cur and from 1 in the profile. A block has no part, so the
        // text becomes "0 + 1" and it is recorded as part 1.
        code("zarn_prof( zarn_prof_part ) = " + (split ? loopName(prog, Sname_cur, ins) : std::string("0")) + " + 1");
        code("zarn_prof( zarn_prof_full ) = zarn_clock()");
        // The packing time is cleared outside the repeat loop and sums over the repetitions. The
        // start time and the size below are set inside it, afresh for each repetition.
        code("zarn_prof( zarn_prof_ipack ) = 0");
        if (Env_isSwt(EnvSwt_rpdt)) {
            code("do zarn_prof_rep = 1, zarn_prof_numReps, 1");
            in();
        }
    }
    if (profile) {
        code("zarn_prof_ptime = zarn_clock()");
        code(master ? "zarn_prof( zarn_prof_isize ) = 0" : "zarn_prof( zarn_prof_osize ) = 0");
    }
}

// The packet of an instruction after its prologue: header, FLOW dummy
// arguments, partition parameters, data, profile.
void writePacket(Prog* prog, Ins* ins, Mod* mod) {
    // The sequence of sends is a contract with the receivers. The packet type and statement number
    // come first because zarn_rec_level reads them to choose a receiver; partition, worker values,
    // data and profile follow in the order that writeUnpack and Ins_genRec take them.
    const bool master = Out_isMst() != 0;
    const bool split = Ins_wtype(ins) == InsWType_loopWrk;
    Gen_sendScalar("zarn_data_packet", typeNumberInteger4, false);
    Gen_sendScalar(num(ins->start), typeNumberInteger4, false);
    if (is2src() && master) {
        // worker_main takes the module's dummy arguments (its dummy
        // procedures excepted: routines are no data) and the values the
        // bounds of the module's arrays need once, before it calls the
        // module; a repeated packet (-rpdt) goes straight to the module's
        // own receive, so only the first repetition carries them.
        bool guarded = false;
        // Opens the first-repetition test lazily, when there is something to send, so no empty if
        // is written. The flag makes later calls do nothing and tells the end of this section
        // whether an endif is due.
        auto guard = [&] {
            if (guarded || !Env_isSwt(EnvSwt_rpdt)) return;
            code("if ( zarn_prof_rep.eq.1 ) then");
            in();
            guarded = true;
        };
        for (std::uint32_t k = 0; k < Vec_bits(&mod->isArg); ++k) {
            // Takes the arguments that are not arrays; procedure dummies and numbers without a
            // name entry are passed over as well.
            if (!Vec_bit(&mod->isArg, k) || Vec_bit(&mod->isArr, k)) continue;
            if (Mod_isProcedureDummy(mod, static_cast<std::int32_t>(k))) continue;
            const Lname* ln = Mod_lname(mod, static_cast<std::int32_t>(k));
            if (!ln) continue;
            guard();
            if (Lname_hasAssumedLength(ln)) {
                // Its length is the actual argument's: it travels first, and
                // the value with exactly that many characters.
                const std::string name = Str_s(&ln->name);
                code("call zarn_net_send( len(" + name + "), 1, 0, 4 )");
                code("call zarn_net_send( " + name + ", 1, 0, len(" + name + ") )");
                continue;
            }
            // Lname_elemLen supplies the size where it is positive; otherwise 4 is used.
            Gen_sendSized(Str_s(&ln->name), Lname_elemLen(ln) > 0 ? Lname_elemLen(ln) : 4, ln->type, false);
        }
        // The true in the call marks the values needed before the module is entered, and they
        // share the first-repetition test. The later call with false runs in every repetition and
        // pairs with the read in writeUnpack.
        if (Gen_workerValues(prog, ins).beforeEntry()) {
            guard();
            Gen_workerValueTransfers(prog, ins, mod, Transfer_send, true);
        }
        if (guarded) {
            out();
            code("endif");
        }
    }
    if (split) {
        Comment_header(prog, commentPackPartition, ins);
        const int type = indexType(prog, ins);
        const std::string lst = loopName(prog, Sname_lst, ins), cur = loopName(prog, Sname_cur, ins),
                          low = loopName(prog, Sname_low, ins), up = loopName(prog, Sname_up, ins),
                          stp = loopName(prog, Sname_stp, ins), bnd = bndName(prog, ins),
                          n = Sname_of(prog, Sname_bndN);
        // The step goes with the part: the loop took it once, at entry, and
        // neither the worker's copy of the loop nor the transfers of its
        // sections evaluate the DO statement's text again (the body may
        // assign the step's variable, or the step may call a function).
        const std::string inc = loopName(prog, Sname_stp2, ins);
        Gen_sendScalar(lst, type, false);
        Gen_sendScalar(cur, type, false);
        // Only the master works out the part's range. A worker sends back the partition values it
        // already holds, so the packet layout is the same in both directions.
        if (master) {
            code(inc + " = " + bnd + "(3, " + n + ")");
            // A part starts cur * stp iterations after the loop's start. For "do 1, 20, 2", which
            // has 10 iterations, in 3 parts of step 3, part 1 starts at 1 + 1*3*2 = 7 and part 2
            // at 13.
            code(low + " = " + bnd + "(1, " + n + ") + (" + cur + ")*(" + stp + ")*" + inc);
        }
        Gen_sendScalar(low, type, false);
        if (master) {
            // The last part runs to the loop's own end and so picks up the remainder of the
            // division: in the same example part 2 covers 13, 15, 17 and 19, four iterations
            // instead of three.
            code("if ( " + cur + ".eq." + lst + " ) then");
            in();
            code(up + " = " + bnd + "(2, " + n + ")");
            out();
            code("else");
            in();
            // The end stops one short of the next part's start, in the direction of the step. Part
            // 1 of "do 1, 20, 2" ends at 1 + 2*3*2 - 1 = 12. For "do 20, 1, -2" part 0 ends at 20
            // - 6 + 1 = 15, covering 20, 18 and 16; sign() turns the correction round, and without
            // it 14 would fall into two parts.
            code(up + " = " + bnd + "(1, " + n + ") + (" + cur + " + 1)*" + stp + "*" + inc + " - sign(1, " + inc +
                 ")");
            out();
            code("endif");
        }
        Gen_sendScalar(up, type, false);
        Gen_sendScalar(stp, type, false);
        Gen_sendScalar(inc, type, false);
    }
    if (master && is2src()) Gen_workerValueTransfers(prog, ins, mod, Transfer_send, false);
    Comment_header(prog, commentTransfers, ins);
    Ins_genTransfers(prog, ins, Transfer_send, master ? Transfer_master : Transfer_worker, false, nullptr);
    // The packing time is added before Gen_sendProfile, which closes the packet's contents, as
    // Gen_recProfile is the last read on the other side. The master accumulates into ipack, a
    // worker into opack.
    if (Env_isSwt(EnvSwt_tm)) {
        code(master ? "zarn_prof( zarn_prof_ipack ) = zarn_prof( zarn_prof_ipack ) + zarn_clock() - zarn_prof_ptime"
                    : "zarn_prof( zarn_prof_opack ) = zarn_prof( zarn_prof_opack ) + zarn_clock() - zarn_prof_ptime");
        Gen_sendProfile();
    }
}

}  // namespace

// Takes the module from an instruction whose statement can be obtained, which stands for the whole
// level. If there is none, the internal error is reported and null returned, so callers have to
// test the result before using it.
Mod* Gen_levMod(Prog* prog, const Lev* lev) {
    Mod* mod = nullptr;
    const bool found = Lst_any<Ins>(lev->inss.get(), [&](Ins* ins) {
        HeldStat stat(prog, ins);
        if (stat) mod = stat->mod;
        return mod != nullptr;
    });
    if (!found) Flow_internal(unitSend, "mod != NULL");
    return mod;
}

// Counts from 1 over all instructions of the level, blocks included: a loop that follows one block
// has position 2. An instruction that is not in the list is reported as an internal error and
// gives 0, which is not a usable column.
long Gen_insPos(const Lev* lev, const Ins* ins) {
    long pos = 0, p = 0;
    Lst_each<Ins>(lev->inss.get(), [&](Ins* i) {
        ++p;
        if (i == ins) pos = p;
    });
    if (pos <= 0) Flow_internal(unitSend, "insPos > 0");
    return pos;
}

void Lev_genSendLevel(Prog* prog, Lev* lev) {
    Mod* mod = Gen_levMod(prog, lev);
    if (!mod) return;
    const long line = static_cast<long>(lev->start);
    const std::string fn = "zarn_send_level_" + num(line);
    const bool master = Out_isMst() != 0;
    Out_nextFiles(1);
    code("");
    Comment_header(prog, commentSendLevel, lev);
    code("integer function " + fn + "(zarn_init,zarn_sent,zarn_n" +
         Mod_argsText(mod, prog, lev, Select_sendArgs, false) + ")");
    Mod_implicitNone(mod, prog);
    Mod_copySpecs(mod, Specs_implicit, prog);
    Vec statFuns;
    Mod_outDecls(mod, prog, lev, lev, 33, &statFuns);
    for (const char* inc : {"net.inc", "conv.inc", "packet.inc", "split.inc", "error.inc", "warning.inc"})
        code(std::string("include '") + inc + "'");
    code("logical zarn_init, zarn_sent");
    // One resume label is kept per value of zarn_n, and the saved common block preserves it
    // between calls. Without that the function could not return for lack of a worker and continue
    // later.
    code("integer zarn_label( 0:zarn_max_number_of_nodes-1 )");
    code("common /" + fn + "_com/ zarn_label");
    code("save /" + fn + "_com/");
    code("integer*4 zarn_n, zarn_start_send");
    GenNames names;
    bool anySplit = false;
    // Only the master splits loops, so a worker model collects no names here and does not need the
    // intrinsics declared below.
    for (Ins* ins : Gen_instructions(lev)) {
        if (!(master && Ins_wtype(ins) == InsWType_loopWrk)) continue;
        anySplit = true;
        Sname_startCollection(&names);
        for (int kind : {Sname_sz, Sname_stp, Sname_fst, Sname_fs2, Sname_lst, Sname_cur}) loopName(prog, kind, ins);
        Sname_of(prog, Sname_npartsOfLoop);
        loopName(prog, Sname_partIndex, ins);
        Sname_endCollection();
    }
    Sup_declNames(&names);
    if (anySplit) code("intrinsic sign");
    // Only a split loop's part count calls these; a routine of blocks alone
    // that named them would clash with a user's variable MAX or INT passed
    // to its blocks, and the program would not compile.
    if (anySplit && Env_isSwt(EnvSwt_ds)) code("intrinsic int, max, min, sqrt");
    // The split state must survive the return after a refused send. The resumed DO reads fs2, lst,
    // sz, stp and the part count again without recomputing them.
    for (const GenNames::Entry& e : names.entries) code("save " + e.name);
    Mod_copySpecs(mod, Specs_externals, prog);
    Mod_copyStatFuns(mod, prog, &statFuns);
    Sup_traceStart(fn);
    code(fn + " = 0");
    Labels labels;
    Sup_labelEntry(labels);
    long skip = firstSkipLabel;
    for (Ins* ins : Gen_instructions(lev)) {
        if (!Node_isWrk(ins)) continue;
        if (Ins_wtype(ins) == InsWType_block) {
            Comment_header(prog, commentSendBlock, ins);
            long k = Sup_labelSave(labels);
            // As with the split loop, the label is on the statement that tries the send, so
            // re-entry repeats the attempt for this block and the earlier ones are not sent again.
            // Out_stat_printf places the label in the first five columns, where fixed-form Fortran
            // expects it.
            Out_stat_printf("%-5ld if ( zarn_start_send(-1).eq.zarn_normal_state ) then\n", k);
            in();
            code("call zarn_send_" + num(ins->start) + "(zarn_n" + Mod_argsText(mod, prog, ins, Select_sendArgs, false) +
                 ")");
            code("call zarn_stop_send()");
            code(fn + " = " + fn + " + 1");
            out();
            code("else");
            in();
            if (master) code("zarn_label(zarn_n) = " + num(k));
            code("return");
            out();
            code("endif");
        } else if (Ins_wtype(ins) == InsWType_loopWrk && master) {
            writeSplit(prog, lev, ins, labels, skip--);
        }
        HeldStat stat(prog, ins);
        // A loop instruction is skipped to the end of its DO loop, anything else to the end of its
        // statement.
        if (stat) In_skipUpTo(stat->start, stat->dol && Node_isLoop(ins) ? stat->dol->end : stat->end);
    }
    // Reached only when the whole level has been started. A refused send returns earlier and
    // leaves zarn_sent untouched, which lets the caller tell the two cases apart.
    code("zarn_sent = .true.");
    code("return");
    Sup_labelDispatch(labels);
    code("end");
    for (Ins* ins : Gen_instructions(lev))
        if (Node_isWrk(ins)) Ins_genSend(prog, lev, ins);
}

// In the master model this writes a subroutine of its own for the instruction; in the worker model
// it adds just the prologue and packet to the routine being written, and returns before any head
// or declarations.
void Ins_genSend(Prog* prog, Lev* lev, Ins* ins) {
    if (!Node_isWrk(ins)) {
        Flow_internal(unitSend, "Node_isWrk(ins)");
        return;
    }
    HeldStat stat(prog, ins);
    if (!stat) return;
    Mod* mod = stat->mod;
    const bool split = Ins_wtype(ins) == InsWType_loopWrk;
    const bool profile = Env_isSwt(EnvSwt_tm) != 0;
    const bool repeat = profile && Env_isSwt(EnvSwt_rpdt);
    if (!Out_isMst()) {
        // The WORKER's send of the output, inline in its routine.
        writeSendPrologue(prog, ins, stat.get());
        writePacket(prog, ins, mod);
        return;
    }
    const std::string name = "zarn_send_" + num(ins->start);
    Out_nextFiles(1);
    code("");
    Comment_header(prog, commentSendStatement, ins);
    std::string head = "subroutine " + name + "(zarn_n";
    if (split)
        head += "," + loopName(prog, Sname_cur, ins) + "," + loopName(prog, Sname_lst, ins) + "," +
                loopName(prog, Sname_sz, ins) + "," + loopName(prog, Sname_stp, ins) + "," +
                Sname_of(prog, Sname_npartsOfLoop);
    code(head + Mod_argsText(mod, prog, ins, Select_sendArgs, false) + ")");
    Mod_implicitNone(mod, prog);
    Mod_copySpecs(mod, Specs_implicit, prog);
    Vec statFuns;
    Mod_outDecls(mod, prog, lev, ins, 33, &statFuns);
    code("include 'net.inc'");
    code("include 'conv.inc'");
    code("include 'packet.inc'");
    if (profile) {
        code("include 'profile.inc'");
        code("real*8 zarn_prof( zarn_prof_num_params )");
        code("doubleprecision zarn_clock");
        code("integer*4 zarn_prof_index");
        code("real*8 zarn_prof_ptime");
        if (repeat) code("integer*4 zarn_prof_rep, zarn_get_cur_wrk, zarn_start_send");
    }
    GenNames names;
    // The first group are the dummy arguments from the head; low, up and stp2 are computed in
    // writePacket and therefore need declaring too.
    if (split) {
        Sname_startCollection(&names);
        for (int kind : {Sname_cur, Sname_lst, Sname_sz, Sname_stp}) loopName(prog, kind, ins);
        Sname_of(prog, Sname_npartsOfLoop);
        for (int kind : {Sname_low, Sname_up, Sname_stp2}) loopName(prog, kind, ins);
        Sname_endCollection();
    }
    // Run here with the name list so that its names are declared before the executable part.
    // writePacket runs the transfers again with nullptr, after the declarations.
    Ins_genTransfers(prog, ins, Transfer_send, Transfer_master, false, &names);
    Sup_declNames(&names);
    if (split) code("intrinsic sign");
    code("integer*4 zarn_n");
    Mod_copySpecs(mod, Specs_externals, prog);
    Mod_copyStatFuns(mod, prog, &statFuns);
    Sup_traceStart(name);
    writeSendPrologue(prog, ins, stat.get());
    writePacket(prog, ins, mod);
    Comment_header(prog, commentSendPacket, ins);
    // The level function opens the first packet and closes the last. In between, each repetition
    // but the last closes its own packet and retries zarn_start_send for the same worker until it
    // succeeds. The final enddo ends the loop that writeSendPrologue opened.
    if (repeat) {
        code("if ( zarn_prof_rep.ne.zarn_prof_numReps ) then");
        in();
        code("call zarn_stop_send()");
        code("dowhile ( zarn_start_send(zarn_get_cur_wrk()).ne.zarn_normal_state )");
        code("enddo");
        out();
        code("endif");
        out();
        code("enddo");
    }
    Mst_traceSend(prog, ins);
    code("return");
    code("end");
}

}  // namespace zarn
