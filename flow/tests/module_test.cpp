// Module records: local names with their types, declarations and bound
// names, COMMON block sizes, the stored form of a module and its queries.
#include <gtest/gtest.h>

#include <string>

#include "flow/module/mod.h"
#include "flow/prog/prog.h"
#include "flow_test_support.h"
#include "zivid/endian.h"

namespace zarn {
namespace {

using test::runChild;

// Checks local names, modules and their COMMON blocks by building small records, asking one
// question of them and comparing exact texts, numbers or pointers. dim and moduleWithLocals supply
// the usual material, and each test adds what it needs. Calls that break a precondition run in a
// child process, where the failed check can end the process, and the test then looks for the
// condition's text in the child's error output. The storage test depends on reading modules back
// in the order they were written.
Dim* dim(std::int32_t num, const char* low, const char* up) {
    Dim* d = Dim_new(num);
    Str_as_s(&d->slow, low);
    Str_as_s(&d->sup, up);
    // Only the text "1" gets a number; "0", an empty text and every upper bound are marked as not
    // constant, so the tests work on the bound texts.
    d->low = std::string(low) == "1" ? 1 : notConstantBound;
    d->up = notConstantBound;
    return d;
}

TEST(Lname, TypesAndDeclarations) {
    struct Case {
        int type;
        std::int32_t len;
        const char* typeText;
    } cases[] = {{characterDtype, 0, "character"},  {characterDtype, 8, "character*8"},
                 {16, 0, "integer*2"},              {doublePrecision, 0, "doubleprecision"},
                 {noDtype, 0, ""}};
    // One string serves all the calls; each call replaces its old text, as the exact comparisons
    // require.
    Str* out = Str_new();
    for (const Case& c : cases) {
        Lname* ln = Lname_new(0, "v", c.type);
        // A length of 0 leaves the type bare, while 8 gives character*8.
        ln->len = c.len;
        EXPECT_STREQ(Str_s(Lname_typeStr(ln, out)), c.typeText);
        Lname_del(ln);
    }
    Lname* k = Lname_new(1, "k", integerDtype);
    EXPECT_STREQ(Str_s(Lname_declStr(k, out)), "integer k");
    Lname* a = Lname_new(2, "a", realDtype);
    DimArr_addAt(a->dims.get(), dim(1, "1", "n"), 1);
    DimArr_addAt(a->dims.get(), dim(2, "0", "10"), 2);
    EXPECT_STREQ(Str_s(Lname_declStr(a, out)), "real a( 1:n, 0:10 )");
    // An empty lower bound is 1 and is left out, so the text compiles.
    Lname* b = Lname_new(3, "b", realDtype);
    DimArr_addAt(b->dims.get(), dim(1, "", "10"), 1);
    EXPECT_STREQ(Str_s(Lname_declStr(b, out)), "real b( 10 )");
    Lname_del(b);
    EXPECT_TRUE(Lname_hasVarDim(a));
    EXPECT_FALSE(Lname_hasAstDim(a));
    // The length of one element, 4 bytes for a real, whatever the bounds are.
    EXPECT_EQ(Lname_elemLen(a), 4);
    Lname_del(k);
    Lname_del(a);
    Str_del(out);
    // Type 39 lies outside the range of known types, so the range check stops the child.
    auto run = runChild([] { Lname_typeStr(Lname_new(0, "x", 39), Str_new()); });
    EXPECT_NE(run.err.find("__firstDtype < dtype && dtype < __lastDtype"), std::string::npos);
}

TEST(Lname, NamesInBoundTexts) {
    Lname* a = Lname_new(0, "a", realDtype);
    DimArr_addAt(a->dims.get(), dim(1, "1", "n+m"), 1);
    Lst* names = StrLst_new();
    // The expression n+m is taken apart into its names, in the order they appear; the lower bound
    // 1 adds nothing. List positions count from 1.
    EXPECT_TRUE(Lname_dimNames(a, names));
    ASSERT_EQ(names->len, 2u);
    EXPECT_STREQ(Str_s(StrLst_memInPos(names, 1)), "n");
    EXPECT_STREQ(Str_s(StrLst_memInPos(names, 2)), "m");
    Lname* b = Lname_new(1, "b", realDtype);
    DimArr_addAt(b->dims.get(), dim(1, "1", "*"), 1);
    Lst* none = StrLst_new();
    EXPECT_FALSE(Lname_dimNames(b, none));
    EXPECT_TRUE(Lname_hasAstDim(b));
    StrLst_del(names);
    StrLst_del(none);
    Lname_del(a);
    Lname_del(b);
}

// Sizes are set directly and do not follow from the type, which lets the tests below tell members
// apart by size. nvl has to match the four names added.
Mod* moduleWithLocals() {
    Mod* mod = Mod_new_a(7, 10, 40);
    const char* names[] = {"x", "abc", "arr", "s"};
    std::int32_t sizes[] = {4, 12, 400, 8};
    for (std::int32_t i = 0; i < 4; ++i) {
        Lname* ln = Lname_new(i, names[i], realDtype);
        ln->size = sizes[i];
        LnameArr_addAt(mod->lnames.get(), ln, i);
    }
    mod->nvl = 4;
    return mod;
}

TEST(Mod, CommonBlockSizesRoundEachMemberUp) {
    Mod* mod = moduleWithLocals();
    Com* com = Com_new(30);
    Vec_set(&com->elems, 0);
    Vec_set(&com->elems, 1);
    ComLst_app(mod->coms.get(), com);
    // The 4 bytes of x round up to 8 and the 12 of abc to 16, 24 in all, where the plain sum would
    // be 16.
    EXPECT_EQ(Com_size(com, mod), 8 + 16);
    Com* found = nullptr;
    EXPECT_TRUE(Mod_comOf(mod, 1, &found));
    EXPECT_EQ(found, com);
    // found still holds com from the call before, so the next check proves that a miss resets it
    // to null.
    EXPECT_FALSE(Mod_comOf(mod, 2, &found));
    EXPECT_EQ(found, nullptr);
    Com* stranger = Com_new(31);
    auto run = runChild([&] { Com_size(stranger, mod); });
    EXPECT_NE(run.err.find("ComLst_mem(mod->coms, com) != NULL"), std::string::npos);
    // This block was never put into the module's list, so it is deleted by itself.
    Com_del(stranger);
    Mod_del(mod);
}

TEST(Mod, QueriesOverLocals) {
    Mod* mod = moduleWithLocals();
    // The look-up ignores case: ABC finds abc.
    EXPECT_EQ(Mod_findLname(mod, "ABC"), Mod_lname(mod, 1));
    EXPECT_EQ(Mod_findLname(mod, "zz"), nullptr);
    EXPECT_FALSE(Mod_hasArgs(mod));
    Vec_set(&mod->isArg, 3);
    EXPECT_TRUE(Mod_hasArgs(mod));
    Vec* group = Vec_new();
    Vec_set(group, 1);
    Vec_set(group, 2);
    Vec_set(group, 3);
    VecLst_app(mod->equivs.get(), group);
    // Largest means size, not number: members 1, 2 and 3 have 12, 400 and 8 bytes, so the answer
    // is 2 although 3 is the higher number.
    EXPECT_EQ(Mod_equivMax(mod, 3), 2) << "the largest member of its group";
    EXPECT_EQ(Mod_equivMax(mod, 0), 0) << "a name in no group";
    Mod_del(mod);
    Mod_del(Mod_null());
    EXPECT_EQ(Mod_null()->isA, ModClass) << "the shared empty module stays";
}

TEST(Mod, StoredFormRoundTripsWithItsLocalCommonBlock) {
    FlowTemp dir;
    Mod* mod = moduleWithLocals();
    DimArr_addAt(Mod_lname(mod, 2)->dims.get(), dim(1, "1", "100"), 1);
    Vec_set(&mod->isArr, 2);
    Vec_set(&mod->joint, 9);
    mod->hasWrk = 1;
    mod->hasImplicitNone = 1;
    Com* own = Com_new(55);
    Vec_set(&own->elems, 3);
    ComLst_app(mod->coms.get(), Com_new(30));
    ComLst_app(mod->coms.get(), own);
    // The module's own block is the second in the list, so a reader that simply took the first
    // would be caught.
    mod->com = own;
    Lev* lev = Lev_new(12, 12, 1);
    InsLst_app(lev->inss.get(), Ins_new(12));
    LevLst_app(mod->levs.get(), lev);
    Mod* plain = Mod_new(8);
    FS* out = FS_open(dir.file("mod").c_str(), "w");
    EXPECT_TRUE(Mod_wrt(mod, out));
    EXPECT_TRUE(Mod_wrt(plain, out));
    FS_close(&out);
    FS* in = FS_open(dir.file("mod").c_str(), "r");
    Mod* back = Mod_rd(in);
    Mod* plainBack = Mod_rd(in);
    FS_close(&in);
    ASSERT_TRUE(back && plainBack);
    // The pointer must lead to the block in the list that was read back, not to a separate copy.
    EXPECT_EQ(back->com, ComLst_mem(back->coms.get(), Com_key(55)));
    EXPECT_EQ(plainBack->com, nullptr);
    EXPECT_EQ(withoutCapacities(printed([&] { return Mod_prn(back); })), withoutCapacities(printed([&] { return Mod_prn(mod); })));

    // A name set without a bit set is stored as its stamp and a count of 0,
    // and reads back as a set of no bits.
    std::string bytes = dir.read("mod");
    EXPECT_EQ(Vec_bits(&plainBack->isArg), 0u);
    ByteWriter emptySet;
    emptySet.i32(7);
    emptySet.i32(0);
    EXPECT_NE(bytes.find(std::string(emptySet.data().begin(), emptySet.data().end())), std::string::npos);
    for (Mod* m : {mod, plain, back, plainBack}) Mod_del(m);
}

TEST(Mod, OneWorkerQueryAnswersForEveryModule) {
    Prog* prog = Prog_new();
    Mod* a = Mod_new(2);
    Mod* b = Mod_new(3);
    Lev* lev = Lev_new(5, 5, 1);
    Ins* ins = Ins_new(5);
    Ins_setWtype(ins, InsWType_block);
    InsLst_app(lev->inss.get(), ins);
    LevLst_app(b->levs.get(), lev);
    ModLst_app(prog->mods.get(), a);
    ModLst_app(prog->mods.get(), b);
    // Asking about a, which has no worker instruction, also settles b. The next line therefore has
    // to look at the field before b itself is asked.
    EXPECT_FALSE(Mod_hasWrk(a, prog));
    EXPECT_EQ(b->hasWrk, 1);
    EXPECT_TRUE(Mod_hasWrk(b, prog));
    Prog_del(prog);
}

}  // namespace
}  // namespace zarn
