// Typed container families. For an element type X with the functions
// X_check, X_del, X_eq and X_prn, one macro generates the list family XLst
// (24 operations), the array family XArr (26) and the stack family XStk (8).
// Every record that goes in or comes out is handed to X_check, so a foreign
// record in a typed container is reported as an internal error. A typed list
// or stack is an Lst and a typed array an Arr: the families add no record.
//
// The work is done by ElementFamily below; the macros only give its members
// the system's names. X derives from Obj and declares, with these shapes,
//     int X_check(const Obj*);  void X_del(X*);
//     int X_eq(const X*, const X*);  int X_prn(const X*);
// and the macros are used inside namespace zarn after those declarations:
//     ZARN_LIST_FAMILY(Str)  ZARN_ARRAY_FAMILY(Str)  ZARN_STACK_FAMILY(Str)
#pragma once

#include <cstdint>

#include "base/arr.h"
#include "base/lst.h"
#include "base/str.h"
#include "base/vec.h"

namespace zarn {

// Puts a typed layer over the untyped containers: the template binds one element type to its four
// functions, and the macros give the resulting operations their names. A record on its way in
// passes Check before the container is touched, and one on its way out passes Check before it is
// cast to T. The static del, eq and prn adapt the element functions to the callback types the
// containers take. Nothing here holds state, so the container passed in carries all of it.
// Operations that need no element check forward straight to the generic functions.
template <class T, int (*Check)(const Obj*), void (*Del)(T*), int (*Eq)(const T*, const T*),
          int (*Prn)(const T*)>
struct ElementFamily {
    // Element functions in the generic containers' shape.
    static void del(Obj* o) { Del(static_cast<T*>(o)); }
    // The casts are unchecked, so both records must really be of type T. A null pointer stays null
    // through static_cast, which means that the empty slots Arr_member and Arr_eq pass along reach
    // Eq as null.
    static int eq(const Obj* a, const Obj* b) { return Eq(static_cast<const T*>(a), static_cast<const T*>(b)); }
    static int prn(const Obj* o) { return Prn(static_cast<const T*>(o)); }

    // A record handed to the element check: the typed record, or null
    // when the check failed and its report returned.
    static T* verified(Obj* o) { return Check(o) ? static_cast<T*>(o) : nullptr; }
    // For results where null is an ordinary answer, such as no match or an empty slot: null goes
    // through without Check being called. verified, by contrast, hands null to Check too, so it
    // suits calls where a record is expected. Choosing between the two decides whether an absent
    // record reaches the element check.
    static T* verifiedIfAny(Obj* o) { return o ? verified(o) : nullptr; }

    // List family.
    static Lst* lstApp(Lst* l, T* x) { return Check(x) ? Lst_app(l, x) : l; }
    // A record that fails Check is not inserted, and the same list comes back either way, so the
    // result does not tell the caller whether the list took the record.
    static Lst* lstInsIn(Lst* l, T* x, std::uint32_t pos) { return Check(x) ? Lst_insIn(l, x, pos) : l; }
    static T* lstGetFrom(Lst* l, std::uint32_t pos) { return verified(Lst_getFrom(l, pos)); }
    // No match is an ordinary outcome here, hence the variant that lets null through. The sought
    // record x is only compared, not stored.
    static T* lstGetMem(Lst* l, const T* x) { return verifiedIfAny(Lst_getMem(l, x, eq)); }
    // Null has more than one meaning here: x failed its check and the list was left alone,
    // Lst_replace itself gave null, or the record that came out failed its check.
    static T* lstReplace(Lst* l, T* x, std::uint32_t pos) {
        return Check(x) ? verifiedIfAny(Lst_replace(l, x, pos)) : nullptr;
    }
    static T* lstMember(Lst* l, const T* x, std::uint32_t* pos) {
        // Cleared before the check, so that a rejected x leaves the caller with 0 instead of an
        // old value; lstHasMem reads 0 as not found.
        if (pos) *pos = 0;
        return Check(x) ? verifiedIfAny(Lst_member(l, x, pos, eq)) : nullptr;
    }
    // Uses only the position that lstMember writes and ignores the record it returns.
    static std::uint32_t lstMemPos(Lst* l, const T* x) {
        std::uint32_t pos = 0;
        lstMember(l, x, &pos);
        return pos;
    }
    // Decides by position, which works because 0 is not used as a list position. The array family
    // cannot do the same: there 0 may be a real index and a failed search gives up + 1, so its
    // membership test looks at the returned record.
    static int lstHasMem(Lst* l, const T* x) { return lstMemPos(l, x) != 0 ? 1 : 0; }

