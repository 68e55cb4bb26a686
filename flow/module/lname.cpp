// Local names with their array dimensions, and the record LnameTrace.
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "flow/module/mod.h"

namespace zarn {

// --- Dim ----------------------------------------------------------------

int Dim_check(const Obj* record) { return Flow_checkStamp(record, DimClass, unitMod); }

// Dimensions count from 1, so a smaller number is an internal error and gives null. Dim_rd uses
// Dim_new_0 instead, because it learns the number only after the record exists.
Dim* Dim_new(std::int32_t num) {
    if (num < 1) {
        Flow_internal(unitMod, "num >= 1");
        return nullptr;
    }
    Dim* d = newRecord<Dim>();
    if (d) d->num = num;
    return d;
}

Dim* Dim_new_0() { return newRecord<Dim>(); }

// Null is ignored, and a record whose stamp is not DimClass is left undeleted.
void Dim_del(Dim* d) {
    if (d && Dim_check(d)) delete d;
}

// A head of 2 leaves the decision to the numbers; another value is already the answer. The bounds
// take no part, so two dimensions with the same number are equal even when their extents differ.
int Dim_eq(const Dim* a, const Dim* b) {
    int head = Obj_eq(a, b, DimClass);
    return head == 2 ? a->num == b->num : head;
}

// The numbers are compared as unsigned, so a negative one sorts after those from 0 up: -1 counts
// as 4294967295.
int Dim_less(const Dim* a, const Dim* b) {
    if (!Dim_check(a) || !Dim_check(b)) return 0;
    return static_cast<std::uint32_t>(a->num) < static_cast<std::uint32_t>(b->num);
}

int Dim_prn(const Dim* d) {
    if (!Dim_check(d)) return 0;
    PrintOn_start();
    std::printf("Dim: isA=%ld, num=%ld, low=%ld, up=%ld, slow=", static_cast<long>(d->isA), static_cast<long>(d->num),
                static_cast<long>(d->low), static_cast<long>(d->up));
    Str_prn(&d->slow);
    std::fputs(", sup=", stdout);
    Str_prn(&d->sup);
    return PrintOn_end();
}

// The order of the fields is the stored layout, and Dim_rd must read them in the same order. The
// stamp goes first so that the reader can refuse another class before it makes a record. There is
// no check here, as dimSize also runs this on a writer without a file.
void Dim_wrtForm(const Dim* d, FormWriter& w) {
    w.i32(d->isA);
    w.i32(d->num);
    w.i32(d->low);
    w.i32(d->up);
    w.str(d->slow);
    w.str(d->sup);
}

int Dim_wrt(const Dim* d, FS* fs) {
    if (!Dim_check(d) || !FS_check(fs)) return 0;
    FormWriter w(fs);
    Dim_wrtForm(d, w);
    return w.finish() ? 1 : 0;
}

Dim* Dim_rd(FS* fs) {
    if (!FS_check(fs)) return nullptr;
    FormReader r(fs);
    std::int32_t stamp = r.i32();
    if (!r.good()) return nullptr;
    if (stamp != DimClass) {
        Flow_internal(unitMod, "isA == d->isA");
        return nullptr;
    }
    // The owner frees the half-filled record when a later read fails; release hands it to the
    // caller only after the reader has stayed good to the end.
    Own<Dim, Dim_del> d(Dim_new_0());
    if (!d) return nullptr;
    d->num = r.i32();
    d->low = r.i32();
    d->up = r.i32();
    r.str(d->slow);
    r.str(d->sup);
    return r.good() ? d.release() : nullptr;
}

// --- LnameTrace -------------------------------------------------------------

int LnameTrace_check(const Obj* record) { return Flow_checkStamp(record, LnameTraceClass, unitMod); }
LnameTrace* LnameTrace_new() { return newRecord<LnameTrace>(); }

void LnameTrace_del(LnameTrace* t) {
    if (t && LnameTrace_check(t)) delete t;
}

// Two traces are equal when they name the same line; pos is printed but not compared.
int LnameTrace_eq(const LnameTrace* a, const LnameTrace* b) {
    int head = Obj_eq(a, b, LnameTraceClass);
    return head == 2 ? a->line == b->line : head;
}

int LnameTrace_prn(const LnameTrace* t) {
    if (!LnameTrace_check(t)) return 0;
    PrintOn_start();
    std::printf("LnameTrace: line=%ld, pos=%ld", static_cast<long>(t->line), static_cast<long>(t->pos));
    return PrintOn_end();
}

// --- Lname ----------------------------------------------------------------

int Lname_check(const Obj* record) { return Flow_checkStamp(record, LnameClass, unitMod); }

// The dimension array starts at 1, the lower bound that Lname_rd also insists on, so a new name
// without dimensions can be stored and read back.
Lname* Lname_new(std::int32_t num, const char* name, int dtype) {
    Lname* ln = newRecord<Lname>();
    if (!ln) return nullptr;
    ln->num = num;
    Str_as_s(&ln->name, name);
    ln->type = dtype;
    ln->dims.reset(DimArr_new_uld(1, 1, 1));
    return ln;
}

Lname* Lname_new_0() { return Lname_new(0, "", noDtype); }

void Lname_del(Lname* ln) {
    if (ln && Lname_check(ln)) delete ln;
}

// Identity is the number alone: neither the name's text nor its type is looked at, so names are
// comparable only within one module.
int Lname_eq(const Lname* a, const Lname* b) {
    int head = Obj_eq(a, b, LnameClass);
    return head == 2 ? a->num == b->num : head;
}

int Lname_less(const Lname* a, const Lname* b) {
    if (!Lname_check(a) || !Lname_check(b)) return 0;
    return static_cast<std::uint32_t>(a->num) < static_cast<std::uint32_t>(b->num);
}

int Lname_prn(const Lname* ln) {
    if (!Lname_check(ln)) return 0;
    PrintOn_start();
    std::printf("Lname : isA=%ld, num=%ld, name=%s, type=%ld(%s), len=%ld, size=%ld, dims=", static_cast<long>(ln->isA),
                static_cast<long>(ln->num), Str_s(&ln->name), static_cast<long>(ln->type), Dtype_name(ln->type),
                static_cast<long>(ln->len), static_cast<long>(ln->size));
    DimArr_prn(ln->dims.get());
    std::printf(", declLine=%ld", static_cast<long>(ln->declLine));
    return PrintOn_end();
}

namespace {

int dimWrt(const Obj* d, FS* fs) { return Dim_wrt(static_cast<const Dim*>(d), fs); }
// Finds the stored size by running the same form routine on a writer without a file, so a field
// added to Dim_wrtForm is counted here without further change.
std::uint64_t dimSize(const Obj* d) {
    FormWriter w;
    Dim_wrtForm(static_cast<const Dim*>(d), w);
    return w.size();
}
Obj* dimRd(FS* fs) { return Dim_rd(fs); }
void dimDel(Obj* d) { Dim_del(static_cast<Dim*>(d)); }

}  // namespace

// Lname_rd reads these fields in this order. The dimensions come before declLine, so the reader
// has to get through the whole array before it reaches the last field.
void Lname_wrtForm(const Lname* ln, FormWriter& w) {
    w.i32(ln->isA);
    w.i32(ln->num);
    w.str(ln->name);
    w.i32(ln->type);
    w.i32(ln->len);
    w.i32(ln->size);
    w.arr(ln->dims.get(), dimWrt, dimSize);
    w.i32(ln->declLine);
}

int Lname_wrt(const Lname* ln, FS* fs) {
    if (!Lname_check(ln) || !FS_check(fs)) return 0;
    FormWriter w(fs);
    Lname_wrtForm(ln, w);
    return w.finish() ? 1 : 0;
}

Lname* Lname_rd(FS* fs) {
    if (!FS_check(fs)) return nullptr;
    FormReader r(fs);
    std::int32_t stamp = r.i32();
    if (!r.good()) return nullptr;
    if (stamp != LnameClass) {
        Flow_internal(unitMod, "isA == LnameClass");
        return nullptr;
    }
    Own<Lname, Lname_del> ln(Lname_new_0());
    if (!ln) return nullptr;
    ln->num = r.i32();
    r.str(ln->name);
    ln->type = r.i32();
    ln->len = r.i32();
    ln->size = r.i32();
    // Arr_rd takes the file itself and not r, so a failure of the reads so far has to be caught
    // before it starts.
    if (!r.good()) return nullptr;
    Arr* dims = Arr_rd(fs, dimRd, dimDel);
    if (!dims) return nullptr;
    // The name takes the array over before it is checked, so the refusals below free both
    // together.
    ln->dims.reset(dims);
    // Dimensions sit at their own numbers, 1 to their count, in an array of
    // no more slots: the generator takes the highest number for the array's
    // rank and walks every slot.
    if (dims->low != 1 || static_cast<std::uint32_t>(dims->up) > std::max(dims->numItems, 1u)) {
        // An array without items may still have an upper bound of 1, thanks to the max. Three
        // slots for two items end here, and so does a negative upper bound, which is huge as
        // unsigned.
        r.damaged();
        return nullptr;
    }
    // Slot k must hold number k + 1, since low is known to be 1 here; empty slots pass. With two
    // items, a dimension 3 in slot 2 is refused although it sits at its own number.
    for (std::size_t k = 0; k < dims->array.size(); ++k) {
        const auto* d = static_cast<const Dim*>(dims->array[k]);
        if (d && (d->num != dims->low + static_cast<std::int64_t>(k) || d->num < 1 ||
                  static_cast<std::uint32_t>(d->num) > dims->numItems)) {
            r.damaged();
            return nullptr;
        }
    }
    ln->declLine = r.i32();
    return r.good() ? ln.release() : nullptr;
}

// For character types the table gives the length of one character, which is multiplied by the
// declared length: with the initial table, a len of 8 gives 8 bytes. Other types ignore len. A bad
// name or type gives 0.
std::int32_t Lname_elemLen(const Lname* ln) {
    if (!Lname_check(ln) || !Dtype_check(ln->type)) return 0;
    std::int32_t length = Dtype_length(ln->type);
    return ln->type == characterDtype ? length * ln->len : length;
}

// Replaces what out held. A character type with len 8 gives "character*8"; with len 0 the keyword
// stands alone. Null tells Lname_declStr to stop.
Str* Lname_typeStr(const Lname* ln, Str* out) {
    if (!Lname_check(ln) || !Str_check(out) || !Dtype_check(ln->type)) return nullptr;
    Str_as_s(out, Dtype_name(ln->type));
    if (ln->type == characterDtype && ln->len != 0) Str_app_printf(out, "*%ld", static_cast<long>(ln->len));
    return out;
}

namespace {

// Visits the dimensions in slot order and skips empty slots, so the callers' functions never get
// null; a name without an array has nothing to visit.
template <class F>
void forEachDim(const Lname* ln, F&& f) {
    const Arr* dims = ln->dims.get();
    if (!dims) return;
    for (Obj* d : dims->array)
        if (d) f(static_cast<const Dim*>(d));
}

}  // namespace

// Builds the declaration on top of Lname_typeStr, which checks both arguments and clears out. A
// real array a with bounds 10 and 0:5 gives "real a( 10, 0:5 )"; without dimensions the
// parentheses are left out.
Str* Lname_declStr(const Lname* ln, Str* out) {
    if (!Lname_typeStr(ln, out)) return nullptr;
    Str_app_printf(out, " %s", Str_s(&ln->name));
    if (ln->dims && ln->dims->numItems > 0) {
        Str_app_s(out, "( ");
        const char* separator = "";
        forEachDim(ln, [&](const Dim* d) {
            // An empty lower bound stands for 1: the upper bound alone says it.
            if (Str_len(&d->slow) == 0) Str_app_printf(out, "%s%s", separator, Str_s(&d->sup));
            else Str_app_printf(out, "%s%s:%s", separator, Str_s(&d->slow), Str_s(&d->sup));
            separator = ", ";
        });
        Str_app_s(out, " )");
    }
    return out;
}

// Looks at the numeric bounds, where notConstantBound marks one that is no constant;
// Lname_hasAstDim looks at the bounds' text instead.
int Lname_hasVarDim(const Lname* ln) {
    if (!Lname_check(ln)) return 0;
    bool found = false;
    forEachDim(ln, [&](const Dim* d) { found = found || d->low == notConstantBound || d->up == notConstantBound; });
    return found;
}

// The whole text of a bound must be "*": an expression such as "2*n" does not count.
int Lname_hasAstDim(const Lname* ln) {
    if (!Lname_check(ln)) return 0;
    bool found = false;
    forEachDim(ln, [&](const Dim* d) { found = found || Str_eq_s(&d->slow, "*") || Str_eq_s(&d->sup, "*"); });
    return found;
}

// Collects the identifiers in the bound texts, lower before upper: "n+1" and "2*m" add n and m. A
// name that occurs twice is appended twice. The result is judged by the list's length, so pass an
// empty list to learn about this name alone.
int Lname_dimNames(const Lname* ln, Lst* names) {
    if (!Lname_check(ln) || !names) return 0;
    auto scan = [names](const Str& text) {
        const char* s = Str_s(&text);
        while (*s) {
            if (!std::isalpha(static_cast<unsigned char>(*s))) {
                ++s;
                continue;
            }
            // The character here is a letter, so the loop below moves on by at least one and the
            // scan cannot stand still.
            const char* begin = s;
            while (std::isalnum(static_cast<unsigned char>(*s)) || *s == '_' || *s == '$') ++s;
            Str* name = Str_new();
            Str_asn_s(name, begin, s - begin);
            StrLst_app(names, name);
        }
    };
    forEachDim(ln, [&](const Dim* d) {
        scan(d->slow);
        scan(d->sup);
    });
    return names->len > 0;
}

}  // namespace zarn
