// The options record: construction, the stored form, the printer, the
// current record with its switches, and the network cost rows with their
// look-ups.
#include "flow/options/env.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "flow/run/run.h"
#include "flow/support/forms.h"
#include "stage/profile.h"
#include "zivid/nfile.h"

namespace zarn {

namespace {

// A cost row as the look-ups see it.
struct Row {
    // Smallest message size in bytes that the row applies to. The look-ups stop at the first row
    // that does not fit, so they rely on the rows being in ascending order of this value;
    // Env_addNetDif keeps that order.
    std::int32_t start;
    double init;
    double perByte;
};

// Calls f with each row in table order: the current Env's rows, or the
// analysis stages' default rows when it has none. f returns false to stop.
// The rows are read at every look-up, so replacing them (a loaded model, a
// second profile) can never leave a look-up on stale rows.
template <class F>
void forEachRow(F&& f) {
    // Env_current is used here and not checkedCurrent, because having no run in use is a normal
    // case for the look-ups: they then fall back to the default rows without reporting an error.
    const Env* env = Env_current();
    const Lst* lst = env ? env->NetDif.get() : nullptr;
    // A missing list and an empty one are treated alike, so an Env that has been given no cost
    // rows still gets costs from the default table.
    if (lst && lst->len) {
        // f stops the walk at the row it wanted; which row that was is its own business.
        static_cast<void>(
            Lst_any<const NetDif>(lst, [&](const NetDif* r) { return !f(Row{r->START_SIZE, r->SEND_INIT_TIME, r->SEND_CONST}); }));
        // The two tables are never mixed: once the Env's own rows have been walked, the defaults
        // are skipped, whether or not f stopped early.
        return;
    }
    for (const NetEntry& d : defaultNetTable)
        if (!f(Row{d.startSize, d.a, d.b})) return;
}

}  // namespace

// --- NetDif -------------------------------------------------------------

int NetDif_check(const Obj* record) { return Flow_checkStamp(record, NetDifClass, unitEnv); }

NetDif* NetDif_new() { return newRecord<NetDif>(); }

NetDif* NetDif_new_netDif(const NetDif* row) {
    NetDif* copy = NetDif_new();
    // A row that fails its stamp check also gives a record of zeros, so a non-null result does not
    // prove that anything was copied.
    if (copy && row && NetDif_check(row)) {
        copy->START_SIZE = row->START_SIZE;
        copy->SEND_INIT_TIME = row->SEND_INIT_TIME;
        copy->SEND_CONST = row->SEND_CONST;
    }
    return copy;
}

void NetDif_del(NetDif* row) {
    // A record whose stamp does not match is left unfreed.
    if (row && NetDif_check(row)) delete row;
}

int NetDif_eq(const NetDif* a, const NetDif* b) {
    if (!NetDif_check(a) || !NetDif_check(b)) return 0;
    return a->START_SIZE == b->START_SIZE && a->SEND_INIT_TIME == b->SEND_INIT_TIME &&
           a->SEND_CONST == b->SEND_CONST;
}

// Orders by START_SIZE alone, while NetDif_eq compares all three fields: two rows of the same size
// but different costs are neither equal nor less than one another.
int NetDif_less(const NetDif* a, const NetDif* b) {
    if (!NetDif_check(a) || !NetDif_check(b)) return 0;
    return a->START_SIZE < b->START_SIZE;
}

int NetDif_notLess(const NetDif* a, const NetDif* b) {
    // The check is repeated here because NetDif_less answers 0 for a bad record, which the
    // negation below would turn into 1.
    if (!NetDif_check(a) || !NetDif_check(b)) return 0;
    return !NetDif_less(a, b);
}

int NetDif_prn(const NetDif* row) {
    if (!NetDif_check(row)) return 0;
    PrintOn_start();
    std::printf("NetDif: isA=%ld, START_SIZE=%ld, SEND_INIT_TIME=%e, SEND_CONST=%e", static_cast<long>(row->isA),
                static_cast<long>(row->START_SIZE), row->SEND_INIT_TIME, row->SEND_CONST);
    return PrintOn_end();
}

int NetDif_wrt(const NetDif* row, FS* fs) {
    if (!NetDif_check(row) || !FS_check(fs)) return 0;
    FormWriter w(fs);
    w.i32(row->START_SIZE);
    w.f64(row->SEND_INIT_TIME);
    w.f64(row->SEND_CONST);
    return w.finish() ? 1 : 0;
}

NetDif* NetDif_rd(FS* fs) {
    if (!FS_check(fs)) return nullptr;
    FormReader r(fs);
    // Three separate statements fix the reading order to that of NetDif_wrt. The record is made
    // only after all reads succeeded, so a failed read leaves nothing to release.
    std::int32_t start = r.i32();
    double init = r.f64();
    double perByte = r.f64();
    if (!r.good()) return nullptr;
    NetDif* row = NetDif_new();
    if (!row) return nullptr;
    row->START_SIZE = start;
    row->SEND_INIT_TIME = init;
    row->SEND_CONST = perByte;
    return row;
}

// --- Env ----------------------------------------------------------------

namespace {

const char* const knownCompilers[] = {"nf77", "lpiftn", "lpifortran", "gf77"};

// The defaults, without the file layer's module number, so that a program
// reading a stored Env keeps its own number.
Env* newDefaults() {
    Env* env = newRecord<Env>();
    if (!env) return nullptr;
    // The set is sized for all switch numbers before the first one is set; a new switch has to go
    // before EnvSwt__count to be covered.
    Vec_setSize(&env->swt, EnvSwt__count);
    Vec_set(&env->swt, EnvSwt_ds);
    // The default compiler is not itself one of the knownCompilers entries.
    Str_as_s(&env->compiler, "f77");
    env->compilers.reset(StrLst_new());
    for (const char* name : knownCompilers) StrLst_app(env->compilers.get(), Str_new_s(name));
    Str_as_s(&env->libZARN, "$(ZARN)/libZARN.a");
    env->NetDif.reset(NetDifLst_new());
    return env;
}

void strField(const char* label, const Str& s) {
    std::fputs(label, stdout);
    Str_prn(&s);
}

}  // namespace

const char* const Env_version = "version 1.04.21 (01/30/1999,17:53)";
const char* const Env_notice = "Copyright (c) the ZARN developers";
const char* const Env_product = "ZARN";

int Env_check(const Obj* record) { return Flow_checkStamp(record, EnvClass, unitEnv); }

Env* Env_new() {
    name_of_me = program_number::generator;
    return newDefaults();
}

void Env_del(Env* env) {
    if (!env || !Env_check(env)) return;
    delete env;
}

// Like the stored form, the printed form leaves out jobStartTime and jobStartPerNode.
int Env_prn(const Env* env) {
    if (!Env_check(env)) return 0;
    PrintOn_start();
    std::printf("Env: isA=%ld, swt=", static_cast<long>(env->isA));
    Vec_prn(&env->swt);
    std::printf(", fgc=%ld, oriFgc=%ld", static_cast<long>(env->fgc), static_cast<long>(env->oriFgc));
    strField(", tmpDir=", env->tmpDir);
    strField(", tgDir=", env->tgDir);
    strField(", zarnDir=", env->zarnDir);
    std::printf(", maxPackSize=%ld, ioBufSize=%ld, numProcs=%ld, maxNumProcs=%ld", static_cast<long>(env->maxPackSize),
                static_cast<long>(env->ioBufSize), static_cast<long>(env->numProcs),
                static_cast<long>(env->maxNumProcs));
    strField(", compiler=", env->compiler);
    std::fputs(", compilers=", stdout);
    StrLst_prn(env->compilers.get());
    std::printf(", nPrag=%ld, pPrag=%g", static_cast<long>(env->nPrag), env->pPrag);
    strField(", funStd=", env->funStd);
    strField(", funUsr=", env->funUsr);
    strField(", libZARN=", env->libZARN);
    strField(", src=", env->src);
    std::printf(", numDataTransReps=%ld, TICKS_PER_SECOND=%g, NetDif=", static_cast<long>(env->numDataTransReps),
                env->TICKS_PER_SECOND);
    NetDifLst_prn(env->NetDif.get());
    std::printf(", myName=%s, version=%s, versionShort=%s, notice=%s, product=%s", Env_programName(), Env_version,
                Env_version, Env_notice, Env_product);
    return PrintOn_end();
}

namespace {

// The form reader and writer handle list elements as plain Obj, so these adapters cast to the real
// type. The casts are unchecked: each must be paired with a list that holds only that type.
int strWrt(const Obj* s, FS* fs) { return Str_wrt(static_cast<const Str*>(s), fs); }
Obj* strRd(FS* fs) { return Str_rd(fs); }
void strDel(Obj* s) { Str_del(static_cast<Str*>(s)); }
int netDifWrt(const Obj* r, FS* fs) { return NetDif_wrt(static_cast<const NetDif*>(r), fs); }
Obj* netDifRd(FS* fs) { return NetDif_rd(fs); }
void netDifDel(Obj* r) { NetDif_del(static_cast<NetDif*>(r)); }

}  // namespace

// Env_rd reads the fields in exactly this order, so a field added, removed or moved here needs the
// same change there.
int Env_wrt(const Env* env, FS* fs) {
    if (!Env_check(env) || !FS_check(fs)) return 0;
    FormWriter w(fs);
    w.i32(env->isA);
    w.vec(env->swt);
    w.i32(env->fgc);
    w.i32(env->oriFgc);
    w.str(env->tmpDir);
    w.str(env->tgDir);
    w.str(env->zarnDir);
    w.i32(env->maxPackSize);
    w.i32(env->ioBufSize);
    w.i32(env->numProcs);
    w.i32(env->maxNumProcs);
    w.str(env->compiler);
    w.list(env->compilers.get(), strWrt, nullptr);
    w.i32(env->nPrag);
    w.f64(env->pPrag);
    w.str(env->funStd);
    w.str(env->funUsr);
    w.str(env->libZARN);
    w.str(env->src);
    w.i32(env->numDataTransReps);
    w.f64(env->TICKS_PER_SECOND);
    w.list(env->NetDif.get(), netDifWrt, nullptr);
    return w.finish() ? 1 : 0;
}

Env* Env_rd(FS* fs) {
    if (!FS_check(fs)) return nullptr;
    // Starting from the defaults gives the fields that are not stored, such as jobStartTime, a
    // defined value. It also avoids Env_new, which would change name_of_me.
    Env* env = newDefaults();
    if (!env) return nullptr;
    FormReader r(fs);
    env->isA = r.i32();
    r.vec(env->swt);
    env->fgc = r.i32();
    env->oriFgc = r.i32();
    r.str(env->tmpDir);
    r.str(env->tgDir);
    r.str(env->zarnDir);
    env->maxPackSize = r.i32();
    env->ioBufSize = r.i32();
    env->numProcs = r.i32();
    env->maxNumProcs = r.i32();
    r.str(env->compiler);
    // When no list comes back, the default list made by newDefaults stays in place, so the pointer
    // is not reset to null. The cost rows below are handled the same way.
    if (Lst* compilers = r.list(strRd, strDel)) env->compilers.reset(compilers);
    env->nPrag = r.i32();
    env->pPrag = r.f64();
    r.str(env->funStd);
    r.str(env->funUsr);
    r.str(env->libZARN);
    r.str(env->src);
    env->numDataTransReps = r.i32();
    env->TICKS_PER_SECOND = r.f64();
    if (Lst* rows = r.list(netDifRd, netDifDel)) env->NetDif.reset(rows);
    if (!r.good()) {
        // The stamp may be damaged too; the record is released as it was made.
        env->isA = EnvClass;
        delete env;
        return nullptr;
    }
    // The reads can succeed and still deliver a foreign stamp. Such a record is not handed out: it
    // is deleted under its proper stamp, an internal error is reported and the caller gets null,
    // as after a failed read.
    if (env->isA != EnvClass) {
        env->isA = EnvClass;
        delete env;
        Flow_internal(unitEnv, "isA == EnvClass");
        return nullptr;
    }
    return env;
}

Env* Env_current() {
    ModelRun* run = Run_inUse();
    return run ? run->env() : nullptr;
}

namespace {

// For callers that cannot work without an Env: a missing one is reported as an internal error. The
// result can still be null, also when the stamp is wrong, so each caller tests it.
Env* checkedCurrent() {
    Env* env = Env_current();
    if (!env) {
        Flow_internal(unitEnv, "env != NULL");
        return nullptr;
    }
    return Env_check(env) ? env : nullptr;
}

}  // namespace

int Env_isSwt(int n) {
    Env* env = checkedCurrent();
    // The sign test must come before the cast: -1 would otherwise become bit number 4294967295. A
    // negative number reads as not set.
    return env && n >= 0 ? Vec_bit(&env->swt, static_cast<std::uint32_t>(n)) : 0;
}

// A plain negation, so it also answers 1 when there is no valid current Env or n is negative.
int Env_isNotSwt(int n) { return !Env_isSwt(n); }

void Env_setSwt(int n) {
    Env* env = checkedCurrent();
    if (env && n >= 0) Vec_set(&env->swt, static_cast<std::uint32_t>(n));
}

void Env_unsetSwt(int n) {
    Env* env = checkedCurrent();
    if (env && n >= 0) Vec_unset(&env->swt, static_cast<std::uint32_t>(n));
}

// Without a valid current Env this and the next two tests all answer 0, so a 0 from two of them
// does not imply the third model.
int is0src() {
    Env* env = checkedCurrent();
    return env && env->fgc == EnvModel_auto;
}

int is1src() {
    Env* env = checkedCurrent();
    return env && env->fgc == EnvModel_dynamic;
}

int is2src() {
    Env* env = checkedCurrent();
    return env && env->fgc == EnvModel_flow;
}

// Walks to the first row that is not smaller than the new one. With rows of sizes 0, 100 and 1000,
// a new row of 500 stops at position 3 and goes in there, before 1000; a new row of 100 replaces
// the one at position 2. The list takes copies, so the caller keeps its row.
void Env_addNetDif(Env* env, const NetDif* row) {
    if (!Env_check(env) || !NetDif_check(row)) return;
    Lst* rows = env->NetDif.get();
    std::uint32_t position = 0;
    bool placed = Lst_any<NetDif>(rows, [&](NetDif* old) {
        ++position;
        if (old->START_SIZE == row->START_SIZE) {
            // The displaced row comes back from the replacement and is freed here. Returning true
            // straight after a change ends the walk, so it does not go on over a modified list.
            NetDif_del(NetDifLst_replace(rows, NetDif_new_netDif(row), position));
            return true;
        }
        if (old->START_SIZE < row->START_SIZE) return false;
        NetDifLst_insIn(rows, NetDif_new_netDif(row), position);
        return true;
    });
    // Reached when the list is empty or all its rows have smaller sizes; appending keeps the
    // order.
    if (!placed) NetDifLst_app(rows, NetDif_new_netDif(row));
}

double Env_defaultTicksPerSecond() { return defaultTicksPerSecond; }

// Uses the last row whose start size the message reaches. With start sizes 100 and 1000, a message
// of 950 bytes becomes 1050 with the overhead, reaches the second row and costs that row's init
// plus 1050 times its perByte.
double Env_sendTime(std::int64_t bytes) {
    bool first = true;
    Row chosen{};
    forEachRow([&](const Row& r) {
        // The first row's start size is a fixed overhead of every message.
        if (first) bytes += r.start;
        else if (r.start > bytes) return false;
        first = false;
        chosen = r;
        return true;
    });
    return chosen.init + chosen.perByte * static_cast<double>(bytes);
}

double Env_bcastTime(std::int64_t bytes) {
    Env* env = checkedCurrent();
    if (!env) return 0;
    // numProcs is 0 in a default Env and must be set before this call; the logarithm below needs a
    // positive count.
    if (!(env->numProcs > 0)) {
        Flow_internal(unitEnv, "env->numProcs > 0");
        return 0;
    }
    // The ratio of logarithms is log2 of the processor count, the number of doubling steps that
    // reach all nodes: 8 processors cost three sends, 1 costs nothing. It is not rounded up, so 6
    // processors count as about 2.58 sends.
    return Env_sendTime(bytes) * std::log(static_cast<double>(env->numProcs)) / std::log(2.0);
}

// Inverts the cost line of the last row whose own start size can be sent within the time. With a
// single row of start 0, init 100 and perByte 2, a time of 300 gives (300 - 100) / 2 = 100 bytes;
// fractions are cut off.
std::int64_t Env_sizeInTime(double time) {
    bool found = false;
    Row chosen{};
    forEachRow([&](const Row& r) {
        // Each test runs a complete look-up of its own, so the table is walked again for every
        // row.
        if (Env_sendTime(r.start) > time) return false;
        found = true;
        chosen = r;
        return true;
    });
    // Not even the first row's start size can be sent in the time.
    if (!found) return 0;
    // A row with a flat cost has no slope to divide by, so its start size is the answer.
    if (chosen.perByte == 0) return chosen.start;
    return static_cast<std::int64_t>((time - chosen.init) / chosen.perByte);
}

std::uint32_t Env_memLimit() { return 3276800; }

void Env_setProgramName(const char* argv0) {
    // A null argv0 becomes an empty name. Below, only the part after the last slash is kept:
    // "/usr/bin/prog" gives "prog", and a name without a slash stays whole.
    std::string path = argv0 ? argv0 : "";
    std::size_t slash = path.rfind('/');
    Run_current(unitEnv).programName = slash == std::string::npos ? path : path.substr(slash + 1);
}

const char* Env_programName() {
    const ModelRun* run = Run_inUse();
    // The pointer leads into the run's own string, so it is valid only while that run exists and
    // its programName is unchanged.
    return run ? run->programName.c_str() : "";
}

}  // namespace zarn
