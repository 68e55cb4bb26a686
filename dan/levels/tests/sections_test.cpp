// Array sections in memory: the join and cover rules on tables of boxes, and
// the subscript-count checks of a reference.
#include <gtest/gtest.h>

#include <vector>

#include "dan/levels/levels.h"
#include "dan/levels/sections.h"
#include "dan/program/messages.h"
#include "stage/names.h"

namespace zarn::dan {
namespace {

// A module with one array A(20, 6) and a scalar I, no loops.
class Sections : public ::testing::Test {
protected:
    // Names are numbered globals first, then locals from G = 2: a is 2, i is 3 and _control is 4.
    // The tables indexed by name need N = 5 entries in that order, and all of them must be filled
    // before Levels_create is called.
    void SetUp() override {
        registerDanMessages();
        StageNames& names = Stage_names();
        names.globals = {"_file", "_stop"};
        names.globalIsCommon = {0, 0};
        names.locals = {"a", "i", "_control"};
        d.opt.optLevel = 1;
        d.passNo = 2;
        ModuleTables& m = d.mod;
        m.G = 2;
        m.L = 3;
        m.N = 5;
        m.locNames = names.locals;
        m.nameTypes = {0, 0, -4, -3, 0};
        m.isArr = {0, 0, 1, 0, 0};
        m.numDims = {0, 0, 2, 0, 0};
        m.dimBounds = {{}, {}, {{1, 20}, {1, 6}}, {}, {}};
        m.maxSections = 1;
        m.loops.assign(2, DoLoop());
        Levels_create(d);
        d.walk.defRows.assign(4, Row(5, 0));
    }
    // Stage_names() is shared by the whole process, so it is emptied to keep these names out of
    // the next test.
    void TearDown() override { Stage_names() = StageNames{}; }

    // `box` holds six values: descriptor, low and up of the first dimension, then of the second.
    // {0, 1, 10, 0, 1, 5} is A(1:10, 1:5). The level's list is replaced, so it holds just this one
    // section.
    void setMod(int level, std::vector<std::int32_t> box) {
        ArraySection s;
        s.array = a;
        s.desc = {box[0], box[3]};
        s.low = {box[1], box[4]};
        s.up = {box[2], box[5]};
        auto& list = d.lev.modSections[static_cast<std::size_t>(level)].sections;
        list.assign(1, s);
    }

