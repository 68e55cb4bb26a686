// Lst, the generic list: a circular singly linked list of record pointers
// whose last element leads to the first, with an ownership flag and an
// iterator. Operations that must compare, print, copy, store or destroy the
// records take the element's function as an argument; the typed families of
// families.h pass them for a given element type.
#pragma once

#include <cstdint>

#include "base/object.h"

namespace zarn {

struct FS;

// Element functions of the generic containers.
using ObjDelFunc = void (*)(Obj* record);
using ObjEqFunc = int (*)(const Obj* element, const Obj* other);
using ObjLessFunc = int (*)(const Obj* first, const Obj* second);
using ObjPrnFunc = int (*)(const Obj* record);
using ObjCopyFunc = Obj* (*)(const Obj* record);
using ObjStorageFunc = long (*)(const Obj* record);
using ObjWrtFunc = int (*)(const Obj* record, FS* fs);
using ObjRdFunc = Obj* (*)(FS* fs);

struct LstElem : Obj {
    LstElem* next = nullptr;
    Obj* data = nullptr;

    LstElem() : Obj(LstElemClass) {}
};

struct Lst : Obj {
    LstElem* last = nullptr;   // null when empty; last->next is the front
    std::uint32_t len = 0;
    std::int32_t delData = 1;  // clearing the list destroys the records

    Lst() : Obj(LstClass) {}
};

struct LstIter : Obj {
    LstElem* curElem = nullptr;  // null when the iteration is over
    Lst* lst = nullptr;

    LstIter() : Obj(LstIterClass) {}
};

LstElem* LstElem_new(Obj* data);
void LstElem_del(LstElem* element);
void LstElem_check(const Obj* record);

int Lst_check(const Obj* record);
Lst* Lst_new();
void Lst_del(Lst* lst, ObjDelFunc destructor);
void Lst_clean(Lst* lst, ObjDelFunc destructor);
Lst* Lst_app(Lst* lst, Obj* object);
Lst* Lst_insIn(Lst* lst, Obj* object, std::uint32_t position);
Lst* Lst_add(Lst* lst, Obj* object, ObjLessFunc less);
Obj* Lst_getFrom(Lst* lst, std::uint32_t position);
Obj* Lst_getMem(Lst* lst, const Obj* object, ObjEqFunc equal);
// The first record equal to `object`, or null. `position` (may be null)
// receives the number of elements examined: the position when found, the
// length when not; use the result, not the position, to tell the two apart.
Obj* Lst_member(Lst* lst, const Obj* object, std::uint32_t* position, ObjEqFunc equal);
Obj* Lst_mem(Lst* lst, const Obj* object, ObjEqFunc equal);
int Lst_hasMem(Lst* lst, const Obj* object, ObjEqFunc equal);
std::uint32_t Lst_memPos(Lst* lst, const Obj* object, ObjEqFunc equal);
Obj* Lst_memInPos(Lst* lst, std::uint32_t position);
Obj* Lst_replace(Lst* lst, Obj* object, std::uint32_t position);
int Lst_eq(const Lst* a, const Lst* b, ObjEqFunc equal);
int Lst_prn(const Lst* lst, ObjPrnFunc printer);
Lst* Lst_as(Lst* dest, const Lst* source, ObjCopyFunc copier);
long Lst_storage(const Lst* lst, ObjStorageFunc storage);
// Binary form: int32 2, int32 count, then each record by the writer.
// A failed read releases the list; records already read are destroyed with
// `destructor` when one is given.
// Lst_rd refuses a stream that starts with another stamp without a message
// of its own (a reader may be trying forms); Lst_rdStored, for a stream that
// must hold a list at that place, reports it as a failed read (code 18).
int Lst_wrt(const Lst* lst, FS* fs, ObjWrtFunc writer);
Lst* Lst_rd(FS* fs, ObjRdFunc reader, ObjDelFunc destructor = nullptr);
Lst* Lst_rdStored(FS* fs, ObjRdFunc reader, ObjDelFunc destructor = nullptr);

int LstIter_check(const Obj* record);
LstIter* LstIter_new(Lst* lst);
void LstIter_del(LstIter* iterator);
int LstIter_cont(const LstIter* iterator);
Obj* LstIter_tnext(LstIter* iterator);
Obj* LstIter_cur(const LstIter* iterator);
LstIter* LstIter_restart(LstIter* iterator);

}  // namespace zarn
