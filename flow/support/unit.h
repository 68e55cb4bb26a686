// What every unit of the program model shares: the internal error that names
// the model unit ("source/prog", "source/lpf", ...) and the line of the
// failed check, and owning pointers that release a part with its record's
// own destructor.
#pragma once

#include <cstdint>
#include <memory>
#include <source_location>

#include "base/lst.h"
#include "base/object.h"
#include "flow/support/stamps.h"

namespace zarn {

// Units named in internal errors.
inline constexpr const char* unitProg = "source/prog";
inline constexpr const char* unitLpf = "source/lpf";
inline constexpr const char* unitLpfb = "source/lpfb";
inline constexpr const char* unitIns = "source/ins";
inline constexpr const char* unitLev = "source/lev";
inline constexpr const char* unitMod = "source/mod";
inline constexpr const char* unitStat = "source/stat";
inline constexpr const char* unitDes = "source/des";
inline constexpr const char* unitEnv = "source/env";
inline constexpr const char* unitNet = "source/net";
inline constexpr const char* unitUtil = "source/util";
inline constexpr const char* unitPage = "source/page";

// Internal error 10 with the unit, the caller's line and the reason. Fatal
// unless the exit mode is off; then it returns 0.
int Flow_internal(const char* unit, const char* reason,
                  std::source_location where = std::source_location::current());
// The class check of the model's records: 1 for a record with the stamp,
// else internal error 10 naming the unit with an empty reason, and 0.
[[nodiscard]] int Flow_checkStamp(const Obj* record, std::int32_t stamp, const char* unit,
                    std::source_location where = std::source_location::current());

// An owned part released by its record's destructor function.
template <auto Del>
struct DeleteWith {
    template <class T>
    void operator()(T* p) const noexcept {
        Del(p);
    }
};
template <class T, auto Del>
using Own = std::unique_ptr<T, DeleteWith<Del>>;

// Calls f with each record of the list in order, as a T (the list's
// element type); a null list has none.
template <class T = Obj, class F>
void Lst_each(const Lst* lst, F&& f) {
    if (!lst || !lst->len) return;
    for (LstElem* e = lst->last->next;; e = e->next) {
        f(static_cast<T*>(e->data));
        if (e == lst->last) return;
    }
}

// Whether f is true for some record of the list; stops at the first.
template <class T = Obj, class F>
[[nodiscard]] bool Lst_any(const Lst* lst, F&& f) {
    if (!lst || !lst->len) return false;
    for (LstElem* e = lst->last->next;; e = e->next) {
        if (f(static_cast<T*>(e->data))) return true;
        if (e == lst->last) return false;
    }
}

// The first record of the list for which f is true, or null.
template <class T = Obj, class F>
[[nodiscard]] T* Lst_find(const Lst* lst, F&& f) {
    T* found = nullptr;
    if (Lst_any<T>(lst, [&](T* record) { return f(record) && (found = record) != nullptr; })) return found;
    return nullptr;
}

// A look-up key: a record with only its key fields set, living to the end
// of the caller's full expression and handed to the list look-ups as a
// pointer (`ComLst_mem(coms, Com_key(7))`). Each key is its own, so no two
// look-ups share one and none outlives its use.
template <class T>
class SearchKey {
public:
    template <class Set>
    explicit SearchKey(Set&& set) {
        set(record_);
    }
    SearchKey(const SearchKey&) = delete;
    SearchKey& operator=(const SearchKey&) = delete;
    operator T*() { return &record_; }

private:
    T record_;
};

// A list that does not own its elements: releasing it leaves them alone.
void Lst_delShallow(Lst* lst);
Lst* Lst_newShallow();
using ShallowLst = Own<Lst, Lst_delShallow>;

}  // namespace zarn
