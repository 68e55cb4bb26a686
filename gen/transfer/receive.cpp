// The receive side of a level: zarn_rec_level_<line>, which takes one packet
// from any worker and hands a data packet to the routine of the statement it
// names; zarn_rec_<line>, which unpacks one instruction's results; and the
// WORKER's inline receive of an instruction's input.
#include <string>
#include <vector>

#include "base/str.h"
#include "flow/lpf/nodes.h"
#include "flow/module/mod.h"
#include "flow/options/env.h"
#include "flow/output/comment.h"
#include "flow/output/out.h"
#include "flow/prog/prog.h"
#include "flow/stat/stat.h"
#include "formats/syntax/type_codes.h"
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

// Writes Fortran text and receives nothing itself: the code() calls add lines to the routine being
// generated. Lev_genRecLevel emits the level function, which branches on the packet type and
// statement number, then runs Ins_genRec over the same instruction list, so the receivers it calls
// are also generated. Ins_genRec wraps its output in a subroutine for the master and leaves it as
// inline statements for a worker; both take the unpacking itself from writeUnpack. The reads must
// keep the order in which writePacket in send.cpp emits its sends, because the values carry no
// labels in the packet.
inline constexpr const char* unitRec = "source/unpack";

using gen_lines::code;
using gen_lines::in;
using gen_lines::out;
using gen_lines::num;

// The partition parameters and the data of a packet, as the sender packed
// them.
void writeUnpack(Prog* prog, Ins* ins) {
    const bool master = Out_isMst() != 0;
    // The six values are read as writePacket sends them: lst, cur, low, up, stp, stp2. Both sides
    // take the type from the loop index and fall back to integerDtype when there is none, so order
    // and type have to change on both sides together.
    if (Ins_wtype(ins) == InsWType_loopWrk) {
        Comment_header(prog, commentReceivePartition, ins);
        Lname* index = Gen_loopIndex(prog, ins);
        int type = index ? index->type : integerDtype;
        for (int kind : {Sname_lst, Sname_cur, Sname_low, Sname_up, Sname_stp, Sname_stp2})
            Gen_recScalar(Sname_ofLoop(prog, kind, ins), type, false);
    }
    // The master sends these values after the partition and before the data, also with false as
    // the last argument, so a worker has to read them at exactly this point.
    if (!master && is2src()) {
        HeldStat stat(prog, ins);
        if (stat) Gen_workerValueTransfers(prog, ins, stat->mod, Transfer_receive, false);
    }
    Comment_header(prog, commentUnpackData, ins);
    Ins_genTransfers(prog, ins, Transfer_receive, master ? Transfer_master : Transfer_worker, false, nullptr);
}

}  // namespace

