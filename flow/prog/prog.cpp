// The records of the program level (Gname, File, Prj, Mst, Wrk, Prog) and
// the program-level look-ups.
#include "flow/prog/prog.h"
#include "flow/run/run.h"

#include <cstdio>
#include <string>

#include "flow/options/env.h"
#include "zivid/nfile.h"

namespace zarn {

// Creates, frees, compares, prints and stores the program's records, and finds them again by
// number or name. The check functions test a record's class stamp before the other functions use
// it, and each stored record begins with that stamp, so a reader can refuse a stream that stands
// at the wrong place. A writer and its reader must handle the same fields in the same order.
// Global names and modules share one numbering: the number of a name found in the table also
// selects its module, and the program's sets such as isCom and isFrog are indexed by it.
void FS_closeOwned(FS* fs) { FS_close(&fs); }

// --- Gname ----------------------------------------------------------------

int Gname_check(const Obj* record) { return Flow_checkStamp(record, GnameClass, unitProg); }

// The name is copied in through Str_as_s; fields other than the number and the name keep what
// newRecord gave them.
Gname* Gname_new(std::int32_t num, const char* name) {
    Gname* g = newRecord<Gname>();
    if (!g) return nullptr;
    g->num = num;
    Str_as_s(&g->name, name);
    return g;
}

Gname* Gname_new_0() { return Gname_new(0, ""); }

// Only the number is filled in, which is enough because Gname_eq and Gname_less look at no other
// field.
SearchKey<Gname> Gname_key(std::int32_t num) {
    return SearchKey<Gname>([&](Gname& key) { key.num = num; });
}

void Gname_del(Gname* g) {
    if (!g) return;
    // A record with a wrong stamp is left unfreed, since deleting it as a Gname could destroy
    // something of another type.
    if (Gname_check(g)) delete g;
}

// A result of 2 from Obj_eq leaves the decision to the numbers; any other result is already the
// answer and is passed on. Two records with the same number are equal even if their names differ.
int Gname_eq(const Gname* a, const Gname* b) {
    int head = Obj_eq(a, b, GnameClass);
    return head == 2 ? a->num == b->num : head;
}

int Gname_less(const Gname* a, const Gname* b) {
    if (!Gname_check(a) || !Gname_check(b)) return 0;
    return a->num < b->num;
}

int Gname_prn(const Gname* g) {
    if (!Gname_check(g)) return 0;
    // Both bounds are exclusive. A number outside them prints as "?" and is never handed to
    // Dtype_name.
    const char* type = __firstDtype < g->dtype && g->dtype < __lastDtype ? Dtype_name(g->dtype) : "?";
    PrintOn_start();
    std::printf("Gname : isA=%ld, num=%ld, name=%s, parent=%ld, dtype=%ld(%s), len=%ld, gtype=%ld, size=%ld, frogs=",
                static_cast<long>(g->isA), static_cast<long>(g->num), Str_s(&g->name), static_cast<long>(g->parent),
                static_cast<long>(g->dtype), type, static_cast<long>(g->len), static_cast<long>(g->gtype),
                static_cast<long>(g->size));
    Vec_prn(&g->frogs);
    return PrintOn_end();
}

// The order of the fields is the stored format: Gname_rd takes them back one by one, so a field
// added here needs its read at the same place there, and models saved before the change no longer
// match.
int Gname_wrt(const Gname* g, FS* fs) {
    if (!Gname_check(g) || !FS_check(fs)) return 0;
    FormWriter w(fs);
    w.i32(g->isA);
    w.i32(g->num);
    w.str(g->name);
    w.i32(g->parent);
    w.i32(g->dtype);
    w.i32(g->len);
    w.i32(g->gtype);
    w.i32(g->size);
    w.vec(g->frogs);
    return w.finish() ? 1 : 0;
}

Gname* Gname_rd(FS* fs) {
    if (!FS_check(fs)) return nullptr;
    FormReader r(fs);
    std::int32_t stamp = r.i32();
    // A stream that ends before the stamp returns null without an internal error; that report is
    // kept for a stamp that was read but belongs to something else.
    if (!r.good()) return nullptr;
    if (stamp != GnameClass) {
        Flow_internal(unitProg, "isA == GnameClass");
        return nullptr;
    }
    // The owner frees the half-filled record on an early or failed return.
    Own<Gname, Gname_del> g(Gname_new_0());
    if (!g) return nullptr;
    g->num = r.i32();
    r.str(g->name);
    g->parent = r.i32();
    g->dtype = r.i32();
    g->len = r.i32();
    g->gtype = r.i32();
    g->size = r.i32();
    r.vec(g->frogs);
    // The field reads above are not tested singly; this one test covers them all. Only a complete
    // record is released, and the caller then owns it.
    return r.good() ? g.release() : nullptr;
}

// --- File and Prj -------------------------------------------------------------

int File_check(const Obj* record) { return Flow_checkStamp(record, FileClass, unitProg); }

File* File_new(std::int32_t num) {
    File* f = newRecord<File>();
    if (f) f->num = num;
    return f;
}

File* File_new_0() { return File_new(0); }

// As with Gname_key, the number alone identifies a file in a search; Prog_file relies on this.
SearchKey<File> File_key(std::int32_t num) {
    return SearchKey<File>([&](File& key) { key.num = num; });
}

void File_del(File* f) {
    if (!f) return;
    if (File_check(f)) delete f;
}

int File_eq(const File* a, const File* b) {
    int head = Obj_eq(a, b, FileClass);
    return head == 2 ? a->num == b->num : head;
}

int File_less(const File* a, const File* b) {
    if (!File_check(a) || !File_check(b)) return 0;
    return a->num < b->num;
}

int File_prn(const File* f) {
    if (!File_check(f)) return 0;
    PrintOn_start();
    std::printf("File : num=%ld, name=%s, numLines=%ld", static_cast<long>(f->num), Str_s(&f->name),
                static_cast<long>(f->numLines));
    return PrintOn_end();
}

// File_rd reads these fields back in this order, and Prj_wrt calls this for each file of the
// project's list.
int File_wrt(const File* f, FS* fs) {
    if (!File_check(f) || !FS_check(fs)) return 0;
    FormWriter w(fs);
    w.i32(f->isA);
    w.i32(f->num);
    w.str(f->name);
    w.i32(f->numLines);
    return w.finish() ? 1 : 0;
}

// Works as Gname_rd does: the stamp is tested first, the remaining reads together at the end, and
// null means that nothing is left for the caller to free.
File* File_rd(FS* fs) {
    if (!FS_check(fs)) return nullptr;
    FormReader r(fs);
    std::int32_t stamp = r.i32();
    if (!r.good()) return nullptr;
    if (stamp != FileClass) {
        Flow_internal(unitProg, "isA == FileClass");
        return nullptr;
    }
    Own<File, File_del> f(File_new_0());
    if (!f) return nullptr;
    f->num = r.i32();
    r.str(f->name);
    f->numLines = r.i32();
    return r.good() ? f.release() : nullptr;
}

int Prj_check(const Obj* record) { return Flow_checkStamp(record, PrjClass, unitProg); }

// The record gets an empty file list at once, so a new project can be printed or written before
// any file is added.
Prj* Prj_new() {
    Prj* prj = newRecord<Prj>();
    if (prj) prj->files.reset(FileLst_new());
    return prj;
}

void Prj_del(Prj* prj) {
    if (prj && Prj_check(prj)) delete prj;
}

int Prj_prn(const Prj* prj) {
    if (!Prj_check(prj)) return 0;
    PrintOn_start();
    std::printf("Prj : name=%s, files=", Str_s(&prj->name));
    FileLst_prn(prj->files.get());
    return PrintOn_end();
}

namespace {
// These three adapt the File functions to the Obj signatures that the list writer and reader take.
int fileWrt(const Obj* f, FS* fs) { return File_wrt(static_cast<const File*>(f), fs); }
Obj* fileRd(FS* fs) { return File_rd(fs); }
void fileDel(Obj* f) { File_del(static_cast<File*>(f)); }
}  // namespace

int Prj_wrt(const Prj* prj, FS* fs) {
    if (!Prj_check(prj) || !FS_check(fs)) return 0;
    FormWriter w(fs);
    w.i32(prj->isA);
    w.str(prj->name);
    w.list(prj->files.get(), fileWrt, nullptr);
    return w.finish() ? 1 : 0;
}

Prj* Prj_rd(FS* fs) {
    if (!FS_check(fs)) return nullptr;
    FormReader r(fs);
    std::int32_t stamp = r.i32();
    if (!r.good()) return nullptr;
    if (stamp != PrjClass) {
        Flow_internal(unitProg, "isA == PrjClass");
        return nullptr;
    }
    Own<Prj, Prj_del> prj(Prj_new());
    if (!prj) return nullptr;
    // Tested at once, so that the list is not read from a stream that has already failed.
    if (!r.str(prj->name)) return nullptr;
    Lst* files = r.list(fileRd, fileDel);
    if (!files) return nullptr;
    // Replaces the empty list that Prj_new made; from here the project owns the files that were
    // read.
    prj->files.reset(files);
    return prj.release();
}

// --- Mst and Wrk ----------------------------------------------------------------

namespace {

// Prints the numbers alone, not the whole modules. The separator is empty until the first number
// is out, so modules 3 and 7 give "{3, 7}".
void printModNums(const Lst* mods) {
    const char* separator = "";
    std::fputs("{", stdout);
    Lst_each(mods, [&](const Obj* m) {
        std::printf("%s%ld", separator, static_cast<long>(static_cast<const Mod*>(m)->num));
        separator = ", ";
    });
    std::fputs("}", stdout);
}

}  // namespace

int Mst_check(const Obj* record) { return Flow_checkStamp(record, MstClass, unitProg); }

// Prog_wrt does not store this record, so a program read from a model keeps the one Prog_new gave
// it unless later code fills it. The same holds for Wrk.
Mst* Mst_new() {
    Mst* mst = newRecord<Mst>();
    if (mst) mst->mods.reset(Lst_newShallow());
    return mst;
}

void Mst_del(Mst* mst) {
    if (mst && Mst_check(mst)) delete mst;
}

int Mst_prn(const Mst* mst) {
    if (!Mst_check(mst)) return 0;
    PrintOn_start();
    std::printf("Mst: isA=%d, mods=", mst->isA);
    printModNums(mst->mods.get());
    return PrintOn_end();
}

int Wrk_check(const Obj* record) { return Flow_checkStamp(record, WrkClass, unitProg); }

Wrk* Wrk_new() {
    Wrk* wrk = newRecord<Wrk>();
    if (wrk) wrk->mods.reset(Lst_newShallow());
    return wrk;
}

void Wrk_del(Wrk* wrk) {
    if (wrk && Wrk_check(wrk)) delete wrk;
}

int Wrk_prn(const Wrk* wrk) {
    if (!Wrk_check(wrk)) return 0;
    PrintOn_start();
    std::printf("Wrk: isA=%d, bufSize=%ld, size=%ld, mods=", wrk->isA, static_cast<long>(wrk->bufSize),
                static_cast<long>(wrk->size));
    printModNums(wrk->mods.get());
    return PrintOn_end();
}

// --- Prog -----------------------------------------------------------------

int Prog_check(const Obj* record) { return Flow_checkStamp(record, ProgClass, unitProg); }

Prog* Prog_new() {
    Prog* prog = newRecord<Prog>();
    if (!prog) return nullptr;
    prog->gnames.reset(GnameArr_new_uld(50, 0, 50));
    prog->mods.reset(ModLst_new());
    prog->allLevs.reset(Lst_newShallow());
    prog->prj.reset(Prj_new());
    prog->wrk.reset(Wrk_new());
    prog->mst.reset(Mst_new());
    // Ties the program to the run in use at this moment, so the right run must be in use before
    // the program is made.
    prog->run = Run_inUse();
    return prog;
}

Prog::~Prog() {
    // The table holds plain pointers, so its statements have to be freed by hand.
    for (Stat* stat : memStats) Stat_del(stat);
}

void Prog_del(Prog* prog) {
    if (!prog || !Prog_check(prog)) return;
    if (prog->swap) {
        // The swap object is released before its file is removed, and the removal comes before the
        // delete because the path is a member of the program. A failed removal is reported, but
        // the program is still freed.
        prog->swap.reset();
        if (nremove(prog->swapPath) != 0) berror(ErrSystem, prog->swapPath.c_str());
    }
    delete prog;
}

int Prog_prn(const Prog* prog) {
    if (!Prog_check(prog)) return 0;
    auto vecField = [](const char* label, const Vec& v) {
        std::fputs(label, stdout);
        Vec_prn(&v);
    };
    PrintOn_start();
    std::printf("Prog : isA=%ld, nvg=%ld, nvg2=%ld, gnames=", static_cast<long>(prog->isA),
                static_cast<long>(prog->nvg), static_cast<long>(prog->nvg2));
    GnameArr_prn(prog->gnames.get());
    vecField(", isMod=", prog->isMod);
    vecField(", isUnknownMod=", prog->isUnknownMod);
    vecField(", isUnusedMod=", prog->isUnusedMod);
    vecField(", isCom=", prog->isCom);
    vecField(", isInvCom=", prog->isInvCom);
    vecField(", isBlockData=", prog->isBlockData);
    vecField(", isFrog=", prog->isFrog);
    vecField(", isUsedType=", prog->isUsedType);
    std::fputs(", mods=", stdout);
    ModLst_prn(prog->mods.get());
    if (prog->mainMod) std::printf(", mainMod=%ld", static_cast<long>(prog->mainMod->num));
    else std::fputs(", mainMod=undef", stdout);
    std::fputs(", lpf=", stdout);
    if (prog->lpf) std::printf("%ld", static_cast<long>(prog->lpf->num));
    std::fputs(", prj=", stdout);
    // Collects the results of the project, statement, Mst and Wrk printers; a single 0 among them
    // makes the whole result 0. The results of the name and module lists are not taken in.
    int partsPrinted = Prj_prn(prog->prj.get());
    std::printf(", firstLine=%ld, lastLine=%ld, stats=", static_cast<long>(prog->firstLine),
                static_cast<long>(prog->lastLine));
    // The statements are printed as they are; one swapped out is read back.
    Prog* self = const_cast<Prog*>(prog);
    if (!prog->stups.empty()) {
        StatI* si = StatI_new_prog(prog);
        while (si && StatI_cont(si)) {
            // The loop has no step of its own: next hands out the statement and moves the iterator
            // on. The statement stays held while it is printed.
            HeldStat stat = HeldStat::next(si, self);
            partsPrinted &= Stat_prn(stat.get());
        }
        StatI_del(si);
    }
    std::printf(",\n hasPrag=%ld, seqTime=%e, gain=%e, maxGain=%e, mst=", static_cast<long>(prog->hasPrag),
                prog->seqTime, prog->gain, prog->maxGain);
    partsPrinted &= Mst_prn(prog->mst.get());
    std::fputs(", wrk=", stdout);
    partsPrinted &= Wrk_prn(prog->wrk.get());
    return PrintOn_end() & partsPrinted;
}

// Prints one entry per module with the numbers of the modules in its own call list, such as "Mod 5
// : 2, 3". Calls made further down appear only under the modules that make them.
int Prog_prnCalls(const Prog* prog) {
    if (!Prog_check(prog)) return 0;
    PrintOn_start();
    std::fputs("Prog calls : ", stdout);
    Lst_each(prog->mods.get(), [](const Obj* m) {
        const auto* mod = static_cast<const Mod*>(m);
        PrintOn_start();
        std::printf("Mod %ld : ", static_cast<long>(mod->num));
        const char* separator = "";
        Lst_each(mod->calls.get(), [&](const Obj* c) {
            std::printf("%s%ld", separator, static_cast<long>(static_cast<const Mod*>(c)->num));
            separator = ", ";
        });
        PrintOn_end();
    });
    return PrintOn_end();
}

// --- Look-ups ---------------------------------------------------------------

Mod* Prog_mod(const Prog* prog, std::int32_t num) {
    if (!Prog_check(prog)) return nullptr;
    // Walks the module list from the front. An unknown number quietly gives null, so callers can
    // use this to ask whether a module exists.
    return Lst_find<Mod>(prog->mods.get(), [&](const Mod* mod) { return mod->num == num; });
}

Gname* Prog_findGname(const Prog* prog, const char* name) {
    if (!Prog_check(prog) || !name) return nullptr;
    for (Obj* o : prog->gnames->array) {
        auto* g = static_cast<Gname*>(o);
        // The array may have empty slots, which are skipped. The first match in array order wins.
        if (g && istrcmp(Str_s(&g->name), name) == 0) return g;
    }
    return nullptr;
}

Mod* Prog_modByName(const Prog* prog, const char* name) {
    if (!name) return nullptr;
    const Gname* g = Prog_findGname(prog, name);
    // Null covers both an unknown name and a name whose number belongs to no module, such as that
    // of a COMMON block.
    return g ? Prog_mod(prog, g->num) : nullptr;
}

Gname* Prog_gname(const Prog* prog, std::int32_t num) {
    if (!Prog_check(prog)) return nullptr;
    Gname* g = GnameArr_e(prog->gnames.get(), num);
    // Here a missing number is an internal error, unlike a missing name in Prog_findGname. Null is
    // still returned, so the caller has to test for it.
    if (!g) Flow_internal(unitProg, "gname != NULL");
    return g;
}

File* Prog_file(const Prog* prog, std::int32_t num) {
    if (!Prog_check(prog)) return nullptr;
    // The key carries only the number. As in Prog_gname, a miss is reported and then returned as
    // null.
    File* f = FileLst_mem(prog->prj->files.get(), File_key(num));
    if (!f) Flow_internal(unitProg, "file != NULL");
    return f;
}

// Maps a COMMON block, or a name in isFrog, to the number of the block. If 12 is in isCom, 12
// gives 12; if 15 is in isFrog with parent 12, 15 gives 12 too. A number at or above nvg, or in
// neither set, is reported and gives 0.
std::int32_t Prog_comNum(const Prog* prog, std::int32_t num) {
    if (!Prog_check(prog)) return 0;
    if (!(num < prog->nvg)) {
        Flow_internal(unitProg, "num < prog->nvg");
        return 0;
    }
    if (Vec_bit(&prog->isCom, static_cast<std::uint32_t>(num))) return num;
    if (Vec_bit(&prog->isFrog, static_cast<std::uint32_t>(num))) {
        const Gname* g = Prog_gname(prog, num);
        return g ? g->parent : 0;
    }
    Flow_internal(unitProg, "Fals");
    return 0;
}

int Prog_isCom(const Prog* prog, std::int32_t num) {
    // The sign is tested before the cast, which would turn -1 into 4294967295 and ask for a bit
    // far outside the set.
    return Prog_check(prog) && num >= 0 && Vec_bit(&prog->isCom, static_cast<std::uint32_t>(num));
}

int Prog_isFrog(const Prog* prog, std::int32_t num) {
    return Prog_check(prog) && num >= 0 && Vec_bit(&prog->isFrog, static_cast<std::uint32_t>(num));
}

int Prog_isWrkLower(const Prog* prog) {
    // A program without a main module answers 0, which also keeps the next line from following a
    // null pointer.
    if (!Prog_check(prog) || !prog->mainMod) return 0;
    return (prog->mainMod->lb->flags & LBFlag_isWrkLower) != 0;
}

std::int64_t Prog_evalMemory(const Prog* prog) {
    if (!Prog_check(prog)) return 0;
    // The sum is 64 bits wide because the sizes can exceed a 32-bit total together: three of
    // 1000000000 already make 3000000000.
    std::int64_t total = 0;
    for (Obj* o : prog->gnames->array) {
        auto* g = static_cast<Gname*>(o);
        // Only numbers in isCom add their size, so a name that is only in isFrog is not counted
        // beside its parent.
        if (g && Vec_bit(&prog->isCom, static_cast<std::uint32_t>(g->num))) total += g->size;
    }
    Lst_each(prog->mods.get(), [&](const Obj* m) {
        const auto* mod = static_cast<const Mod*>(m);
        for (Obj* o : mod->lnames->array) {
            auto* ln = static_cast<Lname*>(o);
            // Local names have their own numbering in each module, so the test uses that module's
            // isLoc set. With COMMON sizes 800 and 200 and one local of 24, the total is 1024.
            if (ln && Vec_bit(&mod->isLoc, static_cast<std::uint32_t>(ln->num))) total += ln->size;
        }
    });
    return total;
}

}  // namespace zarn
