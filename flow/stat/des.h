// Transfer descriptors: what a parallel construct receives from the master
// and returns to it. A Des holds one Ditem per transferred name, with its
// element count and size and up to three marked-up descriptor strings; the
// code generator turns an item into a Titem with one Slice per transferred
// dimension. Packet sizes are computed in 64 bits and never wrap.
#pragma once

#include <cstdint>

#include "base/families.h"
#include "base/fs.h"
#include "flow/support/forms.h"
#include "flow/support/unit.h"
#include "formats/parallel/des_record.h"  // the marks inside descriptor strings

namespace zarn {

struct Ins;
struct Lname;
struct Mod;
struct Prog;

enum DitemType : std::int32_t {
    DitemType_in = 0,
    DitemType_out = 1,
    DitemType_reduction = 2,
    DitemType_induction = 3,
    DitemType_none = 4,
};

// The largest packet the generated program can describe, in bytes.
inline constexpr std::int64_t maxPacketSize = 2147483647;

struct Ditem : Obj {
    std::int32_t type = DitemType_none;
    std::uint32_t name = 0;   // below nvg a global number, else nvg + local number
    std::int32_t ne = 0;      // < 0: -ne per iteration; > 0: in all; 0: size bytes
    std::int32_t size = 0;
    std::int32_t esize = 0;
    std::int32_t forLastOnly = 0;
    // DesItemFlag bits of the item in <n>.des. The form of a Ditem (the
    // model file, the statement store) keeps them above forLastOnly's one
    // bit in the same int32, so a model saved before items had flags
    // (forLastOnly 0 or 1) reads with none.
    std::int32_t flags = 0;
    Str str1;
    Str str2;
    Str str3;

    Ditem() : Obj(DitemClass) {}
};

[[nodiscard]] int Ditem_check(const Obj* record);
Ditem* Ditem_new(std::uint32_t name, std::int32_t type);
Ditem* Ditem_new_0();
Ditem* Ditem_new_ditem(const Ditem* d);
void Ditem_del(Ditem* d);
SearchKey<Ditem> Ditem_key(std::uint32_t name, std::int32_t type);
[[nodiscard]] int Ditem_eq(const Ditem* a, const Ditem* b);
[[nodiscard]] int Ditem_less(const Ditem* a, const Ditem* b);
Ditem* Ditem_as(Ditem* to, const Ditem* from);
[[nodiscard]] int Ditem_prn(const Ditem* d);
[[nodiscard]] int Ditem_wrt(const Ditem* d, FS* fs);
void Ditem_wrtForm(const Ditem* d, FormWriter& w);
Ditem* Ditem_rd(FS* fs);
[[nodiscard]] long Ditem_storage(const Ditem* d);
[[nodiscard]] int Ditem_numGroups(const Ditem* d);
// The item's byte size; for an item that names a module, computed once from
// the module's transferred locals (application error 40 when it does not
// fit 32 bits).
std::int32_t Ditem_size(Ditem* d, const Prog* prog);
// Display text of a descriptor string: groups as low:up:step, overlaps
// after a bar, "$" replaced by varName (nothing when it is null).
Str* Ditem_renderStr(Str* out, const Str* varName, const Str* src);
void Ditem_render(const Ditem* d, const Str* varName, Str* out1, Str* out2, Str* out3);

ZARN_LIST_FAMILY(Ditem)

struct Des : Obj {
    Own<Lst, DitemLst_del> items;

    Des() : Obj(DesClass) {}
};

[[nodiscard]] int Des_check(const Obj* record);
Des* Des_new();
void Des_del(Des* des);
[[nodiscard]] int Des_eq(const Des* a, const Des* b);
[[nodiscard]] int Des_less(const Des* a, const Des* b);
Des* Des_as(Des* to, const Des* from);
[[nodiscard]] int Des_prn(const Des* des);
[[nodiscard]] int Des_wrt(const Des* des, FS* fs);
void Des_wrtForm(const Des* des, FormWriter& w);
Des* Des_rd(FS* fs);
[[nodiscard]] long Des_storage(const Des* des);

// Which items a packet size counts.
enum DesSelect : int {
    DesSelect_fixed = 0,         // items of a fixed size only
    DesSelect_perIteration = 1,  // items counted per iteration only
    DesSelect_all = 2,
};
// Bytes of the packet that carries a construct's input (12 for the header
// plus the input and induction items) and its output (the output, reduction
// (twice) and induction items, less those in `exclude`).
std::int64_t Des_inSize(const Des* des, const Prog* prog, std::int64_t numIters, int select);
std::int64_t Des_outSize(const Des* des, const Prog* prog, std::int64_t numIters, int select,
                         const Lst* exclude = nullptr);
// A packet size narrowed to 32 bits; one that does not fit is application
// error 40 naming `what`.
std::int32_t Des_packetSize32(std::int64_t size, const char* what);

struct Slice : Obj {
    std::uint32_t dimnum = 0;
    std::int32_t hasOver = 0;
    std::int32_t hasBigLoop = 0;
    std::int32_t isGroup = 0;  // set by the generator; neither printed nor stored
    Str index;
    Str low;
    Str up;
    Str up1;
    Str step;
    Str over;

    Slice() : Obj(SliceClass) {}
};

[[nodiscard]] int Slice_check(const Obj* record);
Slice* Slice_new(std::uint32_t dimnum);
Slice* Slice_new_0();
void Slice_del(Slice* s);
Slice* Slice_as(Slice* to, const Slice* from);
[[nodiscard]] int Slice_eq(const Slice* a, const Slice* b);
[[nodiscard]] int Slice_less(const Slice* a, const Slice* b);
[[nodiscard]] int Slice_prn(const Slice* s);
[[nodiscard]] int Slice_wrt(const Slice* s, FS* fs);
Slice* Slice_rd(FS* fs);
[[nodiscard]] long Slice_storage(const Slice* s);

ZARN_LIST_FAMILY(Slice)

// A transfer item of the code generator, alive while it writes one transfer.
struct Titem : Obj {
    Str ref;
    Str str2Text;
    Str str3Text;
    Own<Lst, SliceLst_del> dims;  // owns its slices
    Str convRef;
    Str convRefIdx;
    ShallowLst convDims;          // slices owned elsewhere
    std::int32_t optDim = 0;
    std::int32_t optByLoopVar = 0;
    std::int32_t hasBigLoop = 0;
    std::int32_t hasOver = 0;
    std::int32_t forLastOnly = 0;
    Str arrName;
    Str subscript;
    Ditem* ditem = nullptr;
    std::int32_t side = 0;
    std::int32_t dir = 0;
    std::int32_t bcast = 0;
    Ins* ins = nullptr;
    Mod* mod = nullptr;
    Prog* prog = nullptr;
    Lname* lname = nullptr;

    Titem() : Obj(TitemClass) {}
};

[[nodiscard]] int Titem_check(const Obj* record);
Titem* Titem_new(Prog* prog, Ditem* ditem, Ins* ins, std::int32_t side, std::int32_t dir, std::int32_t bcast);
void Titem_del(Titem* t);

}  // namespace zarn
