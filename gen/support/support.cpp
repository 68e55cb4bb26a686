// The include files and support.f of the generated program, and the small
// writers shared by the routine writers.
#include "gen/support/support.h"

#include <dirent.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/berror.h"
#include "base/str.h"
#include "flow/module/mod.h"
#include "flow/options/env.h"
#include "flow/output/comment.h"
#include "flow/output/out.h"
#include "flow/prog/prog.h"
#include "flow/support/util.h"
#include "formats/syntax/type_codes.h"
#include "gen/names/decls.h"
#include "gen/names/snames.h"
#include "gen/sides/worker.h"
#include "gen/support/master_support.h"
#include "gen/transfer/transfer.h"
#include "zivid/directory_mark.h"
#include "zivid/nfile_os.h"

namespace zarn {

namespace {

// Passed to Flow_internal by Sup_genBroadcast, next to the text of the condition that failed.
inline constexpr const char* unitSup = "source/sup";

void code(const char* text) { Out_code_puts(text); }
void codeTok(const char* text) { Out_code_putsTok(text); }

// A boxed comment of an include file: indent 3, a blank to break lines.
void box(const char* text) { Comment_put(text, CommentType_box, 3, ' ', 0); }

// Makes the named file of the target directory the current output. The code() and box() calls that
// follow take no file argument and write to whatever is open, so each caller ends its file with
// Out_close before the next writer starts.
void openInclude(Prog* prog, const char* name) {
    Out_open(prog, OutKind_any, Out_targetPath(name).c_str(), "w");
}

// Copies the installation's file `from` to `to` whole: the bytes go into a
// temporary beside it that is synced and renamed over `to`. The target's
// record names the copy with the installation's bytes before the generator
// starts, so a kill or a full disk on the way must leave at `to` either the
// whole copy or what stood there before, never an empty or cut file that
// the next run would take for the user's edit; a temporary left by a kill
// is the pipeline's by its name.
bool copyWhole(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    std::vector<std::uint8_t> bytes;
    if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A file that could not be opened leaves the stream failed without end of file, and that is
    // reported as a read error. An empty source file is no error: it yields an empty byte vector
    // and so an empty copy.
    if (!in && !in.eof()) {
        Err_prn(ErrReadFile, from.c_str());
        return false;
    }
    if (os_replace_file(to, bytes, os_default_file_mode()) != 0) {
        Err_prn(ErrSystem, to.c_str());
        return false;
    }
    return true;
}

// Walks the installation's include directory and copies the entries whose names stand in
// kInstalledIncludeNames; other files there are passed over. If the directory cannot be opened,
// the error is printed and nothing is copied, but Sup_writeIncludes still goes on to the files it
// generates itself.
void copyInstalledIncludes() {
    const Env* env = Env_current();
    std::string dir = Str_s(&env->zarnDir);
    // The emptiness test comes first because back() on an empty string is undefined. It also keeps
    // an empty zarnDir from turning into "/", which would make the path absolute.
    if (!dir.empty() && dir.back() != '/') dir += '/';
    dir += kInstalledIncludeDirectory;
    DIR* listing = opendir(dir.c_str());
    if (!listing) {
        Err_prn(ErrSystem, dir.c_str());
        return;
    }
    while (dirent* entry = readdir(listing)) {
        for (std::string_view copied : kInstalledIncludeNames) {
            // A string_view need not end in a null byte, so a std::string is built for the
            // comparison and for the c_str() given to Out_targetPath.
            const std::string name(copied);
            if (entry->d_name == name)
                // A file that cannot be copied is reported by the copy (a
                // fatal message unless the exit mode is off); the others
                // are copied all the same.
                static_cast<void>(copyWhole(dir + "/" + name, Out_targetPath(name.c_str())));
        }
    }
    closedir(listing);
}

// Writes profile.inc: the names of the 13 rows of zarn_prof_res, the array itself with its COMMON
// blocks, and the name and unit of the flush file. The names become indexes into the array's first
// dimension, so the number 13 in the text, the two tables and the loop bound must change together.
void writeProfileInclude(Prog* prog) {
    openInclude(prog, "profile.inc");
    Comment_header(prog, commentProfileInclude);
    box("There are 13 parameters of profiling information of a data packet transfer (see below).");
    code("integer*4   zarn_prof_num_params");
    code("parameter ( zarn_prof_num_params = 13 )");
    // Paired by position with the comments table below: entry n of one describes entry n of the
    // other, and its place also fixes the parameter's value. Inserting a name in the middle
    // therefore renumbers all that follow it.
    static const char* const names[13] = {
        "zarn_prof_packet", "zarn_prof_file",  "zarn_prof_line",    "zarn_prof_part",  "zarn_prof_isize",
        "zarn_prof_ipack",  "zarn_prof_iunpack", "zarn_prof_calc",  "zarn_prof_osize", "zarn_prof_opack",
        "zarn_prof_ounpack", "zarn_prof_full", "zarn_prof_clean"};
    static const char* const comments[13] = {
        "1. Packet number.",
        "2. User file name number, where parallelized instruction is placed. The number is index in array of file "
        "names, declared in function flushed information.",
        "3. Line of the instruction in the file.",
        "4. Part of the instruction (none 1 for DO loop only).",
        "5. Size of input data (data in packet transfered from MASTER to WORKER).",
        "6. Packing time of input data on MASTER.",
        "7. Unpacking time of input data on WORKER.",
        "8. Time of calculating on WORKER. The time is needed to exclude from data transfer time.\n",
        "9. Size of output data (data in packets, transffered from WORKER to MASTER).",
        "10. Packing time of output data on WORKER.",
        "11. Unpacking time of output data on MASTER.",
        "12. Full time of the packet walking.",
        "13. Clean data transfer time.\n"};
    for (int n = 0; n < 13; ++n) {
        box(comments[n]);
        Out_code_printf("integer*4   %s\n", names[n]);
        // Fortran subscripts start at 1, hence n + 1: zarn_prof_packet becomes 1 and
        // zarn_prof_clean becomes 13, the last row of zarn_prof_res.
        Out_code_printf("parameter ( %s = %d )\n", names[n], n + 1);
    }
    box("The next parameter is maximum number of packets, profiling information of which will be saved in "
        "zarn_prof_res array. If there will more packets, entier information from the array will be flushed in "
        "accordence with zarn tool arguments on stdout or file.");
    code("integer*4   zarn_prof_max_packets");
    code("parameter ( zarn_prof_max_packets = 512 )");
    box("Current number of packets.");
    code("integer*4   zarn_prof_num_packets");
    box("Program execution time.");
    code("real*8      zarn_prof_prog");
    box("Array to save transfer information for zarn_prof_max_packets packets.");
    code("real*8 zarn_prof_res( zarn_prof_num_params, zarn_prof_max_packets )");
    code("common /zarn_prof_com/  zarn_prof_prog, zarn_prof_res");
    code("common /zarn_prof_com2/ zarn_prof_num_packets");
    code("save   /zarn_prof_com/, /zarn_prof_com2/");
    box("Name of file with flushed information.");
    std::string file = std::string(Str_s(&prog->prj->name)) + ".PRF";
    std::string quoted;
    // An apostrophe inside a Fortran literal is written twice. The declared length is still taken
    // from the undoubled name: for a project o'k the file is o'k.PRF, declared as character*(7),
    // while the literal reads 'o''k.PRF'.
    for (char c : file) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    Out_code_printf("character*(%ld) zarn_prof_file_name\n", static_cast<long>(file.size()));
    Out_code_printf("parameter     ( zarn_prof_file_name = '%s' )\n", quoted.c_str());
    code("integer*4       zarn_prof_file_unit_value");
    code("parameter     ( zarn_prof_file_unit_value = 79 )");
    if (Env_isSwt(EnvSwt_rpdt)) {
        box("Number of repetitions of data transfer for every data packet.");
        code("integer*4 zarn_prof_numReps");
        Out_code_printf("parameter ( zarn_prof_numReps = %ld )\n", static_cast<long>(Env_current()->numDataTransReps));
    }
    Out_close();
}

// Writes net.inc: the node counts, the master flags, the state codes and the master's node number.
// The generated zarn_init_lib fills in the counts and the flags at run time.
void writeNetInclude(Prog* prog) {
    openInclude(prog, "net.inc");
    Comment_header(prog, commentNetInclude);
    code("integer*4 zarn_max_number_of_nodes");
    // Upper size of zarn_is_master, which is indexed by zarn_n. Without shared memory
    // zarn_init_lib sets zarn_n to 0 on every node, so one element, 0:0, is enough; with it zarn_n
    // is the node's own number and the array needs room for maxNumProcs nodes.
    long nodes = Env_isSwt(EnvSwt_shmem) ? Env_current()->maxNumProcs : 1;
    Out_code_printf("parameter ( zarn_max_number_of_nodes = %ld )\n", nodes);
    code("");
    codeTok("integer*4 zarn_number_of_nodes, zarn_number_of_workers");
    codeTok("common /zarn_net_com2/ zarn_number_of_nodes, zarn_number_of_workers");
    codeTok("logical zarn_is_master( 0:zarn_max_number_of_nodes-1 )");
    // A second COMMON statement with the same block name continues the block, so the flags lie
    // after the two counts. Every routine that includes net.inc sees this same layout.
    codeTok("common /zarn_net_com2/ zarn_is_master");
    codeTok("save /zarn_net_com2/");
    code("");
    codeTok("integer*4 zarn_error_state, zarn_normal_state, zarn_wait_state");
    codeTok("parameter ( zarn_error_state = -1, zarn_normal_state = 0, zarn_wait_state = 1 )");
    code("");
    code("integer*4 zarn_master_node");
    code("parameter ( zarn_master_node =  0 )");
    code("");
    code("integer*4 zarn_all_types");
    code("parameter ( zarn_all_types = -1 )");
    Out_close();
}

void writeMemoryInclude(Prog* prog) {
    openInclude(prog, "memory.inc");
    // The other generated include files begin with a tagged header comment;
    // this one has no header, but the tag line all the same, by which it is
    // known for the generator's when no record names it.
    Out_putRaw(generatorTagLine('C').c_str());
    code("integer*4 zarn_eval_memory");
    // The estimate is an INTEGER*4 parameter; a larger program states the
    // largest value instead of a wrapped one (the runtime does not use it).
    std::int64_t memory = std::min<std::int64_t>(Prog_evalMemory(prog), 2147483647);
    Out_code_printf("parameter ( zarn_eval_memory = %lld )\n", static_cast<long long>(memory));
    Out_close();
}

// Writes conv.inc: one transfer buffer of 8192 bytes, seen under a separate array name for each
// type of Sup_bufferTypes, and the counters used with it. The other types' arrays are equivalenced
// to the integer*4 one, so they share its storage and only one of them can hold live data at a
// time.
void writeConvInclude(Prog* prog) {
    openInclude(prog, "conv.inc");
    Comment_header(prog, commentConversionInclude);
    code(Sname_decl(prog, Sname_bufSize).c_str());
    Out_code_printf("parameter ( %s =  8192 )\n", Sname_of(prog, Sname_bufSize).c_str());
    for (const BufferType& t : Sup_bufferTypes(prog)) {
        std::string keyword = Dtype_name(t.dtype);
        if (t.dtype == characterDtype) keyword += "*" + std::to_string(t.len);
        box(keyword.c_str());
        std::string maxName = Sup_maxElemsName(t);
        Out_code_printf("integer*4 %s\n", maxName.c_str());
        // A type longer than the buffer still gets one element.
        if (Sup_typeLength(t) > 8192)
            Out_code_printf("parameter ( %s = 1 )\n", maxName.c_str());
        else
            Out_code_printf("parameter ( %s = %s / %d )\n", maxName.c_str(), Sname_of(prog, Sname_bufSize).c_str(),
                            static_cast<int>(Sup_typeLength(t)));
        Out_code_printf("%s %s( %s )\n", keyword.c_str(), Sup_bufName(t).c_str(), maxName.c_str());
        // Relies on Sup_bufferTypes putting integer*4 first: its array is declared, with the text
        // for Sname_bufCom, before any EQUIVALENCE statement refers to it.
        if (t.dtype == typeNumberInteger4) code(Sname_decl(prog, Sname_bufCom).c_str());
        else Out_code_printf("equivalence ( %s, %s )\n", Sup_bufName(t).c_str(), Sname_ofType(prog, Sname_buf, typeNumberInteger4).c_str());
    }
    box("Bufferring staff");
    code(Sname_decl(prog, Sname_bufElems).c_str());
    Out_code_printf("common /%s/ %s\n", Sname_of(prog, Sname_bufCom).c_str(), Sname_of(prog, Sname_bufElems).c_str());
    box("Convolution staff");
    code(Sname_decl(prog, Sname_minConvBytes).c_str());
    Out_code_printf("parameter ( %s =  4096 )\n", Sname_of(prog, Sname_minConvBytes).c_str());
    code(Sname_decl(prog, Sname_convElems).c_str());
    code(Sname_decl(prog, Sname_convBytes).c_str());
    code(Sname_decl(prog, Sname_convStep).c_str());
    // Continues the same COMMON block: these three follow the element counter written above, in
    // this order.
    Out_code_printf("common /%s/ %s, %s, %s\n", Sname_of(prog, Sname_bufCom).c_str(),
                    Sname_of(prog, Sname_convElems).c_str(), Sname_of(prog, Sname_convBytes).c_str(),
                    Sname_of(prog, Sname_convStep).c_str());
    Out_code_printf("save /%s/\n", Sname_of(prog, Sname_bufCom).c_str());
    Out_close();
}

void incNest() { Out_incNest(); }
void decNest() { Out_decNest(); }

}  // namespace

// Collects the types by walking the worker instructions of each module that has any and looking at
// the items each one transfers. The list starts with integer*4 even if no instruction transfers
// one, because writeConvInclude hangs the other buffers on it.
std::vector<BufferType> Sup_bufferTypes(Prog* prog) {
    std::vector<BufferType> types{{typeNumberInteger4, 0}};
    auto add = [&](const Lname* lname) {
        BufferType t{lname->type, lname->type == characterDtype ? lname->len : 0};
        // A CHARACTER local without a positive length has no fixed element size, so it gets no
        // buffer. Let through, a length of 0 would make writeConvInclude divide by zero.
        if (t.dtype == noDtype || (t.dtype == characterDtype && t.len <= 0)) return;
        if (std::find(types.begin(), types.end(), t) == types.end()) types.push_back(t);
    };
    Lst_each<Mod>(prog->mods.get(), [&](Mod* mod) {
        if (!Mod_hasWrk(mod, prog)) return;
        Lpf_eachNode(mod, [&](Obj* node) {
            if (!Node_isWrk(node)) return;
            Ins* ins = static_cast<Ins*>(node);
            HeldStat stat(prog, ins);
            if (!stat) return;
            const Des* des = Gen_insDes(stat.get(), ins);
            Lst_each<Ditem>(des->items.get(), [&](Ditem* item) {
                // Numbers below nvg are global names and are skipped; the rest are the module's
                // locals, counted from nvg. With nvg = 10, item 12 is local 2 and item 7 is passed
                // over.
                if (item->name < static_cast<std::uint32_t>(prog->nvg)) return;
                Lname* lname = Mod_lname(mod, static_cast<std::int32_t>(item->name - static_cast<std::uint32_t>(prog->nvg)));
                if (lname) add(lname);
            });
        });
    });
    // Sorting starts at the second element so that integer*4 keeps its place at the front. The
    // rest is ordered by type code, then by length, so CHARACTER*8 comes before CHARACTER*20 and
    // the file does not depend on the order in which the instructions were met.
    std::stable_sort(types.begin() + 1, types.end(), [](const BufferType& a, const BufferType& b) {
        return a.dtype != b.dtype ? a.dtype < b.dtype : a.len < b.len;
    });
    return types;
}

// The CHARACTER length is part of the name because each length is a type of its own in the list.
// Without it CHARACTER*8 and CHARACTER*20 would declare the same name twice in conv.inc.
// Sup_bufName builds its names by the same rule.
std::string Sup_maxElemsName(const BufferType& t) {
    std::string ident = Sname_typeIdent(t.dtype);
    if (t.dtype == characterDtype) ident += std::to_string(t.len);
    return "zarn_max_" + ident + "_elems";
}

std::string Sup_bufName(const BufferType& t) {
    std::string ident = Sname_typeIdent(t.dtype);
    if (t.dtype == characterDtype) ident += std::to_string(t.len);
    return "zarn_" + ident + "_buf";
}

std::int32_t Sup_typeLength(const BufferType& t) {
    std::int32_t length = Dtype_length(t.dtype);
    return t.dtype == characterDtype ? length * t.len : length;
}

// The installed files come first, then the generated ones. Each writer opens and closes its own
// file, so this has to run while no other output is being written.
void Sup_writeIncludes(Prog* prog) {
    copyInstalledIncludes();
    if (Env_isSwt(EnvSwt_tm)) writeProfileInclude(prog);
    writeNetInclude(prog);
    writeMemoryInclude(prog);
    writeConvInclude(prog);
}

// Writes the subroutine zarn_init_lib, which hands the caller its index zarn_n and sets the node
// counts and master flags of net.inc. The node checks come before the flags are set. With time
// profiling, a BLOCK DATA unit for the packet counter follows it.
void Sup_writeInitLib(Prog* prog) {
    (void)prog;
    bool shmem = Env_isSwt(EnvSwt_shmem) != 0;
    code("");
    code("subroutine zarn_init_lib( zarn_n )");
    Sup_implicitNone();
    code("include 'net.inc'");
    code("include 'conv.inc'");
    code("include 'packet.inc'");
    code("include 'error.inc'");
    code("integer*4 n, zarn_n, zarn_total_proc, zarn_current_proc");
    code(shmem ? "zarn_n = zarn_current_proc()" : "zarn_n = 0");
    code("zarn_number_of_nodes = zarn_total_proc()");
    // The number of workers is the number of nodes less one, so a run on a single node would have
    // no worker; the master reports this as an error.
    code("if ( (zarn_n.eq.zarn_master_node) .and. (zarn_number_of_nodes.lt.2) ) call zarn_error( "
         "zarn_error_one_node, zarn_master_error, 0 )");
    if (shmem) {
        // The flag array ends at zarn_max_number_of_nodes-1. With a maximum of 4 and 5 nodes, node
        // 4 would index past 0:3, so every node stops here, and only the master prints the
        // message.
        code("if ( zarn_number_of_nodes.gt.zarn_max_number_of_nodes ) then");
        incNest();
        code("if ( zarn_n.eq.zarn_master_node ) then");
        incNest();
        code("print *, '**Error** : Number of nodes in the network is larger than parameter "
             "ZARN_MAX_NUMBER_OF_NODES in file net.inc. Change the parameter and remake master.'");
        decNest();
        code("endif");
        code("call zarn_stop( 1 )");
        decNest();
        code("endif");
    }
    // One node is the master, so 5 nodes give 4 workers. The print routines use this count as the
    // number of messages to receive.
    code("zarn_number_of_workers = zarn_number_of_nodes - 1");
    code("do n = 0, zarn_max_number_of_nodes-1");
    incNest();
    code("zarn_is_master( n ) = .false.");
    decNest();
    code("enddo");
    // Has to follow the loop, which would otherwise clear the flag again. Without shared memory
    // zarn_n is 0 on every node and cannot tell them apart, so the real node number is asked for
    // and only the master sets its element 0.
    if (shmem) code("zarn_is_master( zarn_master_node ) = .true.");
    else code("if ( zarn_current_proc().eq.zarn_master_node ) zarn_is_master( 0 ) = .true.");
    code("return");
    code("end");
    // Fortran gives a named COMMON variable its initial value in a BLOCK DATA unit. The switch is
    // the same one under which Sup_writeIncludes writes profile.inc, so the include statement here
    // finds its file.
    if (Env_isSwt(EnvSwt_tm)) {
        code("");
        code("block data zarn_prof_block_data");
        code("include 'profile.inc'");
        code("data zarn_prof_num_packets /0/");
        code("end");
    }
}

// Writes four routines that print a value on every node, one for each row of the table. The master
// prints its own value, then receives one message per worker and prints that; a worker sends its
// value to the master. Since the master counts on a message from each worker, all nodes must call
// the routine together.
void Sup_writePrnRoutines(Prog* prog) {
    (void)prog;
    struct Routine {
        const char* header;
        const char* locals;
        const char* masterPrint;
        const char* value;
        const char* value2;
        const char* workerPrint;
        int length;
    };
    // What differs between the routines. The locals text may hold several declarations split by a
    // line break and has to declare value2 and the other names used, because these routines are
    // always written with implicit none. The length is in bytes and must match the declared type:
    // 4 for integer*4 and real, 8 for real*8 and doubleprecision.
    static const Routine routines[] = {
        {"subroutine zarn_prn_int( zarn_n, i )", "integer*4 i, i2, proc, prefix, n", "print *, 'master(0): i=', i",
         "i", "i2", "print *, 'worker(', proc, '): i=', i2", 4},
        {"subroutine zarn_prn_real( zarn_n, r )", "integer*4 proc, prefix, n\nreal r, r2",
         "print *, 'master(', zarn_current_proc(), '): r=', r", "r", "r2", "print *, 'worker(', proc, '): r=', r2", 4},
        {"subroutine zarn_prn_real8( zarn_n, r )", "integer*4 proc, prefix, n\nreal*8 r, r2",
         "print *, 'master(', zarn_current_proc(), '): r=', r", "r", "r2", "print *, 'worker(', proc, '): r=', r2", 8},
        {"subroutine zarn_prn_double( zarn_n, d )", "integer*4 proc, prefix, n\ndoubleprecision d, d2",
         "print *, 'master(', zarn_current_proc(), '): d=', d", "d", "d2", "print *, 'worker(', proc, '): d=', d2", 8},
    };
    for (const Routine& r : routines) {
        code("");
        code(r.header);
        code("implicit none");
        for (const char* inc : {"conv.inc", "packet.inc", "split.inc", "error.inc", "warning.inc", "net.inc"})
            Out_code_printf("include '%s'\n", inc);
        code("integer*4 zarn_n, zarn_packet_type, zarn_start_send, zarn_current_proc");
        Out_code_printf("%s\n", r.locals);
        code("if ( zarn_is_master(zarn_n) ) then");
        incNest();
        code(r.masterPrint);
        code("do n = 1, zarn_number_of_workers, 1");
        incNest();
        // The -1 equals zarn_all_types of net.inc. The three receives that follow must keep the
        // order and lengths of the worker's sends below: packet type, node number, value.
        code("call zarn_start_receive(-1)");
        code("call zarn_net_receive( prefix, 1, 0, 4 )");
        code("call zarn_net_receive( proc, 1, 0, 4 )");
        // Received into the second variable, so that the routine's argument on the master is not
        // overwritten by a worker's value.
        Out_code_printf("call zarn_net_receive( %s, 1, 0, %d )\n", r.value2, r.length);
        code("call zarn_stop_receive()");
        code(r.workerPrint);
        decNest();
        code("enddo");
        decNest();
        code("else");
        incNest();
        // An empty loop that repeats zarn_start_send until it returns the normal state; nothing is
        // sent before that.
        code("dowhile ( zarn_start_send(zarn_master_node).ne.zarn_normal_state )");
        code("enddo");
        code("call zarn_net_send( zarn_data_packet, 1, 0, 4 )");
        code("call zarn_net_send( zarn_current_proc(), 1, 0, 4 )");
        Out_code_printf("call zarn_net_send( %s, 1, 0, %d )\n", r.value, r.length);
        code("call zarn_stop_send()");
        decNest();
        code("endif");
        code("end");
    }
}

// Writes a routine that repeats zarn_init_broadcast until it returns zarn_normal_state. The last
// argument is the highest node number: with 5 nodes the call gets 0, 1 and 4.
void Sup_writeInitBroadcastDym(Prog* prog) {
    (void)prog;
    code("");
    code("subroutine zarn_init_broadcast_dym()");
    Sup_implicitNone();
    code("include 'net.inc'");
    code("include 'conv.inc'");
    code("integer*4 zarn_init_broadcast");
    code("dowhile( zarn_init_broadcast(0, 1, zarn_number_of_nodes - 1).ne.zarn_normal_state )");
    code("enddo");
    code("return");
    code("end");
}

void Sup_writeBroadcastText(Prog* prog) {
    (void)prog;
    code("");
    code("subroutine zarn_broadcast_text( text, count )");
    Sup_implicitNone();
    code("character*(*) text");
    code("integer*4 count");
    // len(text) is the length of the caller's actual argument, known only at run time: for a
    // CHARACTER*8 array and a count of 10, 80 bytes are broadcast.
    code("call zarn_broadcast( text, 1, 0, len(text) * count )");
    code("return");
    code("end");
}

// Runs the whole step. The include writers close the current output when they finish, so they must
// come before support.f is opened. After that each Out_open decides where the following writers'
// text lands, so a writer moved across one of these calls would put its routine into another file.
void Sup_writeSupport(Prog* prog) {
    Sup_writeIncludes(prog);
    Out_open(prog, OutKind_support);
    Sup_writeInitLib(prog);
    Sup_writePrnRoutines(prog);
    if (is1src()) {
        Sup_writeInitBroadcastDym(prog);
        Sup_writeBroadcastText(prog);
    }
    if (Env_isSwt(EnvSwt_rpdt)) {
        code("");
        // Put out as a boxed comment, so the generated program gets the text of this function but
        // no definition of it.
        Comment_put("integer*4 function zarn_get_cur_wrk()\nzarn_get_cur_wrk = 1\nreturn\nend", CommentType_box, 6,
                    ' ', 1);
    }
    Out_open(prog, OutKind_mstspr);
    Mst_writeError(prog);
    Mst_writeStop(prog);
    Mst_writeFlushProf(prog);
    Out_open(prog, OutKind_wrkspr);
    Wrk_writeError(prog);
}

// Fortran wants IMPLICIT NONE ahead of the declarations, so callers write it directly after the
// subroutine line and before the include statements, which bring declarations of their own.
void Sup_implicitNone() {
    if (Env_isSwt(EnvSwt_im)) code("implicit none");
}

// Writes an executable statement, so it belongs after the routine's declarations. In the dynamic
// model the same routine runs on master and workers, and the test on zarn_n lets only the master
// print; the routine then needs zarn_n and the flags of net.inc.
void Sup_traceStart(const std::string& routine) {
    if (Env_isNotSwt(EnvSwt_vm)) return;
    bool dynamic = is1src() != 0;
    if (dynamic) {
        code("if ( zarn_is_master(zarn_n) ) then");
        incNest();
    }
    Out_code_printf("print *, 'start %s'\n", routine.c_str());
    if (dynamic) {
        decNest();
        code("endif");
    }
}

// Writes one declaration per collected name; a null list writes nothing. A CHARACTER entry of
// length 0 gets the bare keyword, any other length is added, as in CHARACTER*12.
void Sup_declNames(const GenNames* names) {
    if (!names) return;
    for (const GenNames::Entry& e : names->entries) {
        std::string keyword = Dtype_name(e.dtype);
        if (e.dtype == characterDtype && e.len != 0) keyword += "*" + std::to_string(e.len);
        Out_code_printf("%s %s\n", keyword.c_str(), e.name.c_str());
    }
}

// Writes the broadcast of one name, chosen by its number. Below nvg it is global and goes out as a
// COMMON block through Gen_sendCommon; from nvg on it is local to the module and gets a call with
// its byte count. A number that fits neither case is reported through Flow_internal and writes
// nothing.
void Sup_genBroadcast(std::uint32_t name, Mod* mod, Prog* prog) {
    const std::uint32_t nvg = static_cast<std::uint32_t>(prog->nvg);
    // Global storage travels under the names this module gives it: its own
    // members where it declares the block, else the names of the
    // declaration Mod_outBcastComs added (a copied routine that only calls
    // the routines declaring the block still has to send it).
    if (name < nvg) {
        if (Vec_bit(&prog->isMod, name)) {
            const std::int32_t block = Prog_bcastBlock(prog, name);
            // A negative result means there is no block to send for this name, and it is passed
            // over without a message.
            if (block >= 0) Gen_sendCommon(prog, mod, block, true);
            return;
        }
        if (Vec_bit(&prog->isBlockData, name)) return;
        Gname* g = Prog_gname(prog, static_cast<std::int32_t>(name));
        if (!(g && (Prog_isCom(prog, g->num) || Prog_isFrog(prog, g->num)))) {
            Flow_internal(unitSup, "gname != NULL && (Prog_isCom(prog, name) || Prog_isFrog(prog, name))");
            return;
        }
        Gen_sendCommon(prog, mod, g->num, true);
        return;
    }
    Lname* lname = Mod_lname(mod, static_cast<std::int32_t>(name - nvg));
    if (!lname) {
        Flow_internal(unitSup, "lname != NULL");
        return;
    }
    // Both strings are Fortran text, since bounds may be expressions known only at run time. For
    // A(10,0:5) the count becomes 10*(5-(0)+1), that is 60 elements, and the first element's
    // subscripts are 1,0.
    std::string count;   // elements, "" for a scalar
    std::string first;   // the first element's subscripts
    if (lname->dims)
        for (Obj* o : lname->dims->array) {
            if (!o) continue;
            const Dim* d = static_cast<const Dim*>(o);
            // An omitted lower bound means 1 in Fortran, so it is treated like a written 1 and the
            // upper bound alone is the extent.
            const bool fromOne = Str_len(&d->slow) == 0 || Str_eq_s(&d->slow, "1");
            count += count.empty() ? "" : "*";
            count += fromOne ? std::string(Str_s(&d->sup))
                             : "(" + std::string(Str_s(&d->sup)) + "-(" + Str_s(&d->slow) + ")+1)";
            first += first.empty() ? "" : ",";
            first += fromOne ? std::string("1") : std::string(Str_s(&d->slow));
        }
    const std::string text = Str_s(&lname->name);
    // A dummy of assumed length has the length its caller's actual
    // argument has; the database stores only a code for "any length", which
    // was once sent as a byte count. The support routine takes the length
    // from its own assumed-length dummy, so no intrinsic is named here, where
    // a user's LEN may hide it.
    if (Lname_hasAssumedLength(lname)) {
        // The dummy of zarn_broadcast_text is a scalar, so an array is passed by its first
        // element. T(10) of assumed length gives zarn_broadcast_text( T(1), 10 ), a scalar T gives
        // zarn_broadcast_text( T, 1 ).
        const std::string start = first.empty() ? text : text + "(" + first + ")";
        Out_code_printf("call zarn_broadcast_text( %s, %s )\n", start.c_str(), count.empty() ? "1" : count.c_str());
        return;
    }
    // The last argument is the size in bytes: an 8-byte scalar X gives 8, and the array A(10,0:5)
    // of 8-byte elements gives 8*10*(5-(0)+1), which is 480.
    std::string call = "call zarn_broadcast( " + text + ", 1, 0, " + std::to_string(Lname_elemLen(lname));
    if (!count.empty()) call += "*" + count;
    call += " )";
    Out_code_puts(call.c_str());
}

// Writes the entry of a resumable routine. A call with zarn_init true records label 1 as the place
// to start and returns; a call with it false jumps to 99999, where the statement from
// Sup_labelDispatch goes on at the recorded label. An entry therefore needs a dispatch later in
// the same routine.
void Sup_labelEntry(Labels& labels) {
    labels.count = 0;
    code("if ( .not. zarn_init ) goto 99999");
    code("zarn_label(zarn_n) = 1");
    code("return");
    // Label 1 is taken by the entry itself, so the first Sup_labelSave returns 2.
    labels.count = 1;
    Sup_labelContinue(1);
}

// Reserves the next label number. The dispatch will list it, so the caller must also place it once
// in the routine with Sup_labelContinue.
long Sup_labelSave(Labels& labels) { return ++labels.count; }

// Must be written after the last Sup_labelSave, as it lists the labels from 1 up to the final
// count. A computed GOTO picks by position, and because the labels run without gaps, position and
// label agree: with a count of 3 the line is 99999 goto(1,2,3) zarn_label(zarn_n), and the value 2
// continues at label 2.
void Sup_labelDispatch(const Labels& labels) {
    if (!Out_isMst()) return;
    std::string text = "99999 goto(";
    for (long k = 1; k <= labels.count; ++k) text += (k == 1 ? "" : ",") + std::to_string(k);
    text += ") zarn_label(zarn_n)";
    Out_stat_puts(text.c_str());
}

void Sup_labelContinue(long label) {
    // Fixed-form Fortran keeps labels in columns 1 to 5 and statements from column 7. Padding to
    // five characters plus one blank puts the word continue in column 7 for any label of up to
    // five digits; a label of 0 or less writes nothing.
    if (label > 0) Out_stat_printf("%-5ld continue\n", label);
}

}  // namespace zarn
