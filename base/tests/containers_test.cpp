// Lists, arrays and their typed families: positions, sorted insertion,
// ownership, growth, membership and iteration.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/libutil.h"

namespace zarn {
namespace {

// The texts of a string list, front to back.
std::vector<std::string> texts(Lst* lst) {
    // Copies the characters, so the result stays valid after the list and its strings are
    // destroyed.
    std::vector<std::string> out;
    LstIter* it = StrLstIter_new(lst);
    while (StrLstIter_cont(it)) out.push_back(Str_s(StrLstIter_tnext(it)));
    StrLstIter_del(it);
    return out;
}

// The list takes over each new string and StrLst_del releases them together; the caller owns the
// list.
Lst* listOf(std::initializer_list<const char*> items) {
    Lst* lst = StrLst_new();
    for (const char* item : items) StrLst_app(lst, Str_new_s(item));
    return lst;
}

// Adapts Str_ls to the generic comparison signature; nonzero means that a goes before b.
int strLess(const Obj* a, const Obj* b) { return Str_ls(static_cast<const Str*>(a), static_cast<const Str*>(b)); }
// Orders by the first letter only, so "a1" and "a2" are equal for it.
int firstLetterLess(const Obj* a, const Obj* b) {
    // Gives the sorted insertion equal elements whose texts can still be told apart.
    return Str_s(static_cast<const Str*>(a))[0] < Str_s(static_cast<const Str*>(b))[0];
}

using V = std::vector<std::string>;

TEST(LstTest, InsertAndTakeByPosition) {
    // Positions count from 1. Both 0 and 1 mean the front, and a position past the end means the
    // end: inserting "x" into a, b at 3 or 99 gives a, b, x, and taking at 3 or 99 yields b.
    struct Case { std::uint32_t position; V inserted; V taken; const char* takenObject; };
    for (Case c : {Case{0, {"x", "a", "b"}, {"b"}, "a"}, Case{1, {"x", "a", "b"}, {"b"}, "a"},
                   Case{2, {"a", "x", "b"}, {"a"}, "b"}, Case{3, {"a", "b", "x"}, {"a"}, "b"},
                   Case{99, {"a", "b", "x"}, {"a"}, "b"}}) {
        Lst* lst = listOf({"a", "b"});
        StrLst_insIn(lst, Str_new_s("x"), c.position);
        EXPECT_EQ(texts(lst), c.inserted) << "insIn at " << c.position;
        // The insertion changed the list, so it is emptied and filled with a, b again before the
        // taking half of the case.
        StrLst_clean(lst);
        StrLst_app(StrLst_app(lst, Str_new_s("a")), Str_new_s("b"));
        // 99 is swapped for 7 just to try a second position far behind the end.
        Str* taken = StrLst_getFrom(lst, c.position == 99 ? 7 : c.position);
        EXPECT_STREQ(Str_s(taken), c.takenObject) << "getFrom at " << c.position;
        EXPECT_EQ(texts(lst), c.taken);
        // A taken string has left the list, so it must be released separately.
        Str_del(taken);
        StrLst_del(lst);
    }
    Lst* empty = Lst_new();
    // On an empty list the generic function returns null, while the typed one treats the missing
    // string as an internal error and exits.
    EXPECT_EQ(Lst_getFrom(empty, 1), nullptr);
    EXPECT_EXIT(StrLst_getFrom(empty, 1), testing::ExitedWithCode(250), "Internal: str.cpp");
    Lst_del(empty, nullptr);
    Lst_del(nullptr, nullptr);
}

TEST(LstTest, SortedInsertionPlacesEqualsAsDocumented) {
    Lst* lst = listOf({});
    // Inserting m, c, x, a, q one at a time must give ascending order after the last step.
    for (const char* t : {"m", "c", "x", "a", "q"}) Lst_add(lst, Str_new_s(t), strLess);
    EXPECT_EQ(texts(lst), (V{"a", "c", "m", "q", "x"}));
    StrLst_del(lst);

    Lst* one = listOf({"a1"});
    Lst_add(one, Str_new_s("a2"), firstLetterLess);
    EXPECT_EQ(texts(one), (V{"a1", "a2"})) << "behind the one equal element";
    // The place of an equal element depends on how many equals are there: with a1 alone, a2 went
    // behind it; with a1 and a2 present, a3 goes in front of both. Callers of Lst_add cannot count
    // on insertion order among equals.
    Lst_add(one, Str_new_s("a3"), firstLetterLess);
    EXPECT_EQ(texts(one), (V{"a3", "a1", "a2"})) << "in front of the first equal of several";
    EXPECT_EXIT(Lst_add(one, nullptr, firstLetterLess), testing::ExitedWithCode(250), "obj != NULL");
    StrLst_del(one);
}

TEST(LstTest, MembershipTellsAbsentFromLast) {
    Lst* lst = listOf({"a", "b", "c"});
    Str* probe = Str_new_s("c");
    // Starts at a value that no lookup here can produce, so the checks prove that the position is
    // written on success and on failure alike.
    std::uint32_t position = 99;
    EXPECT_STREQ(Str_s(StrLst_member(lst, probe, &position)), "c");
    EXPECT_EQ(position, 3u);
    Str_as_s(probe, "z");
    EXPECT_EQ(StrLst_member(lst, probe, &position), nullptr);
    EXPECT_EQ(position, 0u) << "absent is not the last position";
    EXPECT_EQ(StrLst_memPos(lst, probe), 0u);
    EXPECT_EQ(StrLst_hasMem(lst, probe), 0);
    Str_as_s(probe, "a");
    EXPECT_EQ(StrLst_memPos(lst, probe), 1u);
    EXPECT_EQ(StrLst_hasMem(lst, probe), 1);
    // getMem removes the string from the list and passes it to the caller, leaving a, c. Replacing
    // position 2 then gives b back to the list and returns c, which the test has to release.
    Str* b = StrLst_getMem(lst, Str_tst("b"));
    EXPECT_STREQ(Str_s(b), "b");
    Str* old = StrLst_replace(lst, b, 2);
    EXPECT_STREQ(Str_s(old), "c");
    EXPECT_STREQ(Str_s(StrLst_memInPos(lst, 2)), "b");
    EXPECT_EXIT(Lst_memInPos(lst, 0), testing::ExitedWithCode(250), "Fals");
    // The list has two elements at this point, so position 3 is the first one out of range.
    EXPECT_EXIT(Lst_replace(lst, nullptr, 3), testing::ExitedWithCode(250), "1 <= pos && pos <= lst->len");
    EXPECT_EXIT(Lst_member(lst, probe, nullptr, nullptr), testing::ExitedWithCode(250), "isEqualFunc != NULL");
    Str_del(old);
    Str_del(probe);
    StrLst_del(lst);
}

TEST(LstTest, OwnershipDecidesWhatCleaningDestroys) {
    // A list that does not own its records releases only its elements; the
    // sanitizer would report a double release otherwise.
    Str a, b;
    Lst* borrowed = Lst_new();
    // Must be cleared before the list is cleaned or deleted: a and b live on the stack and may not
    // be deleted through the list.
    borrowed->delData = 0;
    Lst_app(Lst_app(borrowed, &a), &b);
    StrLst_clean(borrowed);
    EXPECT_EQ(borrowed->len, 0u);
    Lst_app(borrowed, &a);
    Lst_del(borrowed, nullptr);

    Lst* copy = Lst_new();
    Lst* source = listOf({"p", "q"});
    // The function passed in duplicates each record, so changing the copy below leaves the source
    // as it was.
    Lst_as(copy, source, [](const Obj* o) -> Obj* { return Str_new_S(static_cast<const Str*>(o)); });
    EXPECT_EQ(texts(copy), (V{"p", "q"}));
    EXPECT_EQ(StrLst_eq(copy, source), 1);
    Str_as_s(StrLst_memInPos(copy, 2), "r");
    EXPECT_EQ(StrLst_eq(copy, source), 0);
    // The list itself counts 8 and each one-character string 14. That is not the written size: the
    // stored form of such a string has 13 bytes, three int32 and one character.
    EXPECT_EQ(Lst_storage(copy, [](const Obj* o) { return Str_storage(static_cast<const Str*>(o)); }), 8 + 14 + 14);
    StrLst_del(copy);
    StrLst_del(source);
}

TEST(LstTest, IteratorReachesElementsAppendedBeforeItsEnd) {
    Lst* lst = listOf({"a", "b"});
    LstIter* it = StrLstIter_new(lst);
    EXPECT_STREQ(Str_s(StrLstIter_tnext(it)), "a");
    // After "a" is returned the iterator stands on "b", so an append at this moment is still
    // reached. Once "c" has been returned it stands on nothing, and the later "d" is seen only
    // after a restart.
    StrLst_app(lst, Str_new_s("c"));
    EXPECT_STREQ(Str_s(StrLstIter_tnext(it)), "b");
    EXPECT_STREQ(Str_s(StrLstIter_tnext(it)), "c");
    EXPECT_EQ(StrLstIter_cont(it), 0);
    StrLst_app(lst, Str_new_s("d"));
    EXPECT_EQ(LstIter_cont(it), 0) << "once the last record was returned the iteration is over";
    EXPECT_EXIT(LstIter_tnext(it), testing::ExitedWithCode(250), "li->curElem != NULL");
    StrLstIter_restart(it);
    EXPECT_STREQ(Str_s(StrLstIter_cur(it)), "a");
    StrLstIter_del(it);
    StrLst_del(lst);
}

TEST(LstTest, PrintedForm) {
    Lst* lst = listOf({"a", "b"});
    testing::internal::CaptureStdout();
    StrLst_prn(lst);
    // l is the capacity with the terminating zero, hence 2 for a one-letter string. The comma
    // stands between records and not after the last one.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "<Lst: len=2, delData=1\n\n\t<Str: isA=6, l=2, s=a>,\n\t<Str: isA=6, l=2, s=b>\n>");
    StrLst_del(lst);
}

TEST(TypedFamilyTest, ForeignRecordsAreReported) {
    Lst* lst = StrLst_new();
    // Lst_app accepts any record; the class stamp is checked when the typed functions take the
    // record out, by position or through the iterator.
    Lst_app(lst, Vec_new_bits(3));  // slipped in through the generic list
    EXPECT_EXIT(StrLst_memInPos(lst, 1), testing::ExitedWithCode(250), "Internal: str.cpp");
    LstIter* it = StrLstIter_new(lst);
    EXPECT_EXIT(StrLstIter_tnext(it), testing::ExitedWithCode(250), "Internal: str.cpp");
    StrLstIter_del(it);
    // The one record is a Vec, so the list is released through the vector family although
    // StrLst_new made it.
    VecLst_del(lst);
}

TEST(TypedFamilyTest, StacksAndVecLists) {
    Lst* stack = StrStk_new();
    StrStk_push(stack, Str_new_s("a"));
    StrStk_push(stack, Str_new_s("b"));
    EXPECT_STREQ(Str_s(StrStk_top(stack)), "b");
    Str* popped = StrStk_pop(stack);
    EXPECT_STREQ(Str_s(popped), "b");
    EXPECT_EQ(StrStk_len(stack), 1u);
    Str_del(popped);
    StrStk_clean(stack);
    // Popping an empty stack is an internal error, not a null result.
    EXPECT_EXIT(StrStk_pop(stack), testing::ExitedWithCode(250), "Internal: str.cpp");
    StrStk_del(stack);

    Lst* a = VecLst_new();
    Lst* b = VecLst_new();
    for (Lst* l : {a, b}) {
        VecLst_app(l, Vec_set(Vec_new(), 3));
        VecLst_app(l, Vec_new_bits(9));
    }
    EXPECT_EQ(VecLst_eq(a, b), 1);
    // Position 2 holds the 9-bit vector. Setting one bit in b's copy alone must make the lists
    // unequal, which shows that equality looks at the contents.
    Vec_set(VecLst_memInPos(b, 2), 1);
    EXPECT_EQ(VecLst_eq(a, b), 0);
    VecLst_del(a);
    VecLst_del(b);
}

TEST(ArrTest, GrowthInStepsOfDelta) {
    // The arguments are upper bound, lower bound and growth step: slots 1 to 10 at first, size 10.
    Arr* arr = StrArr_new_uld(10, 1, 5);
    EXPECT_EQ(StrArr_size(arr), 10);
    for (int i = 0; i < 5; ++i) StrArr_add(arr, Str_new_l(i + 1));
    EXPECT_EQ(arr->lastInd, 5);
    // Index 12 lies above 10, so the array grows by one step of 5 to an upper bound of 15. The
    // next plain add goes behind the last occupied slot, to 13, and leaves the gap at 6 to 11
    // empty.
    EXPECT_EQ(StrArr_addAt(arr, Str_new_s("twelve"), 12), 12);
    EXPECT_EQ(arr->up, 15);
    StrArr_add(arr, Str_new_s("next"));
    EXPECT_STREQ(Str_s(StrArr_e(arr, 13)), "next");
    // An index above the upper bound and an empty slot both read as null; an index below the lower
    // bound, like 0 here, is an error in Arr_e.
    EXPECT_EQ(StrArr_e(arr, 16), nullptr);
    EXPECT_EQ(StrArr_e(arr, 9), nullptr);
    EXPECT_EQ(StrArr_numItems(arr), 7u);
    EXPECT_EXIT(Arr_e(arr, 0), testing::ExitedWithCode(250), "arr->low <= p && p <= arr->up");
    // Overwriting an occupied slot destroys the old string (the sanitizer
    // reports a leak otherwise) and keeps the count.
    StrArr_addAt(arr, Str_new_s("again"), 12);
    EXPECT_EQ(StrArr_numItems(arr), 7u);
    StrArr_del(arr);

    // 11, 13 and 15 are the first, a middle and the last index one step can reach; each must grow
    // the array once, to 15 and not to 20.
    for (std::int32_t index : {11, 13, 15}) {
        Arr* a = Arr_new_uld(10, 1, 5);
        Arr_addAt(a, Str_new_s("x"), index, nullptr);
        EXPECT_EQ(a->up, 15) << "addAt " << index;
        StrArr_del(a);
    }
}

TEST(ArrTest, FixedArraysAndCleaning) {
    // With only an upper bound given, the array starts at 0 and has no growth step, so 4 means
    // five slots.
    Arr* fixed = StrArr_new_u(4);
    for (int i = 0; i < 5; ++i) StrArr_add(fixed, Str_new_l(i));
    // Created outside the exit check: the failing add happens in the child, so the parent still
    // owns the string and can add it below.
    Str* sixth = Str_new_s("6");
    EXPECT_EXIT(StrArr_add(fixed, sixth), testing::ExitedWithCode(250), "newSize > arraySize && arr->delta != 0");
    StrArr_clean(fixed);
    // Cleaning also shrinks the array, to the single slot 0. With no growth step, a second add
    // after it fails although five strings fitted before.
    EXPECT_EQ(StrArr_size(fixed), 1);
    StrArr_add(fixed, sixth);
    EXPECT_EQ(StrArr_e(fixed, 0), sixth);
    Str* seventh = Str_new_s("7");
    EXPECT_EXIT(StrArr_add(fixed, seventh), testing::ExitedWithCode(250), "arr->delta != 0");
    Str_del(seventh);
    StrArr_del(fixed);
    EXPECT_EXIT(Arr_new_uld(1, 2, 0), testing::ExitedWithCode(250), "up >= low");
}

TEST(ArrTest, MembershipEqualityAndReplace) {
    Arr* a = StrArr_new_ul(9, 0);
    Arr* b = StrArr_new_uld(9, 0, 3);
    for (Arr* arr : {a, b}) {
        StrArr_addAt(arr, Str_new_s("p"), 2);
        StrArr_addAt(arr, Str_new_s("q"), 5);
    }
    EXPECT_EQ(StrArr_eq(a, b), 1) << "delta is not compared";
    EXPECT_EQ(StrArr_memPos(a, Str_tst("q")), 5);
    // Absence is reported as one above the upper bound, 9 + 1 = 10. Lists use 0 for this, but here
    // 0 can be a real index.
    EXPECT_EQ(StrArr_memPos(a, Str_tst("z")), 10);
    EXPECT_EQ(StrArr_hasMem(a, Str_tst("p")), 1);
    Str* old = StrArr_replace(b, Str_new_s("r"), 5);
    EXPECT_STREQ(Str_s(old), "q");
    Str_del(old);
    EXPECT_EQ(StrArr_eq(a, b), 0);
    Str* r = Str_new_s("r");
    // Slot 4 is empty, and replacing needs an occupied slot. The failure happens in the child, so
    // r is still the test's to release.
    EXPECT_EXIT(StrArr_replace(b, r, 4), testing::ExitedWithCode(250), "Internal: str.cpp");
    Str_del(r);
    StrArr_del(a);
    StrArr_del(b);
}

TEST(ArrTest, IteratorVisitsOccupiedSlotsOnly) {
    Arr* arr = StrArr_new_ul(9, 0);
    StrArr_addAt(arr, Str_new_s("three"), 3);
    StrArr_addAt(arr, Str_new_s("seven"), 7);
    ArrIter* it = StrArrIter_new(arr);
    // The iterator already stands on the first occupied slot, 3, when created; each step skips
    // empty slots, and after 7 the current record is null.
    EXPECT_EQ(StrArrIter_curInd(it), 3);
    EXPECT_STREQ(Str_s(StrArrIter_tnext(it)), "three");
    EXPECT_EQ(StrArrIter_curInd(it), 7);
    EXPECT_STREQ(Str_s(StrArrIter_tnext(it)), "seven");
    EXPECT_EQ(StrArrIter_cont(it), 0);
    EXPECT_EQ(ArrIter_cur(it), nullptr);
    StrArrIter_restart(it);
    EXPECT_STREQ(Str_s(StrArrIter_cur(it)), "three");
    StrArrIter_del(it);

    testing::internal::CaptureStdout();
    StrArr_prn(arr);
    // Only occupied slots are printed, each with its index; the empty ones show up only in the
    // difference between the bounds and numItems.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "<Arr: isA=4, delta=0, low=0, up=9, lastInd=7, numItems=2, delData=1, array="
              "\n\tpos=3:<Str: isA=6, l=6, s=three>\n\tpos=7:<Str: isA=6, l=6, s=seven>\n>");
    StrArr_del(arr);
}

}  // namespace
}  // namespace zarn
