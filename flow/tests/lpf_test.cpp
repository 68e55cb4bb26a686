// Schedule attributes and the nodes of the level-parallel form: stored
// forms byte for byte, the enumerations and their checks, the level
// queries, comparison modes and the node search.
#include <gtest/gtest.h>

#include <string>

#include "flow/lpf/lb.h"
#include "flow/lpf/nodes.h"
#include "flow/module/mod.h"
#include "flow/run/run.h"
#include "flow_test_support.h"
#include "zivid/endian.h"

namespace zarn {
namespace {

using test::runChild;

// Builds the expected stored form of a level-balance record by hand, so that the tests do not
// check LB_wrt against itself. The fields take 4 + 8 + 4 + 8 + 4 + 8 + 4 + 4 + 1 = 45 bytes. Their
// order and widths are the file format, and the place takes a single byte.
void lbForm(ByteWriter& w, const LB& lb) {
    w.i32(273);
    w.f64(lb.seqTime);
    w.i32(lb.execMode);
    w.f64(lb.gain);
    w.u32(lb.numParts);
    w.f64(lb.gainIfPar);
    w.u32(lb.numPartsIfPar);
    w.u32(lb.flags);
    w.u8(static_cast<std::uint8_t>(lb.place));
}

TEST(LB, NewRecordAndItsFortyFiveBytes) {
    FlowTemp dir;
    LB* lb = LB_new();
    EXPECT_EQ(lb->flags, LBFlag_empty);
    EXPECT_EQ(lb->numParts, 1u);
    EXPECT_EQ(lb->numPartsIfPar, 1u);
    EXPECT_EQ(LB_place(lb), LBPlace_noBelong);
    lb->seqTime = 12.5;
    lb->gain = -3;
    lb->numParts = 7;
    // Setting flags adds to those already there: the empty flag of the new record stays, and the
    // printout below lists it beside these two.
    LB_setFlag(lb, LBFlag_no_par | LBFlag_wrtPrag);
    LB_setPlace(lb, LBPlace_mixed);
    // The result is the part of the mask that is set, not 0 or 1: of 0x41 only 0x40 is set here,
    // so a caller must test it for nonzero.
    EXPECT_EQ(LB_isFlag(lb, 0x41), 0x40u);
    FS* out = FS_open(dir.file("lb").c_str(), "w");
    EXPECT_TRUE(LB_wrt(lb, out));
    FS_close(&out);
    ByteWriter w;
    lbForm(w, *lb);
    ASSERT_EQ(w.size(), 45u);
    EXPECT_EQ(dir.read("lb"), bytesOf(w));

    Lst_app(lb->parents.get(), Ins_new(1));
    FS* in = FS_open(dir.file("lb").c_str(), "r");
    LB* back = LB_rd(in);
    FS_close(&in);
    EXPECT_EQ(back->parents->len, 0u) << "parents are never stored";
    // By now lb has a parent and back has none, so equal printouts also show that parents are not
    // printed.
    std::string original = printed([&] { return LB_prn(lb); });
    EXPECT_EQ(printed([&] { return LB_prn(back); }), original);
    EXPECT_EQ(original,
              "<LB: seqTime=1.250000e+01, execMode=0, gain=-3.000000e+00, numParts=7, gainIfPar=0.000000e+00, "
              "numPartsIfPar=1, empty, no_par, wrtPrag, mixed>");
    // The test made this instruction and deletes it itself. It is reachable only through the list,
    // so this has to come before lb is deleted.
    Ins_del(static_cast<Ins*>(Lst_getFrom(lb->parents.get(), 1)));
    LB_del(lb);
    LB_del(back);
    LB_del(LB_null());  // the shared record stays
    EXPECT_EQ(LB_null()->isA, LBClass);
}

TEST(Ins, NewInstructionPrintsItsDefaults) {
    Ins* ins = Ins_new(42);
    std::string out = printed([&] { return Ins_prn(ins); });
    EXPECT_NE(out.find("Ins : isA=268, start=42, lb=<LB: "), std::string::npos);
    EXPECT_NE(out.find(", empty, noBelong>, notDo, undefUserType, undefWrkType, splittedByZarn, calls={}, levs=>"),
              std::string::npos)
        << out;
    // The undefined kind is the upper end of the accepted range, so setting it passes. The next
    // test shows 4 being refused.
    Ins_setWtype(ins, InsWType_undef);
    Ins_del(ins);
}

// A failed check ends the process, so each bad value is set in a child, and the parent judges it
// by exit status and error text. The reasons quote the checked conditions literally, so rewording
// a condition in the setters breaks this table.
TEST(Ins, ValuesOutsideAnEnumerationAreInternalErrors) {
    struct Case {
        void (*set)(Ins*, int);
        int value;
        const char* reason;
    } cases[] = {{Ins_setSplit, 3, "InsSplit_byZarn <= (char)is && (char)is <= InsSplit_ontoProc"},
                 {Ins_setType, 6, "InsType_seqDo <= (char)it && (char)it <= InsType_undef"},
                 {Ins_setUtype, -1, "InsUType_block <= (char)iu && (char)iu <= InsUType_undef"},
                 {Ins_setWtype, 4, "InsWType_block <= (char)iw && (char)iw <= InsWType_undef"}};
    for (const Case& c : cases) {
        auto run = runChild([&] { c.set(Ins_new(1), c.value); });
        EXPECT_EQ(run.status, -6);
        EXPECT_NE(run.err.find(std::string("Internal: source/ins (")), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    }
    auto run = runChild([] {
        Ins* ins = Ins_new(1);
        // Writing the field directly goes around the check in Ins_setSplit, which shows that the
        // getter checks the stored value too.
        ins->split = 3;
        static_cast<void>(Ins_split(ins));  // ends the child
    });
    EXPECT_EQ(run.status, -6);
}

// A new instruction starts with the empty flag set, so one that is to count in the level queries
// must have it cleared.
Ins* instruction(std::uint32_t start, int type, int utype, bool empty) {
    Ins* ins = Ins_new(start);
    Ins_setType(ins, type);
    Ins_setUtype(ins, utype);
    if (!empty) LB_unsetFlag(ins->lb.get(), LBFlag_empty);
    return ins;
}

// As the table has it, a level has parallelism when two non-empty instructions share it, or when a
// single one is a DO loop or has a user type. A user sequential loop counts as user-typed but not
// as user-parallel. Empty instructions are skipped: an empty loop, an empty statement and one
// plain statement give the same answers as the plain statement alone.
TEST(Lev, LevelQueries) {
    struct Case {
        const char* name;
        std::vector<Ins*> inss;
        int hasPar, isEmpty, isAllUser, isUserPar;
    };
    const int plain = InsType_notDo, loop = InsType_parDo, none = InsUType_undef;
    Case cases[] = {
        {"no instructions", {}, 0, 1, 0, 0},
        {"one plain statement", {instruction(1, plain, none, false)}, 0, 0, 0, 0},
        {"two plain statements", {instruction(1, plain, none, false), instruction(2, plain, none, false)}, 1, 0, 0, 0},
        {"one DO loop", {instruction(1, loop, none, false)}, 1, 0, 0, 0},
        {"one user-typed statement", {instruction(1, plain, InsUType_block, false)}, 1, 0, 1, 1},
        {"a user sequential loop", {instruction(1, InsType_seqDo, InsUType_userSeqDo, false)}, 1, 0, 1, 0},
        {"empty ones never count",
         {instruction(1, loop, none, true), instruction(2, plain, none, true), instruction(3, plain, none, false)},
         0, 0, 0, 0},
        {"all empty", {instruction(1, loop, none, true)}, 0, 1, 0, 0},
    };
    for (Case& c : cases) {
        Lev* lev = Lev_new(1, 9, 1);
        for (Ins* ins : c.inss) InsLst_app(lev->inss.get(), ins);
        EXPECT_EQ(Lev_hasPar(lev), c.hasPar) << c.name;
        EXPECT_EQ(Lev_isEmpty(lev), c.isEmpty) << c.name;
        EXPECT_EQ(Lev_isAllUser(lev), c.isAllUser) << c.name;
        EXPECT_EQ(Lev_isUserPar(lev), c.isUserPar) << c.name;
        Lev_del(lev);
    }
}

// The mode is kept in the current run, and each test starts in a fresh one, so the first
// comparison goes by lines: 10-20 against 30-40 differ although both times are 5.
TEST(Lev, ComparisonByTimeIgnoresTheLines) {
    Lev* a = Lev_new(10, 20, 1);
    Lev* b = Lev_new(30, 40, 2);
    a->lb->seqTime = b->lb->seqTime = 5;
    EXPECT_FALSE(Lev_eq(a, b));
    EXPECT_EQ(Lev_setCmpByTime(1), 0);
    EXPECT_TRUE(Lev_eq(a, b));
    {
        ModelRun other;  // the mode belongs to the run that set it
        RunScope use(other);
        EXPECT_FALSE(Lev_eq(a, b));
    }
    // Leaving the block made the first run current again, with its time mode still on.
    EXPECT_TRUE(Lev_eq(a, b));
    b->lb->seqTime = 9;
    // By time, 9 is not less than 5, while 5 is less than 9.
    EXPECT_TRUE(Lev_notLess(b, a));
    EXPECT_FALSE(Lev_notLess(a, b));
    Lev_setCmpByTime(0);
    EXPECT_TRUE(Lev_less(a, b));
    EXPECT_FALSE(Node_eq(Ins_key(10), a)) << "an instruction never equals a level";
    EXPECT_TRUE(Node_eq(nullptr, nullptr));
    Lev_del(a);
    Lev_del(b);
}

// Later code can tell a null call list from an empty one, so the file must keep the difference. A
// presence word does it: 1 and then the count 0 for the empty list, a lone 0 for none. The two
// records therefore take 85 and 81 bytes.
TEST(Ins, CallListPresentButEmptyAndAbsentAreStoredApart) {
    FlowTemp dir;
    Ins* with = Ins_new(5);
    with->calls.reset(Lst_newShallow());
    Ins_setType(with, InsType_seqDo);
    Ins* without = Ins_new(6);
    FS* out = FS_open(dir.file("ins").c_str(), "w");
    EXPECT_TRUE(Ins_wrt(with, out));
    EXPECT_TRUE(Ins_wrt(without, out));
    FS_close(&out);
    ByteWriter w;
    for (Ins* ins : {with, without}) {
        w.i32(268);
        lbForm(w, *ins->lb);
        w.u32(ins->start);
        w.i32(0);  // no levels
        w.i32(ins->calls ? 1 : 0);
        if (ins->calls) w.i32(0);
        for (int field : {int(ins->type), int(ins->savedType), int(ins->utype), int(ins->wtype), int(ins->split)})
            w.i32(field);
    }
    EXPECT_EQ(dir.read("ins"), bytesOf(w));
    FS* in = FS_open(dir.file("ins").c_str(), "r");
    // Both records come from one stream in the order written. If the first read took a word too
    // many or too few, the second would start at the wrong place.
    Ins* a = Ins_rd(in);
    Ins* b = Ins_rd(in);
    FS_close(&in);
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(a->calls && a->calls->len == 0);
    EXPECT_FALSE(b->calls);
    EXPECT_EQ(Ins_type(a), InsType_seqDo);
    for (Ins* ins : {with, without, a, b}) Ins_del(ins);
}

// main level: statement 2, DO loop 3..7 whose body level holds 4 and 5,
// statement 8.
Lev* sampleTree() {
    Lev* top = Lev_new(2, 8, 1);
    Ins* loop = instruction(3, InsType_parDo, InsUType_undef, false);
    // A new instruction has no level list, so the loop needs one before its body can be appended.
    loop->levs.reset(LevLst_new());
    Lev* body = Lev_new(4, 5, 2);
    InsLst_app(body->inss.get(), instruction(4, InsType_notDo, InsUType_undef, false));
    // Statement 5 is left empty so that the test below can see the flag survive the file.
    InsLst_app(body->inss.get(), instruction(5, InsType_notDo, InsUType_undef, true));
    LevLst_app(loop->levs.get(), body);
    InsLst_app(top->inss.get(), instruction(2, InsType_notDo, InsUType_undef, false));
    InsLst_app(top->inss.get(), loop);
    InsLst_app(top->inss.get(), instruction(8, InsType_notDo, InsUType_userParDo, false));
    return top;
}

TEST(Lev, NestedLevelsRoundTripAndAreSearchedByLine) {
    FlowTemp dir;
    Lev* top = sampleTree();
    top->bcastSize = 96;
    top->bcastGain = -2.5;
    FS* out = FS_open(dir.file("lev").c_str(), "w");
    EXPECT_TRUE(Lev_wrt(top, out));
    FS_close(&out);
    FS* in = FS_open(dir.file("lev").c_str(), "r");
    Lev* back = Lev_rd(in);
    FS_close(&in);
    ASSERT_TRUE(back);
    EXPECT_EQ(printed([&] { return Lev_prn(back); }), printed([&] { return Lev_prn(top); }));
    Obj* found = Node_find(Ins_key(5), back);
    ASSERT_TRUE(found && Node_isIns(found));
    EXPECT_EQ(static_cast<Ins*>(found)->start, 5u);
    EXPECT_TRUE(Node_lb(found)->flags & LBFlag_empty);
    EXPECT_EQ(Node_find(Ins_key(6), back), nullptr);
    EXPECT_EQ(Node_find(Lev_key(4), back), Node_find(Lev_key(4), back));
    EXPECT_TRUE(Node_isLoop(Node_find(Ins_key(3), back)));
    Lev_del(top);
    Lev_del(back);
}

TEST(Node, SettingSequentialClearsParAndTheWorkerPlace) {
    Ins* ins = Ins_new(3);
    Ins_setWtype(ins, InsWType_loopWrk);
    LB_setFlag(ins->lb.get(), LBFlag_par);
    EXPECT_TRUE(Node_isWrk(ins));
    // One call has to undo both marks set above, the worker type and the parallel flag.
    Node_setSeq(ins);
    EXPECT_FALSE(Node_isWrk(ins));
    EXPECT_FALSE(LB_isFlag(Node_lb(ins), LBFlag_par));
    Node_del(ins);
    // A string is an object but not a node of the tree, so asking for its balance record is an
    // internal error that ends the child.
    auto run = runChild([] { Node_lb(Str_new()); });
    EXPECT_NE(run.err.find("Internal: source/lpf ("), std::string::npos);
}

}  // namespace
}  // namespace zarn