    Dan d;
    // The array's number: G plus its place 0 among the locals.
    const int a = 2;
};

struct JoinCase {
    const char* name;
    std::vector<std::int32_t> first, second;  // desc, low, up per dimension
    int blockDepth;                            // 0: unconditional
    int join;
};

TEST_F(Sections, JoinOfTwoWrites) {
    // A join is allowed only if the result is again exactly one box. Rows 1 to 10 and 11 to 20
    // with equal columns make one, while a missing row 11 or a sixth column in only one of them
    // does not. Descriptor 3 is the variable i, so offsets 0 to 1 and 2 to 2 are neighbours too.
    // Under an IF the second write may not happen, so adjacent boxes stay apart.
    const JoinCase cases[] = {
        {"adjacent rows", {0, 1, 10, 0, 1, 5}, {0, 11, 20, 0, 1, 5}, 0, 1},
        {"adjacent, one column more", {0, 1, 10, 0, 1, 5}, {0, 11, 20, 0, 1, 6}, 0, 0},
        {"gap", {0, 1, 10, 0, 1, 5}, {0, 12, 20, 0, 1, 5}, 0, 0},
        {"overlapping", {0, 1, 10, 0, 1, 5}, {0, 5, 15, 0, 1, 5}, 0, 1},
        {"contained", {0, 1, 10, 0, 1, 5}, {0, 2, 3, 0, 2, 3}, 0, 1},
        {"containing", {0, 2, 3, 0, 2, 3}, {0, 1, 10, 0, 1, 5}, 0, 1},
        {"differ in both", {0, 1, 10, 0, 1, 5}, {0, 11, 20, 0, 6, 6}, 0, 0},
        {"same variable", {3, 0, 1, 0, 1, 1}, {3, 2, 2, 0, 1, 1}, 0, 1},
        {"other descriptors", {3, 0, 1, 0, 1, 1}, {0, 2, 2, 0, 1, 1}, 0, 0},
        {"unknown", {1, 0, 0, 0, 1, 1}, {1, 0, 0, 0, 1, 1}, 0, 0},
        {"under an IF, identical", {0, 1, 10, 0, 1, 5}, {0, 1, 10, 0, 1, 5}, 2, 1},
        {"under an IF, adjacent", {0, 1, 10, 0, 1, 5}, {0, 11, 20, 0, 1, 5}, 2, 0},
    };
    for (const JoinCase& c : cases) {
        // Both sides are set anew for each case, so a joined section from one case cannot reach
        // the next.
        setMod(0, c.first);
        setMod(d.lev.S(), c.second);
        EXPECT_EQ(Sec_modsJoin(d, 0, d.lev.S(), a, c.blockDepth), c.join) << c.name;
    }
}

TEST_F(Sections, CoverOfOneWriteByAnother) {
    struct Case {
        const char* name;
        std::vector<std::int32_t> outer, inner;
        // 1 if the outer box surely holds the inner one, 0 if not. Rows 2 to 11 stick out of 1 to
        // 10, and an unknown or differently based side cannot be shown to fit.
        int covers;
    };
    const Case cases[] = {
        {"contained", {0, 1, 10, 0, 1, 5}, {0, 2, 3, 0, 1, 5}, 1},
        {"sticks out", {0, 1, 10, 0, 1, 5}, {0, 2, 11, 0, 1, 5}, 0},
        {"unknown outer", {1, 0, 0, 0, 1, 5}, {0, 2, 3, 0, 1, 5}, 0},
        {"unknown inner", {0, 1, 10, 0, 1, 5}, {1, 0, 0, 0, 1, 5}, 0},
        {"other variable", {0, 1, 10, 0, 1, 5}, {3, 0, 0, 0, 1, 5}, 0},
    };
    for (const Case& c : cases) {
        setMod(0, c.outer);
        setMod(d.lev.S(), c.inner);
        EXPECT_EQ(Sec_modCovers(d, 0, d.lev.S(), a), c.covers) << c.name;
    }
    d.lev.modSections[0].sections.clear();
    // With no outer section at all the answer is -1, which callers can tell from a section that
    // does not cover.
    EXPECT_EQ(Sec_modCovers(d, 0, d.lev.S(), a), -1);
}

TEST_F(Sections, ReferencesGrowAndMergeInTheStatementLevel) {
    const int S = d.lev.S();
    // A(I, 1) then A(I+2, 1) written by one statement: the range grew by two,
    // so the elements between may be read as well.
    const std::vector<std::int32_t> first = {10000, -21, 10001, 0, 0, 1, -22};
    // Each subscript is a pair of base and offset between -21 and -22. 10001, 2 is I+2, as 10001
    // is the second local, and 0, 1 is the constant 1.
    const std::vector<std::int32_t> second = {10000, -21, 10001, 2, 0, 1, -22};
    // The value returned is the position of the closing -22, the last of the seven elements.
    EXPECT_EQ(Sec_addRef(d, first, 0, false), 6u);
    Sec_addRef(d, second, 0, false);
    const auto& mod = d.lev.modSections[static_cast<std::size_t>(S)].sections;
    ASSERT_EQ(mod.size(), 1u);
    // Both references share the base i, number 3, so they merge into one section with offsets 0 to
    // 2.
    EXPECT_EQ(mod[0].desc, (std::vector<std::int32_t>{3, 0}));
    EXPECT_EQ(mod[0].low, (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(mod[0].up, (std::vector<std::int32_t>{2, 1}));
    EXPECT_EQ(d.lev.useRows[static_cast<std::size_t>(S)][2], 1);
    // A use is recorded although the statement only writes: A(I+1) lies in the merged range but
    // was not written.
    EXPECT_EQ(Sec_findUse(d, S, a), 0);
    // The whole array after an element: nothing of it is known.
    Sec_addWholeRef(d, a, false);
    EXPECT_EQ(mod[0].desc, (std::vector<std::int32_t>{1, 1}));
}

// A has two dimensions, so one pair is too few and three are too many. The third list starts with
// the scalar i, which cannot take subscripts and is reported as a database error.
TEST_F(Sections, SubscriptCountMustMatchTheDimensions) {
    const std::vector<std::int32_t> few = {10000, -21, 0, 1, -22};
    const std::vector<std::int32_t> many = {10000, -21, 0, 1, 0, 2, 0, 3, -22};
    const std::vector<std::int32_t> notArray = {10001, -21, 0, 1, -22};
    EXPECT_EXIT(Sec_addRef(d, few, 0, true), ::testing::ExitedWithCode(250), "1313 .*Array 'a' has few index subscripts");
    EXPECT_EXIT(Sec_addRef(d, many, 0, true), ::testing::ExitedWithCode(250),
                "1312 .*Array 'a' has too many index subscripts");
    EXPECT_EXIT(Sec_addRef(d, notArray, 0, true), ::testing::ExitedWithCode(250), "0307 .*Database error : PARSER");
}

}  // namespace
}  // namespace zarn::dan
