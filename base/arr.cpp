// The generic array: slots, growth, membership and the iterator. The binary
// form is in stored_forms.cpp.
#include "base/arr.h"

#include <algorithm>
#include <cstdio>

namespace zarn {

namespace {

// Keeps a table of record pointers in which index i lives at slot i - low, computed in 64 bits so
// that a negative low cannot overflow the subtraction. Arr_add and Arr_addAt store records and
// call grow when the index passes up; lookups and comparisons scan the table, and the iterator
// steps over empty slots through nextOccupied. The table size, low and up must change together,
// since slot itself checks no range. Records are destroyed only through a destructor the caller
// passes, and only while delData is non-zero.
std::size_t slot(const Arr* arr, std::int32_t index) {
    return static_cast<std::size_t>(static_cast<std::int64_t>(index) - arr->low);
}

// Grows the table so that `index` (above up) has a slot.
bool grow(Arr* arr, std::int32_t index) {
    std::int64_t size = static_cast<std::int64_t>(arr->array.size());
    std::int64_t needed = static_cast<std::int64_t>(index) - arr->low + 1;
    if (!(needed > size && arr->delta != 0)) {
        internalError("newSize > arraySize && arr->delta != 0");
        return false;
    }
    std::int64_t shortfall = needed - size;
    // Rounds the shortfall up to whole steps. With low 1, up 4, delta 3 and index 9, needed is 9,
    // the shortfall 5 and steps 2, so the table gets 10 slots and up becomes 10.
    std::int64_t steps = (shortfall + arr->delta - 1) / arr->delta;
    std::int64_t newSize = size + steps * arr->delta;
    // The last step may be cut short so that up still fits an int32; index keeps its slot, being
    // at most INT32_MAX itself.
    if (arr->low + newSize - 1 > INT32_MAX) newSize = static_cast<std::int64_t>(INT32_MAX) - arr->low + 1;
    arr->array.resize(static_cast<std::size_t>(newSize), nullptr);
    arr->up = static_cast<std::int32_t>(arr->low + newSize - 1);
    return true;
}

// From `index` on, the first occupied slot, or up + 1.
std::int32_t nextOccupied(const Arr* arr, std::int64_t index) {
    while (index <= arr->up && !arr->array[slot(arr, static_cast<std::int32_t>(index))]) ++index;
    return static_cast<std::int32_t>(std::min<std::int64_t>(index, static_cast<std::int64_t>(arr->up) + 1));
}

// Leaves the destroyed pointers in their slots, so the caller must drop or reset the table right
// after.
void destroyAll(Arr* arr, ObjDelFunc destructor) {
    if (!arr->delData || !destructor) return;
    for (Obj* object : arr->array)
        if (object) destructor(object);
}

}  // namespace

int Arr_check(const Obj* record) { return checkStamp(record, ArrClass); }

Arr* Arr_new_uld(std::int32_t up, std::int32_t low, std::uint32_t delta) {
    // Refusing up < low guarantees that a new array has at least one slot.
    if (up < low) {
        internalError("up >= low");
        return nullptr;
    }
    Arr* arr = newRecord<Arr>();
    if (!arr) return nullptr;
    arr->delta = delta;
    arr->low = low;
    arr->up = up;
    // One below low means that nothing was handed out yet: with low 1 this is 0, and the first
    // Arr_add tries index 1.
    arr->lastInd = static_cast<std::int32_t>(static_cast<std::int64_t>(low) - 1);
    arr->array.assign(static_cast<std::size_t>(static_cast<std::int64_t>(up) - low + 1), nullptr);
    return arr;
}

void Arr_del(Arr* arr, ObjDelFunc destructor) {
    if (!arr || !Arr_check(arr)) return;
    destroyAll(arr, destructor);
    delete arr;
}

long Arr_size(const Arr* arr) {
    return Arr_check(arr) ? static_cast<long>(static_cast<std::int64_t>(arr->up) - arr->low + 1) : 0;
}

Obj* Arr_e(const Arr* arr, std::int32_t index) {
    if (!Arr_check(arr)) return nullptr;
    // An index below low is reported, while one above up quietly yields null, just like an empty
    // slot.
    if (index < arr->low) {
        internalError("arr->low <= p && p <= arr->up");
        return nullptr;
    }
    if (index > arr->up) return nullptr;
    return arr->array[slot(arr, index)];
}

Obj* Arr_memInPos(const Arr* arr, std::int32_t index) { return Arr_e(arr, index); }

Arr* Arr_add(Arr* arr, Obj* object) {
    if (!Arr_check(arr)) return arr;
    if (!object) {
        internalError("obj != NULL");
        return arr;
    }
    // Holes below lastInd are not refilled. Slots above it may be occupied, because Arr_replace
    // stores without moving lastInd: with lastInd 2 and slot 3 filled that way, the record goes to
    // 4.
    std::int64_t index = static_cast<std::int64_t>(arr->lastInd) + 1;
    while (index <= arr->up && arr->array[slot(arr, static_cast<std::int32_t>(index))]) ++index;
    if (index > INT32_MAX) {
        internalError("newSize > arraySize && arr->delta != 0");
        return arr;
    }
    if (index > arr->up && !grow(arr, static_cast<std::int32_t>(index))) return arr;
    arr->array[slot(arr, static_cast<std::int32_t>(index))] = object;
    arr->lastInd = static_cast<std::int32_t>(index);
    ++arr->numItems;
    return arr;
}

// Returns lastInd, not the index used: filling a hole at 2 while lastInd is 5 returns 5. A refused
// call returns it unchanged.
std::int32_t Arr_addAt(Arr* arr, Obj* object, std::int32_t index, ObjDelFunc destructor) {
    if (!Arr_check(arr)) return 0;
    if (!(object && arr->low <= index)) {
        internalError("obj != NULL && arr->low <= ind");
        return arr->lastInd;
    }
    if (index > arr->up && !grow(arr, index)) return arr->lastInd;
    // Taken after grow, because resizing the vector can move its slots and leave an earlier
    // reference dangling.
    Obj*& place = arr->array[slot(arr, index)];
    if (place) {
        if (arr->delData && destructor) destructor(place);
        --arr->numItems;
    }
    place = object;
    ++arr->numItems;
    if (arr->lastInd < index) arr->lastInd = index;
    return arr->lastInd;
}

void Arr_clean(Arr* arr, ObjDelFunc destructor) {
    if (!Arr_check(arr)) return;
    destroyAll(arr, destructor);
    // Must follow destroyAll, which reads the old slots. One empty slot remains at low; delta is
    // kept, so the array can grow again from there unless delta is 0.
    arr->array.assign(1, nullptr);
    arr->up = arr->low;
    arr->numItems = 0;
    arr->lastInd = static_cast<std::int32_t>(static_cast<std::int64_t>(arr->low) - 1);
}

// Hands the previous occupant back undestroyed, so the caller takes charge of it. The index must
// already have a slot, as nothing grows here.
Obj* Arr_replace(Arr* arr, Obj* object, std::int32_t index) {
    if (!Arr_check(arr)) return nullptr;
    if (!(arr->low <= index && index <= arr->up && !arr->array.empty())) {
        internalError("arr->low <= ind && ind <= arr->up && arr->array != NULL");
        return nullptr;
    }
    Obj* old = arr->array[slot(arr, index)];
    arr->array[slot(arr, index)] = object;
    return old;
}

void Arr_setDelta(Arr* arr, std::uint32_t delta) {
    if (Arr_check(arr)) arr->delta = delta;
}

Obj* Arr_member(const Arr* arr, const Obj* object, std::int32_t* index, ObjEqFunc equal) {
    if (!Arr_check(arr)) return nullptr;
    if (!equal) {
        internalError("isEqualFunc != NULL");
        return nullptr;
    }
    // The 64-bit counter lets the loop end even when up is INT32_MAX.
    for (std::int64_t i = arr->low; i <= arr->up; ++i) {
        Obj* slotObject = arr->array[slot(arr, static_cast<std::int32_t>(i))];
        if (equal(slotObject, object)) {
            if (index) *index = static_cast<std::int32_t>(i);
            return slotObject;
        }
    }
    if (index) *index = static_cast<std::int32_t>(static_cast<std::int64_t>(arr->up) + 1);
    return nullptr;
}

Obj* Arr_mem(const Arr* arr, const Obj* object, ObjEqFunc equal) {
    return Arr_member(arr, object, nullptr, equal);
}

int Arr_hasMem(const Arr* arr, const Obj* object, ObjEqFunc equal) {
    return Arr_mem(arr, object, equal) ? 1 : 0;
}

std::int32_t Arr_memPos(const Arr* arr, const Obj* object, ObjEqFunc equal) {
    // Stays 0 when Arr_member gives up before searching.
    std::int32_t index = 0;
    Arr_member(arr, object, &index, equal);
    return index;
}

int Arr_eq(const Arr* a, const Arr* b, ObjEqFunc equal) {
    int head = Obj_eq(a, b, ArrClass);
    // Any result but 2 is final; 2 leaves the contents to be compared here.
    if (head != 2) return head;
    // Equal bounds also give both tables the same length, which the shared loop index relies on.
    if (a->low != b->low || a->up != b->up) return 0;
    if (!equal) {
        internalError("eqFunc != NULL");
        return 0;
    }
    for (std::size_t i = 0; i < a->array.size(); ++i) {
        const Obj* x = a->array[i];
        const Obj* y = b->array[i];
        if (!x != !y) return 0;
        // Two empty slots reach this call as well, so the function must accept null on both sides.
        if (!equal(x, y)) return 0;
    }
    return 1;
}

int Arr_prn(const Arr* arr, ObjPrnFunc printer) {
    if (!Arr_check(arr)) return 0;
    PrintOn_start();
    std::printf("Arr: isA=%d, delta=%lu, low=%ld, up=%ld, lastInd=%ld, numItems=%lu, delData=%d, array=",
                arr->isA, static_cast<unsigned long>(arr->delta), static_cast<long>(arr->low),
                static_cast<long>(arr->up), static_cast<long>(arr->lastInd),
                static_cast<unsigned long>(arr->numItems), arr->delData);
    for (std::int64_t i = arr->low; i <= arr->up; ++i) {
        Obj* object = arr->array[slot(arr, static_cast<std::int32_t>(i))];
        if (!object) continue;
        std::printf("\n\tpos=%ld:", static_cast<long>(i));
        if (!printer || !printer(object)) return 0;
    }
    std::fputs("\n", stdout);
    return PrintOn_end();
}

int ArrIter_check(const Obj* record) { return checkStamp(record, ArrIterClass); }

// Borrows the array, which must outlive the iterator. With low 1, up 4 and only index 3 occupied,
// cur starts at 3 and the first ArrIter_tnext moves it to 5, the end.
ArrIter* ArrIter_new(Arr* arr) {
    if (!Arr_check(arr)) return nullptr;
    ArrIter* it = newRecord<ArrIter>();
    if (!it) return nullptr;
    it->arr = arr;
    it->cur = nextOccupied(arr, arr->low);
    return it;
}

void ArrIter_del(ArrIter* iterator) {
    if (iterator && ArrIter_check(iterator)) delete iterator;
}

int ArrIter_cont(const ArrIter* iterator) {
    return ArrIter_check(iterator) && iterator->cur <= iterator->arr->up ? 1 : 0;
}

Obj* ArrIter_tnext(ArrIter* iterator) {
    if (!ArrIter_check(iterator)) return nullptr;
    const Arr* arr = iterator->arr;
    if (iterator->cur > arr->up) return nullptr;
    Obj* object = arr->array[slot(arr, iterator->cur)];
    iterator->cur = nextOccupied(arr, static_cast<std::int64_t>(iterator->cur) + 1);
    return object;
}

Obj* ArrIter_cur(const ArrIter* iterator) {
    if (!ArrIter_check(iterator)) return nullptr;
    const Arr* arr = iterator->arr;
    return iterator->cur > arr->up ? nullptr : arr->array[slot(arr, iterator->cur)];
}

std::int32_t ArrIter_curInd(const ArrIter* iterator) {
    return ArrIter_check(iterator) ? iterator->cur : 0;
}

ArrIter* ArrIter_restart(ArrIter* iterator) {
    if (ArrIter_check(iterator)) iterator->cur = nextOccupied(iterator->arr, iterator->arr->low);
    return iterator;
}

}  // namespace zarn