    // Array family.
    static Arr* arrAdd(Arr* a, T* x) { return Check(x) ? Arr_add(a, x) : a; }
    // Passes del along, so a record already at ind is destroyed with Del when the array's delData
    // is non-zero. Otherwise the old record is left alive. A rejected x returns 0 and changes
    // nothing, but 0 can also be a genuine lastInd, for example after the first record is stored
    // at index 0.
    static std::int32_t arrAddAt(Arr* a, T* x, std::int32_t ind) {
        return Check(x) ? Arr_addAt(a, x, ind, del) : 0;
    }
    // The old record is not destroyed, unlike in arrAddAt; it passes to the caller.
    static T* arrReplace(Arr* a, T* x, std::int32_t ind) {
        return Check(x) ? verified(Arr_replace(a, x, ind)) : nullptr;
    }
    // When x fails its check, Arr_member is not called and ind is not written, so a caller that
    // reads ind afterwards must set it beforehand. lstMember differs in clearing its position
    // first.
    static T* arrMember(Arr* a, const T* x, std::int32_t* ind) {
        return Check(x) ? verifiedIfAny(Arr_member(a, x, ind, eq)) : nullptr;
    }
    static std::int32_t arrMemPos(Arr* a, const T* x) {
        // The starting value is the answer when x is rejected, because arrMember then leaves it
        // alone. With low 1 and up 5, a match at 3 gives 3, no match gives 6 and a rejected x
        // gives 0.
        std::int32_t ind = 0;
        arrMember(a, x, &ind);
        return ind;
    }
};

}  // namespace zarn

// Names the instantiation for X by pasting the suffixes onto it: for Str the arguments are Str,
// Str_check, Str_del, Str_eq and Str_prn. The functions are template arguments, not stored
// pointers, so they are fixed at compile time and a missing or differently shaped one stops the
// build. All three family macros go through this one, so a change to the template's parameters
// needs matching here only.
#define ZARN_ELEMENT_FAMILY_(X) ::zarn::ElementFamily<X, X##_check, X##_del, X##_eq, X##_prn>

