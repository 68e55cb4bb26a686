// Bit vectors: growth on set, the spare high bits of the last byte that the
// byte-wise operations see, and the shifts.
#include <set>

#include <gtest/gtest.h>

#include "base/libutil.h"

namespace zarn {
namespace {

// Reads through Vec_bit up to Vec_bits, so spare high bits of the last byte never show up in the
// result.
std::set<unsigned> setBits(const Vec* v) {
    std::set<unsigned> out;
    for (unsigned i = 0; i < Vec_bits(v); ++i)
        if (Vec_bit(v, i)) out.insert(i);
    return out;
}

// Indexes must stay below `bits` for the vector to have exactly that size, since Vec_set grows it
// otherwise. The caller deletes the result.
Vec* vecOf(std::uint32_t bits, std::initializer_list<unsigned> set) {
    Vec* v = Vec_new_bits(bits);
    for (unsigned i : set) Vec_set(v, i);
    return v;
}

TEST(VecTest, GrowsOnSetAndReadsZeroBeyondTheEnd) {
    Vec* v = vecOf(10, {0, 9});
    EXPECT_EQ(Vec_bytes(v), 2u);
    EXPECT_EQ(Vec_bit(v, 9), 1);
    EXPECT_EQ(Vec_bit(v, 10), 0);
    Vec_set(v, 20);
    EXPECT_EQ(Vec_bits(v), 21u);
    EXPECT_EQ(Vec_bytes(v), 3u);
    EXPECT_EQ(setBits(v), (std::set<unsigned>{0, 9, 20}));
    // Clearing grows too: index 30 gives 31 bits in 4 bytes, so byte 4 is the first one out of
    // range below.
    Vec_unset(v, 30);
    EXPECT_EQ(Vec_bits(v), 31u);
    EXPECT_EXIT(Vec_byte(v, 4), testing::ExitedWithCode(250), "n < Vec_bytes\\(v\\)");
    Vec_del(v);
    Vec_del(nullptr);
    Vec_del(Vec_null());
    EXPECT_EQ(Vec_bits(Vec_null()), 0u);
}

TEST(VecTest, SpareHighBitsAreSeenByByteOperationsOnly) {
    Vec* v = Vec_new_bits(10);
    Vec_neg(v);
    // Ten bits occupy two bytes, and the negation flips all 16 bits of them.
    EXPECT_EQ(Vec_numSet(v), 16u);
    EXPECT_EQ(Vec_bit(v, 12), 0);
    Vec_del(v);

    Vec* w = vecOf(16, {5});
    // Bit 5 lies in byte 0, which 3 bits still need, so it survives out of Vec_bit's reach.
    Vec_setSize(w, 3);
    EXPECT_EQ(Vec_bit(w, 5), 0);
    EXPECT_EQ(Vec_numSet(w), 1u) << "byte 0 is kept whole";
    EXPECT_EQ(Vec_hasSet(w), 1);
    Vec_del(w);
}

TEST(VecTest, BulkOperations) {
    Vec* dest = vecOf(20, {17});
    Vec* source = vecOf(8, {1});
    Vec_as_or(dest, source);
    EXPECT_EQ(setBits(dest), (std::set<unsigned>{1, 17}));
    // The source has one byte, so bytes 1 and 2 of dest become 0 and bit 17 goes, while the size
    // stays 20.
    Vec_as_and(dest, source);
    EXPECT_EQ(setBits(dest), (std::set<unsigned>{1}));
    EXPECT_EQ(Vec_bits(dest), 20u);
    Vec* empty = Vec_new();
    Vec_as_and(dest, empty);
    EXPECT_EQ(Vec_bits(dest), 0u);
    Vec_as_or(dest, source);
    EXPECT_EQ(Vec_bits(dest), 8u);
    Vec* copy = Vec_new_vec(source);
    EXPECT_EQ(Vec_eq(copy, source), 1);
    Vec_clean(copy);
    EXPECT_EQ(Vec_hasSet(copy), 0);
    for (Vec* v : {dest, source, empty, copy}) Vec_del(v);

    Vec* a = vecOf(5, {1});
    Vec* b = vecOf(5, {2});
    Vec* c = vecOf(4, {0, 1, 2, 3});
    EXPECT_EQ(Vec_eq(a, b), 0);
    Vec_set(b, 1);
    Vec_unset(b, 2);
    EXPECT_EQ(Vec_eq(a, b), 1);
    Vec* three = Vec_new_bits(3);
    // Only the bit counts are compared: 3 < 4 here, then 4 < 5 for c and a.
    EXPECT_EQ(Vec_ls(three, c), 1) << "whatever their bits";
    Vec_del(three);
    EXPECT_EQ(Vec_ls(c, a), 1);
    EXPECT_EQ(Vec_ls(a, c), 0);
    for (Vec* v : {a, b, c}) Vec_del(v);
}

TEST(VecTest, Shifts) {
    Vec* v = vecOf(4, {0, 3});
    // The highest set bit, 3, moves to 5, which makes the size 6.
    Vec_shiftLeft(v, 2);
    EXPECT_EQ(setBits(v), (std::set<unsigned>{2, 5}));
    EXPECT_EQ(Vec_bits(v), 6u);
    Vec_del(v);
    Vec* w = vecOf(6, {1, 3, 5});
    // Bit 1 falls off the low end, 3 and 5 become 1 and 3, and the size does not shrink.
    Vec_shiftRight(w, 2);
    EXPECT_EQ(setBits(w), (std::set<unsigned>{1, 3}));
    EXPECT_EQ(Vec_bits(w), 6u);
    testing::internal::CaptureStdout();
    Vec_prn(w);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "<Vec: bits=6, set=[1,3]>");
    Vec_del(w);
}

}  // namespace
}  // namespace zarn
