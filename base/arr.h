// Arr, the generic array: record pointers indexed from `low` to `up`, empty
// slots null, growing on demand in steps of `delta` (0: fixed size), with an
// iterator over the occupied slots. The binary form stores only the
// occupied slots with their indices.
#pragma once

#include <cstdint>
#include <vector>

#include "base/lst.h"

namespace zarn {

struct Arr : Obj {
    std::uint32_t delta = 0;
    std::int32_t low = 0;
    std::int32_t up = 0;
    std::int32_t lastInd = -1;   // highest index handed out by Arr_add/Arr_addAt; low - 1 while none
    std::vector<Obj*> array;     // up - low + 1 slots
    std::uint32_t numItems = 0;  // occupied slots
    std::int32_t delData = 1;

    Arr() : Obj(ArrClass) {}
};

struct ArrIter : Obj {
    std::int32_t cur = 0;  // an occupied slot, or beyond up
    Arr* arr = nullptr;

    ArrIter() : Obj(ArrIterClass) {}
};

int Arr_check(const Obj* record);
Arr* Arr_new_uld(std::int32_t up, std::int32_t low, std::uint32_t delta);
void Arr_del(Arr* arr, ObjDelFunc destructor);
long Arr_size(const Arr* arr);
Obj* Arr_e(const Arr* arr, std::int32_t index);
Obj* Arr_memInPos(const Arr* arr, std::int32_t index);
Arr* Arr_add(Arr* arr, Obj* object);
std::int32_t Arr_addAt(Arr* arr, Obj* object, std::int32_t index, ObjDelFunc destructor);
void Arr_clean(Arr* arr, ObjDelFunc destructor);
Obj* Arr_replace(Arr* arr, Obj* object, std::int32_t index);
void Arr_setDelta(Arr* arr, std::uint32_t delta);
// The first slot (empty ones included) whose record equals `object`; the
// index goes to `index` (may be null), up + 1 when there is none.
Obj* Arr_member(const Arr* arr, const Obj* object, std::int32_t* index, ObjEqFunc equal);
Obj* Arr_mem(const Arr* arr, const Obj* object, ObjEqFunc equal);
int Arr_hasMem(const Arr* arr, const Obj* object, ObjEqFunc equal);
std::int32_t Arr_memPos(const Arr* arr, const Obj* object, ObjEqFunc equal);
int Arr_eq(const Arr* a, const Arr* b, ObjEqFunc equal);
int Arr_prn(const Arr* arr, ObjPrnFunc printer);
// Binary form: int32 4, delta, low, up, count, then per occupied slot the
// int32 index and the record by the writer. A failed read releases the
// array; records already read are destroyed with `destructor` when given.
int Arr_wrt(const Arr* arr, FS* fs, ObjWrtFunc writer);
Arr* Arr_rd(FS* fs, ObjRdFunc reader, ObjDelFunc destructor = nullptr);

int ArrIter_check(const Obj* record);
ArrIter* ArrIter_new(Arr* arr);
void ArrIter_del(ArrIter* iterator);
int ArrIter_cont(const ArrIter* iterator);
Obj* ArrIter_tnext(ArrIter* iterator);
Obj* ArrIter_cur(const ArrIter* iterator);
std::int32_t ArrIter_curInd(const ArrIter* iterator);
ArrIter* ArrIter_restart(ArrIter* iterator);

}  // namespace zarn
