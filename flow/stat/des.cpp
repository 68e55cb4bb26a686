// Transfer descriptors: records, stored forms, packet sizes and the display
// rendering of descriptor strings.
#include "flow/stat/des.h"

#include <cstdio>
#include <limits>

#include "flow/lpf/nodes.h"
#include "flow/module/mod.h"
#include "flow/prog/prog.h"
#include "flow/support/app_errors.h"
#include "formats/parallel/des_record.h"

namespace zarn {

namespace {

// a * b * c of non-negative factors, held at the largest int64 instead of
// overflowing: such a size fails every later check that it fits.
std::int64_t product(std::int64_t a, std::int64_t b, std::int64_t c = 1) {
    std::int64_t ab, abc;
    // The partial product is checked too, so an overflow of a * b gives the maximum even when c is
    // 0.
    if (__builtin_mul_overflow(a, b, &ab) || __builtin_mul_overflow(ab, c, &abc))
        return std::numeric_limits<std::int64_t>::max();
    return abc;
}

std::int64_t sum(std::int64_t a, std::int64_t b) {
    std::int64_t s;
    // A total that has reached the maximum stays there as more sizes are added, instead of
    // wrapping to a negative number.
    return __builtin_add_overflow(a, b, &s) ? std::numeric_limits<std::int64_t>::max() : s;
}

}  // namespace

// --- Ditem ----------------------------------------------------------------

int Ditem_check(const Obj* record) { return Flow_checkStamp(record, DitemClass, unitDes); }

Ditem* Ditem_new(std::uint32_t name, std::int32_t type) {
    Ditem* d = newRecord<Ditem>();
    if (!d) return nullptr;
    d->name = name;
    d->type = type;
    return d;
}

Ditem* Ditem_new_0() { return Ditem_new(0, DitemType_none); }

Ditem* Ditem_new_ditem(const Ditem* d) {
    Ditem* copy = Ditem_new_0();
    if (copy) Ditem_as(copy, d);
    return copy;
}

SearchKey<Ditem> Ditem_key(std::uint32_t name, std::int32_t type) {
    return SearchKey<Ditem>([&](Ditem& key) {
        key.name = name;
        key.type = type;
    });
}

void Ditem_del(Ditem* d) {
    if (!d) return;
    if (Ditem_check(d)) delete d;
}

// Name and type are the identity of an item; sizes, flags and strings do not count. Two nulls are
// equal, a null and a record are not.
int Ditem_eq(const Ditem* a, const Ditem* b) {
    if (!a && !b) return 1;
    if (!a || !b) return 0;
    if (!Ditem_check(a) || !Ditem_check(b)) return 0;
    return a->name == b->name && a->type == b->type;
}

int Ditem_less(const Ditem* a, const Ditem* b) {
    if (!Ditem_check(a) || !Ditem_check(b)) return 0;
    // Orders by name alone, so two items of one name but different types are neither equal nor
    // less than each other.
    return a->name < b->name;
}

// A field added to Ditem has to be added here, in Ditem_wrtForm and in Ditem_rd, or it is lost in
// copies and in the stored form.
Ditem* Ditem_as(Ditem* to, const Ditem* from) {
    if (!Ditem_check(to) || !Ditem_check(from)) return to;
    to->type = from->type;
    to->name = from->name;
    to->ne = from->ne;
    to->size = from->size;
    to->esize = from->esize;
    to->forLastOnly = from->forLastOnly;
    to->flags = from->flags;
    Str_as(&to->str1, &from->str1);
    Str_as(&to->str2, &from->str2);
    Str_as(&to->str3, &from->str3);
    return to;
}

int Ditem_prn(const Ditem* d) {
    if (!Ditem_check(d)) return 0;
    PrintOn_start();
    std::printf("Ditem : isA=%ld, type=%ld, name=%ld, ne=%ld, size=%ld, esize=%ld, forLastOnly=%ld, str1=%s, str2=%s, "
                "str3=%s",
                static_cast<long>(d->isA), static_cast<long>(d->type), static_cast<long>(d->name),
                static_cast<long>(d->ne), static_cast<long>(d->size), static_cast<long>(d->esize),
                static_cast<long>(d->forLastOnly), Str_s(&d->str1), Str_s(&d->str2), Str_s(&d->str3));
    return PrintOn_end();
}

namespace {

// The word of a Ditem's form that holds forLastOnly in its lowest bit and
// the item's flags above it: the forms written before items had flags hold
// 0 or 1 there.
std::uint32_t ditemLastAndFlags(std::int32_t forLastOnly, std::int32_t flags) {
    // With forLastOnly 1 and flags 2 the word is 1 | 4 = 5, and Ditem_rd takes it apart as 5 & 1 =
    // 1 and 5 >> 1 = 2. The shift drops the top bit of flags, so 31 bits survive.
    return (forLastOnly != 0 ? 1u : 0u) | (static_cast<std::uint32_t>(flags) << 1);
}

}  // namespace

// Ditem_rd must read the same fields in the same order. The function takes a writer, not a file,
// so that ditemSize can run it without a file to learn the length.
void Ditem_wrtForm(const Ditem* d, FormWriter& w) {
    w.i32(d->isA);
    w.i32(d->type);
    w.u32(d->name);
    w.i32(d->ne);
    w.i32(d->size);
    w.i32(d->esize);
    w.u32(ditemLastAndFlags(d->forLastOnly, d->flags));
    w.str(d->str1);
    w.str(d->str2);
    w.str(d->str3);
}

int Ditem_wrt(const Ditem* d, FS* fs) {
    if (!Ditem_check(d) || !FS_check(fs)) return 0;
    FormWriter w(fs);
    Ditem_wrtForm(d, w);
    return w.finish() ? 1 : 0;
}

Ditem* Ditem_rd(FS* fs) {
    if (!FS_check(fs)) return nullptr;
    FormReader r(fs);
    // The stamp is read before a record is made. A failed read gives null, while a readable but
    // wrong stamp is also reported as an internal error.
    std::int32_t stamp = r.i32();
    if (!r.good()) return nullptr;
    if (stamp != DitemClass) {
        Flow_internal(unitDes, "isA == DitemClass");
        return nullptr;
    }
    Own<Ditem, Ditem_del> d(Ditem_new_0());
    if (!d) return nullptr;
    d->type = r.i32();
    d->name = r.u32();
    d->ne = r.i32();
    d->size = r.i32();
    d->esize = r.i32();
    const std::uint32_t lastAndFlags = r.u32();
    d->forLastOnly = static_cast<std::int32_t>(lastAndFlags & 1u);
    d->flags = static_cast<std::int32_t>(lastAndFlags >> 1);
    r.str(d->str1);
    r.str(d->str2);
    r.str(d->str3);
    // The reads above are not tested one by one; this test decides for them. On failure the owner
    // d frees the half-filled item.
    return r.good() ? d.release() : nullptr;
}

long Ditem_storage(const Ditem* d) {
    if (!Ditem_check(d)) return 0;
    // 28 is seven 32-bit words of the stored form: stamp, type, name, ne, size, esize and the
    // joint word of forLastOnly and flags.
    return 28 + Str_storage(&d->str1) + Str_storage(&d->str2) + Str_storage(&d->str3);
}

int Ditem_numGroups(const Ditem* d) {
    if (!Ditem_check(d)) return 0;
    int groups = 0;
    for (const char* c = Str_s(&d->str1); *c; ++c)
        if (*c == kDesRangeOpen) ++groups;
    return groups;
}

std::int32_t Ditem_size(Ditem* d, const Prog* prog) {
    if (!Ditem_check(d)) return 0;
    // Without a program no item can be told to name a module.
    if (!prog) return d->size;
    if (!Prog_check(prog)) return 0;
    // The bound is tested before name is used as an index into isMod. A size already set is
    // returned as it is, so a module's sum is formed once and kept in the item; a sum of 0 is
    // formed again on each call.
    if (d->name >= static_cast<std::uint32_t>(prog->nvg) || !Vec_bit(&prog->isMod, d->name) || d->size != 0)
        return d->size;
    // The item names a module: it stands for the module's locals that the
    // module keeps between calls.
    const Mod* mod = Prog_mod(prog, static_cast<std::int32_t>(d->name));
    if (!mod) {
        Flow_internal(unitDes, "mod != NULL");
        return 0;
    }
    // With hasData the locals marked in isLoc count, without it just those in isSave.
    const Vec& kept = mod->hasData ? mod->isLoc : mod->isSave;
    std::int64_t total = 0;
    for (std::uint32_t i = 0; i < Vec_bits(&kept); ++i) {
        if (!Vec_bit(&kept, i)) continue;
        const Lname* ln = Mod_lname(mod, static_cast<std::int32_t>(i));
        if (!ln) {
            Flow_internal(unitDes, "lname != NULL");
            return 0;
        }
        total = sum(total, ln->size);
    }
    // The 64-bit sum is held to the packet limit here. The failures above return earlier and leave
    // d->size at 0.
    d->size = Des_packetSize32(total, Mod_name(mod, prog));
    return d->size;
}

// What a mark becomes depends on where it stands: a separator is a comma outside a group and a
// colon inside, so 1, separator, 8 between the range marks reads 1:8. The text is built apart and
// assigned last, so out may be the same string as src.
Str* Ditem_renderStr(Str* out, const Str* varName, const Str* src) {
    if (!Str_check(out) || !Str_check(src)) return out;
    std::string text;
    const char* var = varName && Str_check(varName) ? Str_s(varName) : "";
    const char* s = Str_s(src);
    // A missing closing mark ends the group or overlap at the end of the text.
    while (*s) {
        char c = *s++;
        if (c == kDesSeparator) {
            text += ',';
        } else if (c == kDesRangeOpen) {
            while (*s && *s != kDesRangeClose) {
                char g = *s++;
                if (g == kDesSeparator) text += ':';
                else if (g == kDesOverlapOpen) text += '|';
                else if (g == kDesOverlapClose) continue;
                else if (g == kDesLoopVariable) text += var;
                else text += g;
            }
            if (*s) ++s;
        } else if (c == kDesOverlapOpen) {
            text += '|';
            while (*s && *s != kDesOverlapClose) {
                char o = *s++;
                if (o == kDesLoopVariable) {
                    text += var;
                } else if (o == kDesSeparator) {
                    text += ',';
                    // A separator ends the overlap, and the outer loop goes on with what follows
                    // it.
                    break;
                } else {
                    text += o;
                }
            }
            if (*s == kDesOverlapClose) ++s;
        } else if (c == kDesLoopVariable) {
            text += var;
        } else {
            text += c;
        }
    }
    Str_as_s(out, text.c_str());
    return out;
}

void Ditem_render(const Ditem* d, const Str* varName, Str* out1, Str* out2, Str* out3) {
    if (!Ditem_check(d)) return;
    Ditem_renderStr(out1, varName, &d->str1);
    Ditem_renderStr(out2, varName, &d->str2);
    Ditem_renderStr(out3, varName, &d->str3);
}

// --- Des ------------------------------------------------------------------

int Des_check(const Obj* record) { return Flow_checkStamp(record, DesClass, unitDes); }

Des* Des_new() {
    Des* des = newRecord<Des>();
    if (des) des->items.reset(DitemLst_new());
    return des;
}

void Des_del(Des* des) {
    if (des && Des_check(des)) delete des;
}

// Only two nulls are equal: a descriptor does not even equal itself, and none is less than
// another.
int Des_eq(const Des* a, const Des* b) { return !a && !b; }
int Des_less(const Des*, const Des*) { return 0; }

Des* Des_as(Des* to, const Des* from) {
    // Self-assignment must stop here, since cleaning the target's list would empty the source as
    // well. The items are then copied one by one, so the two descriptors share none.
    if (!Des_check(to) || !Des_check(from) || to == from) return to;
    DitemLst_clean(to->items.get());
    Lst_each(from->items.get(),
            [&](const Obj* d) { DitemLst_app(to->items.get(), Ditem_new_ditem(static_cast<const Ditem*>(d))); });
    return to;
}

int Des_prn(const Des* des) {
    if (!Des_check(des)) return 0;
    PrintOn_start();
    std::printf("Des : isA=%ld, items=", static_cast<long>(des->isA));
    DitemLst_prn(des->items.get());
    return PrintOn_end();
}

namespace {

int ditemWrt(const Obj* d, FS* fs) { return Ditem_wrt(static_cast<const Ditem*>(d), fs); }
// Runs the item's form through a writer without a file, so that the length agrees with what
// ditemWrt writes.
std::uint64_t ditemSize(const Obj* d) {
    FormWriter w;
    Ditem_wrtForm(static_cast<const Ditem*>(d), w);
    return w.size();
}
Obj* ditemRd(FS* fs) { return Ditem_rd(fs); }
void ditemDel(Obj* d) { Ditem_del(static_cast<Ditem*>(d)); }
long ditemStorage(const Obj* d) { return Ditem_storage(static_cast<const Ditem*>(d)); }

}  // namespace

void Des_wrtForm(const Des* des, FormWriter& w) {
    w.i32(des->isA);
    w.list(des->items.get(), ditemWrt, ditemSize);
}

int Des_wrt(const Des* des, FS* fs) {
    if (!Des_check(des) || !FS_check(fs)) return 0;
    FormWriter w(fs);
    Des_wrtForm(des, w);
    return w.finish() ? 1 : 0;
}

Des* Des_rd(FS* fs) {
    if (!FS_check(fs)) return nullptr;
    FormReader r(fs);
    std::int32_t stamp = r.i32();
    if (!r.good()) return nullptr;
    if (stamp != DesClass) {
        Flow_internal(unitDes, "isA == DesClass");
        return nullptr;
    }
    Own<Des, Des_del> des(Des_new());
    if (!des) return nullptr;
    // Without a list the owner des frees the record; otherwise the list read replaces the empty
    // one that Des_new made.
    Lst* items = r.list(ditemRd, ditemDel);
    if (!items) return nullptr;
    des->items.reset(items);
    return des.release();
}

long Des_storage(const Des* des) {
    if (!Des_check(des)) return 0;
    return 4 + Lst_storage(des->items.get(), ditemStorage);
}

namespace {

// One item's share of a packet: per iteration, in all, or its size.
std::int64_t itemBytes(const Ditem* d, std::int64_t numIters, const char* unit) {
    std::int64_t bytes;
    // A negative ne counts elements per iteration: -2 with 8 bytes each over 100 iterations makes
    // 1600 bytes. A positive ne counts them in all, so 50 of 8 bytes are 400 whatever numIters is.
    // With ne 0, or a positive ne and esize 0, the item's own size is taken.
    if (d->ne < 0) {
        if (numIters == 0) {
            Flow_internal(unit, "numIters != 0 && ditem->esize != 0");
            return 0;
        }
        // An element of a CHARACTER*(*) dummy is as long as the caller's
        // actual argument, which no analysis of the routine knows: the
        // estimate counts it as one character, the least it can be.
        const std::int64_t esize = d->esize != 0 ? d->esize : 1;
        // ne is widened before the minus, since the smallest 32-bit value has no positive
        // counterpart in 32 bits.
        bytes = product(-static_cast<std::int64_t>(d->ne), esize, numIters);
        // The sign is taken from the factors, because an overflowing product comes back as a
        // positive maximum. The -1 leads to the report below, and the item counts as 0 bytes.
        if (esize < 0 || numIters < 0) bytes = -1;
    } else if (d->ne > 0 && d->esize != 0) {
        bytes = product(d->ne, d->esize);
        if (d->esize < 0) bytes = -1;
    } else {
        bytes = d->size;
    }
    if (bytes < 0) {
        Flow_internal(unit, "size2 >= 0");
        return 0;
    }
    return bytes;
}

// The two named selections split the items by the sign of ne; any other value takes both kinds.
bool selected(const Ditem* d, int select) {
    if (select == DesSelect_perIteration) return d->ne < 0;
    if (select == DesSelect_fixed) return d->ne >= 0;
    return true;
}

}  // namespace

std::int64_t Des_inSize(const Des* des, const Prog* prog, std::int64_t numIters, int select) {
    if (!Des_check(des)) return 0;
    // The header is counted in each call, so the per-iteration and the fixed size of one
    // descriptor add up to 12 more than its full size: 1612 and 412 against 2012.
    std::int64_t total = 12;  // the packet header: three 32-bit integers
    Lst_each(des->items.get(), [&](Obj* o) {
        auto* d = static_cast<Ditem*>(o);
        // Called for its effect: it fills in the size of an item that stands for a module. Without
        // it itemBytes would find 0 there.
        Ditem_size(d, prog);
        if (!selected(d, select)) return;
        // An induction item counts here and in Des_outSize too, as it goes both ways.
        if (d->type != DitemType_in && d->type != DitemType_induction) return;
        total = sum(total, itemBytes(d, numIters, unitDes));
    });
    return total;
}

std::int64_t Des_outSize(const Des* des, const Prog* prog, std::int64_t numIters, int select, const Lst* exclude) {
    if (!Des_check(des)) return 0;
    std::int64_t total = 12;
    Lst_each(des->items.get(), [&](Obj* o) {
        auto* d = static_cast<Ditem*>(o);
        Ditem_size(d, prog);
        if (!selected(d, select)) return;
        if (d->type != DitemType_out && d->type != DitemType_reduction && d->type != DitemType_induction) return;
        // A null exclude leaves nothing out. The cast is there because DitemLst_hasMem takes a
        // list that is not const.
        if (exclude && DitemLst_hasMem(const_cast<Lst*>(exclude), d)) return;
        std::int64_t bytes = itemBytes(d, numIters, unitDes);
        // A reduction sends its partial value and receives the object's.
        total = sum(total, d->type == DitemType_reduction ? product(bytes, 2) : bytes);
    });
    return total;
}

std::int32_t Des_packetSize32(std::int64_t size, const char* what) {
    // Just the upper limit is tested, so size must not be negative. A larger one is reported and
    // the caller goes on with the limit in its place.
    if (size <= maxPacketSize) return static_cast<std::int32_t>(size);
    Err_prn(AppErr_transferTooLarge, what ? what : "", static_cast<long long>(size), static_cast<long>(maxPacketSize));
    return static_cast<std::int32_t>(maxPacketSize);
}

// --- Slice ------------------------------------------------------------------

int Slice_check(const Obj* record) { return Flow_checkStamp(record, SliceClass, unitDes); }

Slice* Slice_new(std::uint32_t dimnum) {
    Slice* s = newRecord<Slice>();
    if (s) s->dimnum = dimnum;
    return s;
}

Slice* Slice_new_0() { return Slice_new(0); }

void Slice_del(Slice* s) {
    if (s && Slice_check(s)) delete s;
}

Slice* Slice_as(Slice* to, const Slice* from) {
    if (!Slice_check(to) || !Slice_check(from)) return to;
    to->dimnum = from->dimnum;
    to->hasOver = from->hasOver;
    to->hasBigLoop = from->hasBigLoop;
    Str_as(&to->index, &from->index);
    Str_as(&to->low, &from->low);
    Str_as(&to->up, &from->up);
    Str_as(&to->up1, &from->up1);
    Str_as(&to->step, &from->step);
    Str_as(&to->over, &from->over);
    return to;
}

int Slice_eq(const Slice* a, const Slice* b) {
    int head = Obj_eq(a, b, SliceClass);
    // A 2 from Obj_eq leaves the answer open, and dimnum alone decides it: slices with different
    // bounds can be equal. Other results are the answer itself.
    return head == 2 ? a->dimnum == b->dimnum : head;
}

int Slice_less(const Slice* a, const Slice* b) {
    if (!Slice_check(a) || !Slice_check(b)) return 0;
    return a->dimnum < b->dimnum;
}

int Slice_prn(const Slice* s) {
    if (!Slice_check(s)) return 0;
    PrintOn_start();
    std::printf("Slice : isA=%ld, dimnum=%ld, hasOver=%ld, hasBigLoop=%ld, index=%s, low=%s, up=%s, up1=%s, step=%s, "
                "over=%s",
                static_cast<long>(s->isA), static_cast<long>(s->dimnum), static_cast<long>(s->hasOver),
                static_cast<long>(s->hasBigLoop), Str_s(&s->index), Str_s(&s->low), Str_s(&s->up), Str_s(&s->up1),
                Str_s(&s->step), Str_s(&s->over));
    return PrintOn_end();
}

// Slice_rd reads these fields in this order, so a change here needs the same change there and in
// Slice_storage.
int Slice_wrt(const Slice* s, FS* fs) {
    if (!Slice_check(s) || !FS_check(fs)) return 0;
    FormWriter w(fs);
    w.i32(s->isA);
    w.u32(s->dimnum);
    w.i32(s->hasOver);
    w.i32(s->hasBigLoop);
    w.str(s->index);
    w.str(s->low);
    w.str(s->up);
    w.str(s->up1);
    w.str(s->step);
    w.str(s->over);
    return w.finish() ? 1 : 0;
}

Slice* Slice_rd(FS* fs) {
    if (!FS_check(fs)) return nullptr;
    FormReader r(fs);
    std::int32_t stamp = r.i32();
    if (!r.good()) return nullptr;
    if (stamp != SliceClass) {
        Flow_internal(unitDes, "isA == SliceClass");
        return nullptr;
    }
    Own<Slice, Slice_del> s(Slice_new_0());
    if (!s) return nullptr;
    s->dimnum = r.u32();
    s->hasOver = r.i32();
    s->hasBigLoop = r.i32();
    r.str(s->index);
    r.str(s->low);
    r.str(s->up);
    r.str(s->up1);
    r.str(s->step);
    r.str(s->over);
    return r.good() ? s.release() : nullptr;
}

long Slice_storage(const Slice* s) {
    if (!Slice_check(s)) return 0;
    // 16 is four 32-bit words: the stamp, dimnum, hasOver and hasBigLoop.
    return 16 + Str_storage(&s->index) + Str_storage(&s->low) + Str_storage(&s->up) + Str_storage(&s->up1) +
           Str_storage(&s->step) + Str_storage(&s->over);
}

// --- Titem ------------------------------------------------------------------

int Titem_check(const Obj* record) { return Flow_checkStamp(record, TitemClass, unitDes); }

Titem* Titem_new(Prog* prog, Ditem* ditem, Ins* ins, std::int32_t side, std::int32_t dir, std::int32_t bcast) {
    if (!Ditem_check(ditem) || !Ins_check(ins)) return nullptr;
    Titem* t = newRecord<Titem>();
    if (!t) return nullptr;
    t->dims.reset(SliceLst_new());
    t->convDims.reset(Lst_newShallow());
    // forLastOnly is copied, so a later change in ditem does not reach it, while ditem, ins and
    // prog are kept as pointers. Of these three, prog is stored without a check.
    t->forLastOnly = ditem->forLastOnly;
    t->ditem = ditem;
    t->ins = ins;
    t->side = side;
    t->dir = dir;
    t->bcast = bcast;
    t->prog = prog;
    return t;
}

void Titem_del(Titem* t) {
    if (t && Titem_check(t)) delete t;
}

}  // namespace zarn
