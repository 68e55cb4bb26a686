// The generated names: one table of every kind with what its name and its
// declaration read, the refusals of kinds that cannot be declared, and the
// dry pass that collects the names a routine body will use; the user's
// names that meet generated ones and their fresh spellings in the cards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow/module/mod.h"
#include "flow/options/env.h"
#include "flow/output/out.h"
#include "flow/prog/prog.h"
#include "flow/run/run.h"
#include "flow/support/app_errors.h"
#include "gen/names/snames.h"
#include "gen/names/user_names.h"

namespace zarn {
namespace {

// Fixture for the generated-name tests: a small Prog with a COMMON block at index 0 and its member
// at index 1, three locals of different types and one level. The expected strings in the tests are
// built from these values, so changing a name, index, type or length here changes what the tables
// must read.
class Names : public ::testing::Test {
protected:
    void SetUp() override {
        AppErr_register();
        prog = Prog_new();
        prog->nvg = 3;
        Gname* blk = Gname_new(0, "blk");
        blk->gtype = gt_com;
        GnameArr_addAt(prog->gnames.get(), blk, 0);
        Vec_set(&prog->isCom, 0);
        Gname* member = Gname_new(1, "_blk@2");
        member->gtype = gt_frog;
        GnameArr_addAt(prog->gnames.get(), member, 1);
        Vec_set(&prog->isFrog, 1);
        x = Lname_new(0, "x", realDtype);
        i = Lname_new(1, "i", integerDtype);
        c = Lname_new(2, "name", characterDtype);
        // The length shows up twice below: in the declaration character*12 name_zarn, and as the
        // len of the entry the dry pass collects.
        c->len = 12;
        // The first argument, 5, is the number that ends zarn_bnd_com_5.
        level = Lev_new(5, 9, 1);
    }
    // gtest calls this before the fixture's members are destroyed, so the RunScope is still in
    // force while these objects are deleted.
    void TearDown() override {
        Lev_del(level);
        Lname_del(x);
        Lname_del(i);
        Lname_del(c);
        Prog_del(prog);
    }
    ModelRun run;
    // Members are built in declaration order and destroyed in reverse: run has to stand above the
    // scope that refers to it and above env, which is taken from it.
    RunScope use{run};
    Env* env = run.env();
    Prog* prog = nullptr;
    Lname* x = nullptr;
    Lname* i = nullptr;
    Lname* c = nullptr;
    Lev* level = nullptr;
};

// One row of the table: the kind and its arguments go to Sname_name and Sname_decl, and the two
// strings are what they must return.
struct Case {
    int kind;
    SnameArgs args;
    std::string name;
    std::string decl;  // empty: not declared by this table
};

TEST_F(Names, EveryKindHasOneNameAndItsDeclaration) {
    // The order matters: the COMMON statement lists the bound arrays in this order, i_zarn_bnd
    // before x_zarn_bnd.
    std::vector<Lname*> bounds = {i, x};
    // num matters only to the bounds rows here: left at 0 the array is declared ( 1:3 ), while 4
    // adds a second dimension, ( 1:3, 1:4 ).
    auto local = [](Lname* l, long num = 0) {
        SnameArgs a;
        a.local = l;
        a.num = num;
        return a;
    };
    // The number becomes part of the name for the dim kinds (2 gives zarn_dim_2), but for
    // Sname_bndN it is the value in the parameter statement and the name stays zarn_bnd_n.
    auto number = [](long n) {
        SnameArgs a;
        a.num = n;
        return a;
    };
    auto type = [](int t) {
        SnameArgs a;
        a.dtype = t;
        return a;
    };
    SnameArgs block;
    block.gname = Prog_gname(prog, 0);
    SnameArgs member;
    member.gname = Prog_gname(prog, 1);
    SnameArgs levelBounds;
    levelBounds.level = level;
    // Only the address is stored, so bounds has to live as long as the table that uses these
    // arguments.
    levelBounds.locals = &bounds;
    const std::vector<Case> cases = {
        {Sname_npartsOfLoop, {}, "zarn_nparts_of_loop", "integer*4 zarn_nparts_of_loop"},
        {Sname_notLastLoop, {}, "zarn_not_last_loop", "integer*4 zarn_not_last_loop"},
        {Sname_dim, number(2), "zarn_dim_2", "integer*4 zarn_dim_2"},
        {Sname_dimUp, number(3), "zarn_dim_3_up", "integer*4 zarn_dim_3_up"},
        {Sname_copy, local(x), "x_zarn", "real x_zarn"},
        {Sname_copy, local(c), "name_zarn", "character*12 name_zarn"},
        {Sname_partIndex, local(i), "i_zarn2", "integer i_zarn2"},
        {Sname_fst, local(i), "i_zarn_fst", "integer i_zarn_fst"},
        {Sname_fs2, local(i), "i_zarn_fs2", "integer i_zarn_fs2"},
        {Sname_lst, local(i), "i_zarn_lst", "integer i_zarn_lst"},
        {Sname_cur, local(i), "i_zarn_cur", "integer i_zarn_cur"},
        {Sname_sz, local(i), "i_zarn_sz", "integer i_zarn_sz"},
        {Sname_stp, local(i), "i_zarn_stp", "integer i_zarn_stp"},
        {Sname_stp2, local(i), "i_zarn_inc", "integer i_zarn_inc"},
        {Sname_low, local(i), "i_zarn_low", "integer i_zarn_low"},
        {Sname_up, local(i), "i_zarn_up", "integer i_zarn_up"},
        {Sname_bnd, local(i), "i_zarn_bnd", "integer i_zarn_bnd( 1:3 )"},
        {Sname_bnd, local(i, 4), "i_zarn_bnd", "integer i_zarn_bnd( 1:3, 1:4 )"},
        {Sname_bndCom, levelBounds, "zarn_bnd_com_5", "common /zarn_bnd_com_5/ i_zarn_bnd, x_zarn_bnd"},
        {Sname_bndN, number(2), "zarn_bnd_n", "integer zarn_bnd_n\nparameter ( zarn_bnd_n = 2 )"},
        {Sname_comName, block, "blk_1", ""},
        {Sname_comName, member, "blk_2", ""},
        {Sname_minConvBytes, {}, "ZARN_MIN_CONV_BYTES", "integer*4 ZARN_MIN_CONV_BYTES"},
        {Sname_bufSize, {}, "zarn_buf_size", "integer*4 zarn_buf_size"},
        {Sname_maxElems, type(23), "zarn_max_real8_elems", "integer*4 zarn_max_real8_elems"},
        {Sname_buf, type(doublePrecision), "zarn_doubleprecision_buf",
         "doubleprecision zarn_doubleprecision_buf( zarn_max_doubleprecision_elems )"},
        {Sname_bufCom, {}, "zarn_buf_com", "common /zarn_buf_com/ zarn_integer4_buf"},
        {Sname_bufElems, {}, "zarn_buf_elems", "integer*4 zarn_buf_elems"},
        {Sname_convElems, {}, "zarn_conv_elems", "integer*4 zarn_conv_elems"},
        {Sname_convBytes, {}, "zarn_conv_bytes", "integer*4 zarn_conv_bytes"},
        {Sname_convStep, {}, "zarn_conv_step", "integer*4 zarn_conv_step"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(Sname_name(prog, k.kind, k.args), k.name);
        // The block-name rows leave decl empty because asking for their declaration ends the
        // process, as the next test expects; calling it here would stop the whole test program.
        if (!k.decl.empty()) {
            EXPECT_EQ(Sname_decl(prog, k.kind, k.args), k.decl);
        }
    }
}

// A block name has no data type, and a copy described only by text has no local to take one from,
// so declaring either must end the process.
TEST_F(Names, KindsWithoutTypeCannotBeDeclared) {
    SnameArgs block;
    block.gname = Prog_gname(prog, 0);
    SnameArgs text;
    text.text = "loop";
    for (auto [kind, args] : {std::pair{int(Sname_comName), block}, std::pair{int(Sname_copy), text}}) {
        SCOPED_TRACE(kind);
        // The statement runs in a child process, so its exit leaves this test running. An exit
        // status keeps eight bits, so -6 is seen as 250, hence the cast.
        EXPECT_EXIT(Sname_decl(prog, kind, args), ::testing::ExitedWithCode(static_cast<unsigned char>(-6)), "");
    }
    // For the count value itself, asking for the name is already refused.
    EXPECT_EXIT(Sname_name(prog, Sname__count), ::testing::ExitedWithCode(static_cast<unsigned char>(-6)), "");
}

// Collection calls nest: output stays off until as many ends as starts have been made. Five names
// are asked for, yet two entries remain, in order of first use.
TEST_F(Names, DryPassCollectsEachTypedNameOnceAndWritesNothing) {
    GenNames names;
    Sname_startCollection(&names);
    EXPECT_TRUE(Out_isOff());
    SnameArgs a;
    a.local = c;
    Sname_name(prog, Sname_copy, a);
    Sname_startCollection(&names);  // a nested writer
    // The same name again, now from the nested level, must not add a second entry.
    Sname_name(prog, Sname_copy, a);
    Sname_name(prog, Sname_dim, SnameArgs{.num = 1});
    Sname_name(prog, Sname_bufSize);  // an include file declares it
    Sname_name(prog, Sname_copy, SnameArgs{.text = "plain"});  // no type
    // The inner end hands back the collection but leaves output off, because the outer writer is
    // still collecting.
    EXPECT_EQ(Sname_endCollection(), &names);
    EXPECT_TRUE(Out_isOff());
    EXPECT_EQ(Sname_endCollection(), &names);
    EXPECT_FALSE(Out_isOff());
    // ASSERT rather than EXPECT, since the lines below index both entries.
    ASSERT_EQ(names.entries.size(), 2u);
    EXPECT_EQ(names.entries[0].name, "name_zarn");
    EXPECT_EQ(names.entries[0].len, 12);
    EXPECT_EQ(names.entries[1].name, "zarn_dim_1");
    EXPECT_EQ(Sname_collection(), nullptr);
}

// Routines of the project and COMMON names named like the parallel program's
// own get fresh spellings (first letter kept, never longer); a routine from
// outside the project cannot be renamed and is reported instead.
TEST_F(Names, UserNamesThatMeetGeneratedOnesAreRespelled) {
    // Adds a routine at index num; callers start at 2 because SetUp filled 0 and 1. The outside
    // flag also puts it in isUnknownMod, which makes it one that keeps its name.
    auto global = [&](std::int32_t num, const char* name, bool outside) {
        Gname* g = Gname_new(num, name);
        g->gtype = gt_mod;
        GnameArr_addAt(prog->gnames.get(), g, num);
        Vec_set(&prog->isMod, static_cast<std::uint32_t>(num));
        if (outside) Vec_set(&prog->isUnknownMod, static_cast<std::uint32_t>(num));
    };
    global(2, "ZARN_ERROR", false);
    global(3, "master_main", false);
    global(4, "zarn_setup", true);
    global(5, "blk_1", false);  // the transferable name of block blk
    global(6, "solve", false);
    const UserNames names = UserNames::of(prog);
    // Lookup ignores case: the routine was entered as ZARN_ERROR. Dropping a letter makes the new
    // spelling shorter, while master_mai1 below keeps the length of 11 by replacing the last
    // letter.
    EXPECT_EQ(names.spell("zarn_error"), "zrn_error");
    EXPECT_EQ(names.spell("MASTER_MAIN"), "master_mai1");
    EXPECT_EQ(names.spell("blk_1"), "blk_3");  // blk_2 is the member's
    EXPECT_EQ(names.spell("solve"), "solve");
    EXPECT_EQ(names.spell("zarn_setup"), "zarn_setup");
    EXPECT_EQ(names.outsideRoutines(), std::vector<std::string>{"zarn_setup"});
    // The spellings are now written into the Prog's own Gname records, except for the outside
    // routine, which keeps its name.
    names.applyTo(prog);
    EXPECT_STREQ(Str_s(&Prog_gname(prog, 2)->name), "zrn_error");
    EXPECT_STREQ(Str_s(&Prog_gname(prog, 4)->name), "zarn_setup");
    for (const char* name : {"zarn_n", "I_ZARN_LOW", "worker", "master_main"})
        EXPECT_TRUE(UserNames::isGeneratedName(name)) << name;
    // Near misses: the prefix without its underscore, a longer word starting with master, and a
    // suffix one letter short.
    for (const char* name : {"zarnish", "mastery", "x_zar"}) EXPECT_FALSE(UserNames::isGeneratedName(name)) << name;
}

TEST(UserNameCards, OnlyTheStatementFieldOutsideConstantsAndCommentsChanges) {
    UserNames names;
    names.add("zarn_n", "zrn_n");
    // Six blanks, ten characters of statement and 56 blanks make 72, so SEQ00010 starts in column
    // 73. The shorter name needs 57 blanks in the expected card to keep it there.
    const std::string sequence = "      x = zarn_n" + std::string(56, ' ') + "SEQ00010";
    struct CardCase {
        std::string line, respelled;
    };
    // A ! in column 6 marks a continuation card, so its text is still respelled. Before a trailing
    // comment, a blank makes up for the lost letter and the ! stays in its column.
    const std::vector<CardCase> cases = {
        {"      x = ZARN_N + 1", "      x = zrn_n + 1"},
        {"     !   + zarn_n", "     !   + zrn_n"},
        {"C     x = zarn_n", "C     x = zarn_n"},
        {"      print *, 'zarn_n', zarn_n", "      print *, 'zarn_n', zrn_n"},
        {"      x = zarn_n ! zarn_n's value", "      x = zrn_n  ! zarn_n's value"},
        {"10\tx = 1d0*zarn_n", "10\tx = 1d0*zrn_n"},
        {"      x = 4Hzarn", "      x = 4Hzarn"},
        {sequence, "      x = zrn_n" + std::string(57, ' ') + "SEQ00010"},
    };
    for (const CardCase& c : cases) {
        // Each card in the table stands alone, so the open-quote state starts at 0 every time.
        char quote = 0;
        EXPECT_EQ(names.respellCard(c.line, quote), c.respelled) << c.line;
    }
    // A character constant continued onto the next card stays one there.
    char quote = 0;
    // The constant is left open here, and quote carries that to the next call, so cards must be
    // passed in file order with the same variable. On the second card the name before the closing
    // apostrophe stays and the one after it changes.
    EXPECT_EQ(names.respellCard("      print *, 'a zarn_n", quote), "      print *, 'a zarn_n");
    EXPECT_EQ(names.respellCard("     &b zarn_n', zarn_n", quote), "     &b zarn_n', zrn_n");
}

}  // namespace
}  // namespace zarn
