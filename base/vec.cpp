// Bit vectors. The binary form is in stored_forms.cpp.
#include "base/vec.h"

#include <algorithm>
#include <bit>
#include <cstdio>

namespace zarn {

namespace {

// Rounds up: 0 bits need 0 bytes, 8 need 1 and 9 need 2. The 64-bit parameter keeps bits + 7 from
// wrapping for counts near UINT32_MAX.
std::size_t byteCount(std::uint64_t bits) { return static_cast<std::size_t>((bits + 7) / 8); }

// Bits are numbered by uint32; a vector cannot grow past that numbering.
bool fitsAfter(std::uint64_t index) {
    // UINT32_MAX itself is refused because the size it needs, index + 1, would wrap to 0.
    if (index < UINT32_MAX) return true;
    internalError("index < UINT32_MAX");
    return false;
}

}  // namespace

int Vec_check(const Obj* record) { return checkStamp(record, VecClass); }

Vec* Vec_new() { return newRecord<Vec>(); }

Vec* Vec_new_bits(std::uint32_t n) {
    Vec* v = newRecord<Vec>();
    if (v) {
        v->bits = n;
        v->data.assign(byteCount(n), 0);
    }
    return v;
}

// The new vector has no bytes, so a source with bytes makes Vec_as resize it to the source's exact
// bit count.
Vec* Vec_new_vec(const Vec* source) {
    if (!Vec_check(source)) return nullptr;
    Vec* v = Vec_new();
    if (v) Vec_as(v, source);
    return v;
}

void Vec_del(Vec* v) {
    if (!v || v == Vec_null() || !Vec_check(v)) return;
    delete v;
}

// Created on the first call and shared by every later one, which is why Vec_del must leave it
// alone.
Vec* Vec_null() {
    static Vec* const shared = new Vec();
    return shared;
}

std::uint32_t Vec_size(const Vec* v) { return Vec_check(v) ? v->bits : 0; }
std::uint32_t Vec_bits(const Vec* v) { return Vec_size(v); }
std::uint32_t Vec_bytes(const Vec* v) { return Vec_check(v) ? static_cast<std::uint32_t>(byteCount(v->bits)) : 0; }

int Vec_bit(const Vec* v, std::uint32_t index) {
    if (!Vec_check(v) || index >= v->bits) return 0;
    return (v->data[index / 8] >> (index % 8)) & 1;
}

// The pointer goes into the vector's own storage, so a later growth can invalidate it. The limit
// is the byte count, so the spare high bits are reachable here.
std::uint8_t* Vec_byte(Vec* v, std::uint32_t n) {
    if (!Vec_check(v)) return nullptr;
    if (n >= Vec_bytes(v)) {
        internalError("n < Vec_bytes(v)");
        return nullptr;
    }
    return &v->data[n];
}

// Grows to exactly index + 1 bits: setting bit 20 of a 10-bit vector gives 21 bits in 3 bytes. An
// index that fitsAfter refuses leaves the vector unchanged.
Vec* Vec_set(Vec* v, std::uint32_t index) {
    if (!Vec_check(v)) return v;
    if (index >= v->bits) {
        if (!fitsAfter(index)) return v;
        Vec_setSize(v, index + 1);
    }
    v->data[index / 8] = static_cast<std::uint8_t>(v->data[index / 8] | (1u << (index % 8)));
    return v;
}

Vec* Vec_unset(Vec* v, std::uint32_t index) {
    if (!Vec_check(v)) return v;
    if (index >= v->bits) {
        if (!fitsAfter(index)) return v;
        Vec_setSize(v, index + 1);
    }
    v->data[index / 8] = static_cast<std::uint8_t>(v->data[index / 8] & ~(1u << (index % 8)));
    return v;
}

Vec* Vec_setSize(Vec* v, std::uint32_t n) {
    if (!Vec_check(v) || n == v->bits) return v;
    // Whole bytes are kept, so the spare high bits of a shortened last byte
    // stay as they were.
    v->data.resize(byteCount(n), 0);
    // Growing again makes kept spare bits readable: with bit 5 set, a cut to 3 bits and a return
    // to 8 shows bit 5 again.
    v->bits = n;
    return v;
}

Vec* Vec_clean(Vec* v) {
    if (Vec_check(v)) std::fill(v->data.begin(), v->data.end(), 0);
    return v;
}

Vec* Vec_as(Vec* dest, const Vec* source) {
    if (!Vec_check(dest) || !Vec_check(source) || dest == source) return dest;
    if (dest->data.size() != source->data.size()) Vec_setSize(dest, source->bits);
    // Both byte counts are equal by now, so the copy fills dest exactly, spare bits included.
    std::copy(source->data.begin(), source->data.end(), dest->data.begin());
    return dest;
}

Vec* Vec_as_or(Vec* dest, const Vec* source) {
    if (!Vec_check(dest) || !Vec_check(source) || source->data.empty()) return dest;
    // Growth comes before the loop so that dest->data[k] exists for each source byte; a longer
    // dest keeps its remaining bytes.
    if (dest->data.size() < source->data.size()) Vec_setSize(dest, source->bits);
    for (std::size_t k = 0; k < source->data.size(); ++k) dest->data[k] |= source->data[k];
    return dest;
}

// A shorter source counts as continued with zeros, so the bytes of dest beyond it are cleared but
// its size stays. A source without bytes instead cuts dest to 0 bits.
Vec* Vec_as_and(Vec* dest, const Vec* source) {
    if (!Vec_check(dest) || !Vec_check(source)) return dest;
    if (source->data.empty()) return Vec_setSize(dest, 0);
    if (dest->data.size() < source->data.size()) Vec_setSize(dest, source->bits);
    for (std::size_t k = 0; k < dest->data.size(); ++k)
        dest->data[k] = k < source->data.size() ? static_cast<std::uint8_t>(dest->data[k] & source->data[k]) : 0;
    return dest;
}

Vec* Vec_neg(Vec* v) {
    if (Vec_check(v))
        for (auto& byte : v->data) byte = static_cast<std::uint8_t>(~byte);
    return v;
}

// Counts whole bytes, so the result can exceed Vec_bits: a negated 10-bit zero vector gives 16.
std::uint32_t Vec_numSet(const Vec* v) {
    if (!Vec_check(v)) return 0;
    std::uint32_t count = 0;
    for (auto byte : v->data) count += static_cast<std::uint32_t>(std::popcount(byte));
    return count;
}

int Vec_hasSet(const Vec* v) {
    if (!Vec_check(v)) return 0;
    return std::any_of(v->data.begin(), v->data.end(), [](std::uint8_t byte) { return byte != 0; }) ? 1 : 0;
}

int Vec_eq(const Vec* a, const Vec* b) {
    int head = Obj_eq(a, b, VecClass);
    // Any answer of Obj_eq other than 2 is final; only 2 leads on to comparing the contents.
    if (head != 2) return head;
    if (a->bits != b->bits) return 0;
    // Spare high bits take part, so vectors that agree in every readable bit can still differ.
    return a->data == b->data ? 1 : 0;
}

int Vec_ls(const Vec* a, const Vec* b) {
    if (!Vec_check(a) || !Vec_check(b)) return 0;
    return a->bits < b->bits ? 1 : 0;
}

Vec* Vec_shiftLeft(Vec* v, std::uint32_t k) {
    if (!Vec_check(v) || k == 0) return v;
    // The signed type leaves room for -1, meaning that no readable bit is set; the vector then
    // keeps its size.
    std::int64_t highest = -1;
    for (std::uint32_t i = 0; i < v->bits; ++i)
        if (Vec_bit(v, i)) highest = i;
    if (highest < 0) return v;
    std::uint64_t top = static_cast<std::uint64_t>(highest) + k;
    if (!fitsAfter(top)) return v;
    // Sized one short of the final length: Vec_set on the highest bit's new place adds the last
    // bit. With bits 0 and 3 shifted by 2, top is 5, and setting bit 5 gives size 6.
    Vec_setSize(v, static_cast<std::uint32_t>(top));
    // Runs downwards because a moved bit lands above the current index; going up would meet it
    // again and move it twice.
    for (std::int64_t i = static_cast<std::int64_t>(top) - 1; i >= 0; --i) {
        auto from = static_cast<std::uint32_t>(i);
        if (Vec_bit(v, from)) {
            Vec_set(v, from + k);
            Vec_unset(v, from);
        }
    }
    return v;
}

Vec* Vec_shiftRight(Vec* v, std::uint32_t k) {
    if (!Vec_check(v) || k == 0) return v;
    // Runs upwards because a moved bit lands below the current index, where the loop has already
    // passed. The size stays as it was.
    for (std::uint32_t i = 0; i < v->bits; ++i) {
        if (!Vec_bit(v, i)) continue;
        // Bits below k have no new place and are only cleared.
        if (i >= k) Vec_set(v, i - k);
        Vec_unset(v, i);
    }
    return v;
}

int Vec_prn(const Vec* v) {
    if (!Vec_check(v)) return 0;
    PrintOn_start();
    std::printf("Vec: bits=%ld, set=[", static_cast<long>(v->bits));
    const char* separator = "";
    for (std::uint32_t i = 0; i < v->bits; ++i) {
        if (!Vec_bit(v, i)) continue;
        std::printf("%s%ld", separator, static_cast<long>(i));
        separator = ",";
    }
    std::fputs("]", stdout);
    return PrintOn_end();
}

// The 8 equals the size of the two int32 values that open the binary form described in vec.h. A
// record that fails Vec_check also yields 8, as its byte count is 0.
long Vec_storage(const Vec* v) { return static_cast<long>(Vec_bytes(v)) + 8; }

}  // namespace zarn
