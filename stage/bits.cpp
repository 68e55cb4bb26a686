// Bit sets and packed bit sets. Spans carry their lengths, so every
// operation checks its reach against them: a caller's wrong count is
// reported as an internal error instead of touching memory beyond a row.
#include "stage/bits.h"

#include "stage/msg.h"
#include "stage/names.h"

namespace zarn {

namespace {

// Keeps sets of names as one bit or one byte per name, and converts, combines and compares them.
// Each operation finishes its span checks before its first write, and a failed check ends in a
// fatal message, so a bad count leaves the target unchanged. Bits_meet and Flags_meet take their
// length from Stage_names() instead of the caller.
[[noreturn]] void internal() { Msg_fatal(0, nullptr, systemInternal); }

// A count may equal the capacity, while an index in needBit must stay below it: for 3 bytes, n may
// be 24 but i at most 23.
void needBits(std::span<const unsigned char> b, int n) {
    if (n < 0 || static_cast<std::size_t>(n) > b.size() * 8) internal();
}

void needBit(std::span<const unsigned char> b, int i) {
    if (i < 0 || static_cast<std::size_t>(i) >= b.size() * 8) internal();
}

void needBytes(std::span<const unsigned char> b, int n) {
    if (n < 0 || static_cast<std::size_t>(n) > b.size()) internal();
}

// The null check is separate because a null target with n = 0 would pass both length checks.
void needTarget(std::span<unsigned char> a, std::span<const unsigned char> b, int n) {
    if (a.data() == nullptr) internal();
    needBytes(a, n);
    needBytes(b, n);
}

}  // namespace

int Bits_test(ConstPackedBits b, int i) {
    needBit(b, i);
    return (b[static_cast<std::size_t>(i) / 8] >> (i % 8)) & 1;
}

void Bits_set(PackedBits b, int i) {
    needBit(b, i);
    b[static_cast<std::size_t>(i) / 8] |= static_cast<unsigned char>(1u << (i % 8));
}

void Bits_clear(PackedBits b, int i) {
    needBit(b, i);
    b[static_cast<std::size_t>(i) / 8] &= static_cast<unsigned char>(~(1u << (i % 8)));
}

void Bits_or(PackedBits a, ConstPackedBits b, int n) {
    if (a.data() == nullptr) internal();
    needBits(a, n);
    needBits(b, n);
    for (int i = 0; i < n; ++i)
        if (Bits_test(b, i)) Bits_set(a, i);
}

int Bits_meet(ConstPackedBits a, ConstPackedBits b) {
    int P = Stage_names().packedLength();
    needBytes(a, P);
    needBytes(b, P);
    // Whole bytes are compared, so unused bits of the last byte count too; Bits_pack leaves them
    // zero.
    for (int j = 0; j < P; ++j)
        if ((a[static_cast<std::size_t>(j)] & b[static_cast<std::size_t>(j)]) != 0) return 1;
    return 0;
}

int Bits_meetN(ConstPackedBits a, ConstPackedBits b, int n) {
    needBits(a, n);
    needBits(b, n);
    for (int i = 0; i < n; ++i)
        if (Bits_test(a, i) && Bits_test(b, i)) return 1;
    return 0;
}

void Bits_pack(PackedBits b, ConstFlags f, int n) {
    needBits(b, n);
    needBytes(f, n);
    // Rounds up to whole bytes: for n = 10, two bytes are cleared and bits 10 to 15 stay zero.
    // Bits_set only adds bits, so without this old members would survive.
    for (int j = 0; j < (n + 7) / 8; ++j) b[static_cast<std::size_t>(j)] = 0;
    for (int i = 0; i < n; ++i)
        if (f[static_cast<std::size_t>(i)] != 0) Bits_set(b, i);
}

void Bits_unpack(Flags f, ConstPackedBits b, int n) {
    needBytes(f, n);
    needBits(b, n);
    for (int i = 0; i < n; ++i) f[static_cast<std::size_t>(i)] = static_cast<unsigned char>(Bits_test(b, i));
}

void Flags_union(Flags a, ConstFlags b, int n) {
    needTarget(a, b, n);
    for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) a[i] |= b[i];
}

void Flags_or(Flags a, ConstFlags b, int n) { Flags_union(a, b, n); }

void Flags_and(Flags a, ConstFlags b, int n) {
    needTarget(a, b, n);
    for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) a[i] &= b[i];
}

void Flags_intersect(Flags a, ConstFlags b, int n) { Flags_and(a, b, n); }

void Flags_andNot(Flags a, ConstFlags b, int n) {
    needTarget(a, b, n);
    for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) a[i] &= static_cast<unsigned char>(~b[i]);
}

// Takes any nonzero byte as set and leaves exactly 0 or 1, unlike the bitwise Flags_andNot: a = 2
// with b = 1 gives 0 here but 2 there.
void Flags_minus(Flags a, ConstFlags b, int n) {
    needTarget(a, b, n);
    for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) a[i] = (a[i] != 0 && b[i] == 0) ? 1 : 0;
}

int Flags_meet(ConstFlags a, ConstFlags b) {
    int T = Stage_names().T();
    needBytes(a, T);
    needBytes(b, T);
    for (std::size_t i = 0; i < static_cast<std::size_t>(T); ++i)
        if (a[i] != 0 && b[i] != 0) return 1;
    return 0;
}

}  // namespace zarn
