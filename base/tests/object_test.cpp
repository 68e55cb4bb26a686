// Class-stamped records: allocation with stamps, the equality head, the
// printer brackets and the stamp check.
#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include "base/libutil.h"

namespace zarn {
namespace {

// A stamp of -1 stands for no stamp: the first word stays zero like the twelve bytes after it. The
// value 300 does not fit in one byte, so it shows that the whole 32-bit word is written.
TEST(ObjectTest, NewOfStampsTheFirstWordOnly) {
    struct Case { std::int32_t stamp; std::int32_t firstWord; };
    for (Case c : {Case{-1, 0}, Case{7, 7}, Case{300, 300}}) {
        auto* block = static_cast<unsigned char*>(newOf(16, c.stamp));
        ASSERT_NE(block, nullptr);
        std::int32_t first;
        std::memcpy(&first, block, sizeof first);
        EXPECT_EQ(first, c.firstWord);
        for (int i = 4; i < 16; ++i) EXPECT_EQ(block[i], 0) << "byte " << i;
        deleteOf(block);
    }
    deleteOf(nullptr);

    // Three records of 8 bytes in one block: the stamp must open each of them, at offsets 0, 8 and
    // 16, not just the block.
    auto* table = static_cast<unsigned char*>(newArrayOf(8, 3, 9));
    for (int i = 0; i < 3; ++i) {
        std::int32_t word;
        std::memcpy(&word, table + 8 * i, sizeof word);
        EXPECT_EQ(word, 9);
    }
    deleteOf(table);
}

TEST(ObjectTest, ObjEqHead) {
    Str a, b;
    Vec v;
    // Answers 1 and 0 are final, for two nulls and for a null or a stamp that does not fit. Two
    // distinct records of the given class yield 2, which a caller can tell from both.
    EXPECT_EQ(Obj_eq(nullptr, nullptr, StrClass), 1);
    EXPECT_EQ(Obj_eq(&a, nullptr, StrClass), 0);
    EXPECT_EQ(Obj_eq(nullptr, &a, StrClass), 0);
    EXPECT_EQ(Obj_eq(&a, &v, StrClass), 0);
    EXPECT_EQ(Obj_eq(&a, &b, VecClass), 0) << "equal stamps other than the given one";
    EXPECT_EQ(Obj_eq(&a, &b, StrClass), 2);
}

TEST(ObjectTest, PrinterBracketsTheDump) {
    Str* s = Str_new_s("abc");
    testing::internal::CaptureStdout();
    EXPECT_EQ(Str_prn(s), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "<Str: isA=6, l=4, s=abc>");
    Str_del(s);
}

TEST(ObjectTest, ForeignRecordFailsTheCheck) {
    Str* s = Str_new();
    // EXPECT_EXIT runs its statement in a child process, so the failed checks leave s intact here
    // for Str_del.
    EXPECT_EXIT(Lst_check(s), testing::ExitedWithCode(250), "0010 : \\*\\*Error\\*\\*: Internal: lst.cpp \\([0-9]+\\): \n");
    EXPECT_EXIT(Str_check(nullptr), testing::ExitedWithCode(250), "Internal: str.cpp");
    EXPECT_EXIT(LstElem_check(s), testing::ExitedWithCode(250), "le != NULL && whatA\\(le\\) == LstElemClass");
    Str_del(s);
}

}  // namespace
}  // namespace zarn
