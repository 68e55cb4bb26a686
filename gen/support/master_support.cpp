// The MASTER's ending routines and its -vw traces. Profile files are
// appended to by opening them at their end: reading a sequential file to
// its end and then writing is refused by gfortran.
#include "gen/support/master_support.h"

#include <algorithm>
#include <string>

#include "base/str.h"
#include "flow/lpf/nodes.h"
#include "flow/options/env.h"
#include "flow/output/comment.h"
#include "flow/output/out.h"
#include "flow/prog/prog.h"
#include "gen/names/snames.h"
#include "gen/support/support.h"

namespace zarn {

namespace {

// The bodies of the Fortran routines go out line by line through this shorthand; in() and out()
// only shift the nesting of the lines that follow, so each in() needs its out() on the same path
// through the generator.
void code(const char* text) { Out_code_puts(text); }
void in() { Out_incNest(); }
void out() { Out_decNest(); }

// At its end to append; at its start to write the file afresh.
void openProfile(bool append) {
    // Both forms send a failed open to label 30, so the routine being written must declare iostat
    // and emit fileErrorExits().
    if (append)
        code("open( zarn_prof_file_unit_value, file = zarn_prof_file_name, status = 'unknown', position = "
             "'append', iostat = iostat, err = 30 )");
    else
        code("open( zarn_prof_file_unit_value, file = zarn_prof_file_name, status = 'unknown', iostat = iostat, "
             "err = 30 )");
}

// The error exits of the profile file: labels 30 to 33.
void fileErrorExits() {
    // The order fixes the labels: verb k is printed at label 30 + k, so a failed write jumps to 32
    // and a failed close to 33. The err= numbers in the generated statements rely on it.
    static const char* const verbs[] = {"open", "read", "write", "close"};
    for (int k = 0; k < 4; ++k) {
        Sup_labelContinue(30 + k);
        Out_code_printf("print *, 'Can''t %s file ', zarn_prof_file_name, ', IOSTAT = ', iostat\n", verbs[k]);
        // The exits call zarn_stop and not zarn_stop_2, which can itself call zarn_flush_prof, a
        // routine that holds these same exits.
        code("call zarn_stop( 1 )");
    }
}

// Doubles each apostrophe so that a name can stand inside a Fortran literal: a'b.f becomes a''b.f.
// The surrounding apostrophes are left to the caller.
std::string quoted(const char* text) {
    std::string q;
    for (const char* p = text; *p; ++p) q += *p == '\'' ? std::string("''") : std::string(1, *p);
    return q;
}

}  // namespace

// Writes zarn_error, which turns a code and its origin into one message and then ends the program
// through zarn_stop, without passing through zarn_stop_2 and its profile flush.
void Mst_writeError(Prog* prog) {
    code("");
    Comment_header(prog, commentErrorRoutine);
    code("subroutine zarn_error( aCode, whose, node )");
    Sup_implicitNone();
    // The node is copied: callers pass constants, and a dummy argument that
    // stands for a constant must not be assigned.
    code("integer*4 aCode, code, whose, node, where, zarn_current_proc");
    code("include 'packet.inc'");
    code("include 'error.inc'");
    code("character*(6) place");
    code("character*(15) prefix");
    code("data           prefix /' ** Error ** : '/");
    code("code = aCode");
    // The caller's node is kept for a worker error; for a master error it is replaced below by the
    // current process number.
    code("where = node");
    code("place = 'ZARN'");
    code("if ( whose .eq. zarn_master_error ) then");
    in();
    code("place = 'MASTER'");
    code("where = zarn_current_proc()");
    out();
    code("else if ( whose .eq. zarn_worker_error ) then");
    in();
    code("place = 'WORKER'");
    out();
    code("else");
    in();
    // An origin that is neither master nor worker overrides the code passed in: even
    // zarn_error_net is then reported as an internal error, with ZARN as the place.
    code("code = zarn_error_internal");
    out();
    code("endif");
    code("if ( code .eq. zarn_error_internal ) then");
    code("print *, prefix, place, '(', where, ')', ': internal error'");
    code("else if ( code .eq. zarn_error_net ) then");
    code("print *, prefix, 'Network processing error'");
    code("else if ( code .eq. zarn_error_one_node ) then");
    code("print *, prefix, 'Sorry, ZARN must uses more than one processors'");
    code("else");
    code("print *, prefix, 'Unknown'");
    code("endif");
    code("call zarn_stop( 1 )");
    code("end");
}

// Writes zarn_stop_2, the ending that reports the profile before zarn_stop, and zarn_exit_2, which
// is the same ending with code 0. The switches are read while generating, so the Fortran holds
// only the parts that were asked for.
void Mst_writeStop(Prog* prog) {
    bool profile = Env_isSwt(EnvSwt_tm) != 0;
    bool save = Env_isSwt(EnvSwt_tmSave) != 0;
    bool print = Env_isSwt(EnvSwt_tmPrint) != 0;
    bool integral = Env_isSwt(EnvSwt_tmIntegral) != 0;
    code("");
    code("subroutine zarn_stop_2( zarn_n, code )");
    Comment_header(prog, commentStopRoutine);
    Sup_implicitNone();
    code("include 'net.inc'");
    code("include 'conv.inc'");
    code("integer*4 zarn_n");
    code("integer code");
    if (save) code("integer*4 iostat");
    if (profile) {
        code("include 'profile.inc'");
        code("doubleprecision zarn_clock");
        // Until here zarn_prof_prog serves as the start time; the subtraction turns it into the
        // elapsed time. It comes before the flush, so the time spent reporting is not counted, and
        // before the lines that print it.
        code("zarn_prof_prog = zarn_clock() - zarn_prof_prog");
    }
    // The same condition opens the master block here and closes it further down; the two tests
    // must stay alike or the generated if and endif no longer pair.
    bool masterTest = save || print;
    if (masterTest) {
        code("if ( zarn_is_master(zarn_n) ) then");
        in();
        code("call zarn_flush_prof()");
    }
    if (print || integral) {
        code("print *, 'Parallel program was stoped.'");
        // The clock value is scaled from microseconds to seconds: 2500000 is printed as 2.5.
        code("print *, 'Integral time : ', zarn_prof_prog*(1.e-6), ' sec.'");
    }
    if (save) {
        // Appending works because zarn_flush_prof, called just before, has closed the unit; the
        // program time lands after the packet records.
        openProfile(true);
        code("write( zarn_prof_file_unit_value, *, err = 32 ) '           program time : ', zarn_prof_prog*(1.e-6), "
             "' sec.'");
        code("close( zarn_prof_file_unit_value, err = 33 )");
        // Without this jump a successful close would run on into the error exits.
        code("goto 3");
        fileErrorExits();
    }
    if (masterTest) {
        out();
        code("endif");
    }
    Sup_labelContinue(3);
    code("call zarn_stop( code )");
    code("return");
    code("end");

    code("");
    code("subroutine zarn_exit_2( zarn_n )");
    code("integer*4 zarn_n");
    code("call zarn_stop_2( zarn_n, 0 )");
    code("end");

    // The routine that sends each worker, from 1 to zarn_number_of_workers, a stop-level packet is
    // written only when is1src() holds.
    if (!is1src()) return;
    code("");
    code("subroutine zarn_stop_level_worker( zarn_n )");
    Comment_header(prog, commentStopWorkerRoutine);
    Sup_implicitNone();
    code("include 'net.inc'");
    code("include 'conv.inc'");
    code("include 'packet.inc'");
    code("integer*4 zarn_n, i, result, zarn_start_send");
    code("do i = 1, zarn_number_of_workers");
    in();
    code("result = zarn_start_send( i )");
    code("call zarn_net_send(zarn_stop_level_packet, 1, 0, 4)");
    code("call zarn_stop_send()");
    out();
    code("enddo");
    code("end");
}

// Writes zarn_flush_prof, which lists the collected packets on the screen, in the profile file or
// both. It may run several times in one program: is_first_time and full_flush_time are saved
// between calls.
void Mst_writeFlushProf(Prog* prog) {
    if (Env_isNotSwt(EnvSwt_tm)) return;
    bool save = Env_isSwt(EnvSwt_tmSave) != 0;
    bool print = Env_isSwt(EnvSwt_tmPrint) != 0;
    code("");
    code("subroutine zarn_flush_prof()");
    Sup_implicitNone();
    code("include 'net.inc'");
    code("include 'conv.inc'");
    code("include 'profile.inc'");
    code("doubleprecision zarn_clock");
    code("integer*4 i, iostat");
    code("real*8 flush_time, full_flush_time");
    code("save full_flush_time");
    code("logical is_first_time");
    code("save is_first_time");
    // Starting from 1 and 0 keeps the declaration valid for an empty file list: character*(1) with
    // bounds 0 : 0. The length is taken from the plain name, since a doubled apostrophe in the
    // literal counts as one character.
    long longest = 1;
    long highest = 0;
    Lst_each<File>(prog->prj->files.get(), [&](File* f) {
        longest = std::max(longest, Str_len(&f->name));
        highest = std::max(highest, static_cast<long>(f->num));
    });
    Out_code_printf("character*(%ld) zarn_file_names( 0 : %ld )\n", longest, highest);
    code("data full_flush_time /0/, is_first_time /.true./");
    // These are executable assignments, so they must follow every declaration and the data
    // statement. The index is the file's number, the same value the packet records hold in
    // zarn_prof_file.
    Lst_each<File>(prog->prj->files.get(), [&](File* f) {
        Out_code_printf("zarn_file_names( %ld ) = '%s'\n", static_cast<long>(f->num), quoted(Str_s(&f->name)).c_str());
    });
    code("flush_time = zarn_clock()");
    if (print) {
        code("if ( is_first_time ) then");
        in();
        code("print *, ' '");
        code("print *,  '****** DATA TRANSFER PROFILE ******'");
        code("print *, ' '");
        out();
        code("endif");
    }
    // The first call writes the file afresh with its heading and closes it; then every call, the
    // first included, reopens it at its end and leaves it open for the records below.
    if (save) {
        code("if ( is_first_time ) then");
        in();
        openProfile(false);
        code("write( zarn_prof_file_unit_value, *, iostat = iostat, err = 32 ) '****** DATA TRANSFER PROFILE ******'");
        code("close( zarn_prof_file_unit_value, iostat = iostat, err = 33 )");
        out();
        code("endif");
        openProfile(true);
    }
    // Cleared only after both headings, screen and file, have tested it.
    code("is_first_time = .false.");
    code("do i = 1, zarn_prof_num_packets");
    in();
    struct Row {
        int label;
        const char* items;
    };
    static const Row rows[] = {
        {50, "'          packet number : ', i"},
        {53, "'            user''s file : ', zarn_file_names( int(zarn_prof_res(zarn_prof_file, i)) )"},
        {50, "'                   line : ', int( zarn_prof_res(zarn_prof_line, i) )"},
        {50, "'                   part : ', int( zarn_prof_res(zarn_prof_part, i) )"},
        {52, "'          integral time : ', zarn_prof_res( zarn_prof_full, i ), ' microsec.'"},
        {51, "' input data packet size : ', int( zarn_prof_res(zarn_prof_isize, i) ), '  bytes'"},
        {52, "'       master pack time : ', zarn_prof_res( zarn_prof_ipack, i ), ' microsec.'"},
        {52, "'     worker unpack time : ', zarn_prof_res( zarn_prof_iunpack, i ), ' microsec.'"},
        {52, "'       worker calc time : ', zarn_prof_res( zarn_prof_calc, i ), ' microsec.'"},
        {51, "'output data packet size : ', int( zarn_prof_res(zarn_prof_osize, i) ), '  bytes'"},
        {52, "'       worker pack time : ', zarn_prof_res( zarn_prof_opack, i ), ' microsec.'"},
        {52, "'     master unpack time : ', zarn_prof_res( zarn_prof_ounpack, i ), ' microsec.'"},
        {52, "'     data transfer time : ', zarn_prof_res( zarn_prof_clean, i ), ' microsec.'"},
        {53, "' ', ' '"},
    };
    // Writes a group of rows once for each destination switched on, so within a packet all screen
    // lines precede all file lines. Row {50, "..., i"} becomes a write with fmt = 50 and that text
    // as its item list.
    auto body = [&](const Row* first, std::size_t count) {
        for (int destination = 0; destination < 2; ++destination) {
            if ((destination == 0 && !print) || (destination == 1 && !save)) continue;
            const char* format = destination == 0 ? "write( unit = 6, fmt = %d, iostat = iostat, err = 32 ) %s\n"
                                                  : "write( unit = zarn_prof_file_unit_value, fmt = %d, iostat = "
                                                    "iostat, err = 32 ) %s\n";
            for (std::size_t k = 0; k < count; ++k) Out_code_printf(format, first[k].label, first[k].items);
        }
    };
    body(rows, sizeof rows / sizeof rows[0]);
    // The labels belong to the whole subroutine, so the formats also serve the two time lines
    // written after the loop.
    Out_stat_puts(" 50   format( ' ', A, I12 )");
    Out_stat_puts(" 51   format( ' ', A, I12, A )");
    Out_stat_puts(" 52   format( ' ', A, F13.0, A )");
    Out_stat_puts(" 53   format( ' ', A, A )");
    out();
    code("enddo");
    // Measured before the two time lines are written, so they are left out of it; the saved total
    // then grows by this call's share.
    code("flush_time = zarn_clock() - flush_time");
    code("full_flush_time = full_flush_time + flush_time");
    static const Row times[] = {
        {52, "'Current time of profile data flashing : ', flush_time, ' microsec.'"},
        {52, "'Integral time of profile data flashing: ', full_flush_time, ' microsec.'"},
    };
    body(times, 2);
    Out_code_putsTok("close( zarn_prof_file_unit_value, iostat = iostat, err = 33 )");
    code("return");
    fileErrorExits();
    Sup_labelContinue(34);
    code("print *, 'Can''t inquire file ', zarn_prof_file_name, ', IOSTAT = ', iostat");
    code("call zarn_stop( 1 )");
    code("end");
}

namespace {

// Builds one print statement in pieces. The literal opened before "line" is closed by the
// apostrophe at the end of what, so every caller must supply it.
void trace(Prog* prog, Ins* ins, const char* what) {
    if (Env_isNotSwt(EnvSwt_vw)) return;
    std::string text = "print *, 'line " + std::to_string(Prog_oriLine(prog, static_cast<std::int32_t>(ins->start)));
    // The file is named only when the project has more than one, as the line number alone is then
    // ambiguous.
    if (prog->prj->files && prog->prj->files->len > 1) {
        File* file = Prog_fileOfLine(prog, static_cast<std::int32_t>(ins->start));
        if (file) text += " file " + quoted(Str_s(&file->name));
    }
    if (Ins_wtype(ins) == InsWType_loopWrk) text += " (par do) part ', " + Sname_ofLoop(prog, Sname_cur, ins) + "+1, ': ";
    else text += ": ";
    text += what;
    Out_code_puts(text.c_str());
}

}  // namespace

void Mst_traceSend(Prog* prog, Ins* ins) { trace(prog, ins, "input data are packed & sent' "); }
void Mst_traceReceive(Prog* prog, Ins* ins) { trace(prog, ins, "output data are received & unpacked'"); }

}  // namespace zarn
