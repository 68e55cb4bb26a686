// The options record Env of the programs that hold the program model: the
// command-line switches, the execution model, directories, sizes, processor
// counts, compiler settings, profile paths, the time unit and the network
// cost rows NetDif with the send-time look-ups over them. One Env is the
// current one; the model file saves it and a loading program takes over only
// its execution model, time unit and cost rows.
#pragma once

#include <cstdint>

#include "base/families.h"
#include "base/fs.h"
#include "flow/support/unit.h"

namespace zarn {

struct Prog;

// One network cost row: a message of at least START_SIZE bytes costs
// SEND_INIT_TIME + SEND_CONST * bytes ticks.
struct NetDif : Obj {
    std::int32_t START_SIZE = 0;
    double SEND_INIT_TIME = 0;
    double SEND_CONST = 0;

    NetDif() : Obj(NetDifClass) {}
};

[[nodiscard]] int NetDif_check(const Obj* record);
NetDif* NetDif_new();
NetDif* NetDif_new_netDif(const NetDif* row);  // a copy; zeros when row is null
void NetDif_del(NetDif* row);
[[nodiscard]] int NetDif_eq(const NetDif* a, const NetDif* b);
[[nodiscard]] int NetDif_less(const NetDif* a, const NetDif* b);
[[nodiscard]] int NetDif_notLess(const NetDif* a, const NetDif* b);
[[nodiscard]] int NetDif_prn(const NetDif* row);
// Stored form, 20 bytes without a stamp: int32 START_SIZE, double
// SEND_INIT_TIME, double SEND_CONST.
[[nodiscard]] int NetDif_wrt(const NetDif* row, FS* fs);
NetDif* NetDif_rd(FS* fs);

ZARN_LIST_FAMILY(NetDif)

// Switch numbers of Env::swt, named after the options that set them.
enum EnvSwitch : int {
    EnvSwt_cb = 0,              // explanatory comments in the generated text
    EnvSwt_cu = 1,              // keep the user's comments
    EnvSwt_tm = 2,              // time-profiling statements
    EnvSwt_tmSave = 3,          // s of -tm: save the profile in <project>.PRF
    EnvSwt_tmPrint = 4,         // p of -tm: print the profile
    EnvSwt_tmIntegral = 5,      // i of -tm (also set by p and s)
    EnvSwt_vm = 6,              // run-time display of module processing
    EnvSwt_vw = 7,              // run-time display of worker processing
    EnvSwt_im = 8,              // IMPLICIT NONE into each module
    EnvSwt_ls = 9,              // <project>.SCH
    EnvSwt_lsExtended = 10,     // e of -ls
    EnvSwt_lr = 11,             // LPF information file
    EnvSwt_lrExtended = 12,     // e of -lr
    EnvSwt_an = 13,             // analyse only
    EnvSwt_pio = 14,            // pragma-pattern copies of the sources
    EnvSwt_pioFrame = 15,       // f of -pio
    EnvSwt_pioNotExtended = 16, // -pio without e
    EnvSwt_ds = 17,             // dynamic splitting of parallel loops (on by default)
    EnvSwt_pvm = 18,            // PVM flags in Makefile.cfg
    EnvSwt_shmem = 19,          // shared-memory sources
    EnvSwt_swap = 20,           // swap file of the statement table
    EnvSwt_nocfg = 21,          // no Makefile.cfg
    EnvSwt_rpdt = 22,           // repeat each data transfer
    EnvSwt_fs = 23,             // fast scheduling
    EnvSwt_draft = 24,          // every DO loop scheduled as parallel
    EnvSwt__count = 25,
};

// Execution models (fgc, oriFgc).
enum EnvModel : std::int32_t {
    EnvModel_auto = 0,
    EnvModel_dynamic = 1,  // SPMD: every node runs the master program
    EnvModel_flow = 2,     // master and worker programs
};

struct Env : Obj {
    Vec swt;
    std::int32_t fgc = EnvModel_auto;
    std::int32_t oriFgc = EnvModel_auto;
    Str tmpDir;
    Str tgDir;
    Str zarnDir;
    std::int32_t maxPackSize = 4068;
    std::int32_t ioBufSize = 65536;
    std::int32_t numProcs = 0;
    std::int32_t maxNumProcs = 0;
    Str compiler;
    Own<Lst, StrLst_del> compilers;
    std::int32_t nPrag = -1;
    double pPrag = -1.0;
    Str funStd;
    Str funUsr;
    Str libZARN;
    Str src;
    std::int32_t numDataTransReps = 0;
    double TICKS_PER_SECOND = 0.0;
    Own<Lst, NetDifLst_del> NetDif;
    // Ticks it takes to start the parallel job (processes, connections)
    // before any of its work, jobStartTime plus jobStartPerNode for each of
    // its nodes: a program that gains no more than this runs faster
    // sequentially. 0 when the profile gives none. The scheduler's own: not
    // in the stored form.
    double jobStartTime = 0.0;
    double jobStartPerNode = 0.0;

    Env() : Obj(EnvClass) {}
};

[[nodiscard]] int Env_check(const Obj* record);
// A record with the defaults; records module number 5 in the file layer.
Env* Env_new();
void Env_del(Env* env);
[[nodiscard]] int Env_prn(const Env* env);
// Stored form: stamp, swt, fgc, oriFgc, tmpDir, tgDir, zarnDir, maxPackSize,
// ioBufSize, numProcs, maxNumProcs, compiler, compilers, nPrag, pPrag, funStd,
// funUsr, libZARN, src, numDataTransReps, TICKS_PER_SECOND, the NetDif rows.
[[nodiscard]] int Env_wrt(const Env* env, FS* fs);
// A new record read from its stored form; the stored stamp is taken as it is
// (a damaged one fails the next check). Null when a read failed.
Env* Env_rd(FS* fs);

// The Env of the run in use (flow/run/run.h), which the switch tests and the
// look-ups read; null when no run is in use.
Env* Env_current();
[[nodiscard]] int Env_isSwt(int n);
[[nodiscard]] int Env_isNotSwt(int n);
void Env_setSwt(int n);
void Env_unsetSwt(int n);
int is0src();
int is1src();
int is2src();

// Inserts a copy of the row in ascending START_SIZE order; a row of the same
// START_SIZE is replaced, so the later profile (fun.usr after fun.std) wins.
void Env_addNetDif(Env* env, const NetDif* row);
// The clock rate for a profile that gives none: the analysis stages' one.
double Env_defaultTicksPerSecond();

// Network costs over the current Env's rows, or over the analysis stages'
// default rows when it has none. The rows are read at every look-up. Sizes
// are 64-bit and never wrap.
double Env_sendTime(std::int64_t bytes);
double Env_bcastTime(std::int64_t bytes);
std::int64_t Env_sizeInTime(double time);

// The memory budget of the statement table, in bytes.
std::uint32_t Env_memLimit();

// Program identity for the about and usage texts: the name is the run's
// (ModelRun::programName), so set it with a run in use; none in use reads "".
void Env_setProgramName(const char* argv0);
const char* Env_programName();
extern const char* const Env_version;
extern const char* const Env_notice;
extern const char* const Env_product;
void Env_about();
// The usage page through the pager; Env_usage then ends the program.
void Env_showUsage();
[[noreturn]] void Env_usage();

}  // namespace zarn