// XLst is an alias and not a new type, so the compiler accepts a Str list where a Vec list is
// meant; only the element checks tell them apart at run time. The functions are inline so that
// several source files can include the header without duplicate definitions. X must be a plain
// identifier, since it is pasted into the new names. Ins and get are the positional operations
// fixed at position 1. Keep // comments out of the body: the backslash joins the lines first, and
// the comment would swallow the rest of the macro.
#define ZARN_LIST_FAMILY(X)                                                                          \
    using X##Lst = ::zarn::Lst;                                                                      \
    using X##LstIter = ::zarn::LstIter;                                                              \
    inline int X##Lst_check(const ::zarn::Obj* l) { return ::zarn::Lst_check(l); }                   \
    inline ::zarn::Lst* X##Lst_new() { return ::zarn::Lst_new(); }                                   \
    inline void X##Lst_del(::zarn::Lst* l) { ::zarn::Lst_del(l, ZARN_ELEMENT_FAMILY_(X)::del); }     \
    inline int X##Lst_eq(const ::zarn::Lst* a, const ::zarn::Lst* b) {                               \
        return ::zarn::Lst_eq(a, b, ZARN_ELEMENT_FAMILY_(X)::eq);                                    \
    }                                                                                                \
    inline int X##Lst_prn(const ::zarn::Lst* l) { return ::zarn::Lst_prn(l, ZARN_ELEMENT_FAMILY_(X)::prn); } \
    inline ::zarn::Lst* X##Lst_app(::zarn::Lst* l, X* x) { return ZARN_ELEMENT_FAMILY_(X)::lstApp(l, x); } \
    inline ::zarn::Lst* X##Lst_insIn(::zarn::Lst* l, X* x, std::uint32_t pos) {                      \
        return ZARN_ELEMENT_FAMILY_(X)::lstInsIn(l, x, pos);                                         \
    }                                                                                                \
    inline ::zarn::Lst* X##Lst_ins(::zarn::Lst* l, X* x) { return ZARN_ELEMENT_FAMILY_(X)::lstInsIn(l, x, 1); } \
    inline X* X##Lst_getFrom(::zarn::Lst* l, std::uint32_t pos) {                                    \
        return ZARN_ELEMENT_FAMILY_(X)::lstGetFrom(l, pos);                                          \
    }                                                                                                \
    inline X* X##Lst_get(::zarn::Lst* l) { return ZARN_ELEMENT_FAMILY_(X)::lstGetFrom(l, 1); }       \
    inline X* X##Lst_getMem(::zarn::Lst* l, const X* x) { return ZARN_ELEMENT_FAMILY_(X)::lstGetMem(l, x); } \
    inline X* X##Lst_replace(::zarn::Lst* l, X* x, std::uint32_t pos) {                              \
        return ZARN_ELEMENT_FAMILY_(X)::lstReplace(l, x, pos);                                       \
    }                                                                                                \
    inline void X##Lst_clean(::zarn::Lst* l) { ::zarn::Lst_clean(l, ZARN_ELEMENT_FAMILY_(X)::del); } \
    inline X* X##Lst_member(::zarn::Lst* l, const X* x, std::uint32_t* pos) {                        \
        return ZARN_ELEMENT_FAMILY_(X)::lstMember(l, x, pos);                                        \
    }                                                                                                \
    inline X* X##Lst_mem(::zarn::Lst* l, const X* x) { return ZARN_ELEMENT_FAMILY_(X)::lstMember(l, x, nullptr); } \
    inline std::uint32_t X##Lst_memPos(::zarn::Lst* l, const X* x) {                                 \
        return ZARN_ELEMENT_FAMILY_(X)::lstMemPos(l, x);                                             \
    }                                                                                                \
    inline int X##Lst_hasMem(::zarn::Lst* l, const X* x) { return ZARN_ELEMENT_FAMILY_(X)::lstHasMem(l, x); } \
    inline X* X##Lst_memInPos(::zarn::Lst* l, std::uint32_t pos) {                                   \
        return ZARN_ELEMENT_FAMILY_(X)::verifiedIfAny(::zarn::Lst_memInPos(l, pos));                 \
    }                                                                                                \
    inline ::zarn::LstIter* X##LstIter_new(::zarn::Lst* l) { return ::zarn::LstIter_new(l); }        \
    inline void X##LstIter_del(::zarn::LstIter* it) { ::zarn::LstIter_del(it); }                     \
    inline int X##LstIter_cont(const ::zarn::LstIter* it) { return ::zarn::LstIter_cont(it); }       \
    inline X* X##LstIter_tnext(::zarn::LstIter* it) {                                                \
        return ZARN_ELEMENT_FAMILY_(X)::verified(::zarn::LstIter_tnext(it));                         \
    }                                                                                                \
    inline X* X##LstIter_cur(const ::zarn::LstIter* it) {                                            \
        return ZARN_ELEMENT_FAMILY_(X)::verified(::zarn::LstIter_cur(it));                           \
    }                                                                                                \
    inline ::zarn::LstIter* X##LstIter_restart(::zarn::LstIter* it) { return ::zarn::LstIter_restart(it); }

