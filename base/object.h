// Class-stamped records: every record of the foundation library and of the
// libraries built on it begins with an int32 class stamp `isA`, so a misused
// pointer is caught by a stamp check instead of being used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <source_location>
#include <utility>

#include "base/berror.h"

namespace zarn {

// Stamps of this library. Libraries and programs built on it number their
// own classes from 256 upwards.
enum ClassStamp : std::int32_t {
    NoClass = -1,  // passed to the allocators: no stamp is set
    LstElemClass = 1,
    LstClass = 2,
    LstIterClass = 3,
    ArrClass = 4,
    ArrIterClass = 5,
    StrClass = 6,
    VecClass = 7,
    PathClass = 8,
    FSClass = 9,
    FirstUserClass = 256,
};

// The common head of every record.
struct Obj {
    std::int32_t isA = 0;

    Obj() = default;
    explicit Obj(std::int32_t stamp) : isA(stamp) {}
};

inline std::int32_t whatA(const Obj* record) { return record->isA; }

// A zero-filled block of plain data whose first word is the stamp (unless the
// stamp is NoClass). Released with deleteOf. Out of memory reports code 0.
void* newOf(std::size_t size, std::int32_t stamp);
// A zero-filled table of count elements; the first word of each gets the stamp.
void* newArrayOf(std::size_t elementSize, std::size_t count, std::int32_t stamp);
// Releases a block of newOf, newArrayOf or newRealloc; null is ignored.
void deleteOf(void* block);
void* newRealloc(void* block, std::size_t size);

// A record with constructors: `new T(args...)`, with out of memory reported
// as code 0. Null when that report returns.
template <class T, class... Args>
T* newRecord(Args&&... args) {
    try {
        return new T(std::forward<Args>(args)...);
    } catch (const std::bad_alloc&) {
        Err_prn(ErrOutOfMemory);
        return nullptr;
    }
}

// First step of every equality: 1 both null, 0 one null or stamps differing
// from each other or from `stamp`, 2 both records of that class.
int Obj_eq(const Obj* a, const Obj* b, std::int32_t stamp);

// The brackets of every debug printer; 1 when the character was written.
int PrintOn_start();
int PrintOn_end();

// The usual stamp check: 1 when the record is non-null and carries the stamp,
// else an internal error naming the site of the check, and 0.
int checkStamp(const Obj* record, std::int32_t stamp,
               std::source_location where = std::source_location::current());

}  // namespace zarn
