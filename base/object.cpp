// Allocation, equality head and printer brackets shared by every class.
#include "base/object.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zarn {

namespace {

// Hands out zero-filled heap blocks whose elements begin with a class stamp, and checks that stamp
// when a record is used. The stamp is copied to offset 0 only when the element has room for an
// int32, so smaller elements stay unstamped. Failed allocations are reported through Err_prn and
// give null.
void stampBlock(void* block, std::size_t size, std::int32_t stamp) {
    if (stamp != NoClass && size >= sizeof stamp) std::memcpy(block, &stamp, sizeof stamp);
}

}  // namespace

void* newOf(std::size_t size, std::int32_t stamp) {
    void* block = std::calloc(1, size ? size : 1);
    if (!block) {
        Err_prn(ErrOutOfMemory);
        return nullptr;
    }
    stampBlock(block, size, stamp);
    return block;
}

void* newArrayOf(std::size_t elementSize, std::size_t count, std::int32_t stamp) {
    std::size_t bytes = elementSize * count;
    // Dividing back exposes a wrapped product: with a 64-bit size_t, 16 * 2^60 wraps to 0, and 0 /
    // 16 differs from the count.
    if (elementSize != 0 && bytes / elementSize != count) {
        Err_prn(ErrOutOfMemory);
        return nullptr;
    }
    void* block = std::calloc(1, bytes ? bytes : 1);
    if (!block) {
        Err_prn(ErrOutOfMemory);
        return nullptr;
    }
    for (std::size_t i = 0; i < count && stamp != NoClass; ++i)
        stampBlock(static_cast<char*>(block) + i * elementSize, elementSize, stamp);
    return block;
}

void deleteOf(void* block) { std::free(block); }

// On failure the old block stays allocated and still belongs to the caller, so its pointer must
// not be overwritten before the result is tested. Bytes gained by growing are not zeroed.
void* newRealloc(void* block, std::size_t size) {
    void* grown = std::realloc(block, size ? size : 1);
    if (!grown) Err_prn(ErrOutOfMemory);
    return grown;
}

int Obj_eq(const Obj* a, const Obj* b, std::int32_t stamp) {
    if (!a && !b) return 1;
    if (!a || !b) return 0;
    if (a->isA != b->isA || a->isA != stamp) return 0;
    return 2;
}

int PrintOn_start() { return std::printf("<") > 0 ? 1 : 0; }
int PrintOn_end() { return std::printf(">") > 0 ? 1 : 0; }

int checkStamp(const Obj* record, std::int32_t stamp, std::source_location where) {
    if (record && record->isA == stamp) return 1;
    internalError("", where);
    return 0;
}

}  // namespace zarn