// Returns without output when no instruction of the level yields a module. In the emitted function
// a data packet adds 1 to the result once its receiver has run, a warning packet returns early
// with 0, and the remaining packet types lead to a zarn_error call.
void Lev_genRecLevel(Prog* prog, Lev* lev) {
    Mod* mod = Gen_levMod(prog, lev);
    if (!mod) return;
    const bool master = Out_isMst() != 0;
    const std::string fn = "zarn_rec_level_" + num(static_cast<long>(lev->start));
    Out_nextFiles(1);
    code("");
    Comment_header(prog, commentReceiveLevel, lev);
    code("integer function " + fn + "(zarn_init,zarn_n" + Mod_argsText(mod, prog, lev, Select_recArgs, false) + ")");
    Mod_implicitNone(mod, prog);
    Mod_copySpecs(mod, Specs_implicit, prog);
    Vec statFuns;
    Mod_outDecls(mod, prog, lev, lev, Select_recArgs, &statFuns);
    for (const char* inc : {"net.inc", "conv.inc", "packet.inc", "error.inc", "warning.inc"})
        code(std::string("include '") + inc + "'");
    if (master) {
        code("logical zarn_init");
        code("integer zarn_label( 0:zarn_max_number_of_nodes-1 )");
        code("common /" + fn + "_com/ zarn_label");
        code("save /" + fn + "_com/");
    }
    code("integer*4 zarn_n, zarn_packet_type, zarn_error_type, zarn_error_inf, zarn_warning_type, "
         "zarn_statement_number");
    Mod_copySpecs(mod, Specs_externals, prog);
    Mod_copyStatFuns(mod, prog, &statFuns);
    Sup_traceStart(fn);
    code(fn + " = 0");
    Labels labels;
    Sup_labelEntry(labels);
    code("call zarn_start_receive(-1)");
    Gen_recScalar("zarn_packet_type", typeNumberInteger4, false);
    code("if ( zarn_packet_type .eq. zarn_error_packet ) then");
    in();
    // Both error fields are read while the packet is still open; zarn_error is called after
    // zarn_stop_receive, so the receive is already closed when the error is raised.
    Gen_recScalar("zarn_error_type", typeNumberInteger4, false);
    Gen_recScalar("zarn_error_inf", typeNumberInteger4, false);
    code("call zarn_stop_receive()");
    code("call zarn_error( zarn_error_type, zarn_worker_error, zarn_error_inf )");
    out();
    code("else if ( zarn_packet_type .eq. zarn_warning_packet ) then");
    in();
    Gen_recScalar("zarn_warning_type", typeNumberInteger4, false);
    code("call zarn_stop_receive()");
    code("return");
    out();
    code("else if ( zarn_packet_type .eq. zarn_stop_packet ) then");
    in();
    code("call zarn_stop_receive()");
    // A stop packet where results were expected carries no information.
    code("call zarn_error( zarn_error_internal, zarn_worker_error, -1 )");
    out();
    code("else if ( zarn_packet_type .eq. zarn_data_packet ) then");
    in();
    Comment_header(prog, commentUnpackPacketId, lev);
    Gen_recScalar("zarn_statement_number", typeNumberInteger4, false);
    Comment_header(prog, commentCallReceiver, lev);
    std::vector<Ins*> list = Gen_workerInstructions(lev);
    // Builds one if chain over the statement numbers. Instructions starting at 120 and 150 give
    // "if ( ... .eq. 120 )", "else if ( ... .eq. 150 )", then an else with the internal error.
    // With an empty list there is no chain, and the error call stands alone without else or endif.
    bool firstBranch = true;
    for (Ins* ins : list) {
        code(std::string(firstBranch ? "" : "else ") + "if ( zarn_statement_number .eq. " + num(ins->start) + " ) then");
        firstBranch = false;
        in();
        code("call zarn_rec_" + num(ins->start) + "(zarn_n" + Mod_argsText(mod, prog, ins, Select_recArgs, false) + ")");
        code(fn + " = " + fn + " + 1");
        out();
    }
    if (!list.empty()) {
        code("else");
        in();
    }
    code("call zarn_error( zarn_error_internal, zarn_worker_error, -1 )");
    if (!list.empty()) {
        out();
        code("endif");
    }
    // The zarn_rec_ routines return with the packet still open, even when they repeat, so the
    // close belongs here, after whichever branch ran.
    code("call zarn_stop_receive()");
    out();
    code("else");
    in();
    code("call zarn_stop_receive()");
    code("call zarn_error( zarn_error_internal, zarn_master_error, 0 )");
    out();
    code("endif");
    code("zarn_label(zarn_n) = 1");
    code("return");
    Sup_labelDispatch(labels);
    code("end");
    for (Ins* ins : list) Ins_genRec(prog, lev, ins);
}

