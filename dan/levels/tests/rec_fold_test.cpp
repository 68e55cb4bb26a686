// Folding statement cells into a level, in memory: names that share storage
// with a recurrence through an alias group stop being recurrent.
#include <gtest/gtest.h>

#include "dan/levels/levels.h"
#include "dan/levels/recurrences.h"
#include "dan/program/messages.h"
#include "stage/names.h"

namespace zarn::dan {
namespace {

// Locals k, x, y, z, "_control"; alias groups {k, x} and {y, z}.
class RecFold : public ::testing::Test {
protected:
    void SetUp() override {
        registerDanMessages();
        StageNames& names = Stage_names();
        names.globals = {"_file", "_stop"};
        names.globalIsCommon = {0, 0};
        names.locals = {"k", "x", "y", "z", "_control"};
        d.opt.optLevel = 1;
        d.passNo = 2;
        ModuleTables& m = d.mod;
        m.G = 2;
        m.L = 5;
        m.N = 7;
        m.locNames = names.locals;
        m.nameTypes = {0, 0, -3, -3, -3, -3, 0};
        m.isArr.assign(7, 0);
        m.numDims.assign(7, 0);
        m.loops.assign(2, DoLoop());
        m.aliasGroups = {Row{0, 0, 1, 1, 0, 0, 0}, Row{0, 0, 0, 0, 1, 1, 0}};
        Levels_create(d);
        d.walk.defRows.assign(2, Row(7, 0));
        d.walk.levelBlock.assign(2, 0);
    }
    void TearDown() override { Stage_names() = StageNames{}; }

    // The statement assigns n as an additive recurrence (n = n + e).
    void additive(int n) {
        const int S = d.lev.S();
        d.lev.useRows[static_cast<std::size_t>(S)][static_cast<std::size_t>(n)] = 1;
        d.lev.modRows[static_cast<std::size_t>(S)][static_cast<std::size_t>(n)] = 1;
        Levels_stmtCell(d, n).kind = recAdditive;
    }

    Dan d;
};

TEST_F(RecFold, OneRecurrentMemberOfAnAliasGroupMakesTheOthersNotRecurrent) {
    additive(2);  // k
    Rec_exitLevel(d, d.lev.S());
    EXPECT_EQ(Levels_recKind(d, 0, 2), recAdditive);
    EXPECT_EQ(Levels_recKind(d, 0, 3), recNone);
    EXPECT_EQ(Levels_recKind(d, 0, 4), recUntouched);
}

TEST_F(RecFold, TwoRecurrentMembersOfAnAliasGroupAreBothNotRecurrent) {
    additive(4);  // y
    additive(5);  // z
    Rec_exitLevel(d, d.lev.S());
    EXPECT_EQ(Levels_recKind(d, 0, 4), recNone);
    EXPECT_EQ(Levels_recKind(d, 0, 5), recNone);
    EXPECT_EQ(Levels_recKind(d, 0, 2), recUntouched);
}

}  // namespace
}  // namespace zarn::dan
