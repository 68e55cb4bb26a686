// The generic list. Elements form a ring: last->next is the front, so both
// ends are one step from `last`. Positions are 1-based. The binary form is in
// stored_forms.cpp.
#include "base/lst.h"

#include <cstdio>

namespace zarn {

namespace {

// The ring is reached through last alone, so an empty list, with last null, has no front.
LstElem* front(const Lst* lst) { return lst->last ? lst->last->next : nullptr; }

// The element at a position 1..len.
LstElem* elementAt(const Lst* lst, std::uint32_t position) {
    // Takes position - 1 steps. Callers check the range first: past len the walk would go round
    // the ring again, and an empty list has no element to step from.
    LstElem* e = front(lst);
    for (std::uint32_t i = 1; i < position; ++i) e = e->next;
    return e;
}

// Links a new element after `before` (null: the list is empty).
void linkAfter(Lst* lst, LstElem* before, LstElem* e) {
    if (!before) {
        // A single element is its own successor, which makes it front and last at once.
        e->next = e;
        lst->last = e;
    } else {
        // last stays put here, so an element linked after it is the new front; Lst_app moves last
        // itself to make it the end.
        e->next = before->next;
        before->next = e;
    }
    ++lst->len;
}

// Unlinks the element after `before` and returns its record.
Obj* unlinkAfter(Lst* lst, LstElem* before) {
    LstElem* e = before->next;
    if (e == before) {
        lst->last = nullptr;
    } else {
        before->next = e->next;
        if (lst->last == e) lst->last = before;
    }
    --lst->len;
    // The element is freed but its record is not; that passes to the caller.
    Obj* data = e->data;
    delete e;
    return data;
}

}  // namespace

LstElem* LstElem_new(Obj* data) {
    LstElem* e = newRecord<LstElem>();
    if (e) e->data = data;
    return e;
}

void LstElem_del(LstElem* element) {
    LstElem_check(element);
    delete element;
}

void LstElem_check(const Obj* record) {
    if (!(record && whatA(record) == LstElemClass)) internalError("le != NULL && whatA(le) == LstElemClass");
}

int Lst_check(const Obj* record) { return checkStamp(record, LstClass); }

Lst* Lst_new() { return newRecord<Lst>(); }

void Lst_del(Lst* lst, ObjDelFunc destructor) {
    if (!lst || !Lst_check(lst)) return;
    Lst_clean(lst, destructor);
    delete lst;
}

void Lst_clean(Lst* lst, ObjDelFunc destructor) {
    if (!Lst_check(lst) || !lst->last) return;
    // Records are destroyed only when delData is set and a destructor is given; otherwise they
    // stay alive and just the elements go.
    bool destroy = lst->delData && destructor;
    // The last element's record goes first, then the others from the front.
    LstElem* last = lst->last;
    if (destroy) destructor(last->data);
    // The last element itself is kept until the loop is over, because it leads to the front and
    // marks where the ring ends.
    LstElem* e = last->next;
    while (e != last) {
        LstElem* next = e->next;
        if (destroy) destructor(e->data);
        delete e;
        e = next;
    }
    delete last;
    lst->last = nullptr;
    lst->len = 0;
}

Lst* Lst_app(Lst* lst, Obj* object) {
    if (!Lst_check(lst)) return lst;
    LstElem* e = LstElem_new(object);
    if (!e) return lst;
    LstElem* before = lst->last;
    linkAfter(lst, before, e);
    // linkAfter has put the new element between the old last and the front; moving last onto it
    // turns it from front into end.
    lst->last = e;
    return lst;
}

Lst* Lst_insIn(Lst* lst, Obj* object, std::uint32_t position) {
    if (!Lst_check(lst)) return lst;
    if (position > lst->len) return Lst_app(lst, object);
    LstElem* e = LstElem_new(object);
    if (!e) return lst;
    // Positions 0 and 1 both mean the front, whose predecessor in the ring is last. In a, b, c
    // position 2 links after a and gives a, x, b, c.
    LstElem* before = position <= 1 ? lst->last : elementAt(lst, position - 1);
    linkAfter(lst, before, e);
    return lst;
}

Lst* Lst_add(Lst* lst, Obj* object, ObjLessFunc less) {
    if (!Lst_check(lst)) return lst;
    if (!object) {
        internalError("obj != NULL");
        return lst;
    }
    if (!less) {
        internalError("lessFunc != NULL");
        return lst;
    }
    if (lst->len == 0) return Lst_app(lst, object);
    // An equal record goes behind the only element here, but before its equals in the loop below.
    if (lst->len == 1) return less(object, front(lst)->data) ? Lst_insIn(lst, object, 1) : Lst_app(lst, object);
    std::uint32_t position = 1;
    for (LstElem* e = front(lst);; e = e->next, ++position) {
        // The list must already be in ascending order. Adding 5 to 2, 4, 6 passes 2 and 4, stops
        // at 6 and inserts at position 3.
        if (!less(e->data, object)) return Lst_insIn(lst, object, position);
        if (e == lst->last) return Lst_app(lst, object);
    }
}

Obj* Lst_getFrom(Lst* lst, std::uint32_t position) {
    if (!Lst_check(lst) || lst->len == 0) return nullptr;
    // A position past the end takes the last record and 0 takes the first, where Lst_memInPos
    // reports an error for both.
    if (position > lst->len) position = lst->len;
    LstElem* before = position <= 1 ? lst->last : elementAt(lst, position - 1);
    return unlinkAfter(lst, before);
}

Obj* Lst_getMem(Lst* lst, const Obj* object, ObjEqFunc equal) {
    if (!Lst_check(lst) || !lst->last) return nullptr;
    if (!equal) {
        internalError("isEqualFunc != NULL");
        return nullptr;
    }
    // The links run one way, so the search holds the element before the candidate, which
    // unlinkAfter needs. Starting at last makes the front the first candidate, and coming back to
    // last ends the round.
    LstElem* before = lst->last;
    do {
        if (equal(before->next->data, object)) return unlinkAfter(lst, before);
        before = before->next;
    } while (before != lst->last);
    return nullptr;
}

Obj* Lst_member(Lst* lst, const Obj* object, std::uint32_t* position, ObjEqFunc equal) {
    if (position) *position = 0;
    if (!Lst_check(lst)) return nullptr;
    if (!equal) {
        internalError("isEqualFunc != NULL");
        return nullptr;
    }
    std::uint32_t examined = 0;
    // The step to null after last gives the ring an end; an empty list starts at null.
    for (LstElem* e = front(lst); e; e = e == lst->last ? nullptr : e->next) {
        ++examined;
        if (equal(e->data, object)) {
            if (position) *position = examined;
            return e->data;
        }
    }
    // Absent: position 0, which no element has, so that an absent record is
    // not mistaken for the last one.
    return nullptr;
}

Obj* Lst_mem(Lst* lst, const Obj* object, ObjEqFunc equal) { return Lst_member(lst, object, nullptr, equal); }

int Lst_hasMem(Lst* lst, const Obj* object, ObjEqFunc equal) {
    // The position decides, not the returned record, so a stored null that equal accepts still
    // counts as present.
    std::uint32_t position = 0;
    Lst_member(lst, object, &position, equal);
    return position != 0 ? 1 : 0;
}

std::uint32_t Lst_memPos(Lst* lst, const Obj* object, ObjEqFunc equal) {
    std::uint32_t position = 0;
    Lst_member(lst, object, &position, equal);
    return position;
}

Obj* Lst_memInPos(Lst* lst, std::uint32_t position) {
    if (!Lst_check(lst)) return nullptr;
    if (position == 0 || position > lst->len) {
        internalError("Fals");
        return nullptr;
    }
    return elementAt(lst, position)->data;
}

Obj* Lst_replace(Lst* lst, Obj* object, std::uint32_t position) {
    if (!Lst_check(lst)) return nullptr;
    if (!(1 <= position && position <= lst->len)) {
        internalError("1 <= pos && pos <= lst->len");
        return nullptr;
    }
    LstElem* e = elementAt(lst, position);
    // The old record is handed back, not destroyed, whatever delData says.
    Obj* old = e->data;
    e->data = object;
    return old;
}

int Lst_eq(const Lst* a, const Lst* b, ObjEqFunc equal) {
    int head = Obj_eq(a, b, LstClass);
    // Any answer other than 2 from Obj_eq is final; 2 leaves the contents to be compared.
    if (head != 2) return head;
    if (a->len != b->len) return 0;
    if (!equal) {
        internalError("eqFunc != NULL");
        return 0;
    }
    LstElem* ea = front(a);
    LstElem* eb = front(b);
    for (std::uint32_t i = 0; i < a->len; ++i, ea = ea->next, eb = eb->next)
        if (!equal(ea->data, eb->data)) return 0;
    return 1;
}

int Lst_prn(const Lst* lst, ObjPrnFunc printer) {
    if (!Lst_check(lst)) return 0;
    PrintOn_start();
    std::printf("Lst: len=%lu, delData=%d\n", static_cast<unsigned long>(lst->len), lst->delData);
    std::uint32_t i = 0;
    for (LstElem* e = front(lst); e; e = e == lst->last ? nullptr : e->next, ++i) {
        std::fputs(i == 0 ? "\n\t" : ",\n\t", stdout);
        if (printer) printer(e->data);
    }
    if (lst->len) std::fputs("\n", stdout);
    return PrintOn_end();
}

Lst* Lst_as(Lst* dest, const Lst* source, ObjCopyFunc copier) {
    // Copies are added behind what dest already holds; it is not emptied first. A list a, b copied
    // into itself ends as a, b and a copy of each.
    if (!Lst_check(dest) || !Lst_check(source) || !copier) return dest;
    // Counted, so that copying a list into itself ends.
    std::uint32_t count = source->len;
    LstElem* e = front(source);
    for (std::uint32_t i = 0; i < count; ++i, e = e->next) Lst_app(dest, copier(e->data));
    return dest;
}

long Lst_storage(const Lst* lst, ObjStorageFunc storage) {
    if (!Lst_check(lst)) return 0;
    if (!storage) {
        internalError("storageFunc != NULL");
        return 0;
    }
    // An empty list counts 8; three records of 10 give 38.
    long total = 8;
    for (LstElem* e = front(lst); e; e = e == lst->last ? nullptr : e->next) total += storage(e->data);
    return total;
}

int LstIter_check(const Obj* record) { return checkStamp(record, LstIterClass); }

LstIter* LstIter_new(Lst* lst) {
    LstIter* it = newRecord<LstIter>();
    if (!it) return nullptr;
    // The iterator keeps the caller's list, not a copy, so the list must outlive it, and the
    // element in curElem must not be removed while it waits to be visited.
    it->lst = lst;
    it->curElem = lst ? front(lst) : nullptr;
    return it;
}

void LstIter_del(LstIter* iterator) {
    if (iterator && LstIter_check(iterator)) delete iterator;
}

int LstIter_cont(const LstIter* iterator) {
    return LstIter_check(iterator) && iterator->curElem ? 1 : 0;
}

Obj* LstIter_tnext(LstIter* iterator) {
    if (!LstIter_check(iterator)) return nullptr;
    // Gives the current record and then steps on, so LstIter_cont has to be asked first: a call
    // after the last record is reported as an error.
    LstElem* e = iterator->curElem;
    if (!e) {
        internalError("li->curElem != NULL");
        return nullptr;
    }
    // Checked against the list's last element as it is now, so elements
    // appended before the end is reached are still visited.
    iterator->curElem = e == iterator->lst->last ? nullptr : e->next;
    return e->data;
}

Obj* LstIter_cur(const LstIter* iterator) {
    if (!LstIter_check(iterator) || !iterator->curElem) return nullptr;
    return iterator->curElem->data;
}

LstIter* LstIter_restart(LstIter* iterator) {
    // Once curElem is null, records appended later are reached only after a restart, which begins
    // at the front as it is now.
    if (LstIter_check(iterator)) iterator->curElem = iterator->lst ? front(iterator->lst) : nullptr;
    return iterator;
}

}  // namespace zarn
