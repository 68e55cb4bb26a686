// Statement records and their parts: construction, printers, stored forms,
// storage estimates and the small queries the scheduler and the generator
// ask of a statement.
#include "flow/stat/stat.h"

#include <cstdio>
#include <string>

#include "flow/lpf/nodes.h"
#include "flow/module/mod.h"
#include "flow/prog/prog.h"
#include "flow/run/run.h"
#include "formats/data/times_record.h"
#include "zivid/endian.h"

namespace zarn {

// --- Times ----------------------------------------------------------------

int Times_check(const Obj* record) { return Flow_checkStamp(record, TimesClass, unitStat); }
Times* Times_new() { return newRecord<Times>(); }

// Accepts null. A record whose stamp is not TimesClass is left unfreed rather than deleted as the
// wrong type.
void Times_del(Times* t) {
    if (t && Times_check(t)) delete t;
}

// The stamp is checked before PrintOn_start, so an early return never leaves a print opened
// without its PrintOn_end. The printers below follow the same order.
int Times_prn(const Times* t) {
    if (!Times_check(t)) return 0;
    PrintOn_start();
    std::printf("Times : numReps=%e, numIters=%ld, balance=%e, time=%e", t->numReps, static_cast<long>(t->numIters),
                t->balance, t->time);
    return PrintOn_end();
}

// Writes into a writer that someone else opened and will finish, which lets Dol_wrtForm and
// Stat_wrtForm embed a Times in their own form. The stamp is not checked here; callers do that.
// The field order must stay in step with Times_rd, since nothing in the form names the fields.
void Times_wrtForm(const Times* t, FormWriter& w) {
    w.i32(t->isA);
    w.f64(t->numReps);
    w.u32(t->numIters);
    w.f64(t->balance);
    w.f64(t->time);
}

int Times_wrt(const Times* t, FS* fs) {
    if (!Times_check(t) || !FS_check(fs)) return 0;
    FormWriter w(fs);
    Times_wrtForm(t, w);
    return w.finish() ? 1 : 0;
}

// Returns a new record that the caller owns, or null. Until release, the Own frees the half-filled
// record on every early return.
Times* Times_rd(FS* fs) {
    if (!FS_check(fs)) return nullptr;
    FormReader r(fs);
    Own<Times, Times_del> t(Times_new());
    if (!t) return nullptr;
    std::int32_t stamp = r.i32();
    t->numReps = r.f64();
    t->numIters = r.u32();
    t->balance = r.f64();
    t->time = r.f64();
    // Tested before the stamp, so a short or failed read gives a plain null and not an internal
    // error about the class.
    if (!r.good()) return nullptr;
    // A record of another class is refused here: kept, it could not be freed.
    if (stamp != TimesClass) {
        Flow_internal(unitStat, "isA == TimesClass");
        return nullptr;
    }
    return t.release();
}

// Fills an existing Times from the fixed-size data record, a different layout from the stored form
// that Times_rd reads. The fields are assigned only after both the read and the decode succeed, so
// on failure t keeps its old values.
int Times_rdData(Times* t, FS* fs) {
    if (!Times_check(t) || !FS_check(fs)) return 0;
    std::uint8_t bytes[kTimesRecordSize];
    if (!FS_read(fs, bytes, sizeof bytes)) return 0;
    ByteReader in(bytes);
    TimesRecord record;
    if (!decodeTimesRecord(in, record)) return 0;
    t->numReps = record.numReps;
    t->numIters = static_cast<std::uint32_t>(record.numIters);
    t->balance = record.balance;
    t->time = record.time;
    return 1;
}

// Constant because the form has no variable part: 4 for the stamp, 8 for numReps, 4 for numIters,
// and 8 each for balance and time make 32. A new field in Times_wrtForm has to be added here too.
long Times_storage(const Times*) { return 32; }

// --- Prag -----------------------------------------------------------------

int Prag_check(const Obj* record) { return Flow_checkStamp(record, PragClass, unitStat); }
Prag* Prag_new() { return newRecord<Prag>(); }

void Prag_del(Prag* p) {
    if (p && Prag_check(p)) delete p;
}

int Prag_prn(const Prag* p) {
    if (!Prag_check(p)) return 0;
    PrintOn_start();
    std::printf("Prag : isA=%ld, text=%s, comm=%s", static_cast<long>(p->isA), Str_s(&p->text), Str_s(&p->comm));
    return PrintOn_end();
}

// Order shared with Prag_rd: stamp, text, comm. Gst_wrtForm calls this twice in a row for its two
// Prags.
void Prag_wrtForm(const Prag* p, FormWriter& w) {
    w.i32(p->isA);
    w.str(p->text);
    w.str(p->comm);
}

int Prag_wrt(const Prag* p, FS* fs) {
    if (!Prag_check(p) || !FS_check(fs)) return 0;
    FormWriter w(fs);
    Prag_wrtForm(p, w);
    return w.finish() ? 1 : 0;
}

// The stamp is read and tested before a record is made, so a form of another class costs no
// allocation and is reported as an internal error.
Prag* Prag_rd(FS* fs) {
    if (!FS_check(fs)) return nullptr;
    FormReader r(fs);
    std::int32_t stamp = r.i32();
    if (!r.good()) return nullptr;
    if (stamp != PragClass) {
        Flow_internal(unitStat, "isA == PragClass && isA == prag->isA");
        return nullptr;
    }
    Own<Prag, Prag_del> p(Prag_new());
    if (!p) return nullptr;
    r.str(p->text);
    r.str(p->comm);
    return r.good() ? p.release() : nullptr;
}

// The 4 is the stamp; the two strings account for the rest.
long Prag_storage(const Prag* p) {
    if (!Prag_check(p)) return 0;
    return Str_storage(&p->text) + Str_storage(&p->comm) + 4;
}

// --- Dol ------------------------------------------------------------------

int Dol_check(const Obj* record) { return Flow_checkStamp(record, DolClass, unitStat); }

// A Dol starts with its own Des and Times. Printing, storing and Dol_time use both without a null
// test, so code that replaces them must put another record in their place.
Dol* Dol_new() {
    Dol* dol = newRecord<Dol>();
    if (!dol) return nullptr;
    dol->des.reset(Des_new());
    dol->times.reset(Times_new());
    return dol;
}

void Dol_del(Dol* dol) {
    if (dol && Dol_check(dol)) delete dol;
}

int Dol_prn(const Dol* dol) {
    if (!Dol_check(dol)) return 0;
    PrintOn_start();
    std::printf("Dol : isA=%ld, end=%ld, cycle=%ld, index=%ld, label=%ld, low=%ld, up=%ld, step=%ld, slow=%s, sup=%s, "
                "sstep=%s, sparts=%s, des=",
                static_cast<long>(dol->isA), static_cast<long>(dol->end), static_cast<long>(dol->cycle),
                static_cast<long>(dol->index), static_cast<long>(dol->label), static_cast<long>(dol->low),
                static_cast<long>(dol->up), static_cast<long>(dol->step), Str_s(&dol->slow), Str_s(&dol->sup),
                Str_s(&dol->sstep), Str_s(&dol->sparts));
    // A part that fails to print clears the result but does not stop the output: the remaining
    // fields and the closing PrintOn_end still run, and the function then returns 0.
    int partsPrinted = Des_prn(dol->des.get());
    std::fputs(", times=", stdout);
    partsPrinted &= Times_prn(dol->times.get());
    std::printf(", inhibs=%s", Str_s(&dol->inhibs));
    return PrintOn_end() & partsPrinted;
}

// des and times are written without a presence flag, unlike the optional parts of a Stat, so both
// must exist. Any change of order must be made in Dol_rd as well.
void Dol_wrtForm(const Dol* dol, FormWriter& w) {
    w.i32(dol->isA);
    w.i32(dol->end);
    w.i32(dol->cycle);
    w.i32(dol->index);
    w.i32(dol->label);
    w.i32(dol->low);
    w.i32(dol->up);
    w.i32(dol->step);
    w.str(dol->slow);
    w.str(dol->sup);
    w.str(dol->sstep);
    w.str(dol->sparts);
    Des_wrtForm(dol->des.get(), w);
    Times_wrtForm(dol->times.get(), w);
    w.str(dol->inhibs);
}

int Dol_wrt(const Dol* dol, FS* fs) {
    if (!Dol_check(dol) || !FS_check(fs)) return 0;
    FormWriter w(fs);
    Dol_wrtForm(dol, w);
    return w.finish() ? 1 : 0;
}

// Reads the form in the order of Dol_wrtForm. The outer reader and the readers inside Des_rd and
// Times_rd work on the same file in turn, each continuing where the previous one stopped.
Dol* Dol_rd(FS* fs) {
    if (!FS_check(fs)) return nullptr;
    FormReader r(fs);
    std::int32_t stamp = r.i32();
    if (!r.good()) return nullptr;
    if (stamp != DolClass) {
        Flow_internal(unitStat, "isA == DolClass");
        return nullptr;
    }
    Own<Dol, Dol_del> dol(Dol_new());
    if (!dol) return nullptr;
    dol->end = r.i32();
    dol->cycle = r.i32();
    dol->index = r.i32();
    dol->label = r.i32();
    dol->low = r.i32();
    dol->up = r.i32();
    dol->step = r.i32();
    r.str(dol->slow);
    r.str(dol->sup);
    r.str(dol->sstep);
    r.str(dol->sparts);
    // Checked before Des_rd takes over the file: its reader has its own state and would not know
    // that this one had already failed.
    if (!r.good()) return nullptr;
    Des* des = Des_rd(fs);
    if (!des) return nullptr;
    // Replaces the empty Des that Dol_new made; the Dol now owns the one read from the file.
    dol->des.reset(des);
    Times* times = Times_rd(fs);
    if (!times) return nullptr;
    dol->times.reset(times);
    r.str(dol->inhibs);
    return r.good() ? dol.release() : nullptr;
}

// The 32 covers the stamp and the seven integers from end to step, eight fields of 4 bytes.
// Strings, des and times add their own sizes.
long Dol_storage(const Dol* dol) {
    if (!Dol_check(dol)) return 0;
    return Str_storage(&dol->slow) + Str_storage(&dol->sup) + Str_storage(&dol->sstep) + Str_storage(&dol->sparts) +
           Des_storage(dol->des.get()) + Times_storage(dol->times.get()) + 32;
}

// Total time over all iterations and repetitions. With time 0.5, numIters 100 and numReps 3 it
// gives 150. Compare Stat_time, which leaves the iteration count out.
double Dol_time(const Dol* dol) {
    if (!Dol_check(dol)) return 0;
    const Times* t = dol->times.get();
    return t->time * static_cast<double>(t->numIters) * t->numReps;
}

// --- Gst ------------------------------------------------------------------

int Gst_check(const Obj* record) { return Flow_checkStamp(record, GstClass, unitStat); }

// Both Prags are created here because the printer, the form and the storage estimate use them
// without a null test. usedNames stays unset until something supplies it.
Gst* Gst_new() {
    Gst* gst = newRecord<Gst>();
    if (!gst) return nullptr;
    gst->prag.reset(Prag_new());
    gst->pragl.reset(Prag_new());
    return gst;
}

void Gst_del(Gst* gst) {
    if (gst && Gst_check(gst)) delete gst;
}

int Gst_prn(const Gst* gst) {
    if (!Gst_check(gst)) return 0;
    PrintOn_start();
    std::printf("Gst: isA=%ld, code=%ld, code2=%ld, pos=%ld, prag=", static_cast<long>(gst->isA),
                static_cast<long>(gst->code), static_cast<long>(gst->code2), static_cast<long>(gst->pos));
    int partsPrinted = Prag_prn(gst->prag.get());
    std::fputs(", pragl=", stdout);
    partsPrinted &= Prag_prn(gst->pragl.get());
    std::printf(", prevPragLine=%ld, postPragLine=%ld, omitted=%d, usedNames=", static_cast<long>(gst->prevPragLine),
                static_cast<long>(gst->postPragLine), gst->omitted);
    if (gst->usedNames) Vec_prn(gst->usedNames.get());
    return PrintOn_end() & partsPrinted;
}

// The two Prags are always written, but usedNames is optional and is preceded by a flag of 1 or 0
// that Gst_rd tests before reading the vector. omitted takes a single byte.
void Gst_wrtForm(const Gst* gst, FormWriter& w) {
    w.i32(gst->isA);
    w.i32(gst->code);
    w.i32(gst->code2);
    w.i32(gst->pos);
    Prag_wrtForm(gst->prag.get(), w);
    Prag_wrtForm(gst->pragl.get(), w);
    w.i32(gst->prevPragLine);
    w.i32(gst->postPragLine);
    w.u8(gst->omitted);
    w.i32(gst->usedNames ? 1 : 0);
    if (gst->usedNames) w.vec(*gst->usedNames);
}

int Gst_wrt(const Gst* gst, FS* fs) {
    if (!Gst_check(gst) || !FS_check(fs)) return 0;
    FormWriter w(fs);
    Gst_wrtForm(gst, w);
    return w.finish() ? 1 : 0;
}

Gst* Gst_rd(FS* fs) {
    if (!FS_check(fs)) return nullptr;
    FormReader r(fs);
    std::int32_t stamp = r.i32();
    if (!r.good()) return nullptr;
    if (stamp != GstClass) {
        Flow_internal(unitStat, "isA == gst->isA");
        return nullptr;
    }
    Own<Gst, Gst_del> gst(Gst_new());
    if (!gst) return nullptr;
    gst->code = r.i32();
    gst->code2 = r.i32();
    gst->pos = r.i32();
    // The nested Prag_rd calls open their own readers on this file, so a failure so far has to be
    // caught before they start.
    if (!r.good()) return nullptr;
    Prag* prag = Prag_rd(fs);
    if (!prag) return nullptr;
    gst->prag.reset(prag);
    Prag* pragl = Prag_rd(fs);
    if (!pragl) return nullptr;
    gst->pragl.reset(pragl);
    gst->prevPragLine = r.i32();
    gst->postPragLine = r.i32();
    gst->omitted = r.u8();
    if (r.i32()) {
        gst->usedNames.reset(Vec_new());
        r.vec(*gst->usedNames);
    }
    return r.good() ? gst.release() : nullptr;
}

// The 25 is six 4-byte integers (stamp, code, code2, pos, prevPragLine, postPragLine) plus one
// byte for omitted. usedNames adds to it only when present.
long Gst_storage(const Gst* gst) {
    if (!Gst_check(gst)) return 0;
    long storage = Prag_storage(gst->prag.get()) + Prag_storage(gst->pragl.get()) + 25;
    if (gst->usedNames) storage += Vec_storage(gst->usedNames.get());
    return storage;
}

// --- Stat -----------------------------------------------------------------

int Stat_check(const Obj* record) { return Flow_checkStamp(record, StatClass, unitStat); }

Stat* Stat_new(std::int32_t start, std::int32_t end) {
    Stat* stat = newRecord<Stat>();
    if (!stat) return nullptr;
    stat->start = start;
    stat->end = end;
    return stat;
}

Stat* Stat_new_0() { return Stat_new(0, 0); }

void Stat_del(Stat* stat) {
    if (stat && Stat_check(stat)) delete stat;
}

// Obj_eq settles the general cases; only its result 2 means that the fields must decide. Two Stats
// are then equal when their start matches, whatever else differs, which is the same key Stat_less
// orders by.
int Stat_eq(const Stat* a, const Stat* b) {
    int head = Obj_eq(a, b, StatClass);
    return head == 2 ? a->start == b->start : head;
}

// start is compared as unsigned, so negative values sort after all others: -1 becomes 4294967295
// and comes after 10. A lookup that relies on this order must compare the same way.
int Stat_less(const Stat* a, const Stat* b) {
    if (!Stat_check(a) || !Stat_check(b)) return 0;
    return static_cast<std::uint32_t>(a->start) < static_cast<std::uint32_t>(b->start);
}

// Turns the pointers to file, module and instruction into numbers that can be stored: num for the
// first two, start for the instruction. An unset pointer leaves the default of StatRefs. The stamp
// is not checked, so callers do it first.
StatRefs Stat_refsOf(const Stat* stat) {
    StatRefs refs;
    if (stat->file) refs.file = stat->file->num;
    if (stat->mod) refs.mod = stat->mod->num;
    if (stat->ins) refs.ins = static_cast<std::int32_t>(stat->ins->start);
    return refs;
}

int Stat_prn(const Stat* stat) {
    if (!Stat_check(stat)) return 0;
    StatRefs refs = Stat_refsOf(stat);
    PrintOn_start();
    std::printf("Stat : isA=%ld, start=%ld, end=%ld, oriStart=%ld, file=%ld, mod=%ld, ins=", static_cast<long>(stat->isA),
                static_cast<long>(stat->start), static_cast<long>(stat->end), static_cast<long>(stat->oriStart),
                static_cast<long>(refs.file), static_cast<long>(refs.mod));
    // Without an instruction the field is printed empty, not as a number, so it can't be mistaken
    // for a real start.
    if (stat->ins) std::printf("%ld", static_cast<long>(refs.ins));
    std::printf(", type=%ld, lab1=%ld, lab2=%ld, bcast=", static_cast<long>(stat->type), static_cast<long>(stat->lab1),
                static_cast<long>(stat->lab2));
    Vec_prn(&stat->bcast);
    std::printf(", bcastSize=%ld, bcastGain=%e", static_cast<long>(stat->bcastSize), stat->bcastGain);
    int partsPrinted = 1;
    if (stat->des) {
        std::fputs(", des=", stdout);
        partsPrinted &= Des_prn(stat->des.get());
    }
    if (stat->times) {
        std::fputs(", times=", stdout);
        partsPrinted &= Times_prn(stat->times.get());
    }
    if (stat->dol) {
        std::fputs(", dol=", stdout);
        partsPrinted &= Dol_prn(stat->dol.get());
    }
    if (stat->gst) {
        std::fputs(", gst=", stdout);
        partsPrinted &= Gst_prn(stat->gst.get());
    }
    std::printf(", storage=%ld, calledMods=", static_cast<long>(stat->storage));
    if (stat->calledMods) Vec_prn(stat->calledMods.get());
    return PrintOn_end() & partsPrinted;
}

// Each optional part is preceded by a 1 or 0 that tells Stat_rd whether to expect it. File, module
// and instruction go out as the numbers from Stat_refsOf, since pointers mean nothing once read
// back. Order and widths must match Stat_rd.
void Stat_wrtForm(const Stat* stat, FormWriter& w) {
    StatRefs refs = Stat_refsOf(stat);
    w.i32(stat->isA);
    w.i32(stat->start);
    w.i32(stat->end);
    w.i32(stat->oriStart);
    w.i32(refs.file);
    w.i32(refs.mod);
    w.i32(refs.ins);
    w.i32(stat->type);
    w.i32(stat->lab1);
    w.i32(stat->lab2);
    w.vec(stat->bcast);
    w.i32(stat->bcastSize);
    w.f64(stat->bcastGain);
    w.i32(stat->des ? 1 : 0);
    if (stat->des) Des_wrtForm(stat->des.get(), w);
    w.i32(stat->times ? 1 : 0);
    if (stat->times) Times_wrtForm(stat->times.get(), w);
    w.i32(stat->dol ? 1 : 0);
    if (stat->dol) Dol_wrtForm(stat->dol.get(), w);
    w.i32(stat->gst ? 1 : 0);
    if (stat->gst) Gst_wrtForm(stat->gst.get(), w);
    w.i32(stat->storage);
    w.i32(stat->calledMods ? 1 : 0);
    if (stat->calledMods) w.vec(*stat->calledMods);
}

int Stat_wrt(const Stat* stat, FS* fs) {
    if (!Stat_check(stat) || !FS_check(fs)) return 0;
    FormWriter w(fs);
    Stat_wrtForm(stat, w);
    return w.finish() ? 1 : 0;
}

// Runs the same Stat_wrtForm with a writer that has no file and returns the size it counted, so
// the result follows any change of the form by itself. Stat_storage is a separate estimate.
std::uint64_t Stat_formSize(const Stat* stat) {
    if (!Stat_check(stat)) return 0;
    FormWriter w;
    Stat_wrtForm(stat, w);
    return w.size();
}

// Fills a Stat supplied by the caller. Pass a fresh one: a part flagged absent is not cleared, and
// a failure midway leaves the fields read so far in place. The pointers file, mod and ins are not
// set; their numbers are returned through refs for the caller to resolve.
int Stat_rd(Stat* stat, FS* fs, StatRefs* refs) {
    if (!Stat_check(stat) || !FS_check(fs)) return 0;
    FormReader r(fs);
    std::int32_t stamp = r.i32();
    if (!r.good()) return 0;
    if (stamp != StatClass) {
        Flow_internal(unitStat, "isA == StatClass");
        return 0;
    }
    stat->start = r.i32();
    stat->end = r.i32();
    stat->oriStart = r.i32();
    StatRefs read;
    read.file = r.i32();
    read.mod = r.i32();
    read.ins = r.i32();
    stat->type = r.i32();
    stat->lab1 = r.i32();
    stat->lab2 = r.i32();
    r.vec(stat->bcast);
    stat->bcastSize = r.i32();
    stat->bcastGain = r.f64();
    if (r.i32()) {
        // If reading the flag failed, the nested reader is not started and the whole read fails.
        // The same guard protects times, dol and gst below.
        Des* des = r.good() ? Des_rd(fs) : nullptr;
        if (!des) return 0;
        stat->des.reset(des);
    }
    if (r.i32()) {
        Times* times = r.good() ? Times_rd(fs) : nullptr;
        if (!times) return 0;
        stat->times.reset(times);
    }
    if (r.i32()) {
        Dol* dol = r.good() ? Dol_rd(fs) : nullptr;
        if (!dol) return 0;
        stat->dol.reset(dol);
    }
    if (r.i32()) {
        Gst* gst = r.good() ? Gst_rd(fs) : nullptr;
        if (!gst) return 0;
        stat->gst.reset(gst);
    }
    stat->storage = r.i32();
    if (r.i32()) {
        stat->calledMods.reset(Vec_new());
        r.vec(*stat->calledMods);
    }
    if (!r.good()) return 0;
    // Written only after everything has been read, so on failure the caller's refs stay unchanged.
    // A null refs means the numbers are not wanted.
    if (refs) *refs = read;
    return 1;
}

long Stat_storage(const Stat* stat) {
    if (!Stat_check(stat)) return 0;
    // The 56 is twelve 4-byte fields (stamp, start, end, oriStart, file, mod, ins, type, lab1,
    // lab2, bcastSize, storage) and the 8-byte bcastGain. Each absent part below counts 4, the
    // width of its flag.
    long storage = Vec_storage(&stat->bcast) + 56;
    storage += stat->des ? Des_storage(stat->des.get()) : 4;
    storage += stat->times ? Times_storage(stat->times.get()) : 4;
    storage += stat->dol ? Dol_storage(stat->dol.get()) : 4;
    storage += stat->gst ? Gst_storage(stat->gst.get()) : 4;
    return storage;
}

namespace {

// The running average of a run's swapped Stats.
struct AverageStorage : RunPart {
    // Zero means that no figure exists yet; Stat_avgStorage then fills it from an empty Stat.
    std::uint32_t value = 0;
    // Counts the Stats passed in. The empty Stat used as a starting figure is not counted.
    std::uint32_t count = 0;
};

}  // namespace

// A non-null stat is added to the figures of the current run; null only asks for the present
// value. The state is a part of the run, so separate runs do not mix their figures.
std::uint32_t Stat_avgStorage(const Stat* stat) {
    AverageStorage& avg = Run_current(unitStat).part<AverageStorage>();
    if (stat) {
        std::uint32_t average = avg.count > 0 ? avg.value / avg.count : 0;
        ++avg.count;
        avg.value = (average + static_cast<std::uint32_t>(Stat_storage(stat))) / avg.count;
    }
    // With nothing measured, the storage of a freshly made Stat serves as the estimate. It is
    // never zero, because the fixed fields alone count 56 bytes. The temporary record is freed at
    // once.
    if (avg.value == 0) {
        Stat* empty = Stat_new_0();
        avg.value = static_cast<std::uint32_t>(Stat_storage(empty));
        Stat_del(empty);
    }
    if (!(avg.value > 0)) Flow_internal(unitStat, "ret > 0");
    return avg.value;
}

// When the Stat has no des, returns one empty Des shared by all callers, so queries can read
// fields without testing for a missing part. It is created on the first call and kept for the life
// of the program; the result is never the caller's to delete. Stat_times, Stat_dol and Stat_gst
// work the same way.
const Des* Stat_des(const Stat* stat) {
    static const Des* const empty = Des_new();
    return Stat_check(stat) && stat->des ? stat->des.get() : empty;
}

const Times* Stat_times(const Stat* stat) {
    static const Times* const empty = Times_new();
    return Stat_check(stat) && stat->times ? stat->times.get() : empty;
}

const Dol* Stat_dol(const Stat* stat) {
    static const Dol* const empty = Dol_new();
    return Stat_check(stat) && stat->dol ? stat->dol.get() : empty;
}

const Gst* Stat_gst(const Stat* stat) {
    static const Gst* const empty = Gst_new();
    return Stat_check(stat) && stat->gst ? stat->gst.get() : empty;
}

// Time of all repetitions, numReps times time, without numIters. A Stat lacking times is computed
// from the shared empty record.
double Stat_time(const Stat* stat) {
    const Times* t = Stat_times(stat);
    return t->numReps * t->time;
}

// A statement without an instruction counts as one part. Otherwise the number comes from the lb of
// its instruction, which must be set.
std::uint32_t Stat_numParts(const Stat* stat) {
    if (!Stat_check(stat) || !stat->ins) return 1;
    return stat->ins->lb->numParts;
}

// A non-empty sparts text of the loop takes precedence over the number. With numParts 4 and an
// empty sparts the result is "4"; with sparts "n" it is "n".
std::string Stat_partsText(const Stat* stat) {
    if (Stat_check(stat) && stat->dol && Str_len(&stat->dol->sparts) > 0) return Str_s(&stat->dol->sparts);
    return std::to_string(static_cast<long>(Stat_numParts(stat)));
}

// The comparison with 0 reduces the flag bit to 1 or 0, whatever the bit's position.
int Stat_isVarParts(const Stat* stat) {
    if (!Stat_check(stat) || !stat->ins) return 0;
    return (stat->ins->lb->flags & LBFlag_varParts) != 0;
}

// Valid only for a statement whose instruction is a loop and which has a dol; anything else is
// reported as an internal error and yields null. A null also results, without a report, when the
// statement has no module to look the index up in.
Lname* Stat_loopIndex(const Stat* stat) {
    if (!Stat_check(stat)) return nullptr;
    if (!(Node_isLoop(stat->ins) && stat->dol)) {
        Flow_internal(unitStat, "Node_isLoop(stat->ins) && stat->dol != NULL");
        return nullptr;
    }
    return stat->mod ? Mod_lname(stat->mod, stat->dol->index) : nullptr;
}

// A missing instruction or a missing call list both count as no calls.
std::uint32_t Stat_numCalls(const Stat* stat) {
    if (!Stat_check(stat) || !stat->ins || !stat->ins->calls) return 0;
    return stat->ins->calls->len;
}

}  // namespace zarn
