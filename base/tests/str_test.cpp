// Dynamic strings: the capacity rules that the binary form exposes,
// appending with aliasing, search and comparison.
#include <gtest/gtest.h>

#include "base/libutil.h"

namespace zarn {
namespace {

TEST(StrTest, ConstructionCapacities) {
    Str* empty = Str_new();
    Str* fromNull = Str_new_s(nullptr);
    Str* sized = Str_new_length(5);
    Str* number = Str_new_l(-42);
    // The capacity counts the terminator: an empty string has 1, and a request for 5 characters
    // gives 6.
    EXPECT_EQ(Str_length(empty), 1);
    EXPECT_EQ(Str_length(fromNull), 1);
    EXPECT_EQ(Str_length(sized), 6);
    EXPECT_EQ(Str_len(sized), 0);
    EXPECT_STREQ(Str_s(number), "-42");
    Str_as_s(sized, "ab");
    Str* copy = Str_new_S(sized);
    EXPECT_EQ(Str_length(copy), 6) << "a copy keeps the capacity";
    for (Str* s : {empty, fromNull, sized, number, copy}) Str_del(s);
    // Deleting the null string must leave it usable, since the next line asks for it again.
    Str_del(Str_null());
    EXPECT_EQ(Str_len(Str_null()), 0);
    Str_del(nullptr);
}

TEST(StrTest, AssignmentCapacityRules) {
    Str* big = Str_new_length(99);
    Str* small = Str_new_length(2);
    Str_as_s(small, "xy");
    // Although big has room for 99 characters, this assignment drops it to the 3 bytes of small.
    // Code that reserves space first must use Str_as_s, which keeps a larger buffer.
    Str_as(big, small);
    EXPECT_EQ(Str_length(big), 3) << "Str_as takes the source's capacity";
    EXPECT_STREQ(Str_s(big), "xy");

    Str* keep = Str_new_length(99);
    Str_as_s(keep, "ab");
    EXPECT_EQ(Str_length(keep), 100) << "Str_as_s never shrinks";
    Str* grow = Str_new_length(3);
    Str_as_s(grow, "0123456789");
    EXPECT_EQ(Str_length(grow), 11);

    Str* five = Str_new_s("abcde");
    // The result is the former capacity, 5 characters plus terminator, not the new one. The text
    // is cut to 3 characters and the capacity becomes 4.
    EXPECT_EQ(Str_setLength(five, 3), 6);
    EXPECT_STREQ(Str_s(five), "abc");
    EXPECT_EQ(Str_length(five), 4);

    Str_asn_s(five, "hello world", 5);
    EXPECT_STREQ(Str_s(five), "hello");
    EXPECT_EQ(Str_length(five), 6);
    Str_as_c(five, 'q');
    EXPECT_STREQ(Str_s(five), "q");
    Str_as_c(five, '\0');
    EXPECT_STREQ(Str_s(five), "");
    for (Str* s : {big, small, keep, grow, five}) Str_del(s);
}

TEST(StrTest, AppendGrowsToTheSumAndSurvivesAliasing) {
    Str* s = Str_new_s("abc");
    // Source and target are the same string, so its old text must survive the growth. The new
    // capacity is the exact sum, 3 + 3 + 1 = 7.
    Str_app(s, s);
    EXPECT_STREQ(Str_s(s), "abcabc");
    EXPECT_EQ(Str_length(s), 7);
    Str_app_s(s, Str_s(s) + 3);  // the text lies inside the buffer that grows
    EXPECT_STREQ(Str_s(s), "abcabcabc");
    Str_app_l(s, -7);
    Str_app_c(s, 'z');
    // A zero character and a null text both append nothing.
    Str_app_c(s, '\0');
    Str_app_s(s, nullptr);
    EXPECT_STREQ(Str_s(s), "abcabcabc-7z");
    // The source is the tail of the target's own buffer: the three characters from offset 9 must
    // move to the front intact.
    Str_as_s(s, Str_s(s) + 9);
    EXPECT_STREQ(Str_s(s), "-7z");
    Str_del(s);
}

TEST(StrTest, CapacityEditing) {
    Str* s = Str_new_length(20);
    Str_as_s(s, " a\tb\n");
    // The text had 5 characters, blanks included, so the capacity falls from 21 to 6 though only 2
    // remain. Str_cut then trims it to 2 + 1.
    Str_delSpaces(s);
    EXPECT_STREQ(Str_s(s), "ab");
    EXPECT_EQ(Str_length(s), 6) << "former length plus one";
    Str_cut(s);
    EXPECT_EQ(Str_length(s), 3);
    // The text is handed out and the string is left empty, at the smallest capacity.
    EXPECT_EQ(Str_cutout(s), "ab");
    EXPECT_EQ(Str_length(s), 1);
    EXPECT_EQ(Str_storage(s), 13);
    Str_del(s);
}

TEST(StrTest, SearchAndComparison) {
    Str* s = Str_new_s("Hello, World");
    // Null compares like an empty text, and the result is then the full length of s.
    EXPECT_EQ(Str_cmp(s, nullptr), 12);
    EXPECT_EQ(Str_cmp(s, "Hello, World"), 0);
    // The fourth character decides, l before p; with a count of 3 both sides are "Hel".
    EXPECT_LT(Str_ncmp(s, "Help", 4), 0);
    EXPECT_EQ(Str_ncmp(s, "Help", 3), 0);
    EXPECT_EQ(Str_eq_s(s, nullptr), 0);
    EXPECT_EQ(Str_eq(nullptr, nullptr), 1);
    EXPECT_EQ(Str_eq(s, nullptr), 0);
    EXPECT_EQ(Str_chr(s, 'o') - Str_s(s), 4);
    EXPECT_EQ(Str_rchr(s, 'o') - Str_s(s), 8);
    EXPECT_EQ(Str_str(s, "World") - Str_s(s), 7);
    EXPECT_EQ(Str_chr(s, 'z'), nullptr);
    // The set's order does not matter: H, e, l, l belong to it and o ends the run. A null set acts
    // as empty, so Str_spn finds 0 and Str_cspn the whole length.
    EXPECT_EQ(Str_spn(s, "leH"), 4);
    EXPECT_EQ(Str_spn(s, nullptr), 0);
    EXPECT_EQ(Str_cspn(s, ","), 5);
    EXPECT_EQ(Str_cspn(s, nullptr), 12);
    Str* t = Str_new_s("Hellp");
    // The first difference decides, not the length: o sorts before p, so the longer text is the
    // smaller.
    EXPECT_EQ(Str_ls(s, t), 1);
    EXPECT_EQ(Str_ls(t, s), 0);
    EXPECT_STREQ(Str_s(Str_upr(t)), "HELLP");
    EXPECT_STREQ(Str_s(Str_lwr(t)), "hellp");
    EXPECT_STREQ(Str_s(Str_tst("scratch")), "scratch");
    Str_del(s);
    Str_del(t);
}

TEST(StrTest, MisuseIsAnInternalError) {
    Str* s = Str_new_s("ab");
    // "ab" has capacity 3, so index 2, the terminator, is the last one allowed.
    EXPECT_EXIT(Str_e(s, 3), testing::ExitedWithCode(250), "e < str->l");
    EXPECT_EXIT(Str_ncmp(s, nullptr, 1), testing::ExitedWithCode(250), "s != NULL");
    *Str_e(s, 2) = 'x';  // overwrite the terminator: the string breaks its invariant
    Str* d = Str_new();
    // With its terminator gone, the text no longer ends within the capacity of 3, and Str_as
    // refuses such a source before copying it.
    EXPECT_EXIT(Str_as(d, s), testing::ExitedWithCode(250), "Str_len\\(src\\) < Str_length\\(src\\)");
    Str_del(s);
    Str_del(d);
}

}  // namespace
}  // namespace zarn