// For the master this writes a complete subroutine, declarations included. For a worker it skips
// the head and the closing return and end, because the statements land inside a routine that is
// already being written.
void Ins_genRec(Prog* prog, Lev* lev, Ins* ins) {
    if (!Node_isWrk(ins)) {
        Flow_internal(unitRec, "Node_isWrk(ins)");
        return;
    }
    HeldStat stat(prog, ins);
    if (!stat) return;
    Mod* mod = stat->mod;
    const bool master = Out_isMst() != 0;
    const bool profile = Env_isSwt(EnvSwt_tm) != 0;
    // Repetition depends on profiling: without EnvSwt_tm the EnvSwt_rpdt switch has no effect
    // here.
    const bool repeat = profile && Env_isSwt(EnvSwt_rpdt);
    const std::string name = "zarn_rec_" + num(ins->start);
    if (master) {
        Out_nextFiles(1);
        code("");
        Comment_header(prog, commentReceiveStatement, ins);
        code("subroutine " + name + "(zarn_n" + Mod_argsText(mod, prog, ins, Select_recArgs, false) + ")");
        Mod_implicitNone(mod, prog);
        Mod_copySpecs(mod, Specs_implicit, prog);
        Vec statFuns;
        Mod_outDecls(mod, prog, lev, ins, Select_recArgs, &statFuns);
        for (const char* inc : {"net.inc", "conv.inc", "packet.inc", "error.inc"})
            code(std::string("include '") + inc + "'");
        if (profile) {
            code("include 'profile.inc'");
            code("real*8 zarn_prof( zarn_prof_num_params )");
            code("doubleprecision zarn_clock");
            code("real*8 zarn_prof_utime");
            code("integer*4 zarn_prof_index");
            if (repeat) code("integer*4 zarn_prof_rep, zarn_get_cur_wrk, zarn_packet_type, zarn_statement_number");
        }
        code("integer*4 zarn_n");
        GenNames names;
        // The partition names are requested while the collection is open, so that Sup_declNames
        // can declare them ahead of the first executable statement.
        if (Ins_wtype(ins) == InsWType_loopWrk) {
            Sname_startCollection(&names);
            for (int kind : {Sname_cur, Sname_lst, Sname_stp, Sname_low, Sname_up, Sname_stp2})
                Sname_ofLoop(prog, kind, ins);
            Sname_endCollection();
        }
        // This pass over the transfers is given the name list, and its names are declared just
        // below. The pass in writeUnpack gets nullptr instead and comes after the declarations,
        // where Fortran allows executable statements.
        Ins_genTransfers(prog, ins, Transfer_receive, Transfer_master, false, &names);
        Sup_declNames(&names);
        Mod_copySpecs(mod, Specs_externals, prog);
        Mod_copyStatFuns(mod, prog, &statFuns);
    }
    Sup_traceStart(name);
    if (profile) {
        if (master) {
            // Cleared before the repeat loop opens, so the unpack time adds up over the
            // repetitions, while the clock start below is taken again in each one.
            code("zarn_prof( zarn_prof_ounpack ) = 0");
            if (repeat) {
                code("do zarn_prof_rep = 1, zarn_prof_numReps, 1");
                in();
            }
        }
        code("zarn_prof_utime = zarn_clock()");
    }
    writeUnpack(prog, ins);
    if (profile) {
        Gen_recProfile();
        if (master) {
            code("zarn_prof( zarn_prof_ounpack ) = zarn_prof( zarn_prof_ounpack ) + zarn_clock() - zarn_prof_utime");
            if (repeat) {
                // Between repetitions the packet is closed and the next one opened from the same
                // worker. Its type and statement number must be read here, since the level
                // function consumed them for the first packet only; a mismatch in either raises an
                // internal error. The last repetition skips this and leaves its packet open for
                // the caller to close.
                code("if ( zarn_prof_rep.ne.zarn_prof_numReps ) then");
                in();
                code("call zarn_stop_receive()");
                code("call zarn_start_receive( zarn_get_cur_wrk() )");
                code("call zarn_net_receive( zarn_packet_type, 1, 0, 4 )");
                code("if ( zarn_packet_type.ne.zarn_data_packet ) then");
                in();
                code("call zarn_error( zarn_error_internal, zarn_worker_error, zarn_get_cur_wrk() )");
                out();
                code("endif");
                code("call zarn_net_receive( zarn_statement_number, 1, 0, 4 )");
                code("if ( zarn_statement_number.ne." + num(ins->start) + " ) then");
                in();
                code("call zarn_error( zarn_error_internal, zarn_worker_error, zarn_get_cur_wrk() )");
                out();
                code("endif");
                out();
                code("endif");
                out();
                code("enddo");
            }
            // The send prologue stored a clock reading in zarn_prof_full, which becomes an elapsed
            // time here. The order matters: with a start of 10.0, a clock of 14.5 and a calc time
            // of 4.0, full becomes 4.5 first and clean then 0.5.
            code("zarn_prof( zarn_prof_full ) = zarn_clock() - zarn_prof( zarn_prof_full )");
            code("zarn_prof( zarn_prof_clean ) = zarn_prof( zarn_prof_full ) - zarn_prof( zarn_prof_calc )");
            Comment_put("Save profiling information for current packet.", CommentType_text, 0, ' ', 0);
            code("do zarn_prof_index = 1, zarn_prof_num_params, 1");
            in();
            // The packet number selects the column of the result table. It is kept in a real*8
            // array with the timings, hence the int() before it can serve as a subscript.
            code("zarn_prof_res( zarn_prof_index, int(zarn_prof(zarn_prof_packet)) ) = zarn_prof( zarn_prof_index )");
            out();
            code("enddo");
        } else {
            code("zarn_prof( zarn_prof_iunpack ) = zarn_prof( zarn_prof_iunpack ) + zarn_clock() - zarn_prof_utime");
        }
    }
    if (master) {
        Mst_traceReceive(prog, ins);
        code("return");
        code("end");
    }
}

}  // namespace zarn