// The short constructors pass delta 0, giving a fixed size, and new_u also sets low to 0.
// StrArr_new_u(9) therefore has ten slots, 0 to 9, and an eleventh StrArr_add is reported as an
// internal error unless StrArr_setDelta's generic counterpart, Arr_setDelta, was given a non-zero
// step before. The upper bound comes first in the argument lists. numItems reads the field without
// Arr_check, so it needs a valid array. Lookups by index let an empty slot through as null, while
// the iterator's records go to the element check even when null, as happens past the end.
#define ZARN_ARRAY_FAMILY(X)                                                                         \
    using X##Arr = ::zarn::Arr;                                                                      \
    using X##ArrIter = ::zarn::ArrIter;                                                              \
    inline int X##Arr_check(const ::zarn::Obj* a) { return ::zarn::Arr_check(a); }                   \
    inline ::zarn::Arr* X##Arr_new_uld(std::int32_t up, std::int32_t low, std::uint32_t delta) {     \
        return ::zarn::Arr_new_uld(up, low, delta);                                                  \
    }                                                                                                \
    inline ::zarn::Arr* X##Arr_new_ul(std::int32_t up, std::int32_t low) { return ::zarn::Arr_new_uld(up, low, 0); } \
    inline ::zarn::Arr* X##Arr_new_u(std::int32_t up) { return ::zarn::Arr_new_uld(up, 0, 0); }      \
    inline void X##Arr_del(::zarn::Arr* a) { ::zarn::Arr_del(a, ZARN_ELEMENT_FAMILY_(X)::del); }     \
    inline X* X##Arr_e(const ::zarn::Arr* a, std::int32_t ind) {                                     \
        return ZARN_ELEMENT_FAMILY_(X)::verifiedIfAny(::zarn::Arr_e(a, ind));                        \
    }                                                                                                \
    inline long X##Arr_size(const ::zarn::Arr* a) { return ::zarn::Arr_size(a); }                    \
    inline std::uint32_t X##Arr_numItems(const ::zarn::Arr* a) { return a->numItems; }              \
    inline ::zarn::Arr* X##Arr_add(::zarn::Arr* a, X* x) { return ZARN_ELEMENT_FAMILY_(X)::arrAdd(a, x); } \
    inline std::int32_t X##Arr_addAt(::zarn::Arr* a, X* x, std::int32_t ind) {                      \
        return ZARN_ELEMENT_FAMILY_(X)::arrAddAt(a, x, ind);                                         \
    }                                                                                                \
    inline void X##Arr_clean(::zarn::Arr* a) { ::zarn::Arr_clean(a, ZARN_ELEMENT_FAMILY_(X)::del); } \
    inline X* X##Arr_replace(::zarn::Arr* a, X* x, std::int32_t ind) {                               \
        return ZARN_ELEMENT_FAMILY_(X)::arrReplace(a, x, ind);                                       \
    }                                                                                                \
    inline int X##Arr_eq(const ::zarn::Arr* a, const ::zarn::Arr* b) {                               \
        return ::zarn::Arr_eq(a, b, ZARN_ELEMENT_FAMILY_(X)::eq);                                    \
    }                                                                                                \
    inline int X##Arr_prn(const ::zarn::Arr* a) { return ::zarn::Arr_prn(a, ZARN_ELEMENT_FAMILY_(X)::prn); } \
    inline X* X##Arr_member(::zarn::Arr* a, const X* x, std::int32_t* ind) {                         \
        return ZARN_ELEMENT_FAMILY_(X)::arrMember(a, x, ind);                                        \
    }                                                                                                \
    inline X* X##Arr_mem(::zarn::Arr* a, const X* x) { return ZARN_ELEMENT_FAMILY_(X)::arrMember(a, x, nullptr); } \
    inline std::int32_t X##Arr_memPos(::zarn::Arr* a, const X* x) {                                  \
        return ZARN_ELEMENT_FAMILY_(X)::arrMemPos(a, x);                                             \
    }                                                                                                \
    inline int X##Arr_hasMem(::zarn::Arr* a, const X* x) {                                           \
        return ZARN_ELEMENT_FAMILY_(X)::arrMember(a, x, nullptr) ? 1 : 0;                            \
    }                                                                                                \
    inline X* X##Arr_memInPos(const ::zarn::Arr* a, std::int32_t ind) {                              \
        return ZARN_ELEMENT_FAMILY_(X)::verifiedIfAny(::zarn::Arr_memInPos(a, ind));                 \
    }                                                                                                \
    inline ::zarn::ArrIter* X##ArrIter_new(::zarn::Arr* a) { return ::zarn::ArrIter_new(a); }        \
    inline void X##ArrIter_del(::zarn::ArrIter* it) { ::zarn::ArrIter_del(it); }                     \
    inline std::int32_t X##ArrIter_curInd(const ::zarn::ArrIter* it) { return ::zarn::ArrIter_curInd(it); } \
    inline int X##ArrIter_cont(const ::zarn::ArrIter* it) { return ::zarn::ArrIter_cont(it); }       \
    inline X* X##ArrIter_tnext(::zarn::ArrIter* it) {                                                \
        return ZARN_ELEMENT_FAMILY_(X)::verified(::zarn::ArrIter_tnext(it));                         \
    }                                                                                                \
    inline X* X##ArrIter_cur(const ::zarn::ArrIter* it) {                                            \
        return ZARN_ELEMENT_FAMILY_(X)::verified(::zarn::ArrIter_cur(it));                           \
    }                                                                                                \
    inline ::zarn::ArrIter* X##ArrIter_restart(::zarn::ArrIter* it) { return ::zarn::ArrIter_restart(it); }

