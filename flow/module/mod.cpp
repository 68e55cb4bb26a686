// COMMON blocks and modules: records, queries, printers and stored forms.
#include "flow/module/mod.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

#include "flow/prog/prog.h"
#include "zivid/nfile.h"

namespace zarn {

// --- Com ------------------------------------------------------------------

int Com_check(const Obj* record) { return Flow_checkStamp(record, ComClass, unitMod); }

Com* Com_new(std::int32_t num) {
    Com* com = newRecord<Com>();
    if (com) com->num = num;
    return com;
}

Com* Com_new_0() { return Com_new(0); }

// A key for searches by number: only num is set, which is enough because Com_eq and Com_less look
// at nothing else.
SearchKey<Com> Com_key(std::int32_t num) {
    return SearchKey<Com>([&](Com& key) { key.num = num; });
}

void Com_del(Com* com) {
    if (!com) return;
    if (Com_check(com)) delete com;
}

// Blocks are the same when their numbers are; members and size are not compared. Com_key depends
// on this.
int Com_eq(const Com* a, const Com* b) {
    int head = Obj_eq(a, b, ComClass);
    return head == 2 ? a->num == b->num : head;
}

int Com_less(const Com* a, const Com* b) {
    if (!Com_check(a) || !Com_check(b)) return 0;
    return static_cast<std::uint32_t>(a->num) < static_cast<std::uint32_t>(b->num);
}

int Com_prn(const Com* com) {
    if (!Com_check(com)) return 0;
    PrintOn_start();
    std::printf("Com : isA=%ld, num=%ld, size=%ld, elems=", static_cast<long>(com->isA), static_cast<long>(com->num),
                static_cast<long>(com->size));
    Vec_prn(&com->elems);
    return PrintOn_end();
}

// Com_rd reads in this order, with the member set before the size; change the two together.
void Com_wrtForm(const Com* com, FormWriter& w) {
    w.i32(com->isA);
    w.i32(com->num);
    w.vec(com->elems);
    w.i32(com->size);
}

int Com_wrt(const Com* com, FS* fs) {
    if (!Com_check(com) || !FS_check(fs)) return 0;
    FormWriter w(fs);
    Com_wrtForm(com, w);
    return w.finish() ? 1 : 0;
}

Com* Com_rd(FS* fs) {
    if (!FS_check(fs)) return nullptr;
    FormReader r(fs);
    std::int32_t stamp = r.i32();
    if (!r.good()) return nullptr;
    // Another class is refused before a record is made, so there is nothing to free on this path.
    if (stamp != ComClass) {
        Flow_internal(unitMod, "isA == ComClass");
        return nullptr;
    }
    Own<Com, Com_del> com(Com_new_0());
    if (!com) return nullptr;
    com->num = r.i32();
    r.vec(com->elems);
    com->size = r.i32();
    return r.good() ? com.release() : nullptr;
}

// Adds up the sizes of the block's members, each rounded up to a multiple of the double precision
// length. With a length of 8, members of 4 and 12 bytes count as 8 and 16, together 24. The block
// must be in the module's own list, because its members are numbers of that module's locals.
std::int32_t Com_size(const Com* com, const Mod* mod) {
    if (!Com_check(com) || !Mod_check(mod)) return 0;
    if (!ComLst_mem(mod->coms.get(), com)) {
        Flow_internal(unitMod, "ComLst_mem(mod->coms, com) != NULL");
        return 0;
    }
    std::int64_t unit = Dtype_length(doublePrecision);
    std::int64_t total = 0;
    // The bit's position is the local's number; a number without a local adds nothing.
    for (std::uint32_t i = 0; i < Vec_bits(&com->elems); ++i) {
        if (!Vec_bit(&com->elems, i)) continue;
        const Lname* ln = Mod_lname(mod, static_cast<std::int32_t>(i));
        std::int64_t size = ln ? ln->size : 0;
        // A length of 0 in the run's table would divide by zero, so the sizes are then added
        // without rounding.
        total += unit > 0 ? (size + unit - 1) / unit * unit : size;
    }
    return static_cast<std::int32_t>(total);
}

// --- Mod ------------------------------------------------------------------

int Mod_check(const Obj* record) { return Flow_checkStamp(record, ModClass, unitMod); }

// Creates the lists and the array empty, so walks over a new module need no test for null. The
// locals start at 0, as Mod_rdInto requires of a stored array, unlike the dimensions of a name,
// which start at 1.
Mod* Mod_new_a(std::int32_t num, std::int32_t firstLine, std::int32_t lastLine) {
    Mod* mod = newRecord<Mod>();
    if (!mod) return nullptr;
    mod->num = num;
    mod->levs.reset(LevLst_new());
    mod->lnames.reset(LnameArr_new_uld(0, 0, 30));
    mod->firstLine = firstLine;
    mod->lastLine = lastLine;
    mod->equivs.reset(VecLst_new());
    mod->coms.reset(ComLst_new());
    mod->calls.reset(Lst_newShallow());
    return mod;
}

Mod* Mod_new(std::int32_t num) { return Mod_new_a(num, 0, 0); }
Mod* Mod_new_0() { return Mod_new(0); }

// One shared module with number 0, made at the first call and kept until the program ends. It is
// recognised by its address: another module numbered 0 is an ordinary one.
Mod* Mod_null() {
    static Mod* const shared = Mod_new_0();
    return shared;
}

SearchKey<Mod> Mod_key(std::int32_t num) {
    return SearchKey<Mod>([&](Mod& key) { key.num = num; });
}

// The shared module of Mod_null is passed over, so code that owns a module pointer may hold it
// without a special case.
void Mod_del(Mod* mod) {
    if (!mod || mod == Mod_null()) return;
    if (Mod_check(mod)) delete mod;
}

// Only the numbers decide, which lets Mod_key stand in for a full module in a search.
int Mod_eq(const Mod* a, const Mod* b) {
    int head = Obj_eq(a, b, ModClass);
    return head == 2 ? a->num == b->num : head;
}

// Unsigned order, as for COMMON blocks: negative numbers come last.
int Mod_less(const Mod* a, const Mod* b) {
    if (!Mod_check(a) || !Mod_check(b)) return 0;
    return static_cast<std::uint32_t>(a->num) < static_cast<std::uint32_t>(b->num);
}

namespace {

void vecField(const char* label, const Vec& v) {
    std::fputs(label, stdout);
    Vec_prn(&v);
}

// The twelve name sets in field order, for the printer and the stored form.
struct NameSet {
    const char* label;
    Vec Mod::*set;
};
// The order is part of the stored form: moving or inserting an entry changes which set is read
// from which place in existing files. The labels serve the printer only.
const NameSet nameSets[] = {
    {"isArg", &Mod::isArg},       {"isArr", &Mod::isArr},     {"isAstDeclArr", &Mod::isAstDeclArr},
    {"isArgDeclArr", &Mod::isArgDeclArr}, {"isComDeclArr", &Mod::isComDeclArr}, {"isSave", &Mod::isSave},
    {"isParam", &Mod::isParam},   {"isLoc", &Mod::isLoc},     {"isFun", &Mod::isFun},
    {"isStatFun", &Mod::isStatFun}, {"isExtern", &Mod::isExtern}, {"isIntr", &Mod::isIntr},
};

}  // namespace

// Returns 1 only if the part lb, the block com when there is one, and the output as a whole were
// printed; the results of the other parts are not looked at.
int Mod_prn(const Mod* mod) {
    if (!Mod_check(mod)) return 0;
    PrintOn_start();
    std::printf("Mod : isA=%ld, num=%ld, lb=", static_cast<long>(mod->isA), static_cast<long>(mod->num));
    int partsPrinted = LB_prn(mod->lb.get());
    std::fputs(", levs=", stdout);
    LevLst_prn(mod->levs.get());
    std::printf(", hasStrFun=%ld", static_cast<long>(mod->hasStrFun));
    vecField(", joint=", mod->joint);
    vecField(", pred=", mod->pred);
    vecField(", foll=", mod->foll);
    std::printf(", nvl=%ld, lnames=", static_cast<long>(mod->nvl));
    LnameArr_prn(mod->lnames.get());
    std::printf(", firstLine=%ld, lastLine=%ld", static_cast<long>(mod->firstLine), static_cast<long>(mod->lastLine));
    for (const NameSet& s : nameSets) {
        std::printf(", %s=", s.label);
        Vec_prn(&(mod->*s.set));
    }
    std::fputs(", equivs=", stdout);
    VecLst_prn(mod->equivs.get());
    std::fputs(", coms=", stdout);
    ComLst_prn(mod->coms.get());
    std::fputs(", com=", stdout);
    if (mod->com) partsPrinted &= Com_prn(mod->com);
    std::printf(", hasFile=%ld, hasWrk=%ld, hasUser=%ld, hasData=%ld, hasImplicitNone=%ld",
                static_cast<long>(mod->hasFile), static_cast<long>(mod->hasWrk), static_cast<long>(mod->hasUser),
                static_cast<long>(mod->hasData), static_cast<long>(mod->hasImplicitNone));
    std::fputs(", calls={ ", stdout);
    const char* separator = "";
    // Called modules are printed by number only; printing them whole would repeat their trees and
    // follow the calls further down.
    Lst_each<const Mod>(mod->calls.get(), [&](const Mod* callee) {
        std::printf("%s%ld", separator, static_cast<long>(callee->num));
        separator = ", ";
    });
    std::fputs(" }", stdout);
    return PrintOn_end() & partsPrinted;
}

namespace {

int lnameWrt(const Obj* ln, FS* fs) { return Lname_wrt(static_cast<const Lname*>(ln), fs); }
// Measures with a writer that has no file, through the same form routine that writes the record,
// so size and content agree. vecSize and comSize work the same way.
std::uint64_t lnameSize(const Obj* ln) {
    FormWriter w;
    Lname_wrtForm(static_cast<const Lname*>(ln), w);
    return w.size();
}
Obj* lnameRd(FS* fs) { return Lname_rd(fs); }
void lnameDel(Obj* ln) { Lname_del(static_cast<Lname*>(ln)); }
int vecWrt(const Obj* v, FS* fs) { return Vec_wrt(static_cast<const Vec*>(v), fs); }
std::uint64_t vecSize(const Obj* v) {
    FormWriter w;
    w.vec(*static_cast<const Vec*>(v));
    return w.size();
}
Obj* vecRd(FS* fs) { return Vec_rd(fs); }
void vecDel(Obj* v) { Vec_del(static_cast<Vec*>(v)); }
int comWrt(const Obj* c, FS* fs) { return Com_wrt(static_cast<const Com*>(c), fs); }
std::uint64_t comSize(const Obj* c) {
    FormWriter w;
    Com_wrtForm(static_cast<const Com*>(c), w);
    return w.size();
}
Obj* comRd(FS* fs) { return Com_rd(fs); }
void comDel(Obj* c) { Com_del(static_cast<Com*>(c)); }

}  // namespace

// This order is the file layout that Mod_rdInto follows step by step. Note that lb stands between
// the stamp and the number. The list of calls is not written, so a module read back has to get its
// calls from elsewhere.
void Mod_wrtForm(const Mod* mod, FormWriter& w) {
    w.i32(mod->isA);
    LB_wrtForm(mod->lb.get(), w);
    w.i32(mod->num);
    LevLst_wrtForm(mod->levs.get(), w);
    w.i32(mod->hasStrFun);
    w.vec(mod->joint);
    w.vec(mod->pred);
    w.vec(mod->foll);
    w.i32(mod->nvl);
    w.arr(mod->lnames.get(), lnameWrt, lnameSize);
    w.i32(mod->firstLine);
    w.i32(mod->lastLine);
    for (const NameSet& s : nameSets) w.vec(mod->*s.set);
    w.list(mod->equivs.get(), vecWrt, vecSize);
    w.list(mod->coms.get(), comWrt, comSize);
    // The block is stored by its number, with 0 for none; the reader looks it up again in the list
    // written just before.
    w.i32(mod->com ? mod->com->num : 0);
    w.i32(mod->hasFile);
    w.i32(mod->hasWrk);
    w.i32(mod->hasUser);
    w.i32(mod->hasData);
    w.i32(mod->hasImplicitNone);
}

int Mod_wrt(const Mod* mod, FS* fs) {
    if (!Mod_check(mod) || !FS_check(fs)) return 0;
    FormWriter w(fs);
    Mod_wrtForm(mod, w);
    return w.finish() ? 1 : 0;
}

// Fills a module that already exists. Parts are replaced as they are read, so after a result of 0
// the module is a mixture of old and new and should be dropped, as Mod_rd does. Reads through r
// alternate with routines that take the file themselves, so r is tested before each of those.
int Mod_rdInto(Mod* mod, FS* fs) {
    if (!Mod_check(mod) || !FS_check(fs)) return 0;
    FormReader r(fs);
    std::int32_t stamp = r.i32();
    if (!r.good()) return 0;
    LB* lb = LB_rd(fs);
    if (!lb) return 0;
    // Each part passes to the module as soon as it is read, so a later failure leaves nothing for
    // this function to free.
    mod->lb.reset(lb);
    mod->num = r.i32();
    if (!r.good()) return 0;
    Lst* levs = LevLst_rd(fs);
    if (!levs) return 0;
    mod->levs.reset(levs);
    mod->hasStrFun = r.i32();
    r.vec(mod->joint);
    r.vec(mod->pred);
    r.vec(mod->foll);
    mod->nvl = r.i32();
    if (!r.good()) return 0;
    Arr* lnames = Arr_rd(fs, lnameRd, lnameDel);
    if (!lnames) return 0;
    mod->lnames.reset(lnames);
    // Each local sits at its own number, from 0, in an array with no more
    // empty slots than one step of its growth, and the count of locals,
    // which bounds every walk over them, names no more than are stored.
    bool numbered = lnames->low == 0 &&
                    lnames->array.size() <= std::uint64_t{lnames->numItems} + std::max(lnames->delta, 1u) &&
                    mod->nvl >= 0 && static_cast<std::uint32_t>(mod->nvl) <= lnames->numItems;
    // Slot 3 must hold local 3 or be empty. The bounds were tested first: with 10 locals and a
    // growth step of 30, up to 40 slots are accepted. If that test failed, the loop does not
    // start.
    for (std::size_t k = 0; numbered && k < lnames->array.size(); ++k) {
        const auto* ln = static_cast<const Lname*>(lnames->array[k]);
        numbered = !ln || ln->num == lnames->low + static_cast<std::int64_t>(k);
    }
    if (!numbered) {
        r.damaged();
        return 0;
    }
    mod->firstLine = r.i32();
    mod->lastLine = r.i32();
    // Runs over the same table as the writer, which keeps the sets in step.
    for (const NameSet& s : nameSets) r.vec(mod->*s.set);
    if (!r.good()) return 0;
    Lst* equivs = r.list(vecRd, vecDel);
    if (!equivs) return 0;
    mod->equivs.reset(equivs);
    Lst* coms = r.list(comRd, comDel);
    if (!coms) return 0;
    mod->coms.reset(coms);
    // Kept aside for now: the flags that follow are read and tested before the number is looked
    // up.
    std::int32_t comNum = r.i32();
    mod->hasFile = r.i32();
    mod->hasWrk = r.i32();
    mod->hasUser = r.i32();
    mod->hasData = r.i32();
    mod->hasImplicitNone = r.i32();
    if (!r.good()) return 0;
    // Cleared first, so that a module filled a second time does not keep a pointer into the list
    // of blocks just replaced.
    mod->com = nullptr;
    if (comNum != 0) {
        // The pointer leads into the module's own list, so com is valid only as long as coms holds
        // that block. A number that is not in the list is an internal error.
        mod->com = ComLst_mem(mod->coms.get(), Com_key(comNum));
        if (!mod->com) {
            Flow_internal(unitMod, "mod->com != NULL");
            return 0;
        }
    }
    // A record of another class is refused here: kept, it could not be freed.
    if (stamp != ModClass) {
        Flow_internal(unitMod, "isA == ModClass");
        return 0;
    }
    return 1;
}

// The owner deletes the partly filled module when reading fails; the caller gets a complete module
// or null.
Mod* Mod_rd(FS* fs) {
    Own<Mod, Mod_del> mod(Mod_new_0());
    if (!mod || !Mod_rdInto(mod.get(), fs)) return nullptr;
    return mod.release();
}

// --- Queries ------------------------------------------------------------------

Lname* Mod_lname(const Mod* mod, std::int32_t k) {
    if (!Mod_check(mod)) return nullptr;
    return LnameArr_e(mod->lnames.get(), k);
}

// A linear search in slot order, so if several names match, the one with the lowest slot is
// returned. Empty slots are skipped, and null means not found.
Lname* Mod_findLname(const Mod* mod, const char* text) {
    if (!Mod_check(mod) || !text) return nullptr;
    for (Obj* o : mod->lnames->array) {
        auto* ln = static_cast<Lname*>(o);
        if (ln && istrcmp(Str_s(&ln->name), text) == 0) return ln;
    }
    return nullptr;
}

// A module does not hold its own name: it is looked up in the program's global names by the
// module's number. Without an entry the result is an empty string, not null, so callers can print
// it directly.
const char* Mod_name(const Mod* mod, const Prog* prog) {
    if (!Mod_check(mod)) return "";
    const Gname* g = Prog_gname(prog, mod->num);
    return g ? Str_s(&g->name) : "";
}

// A hasWrk of -1 means not yet worked out. The first question settles it, and later ones return
// the kept answer even if the tree has changed since; setting the field back to -1 makes it be
// worked out again.
int Mod_hasWrk(Mod* mod, Prog* prog) {
    if (!Mod_check(mod)) return 0;
    if (mod->hasWrk == -1) {
        // One walk answers for every module: each keeps its own answer.
        auto compute = [](Mod* m) {
            m->hasWrk = Lpf_anyNode(m, [](Obj* node) { return Node_isWrk(node) != 0; }) ? 1 : 0;
        };
        Lst_each<Mod>(prog ? prog->mods.get() : nullptr, compute);
        // Still open when there is no program or the module is not in its list; it is then worked
        // out alone.
        if (mod->hasWrk == -1) compute(mod);
    }
    return mod->hasWrk != 0;
}

// Walks the tree on each call and keeps no answer, unlike Mod_hasWrk. The cast is there because
// Lpf_anyNode is handed a module that is not const.
int Mod_hasParLev(const Mod* mod, const Prog*) {
    if (!Mod_check(mod)) return 0;
    return Lpf_anyNode(const_cast<Mod*>(mod),
                       [](Obj* node) { return node->isA == LevClass && Lev_hasPar(static_cast<Lev*>(node)); });
}

int Mod_hasUser(const Mod* mod) { return Mod_check(mod) ? mod->hasUser : 0; }

// Looks for a module whose bit is missing in joint, so an empty list gives 1. If the list contains
// the module itself, its own bit must be set as well.
int Mod_isJointAll(const Mod* mod, const Lst* mods) {
    if (!Mod_check(mod)) return 0;
    return !Lst_any<const Mod>(
        mods, [&](const Mod* other) { return !Vec_bit(&mod->joint, static_cast<std::uint32_t>(other->num)); });
}

// Finds the block that has local k as a member; the first in list order wins. The caller may pass
// null for found if only the answer matters; otherwise it is null whenever the result is 0. A
// negative k is refused before it could become a huge bit number.
int Mod_comOf(const Mod* mod, std::int32_t k, Com** found) {
    if (found) *found = nullptr;
    if (!Mod_check(mod) || k < 0) return 0;
    return Lst_any<Com>(mod->coms.get(), [&](Com* com) {
        if (!Vec_bit(&com->elems, static_cast<std::uint32_t>(k))) return false;
        if (found) *found = com;
        return true;
    });
}

// Only the first nvl locals are asked, so a bit beyond that count does not make the module one
// with arguments.
int Mod_hasArgs(const Mod* mod) {
    if (!Mod_check(mod)) return 0;
    for (std::int32_t i = 0; i < mod->nvl; ++i)
        if (Vec_bit(&mod->isArg, static_cast<std::uint32_t>(i))) return 1;
    return 0;
}

std::int32_t Mod_equivMax(const Mod* mod, std::int32_t k) {
    if (!Mod_check(mod)) return 0;
    // A number without a local counts as size 0, so it never wins a comparison.
    auto sizeOf = [mod](std::int32_t i) {
        const Lname* ln = Mod_lname(mod, i);
        return ln ? ln->size : 0;
    };
    std::int32_t result = 0;
    if (k < 0) return 0;
    Lst_each<const Vec>(mod->equivs.get(), [&](const Vec* group) {
        if (!Vec_bit(group, static_cast<std::uint32_t>(k))) return;
        for (std::int32_t i = 0; i < mod->nvl; ++i)
            if (Vec_bit(group, static_cast<std::uint32_t>(i)) && sizeOf(i) > sizeOf(result)) result = i;
    });
    return result;
}

}  // namespace zarn
