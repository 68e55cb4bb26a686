// Vec, the growable bit vector: bit i is the bit of value 1 << (i % 8) of
// byte i / 8. Setting or clearing a bit beyond the end grows the vector;
// reading one gives 0. The byte-wise operations and the binary form see the
// spare high bits of the last byte, the bit-wise ones do not.
#pragma once

#include <cstdint>
#include <vector>

#include "base/object.h"

namespace zarn {

struct FS;

struct Vec : Obj {
    std::uint32_t bits = 0;
    std::vector<std::uint8_t> data;  // (bits + 7) / 8 bytes

    Vec() : Obj(VecClass) {}
};

int Vec_check(const Obj* record);
Vec* Vec_new();
Vec* Vec_new_bits(std::uint32_t n);
Vec* Vec_new_vec(const Vec* source);
void Vec_del(Vec* v);  // null and the shared empty vector are left alone
Vec* Vec_null();
std::uint32_t Vec_size(const Vec* v);
std::uint32_t Vec_bits(const Vec* v);
std::uint32_t Vec_bytes(const Vec* v);
int Vec_bit(const Vec* v, std::uint32_t index);
std::uint8_t* Vec_byte(Vec* v, std::uint32_t n);
Vec* Vec_set(Vec* v, std::uint32_t index);
Vec* Vec_unset(Vec* v, std::uint32_t index);
Vec* Vec_setSize(Vec* v, std::uint32_t n);
Vec* Vec_clean(Vec* v);
Vec* Vec_as(Vec* dest, const Vec* source);
Vec* Vec_as_or(Vec* dest, const Vec* source);
Vec* Vec_as_and(Vec* dest, const Vec* source);
Vec* Vec_neg(Vec* v);
std::uint32_t Vec_numSet(const Vec* v);
int Vec_hasSet(const Vec* v);
int Vec_eq(const Vec* a, const Vec* b);
int Vec_ls(const Vec* a, const Vec* b);
Vec* Vec_shiftLeft(Vec* v, std::uint32_t k);
Vec* Vec_shiftRight(Vec* v, std::uint32_t k);
int Vec_prn(const Vec* v);
long Vec_storage(const Vec* v);
// Binary form: int32 7, int32 bit count (0 when no bit is set), the bytes.
int Vec_wrt(const Vec* v, FS* fs);
Vec* Vec_rd(FS* fs);

}  // namespace zarn