// Push, pop and top all work at position 1 of an ordinary list, so they must keep using the same
// end: a record pushed at 1 is the one the next top or pop asks for. Top goes through Lst_memInPos
// and pop through Lst_getFrom, and both hand their result to the element check even when it is
// null, so test the length first where the stack may be empty. The length is read straight from
// the list without Lst_check and needs a valid pointer. The names end in Stk, so a type can have
// both this family and the list family.
#define ZARN_STACK_FAMILY(X)                                                                         \
    using X##Stk = ::zarn::Lst;                                                                      \
    inline int X##Stk_check(const ::zarn::Obj* l) { return ::zarn::Lst_check(l); }                   \
    inline ::zarn::Lst* X##Stk_new() { return ::zarn::Lst_new(); }                                   \
    inline void X##Stk_del(::zarn::Lst* l) { ::zarn::Lst_del(l, ZARN_ELEMENT_FAMILY_(X)::del); }     \
    inline ::zarn::Lst* X##Stk_push(::zarn::Lst* l, X* x) { return ZARN_ELEMENT_FAMILY_(X)::lstInsIn(l, x, 1); } \
    inline X* X##Stk_pop(::zarn::Lst* l) { return ZARN_ELEMENT_FAMILY_(X)::lstGetFrom(l, 1); }       \
    inline X* X##Stk_top(::zarn::Lst* l) {                                                           \
        return ZARN_ELEMENT_FAMILY_(X)::verified(::zarn::Lst_memInPos(l, 1));                        \
    }                                                                                                \
    inline std::uint32_t X##Stk_len(const ::zarn::Lst* l) { return l->len; }                        \
    inline void X##Stk_clean(::zarn::Lst* l) { ::zarn::Lst_clean(l, ZARN_ELEMENT_FAMILY_(X)::del); }

namespace zarn {

// The instances of this library.
ZARN_LIST_FAMILY(Str)
ZARN_ARRAY_FAMILY(Str)
ZARN_STACK_FAMILY(Str)
ZARN_LIST_FAMILY(Vec)
ZARN_ARRAY_FAMILY(Vec)

}  // namespace zarn
