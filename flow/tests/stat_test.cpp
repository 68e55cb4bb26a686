// Transfer descriptors and statement records: packet sizes in 64 bits,
// module items, the display of descriptor strings, stored forms and their
// lengths, storage estimates, and the classification of statement texts.
#include <gtest/gtest.h>

#include <string>

#include "flow/module/mod.h"
#include "flow/prog/prog.h"
#include "flow/run/run.h"
#include "flow/stat/des.h"
#include "flow/stat/stat.h"
#include "flow/support/app_errors.h"
#include "flow_test_support.h"
#include "zivid/endian.h"

namespace zarn {
namespace {

using test::runChild;

// A positive ne is a count of elements, a negative one a count per iteration, and with ne 0 the
// item takes size as its bytes. Items appended to a descriptor are left to Des_del, while those
// never appended are deleted one by one by the test that made them.
Ditem* item(std::int32_t type, std::int32_t ne, std::int32_t size, std::int32_t esize, std::uint32_t name = 9) {
    Ditem* d = Ditem_new(name, type);
    d->ne = ne;
    d->size = size;
    d->esize = esize;
    return d;
}

// The expected sizes follow from 12 bytes for a descriptor without items, in each direction. Five
// elements of 8 bytes give 12 + 40 = 52, and ne -3 with 4 bytes over 10 iterations gives 12 + 3 *
// 4 * 10 = 132. A reduction of 8 bytes counts twice on the way out, 12 + 16 = 28, and not at all
// on the way in.
TEST(Des, PacketSizes) {
    struct Case {
        const char* name;
        Ditem* d;
        // The case with 0 iterations is allowed since it selects the fixed items only, so its
        // per-iteration item is never multiplied out. The last case needs a 64-bit product:
        // 1000000 * 8 * 1000000 + 12 = 8000000000012.
        std::int64_t numIters;
        int select;
        std::int64_t in, out;
    } cases[] = {
        {"empty descriptor", nullptr, 1, DesSelect_all, 12, 12},
        {"input of a fixed size", item(DitemType_in, 0, 40, 0), 1, DesSelect_all, 52, 12},
        {"input of 5 elements", item(DitemType_in, 5, 0, 8), 1, DesSelect_all, 52, 12},
        {"output per iteration", item(DitemType_out, -3, 0, 4), 10, DesSelect_all, 12, 132},
        {"CHARACTER*(*) element per iteration counts one byte", item(DitemType_in, -3, 0, 0), 10, DesSelect_all, 42,
         12},
        {"reduction twice, only out", item(DitemType_reduction, 0, 8, 8), 1, DesSelect_all, 12, 28},
        {"induction both ways", item(DitemType_induction, 0, 4, 4), 1, DesSelect_all, 16, 16},
        {"fixed items only skip per-iteration ones", item(DitemType_in, -1, 0, 4), 0, DesSelect_fixed, 12, 12},
        {"per-iteration items only skip fixed ones", item(DitemType_in, 0, 40, 0), 1, DesSelect_perIteration, 12, 12},
        {"no type yet adds nothing", item(DitemType_none, 0, 40, 0), 1, DesSelect_all, 12, 12},
        {"beyond 32 bits, no wrap", item(DitemType_in, -1000000, 0, 8), 1000000, DesSelect_all, 8000000000012, 12},
    };
    for (const Case& c : cases) {
        Des* des = Des_new();
        // The empty case has no item and leaves the list as Des_new made it.
        if (c.d) DitemLst_app(des->items.get(), c.d);
        EXPECT_EQ(Des_inSize(des, nullptr, c.numIters, c.select), c.in) << c.name;
        EXPECT_EQ(Des_outSize(des, nullptr, c.numIters, c.select), c.out) << c.name;
        Des_del(des);
    }
}

// An excluded item is found by its name: names 9 and 10 carry 40 and 100 bytes, the exclusion list
// holds 10, so 12 + 40 = 52 remain.
TEST(Des, ExcludedItemsAndBrokenSizes) {
    Des* des = Des_new();
    DitemLst_app(des->items.get(), item(DitemType_out, 0, 40, 0, 9));
    DitemLst_app(des->items.get(), item(DitemType_out, 0, 100, 0, 10));
    Lst* exclude = DitemLst_new();
    DitemLst_app(exclude, Ditem_new(10, DitemType_out));
    EXPECT_EQ(Des_outSize(des, nullptr, 1, DesSelect_all, exclude), 52);
    DitemLst_del(exclude);
    // With every item selected and 0 iterations, this per-iteration item breaks the checked
    // condition through numIters, as its esize is 4. The check runs in a child, so the test itself
    // goes on and frees the descriptor.
    DitemLst_app(des->items.get(), item(DitemType_in, -1, 0, 4));
    auto run = runChild([&] { Des_inSize(des, nullptr, 0, DesSelect_all); });
    EXPECT_NE(run.err.find("numIters != 0 && ditem->esize != 0"), std::string::npos);
    Des_del(des);
}

// The item's name selects a module, and its size is the sum over that module's locals of 100, 200
// and 300 bytes. With only local 1 marked SAVE the sum is 200, and with hasData set it is 600.
TEST(Des, AModuleItemCountsTheLocalsTheModuleKeeps) {
    Prog* prog = Prog_new();
    prog->nvg = 6;
    Vec_set(&prog->isMod, 3);
    GnameArr_addAt(prog->gnames.get(), Gname_new(3, "sub"), 3);
    Mod* mod = Mod_new(3);
    for (std::int32_t i = 0; i < 3; ++i) {
        Lname* ln = Lname_new(i, "v", realDtype);
        ln->size = 100 * (i + 1);
        LnameArr_addAt(mod->lnames.get(), ln, i);
    }
    Vec_set(&mod->isSave, 1);
    Vec_set(&mod->isLoc, 0);
    Vec_set(&mod->isLoc, 1);
    Vec_set(&mod->isLoc, 2);
    // The module belongs to the program from here on, so Prog_del is its only release.
    ModLst_app(prog->mods.get(), mod);
    Ditem* saved = Ditem_new(3, DitemType_in);
    EXPECT_EQ(Ditem_size(saved, prog), 200) << "its SAVE locals";
    mod->hasData = 1;
    EXPECT_EQ(Ditem_size(saved, prog), 200) << "computed once, kept in the item";
    // A fresh item is needed to see the effect of hasData, because the first one keeps the 200 it
    // has already computed.
    Ditem* data = Ditem_new(3, DitemType_in);
    EXPECT_EQ(Ditem_size(data, prog), 600) << "with DATA statements, all its locals";
    // Name 7 has no bit in isMod and lies above the nvg of 6, so it adds no bytes.
    Ditem* local = Ditem_new(7, DitemType_in);
    EXPECT_EQ(Ditem_size(local, prog), 0) << "a local name is not a module";

    // The locals now add up to 100 + 2000000000 + 2000000000 = 4000000100 bytes. That is more than
    // a 32-bit signed size can hold, so the result is held at 2147483647 and an error is reported
    // instead of a wrapped sum.
    Mod_lname(mod, 1)->size = 2000000000;
    Mod_lname(mod, 2)->size = 2000000000;
    Ditem* huge = Ditem_new(3, DitemType_in);
    auto run = runChild([&] {
        AppErr_register();
        // Without this the error would end the child before the size is printed. It is set in the
        // child only, so the other tests keep the usual behaviour.
        Err_notExit = 1;
        std::printf("%d", Ditem_size(huge, prog));
    });
    EXPECT_EQ(run.out, "2147483647");
    EXPECT_EQ(run.err,
              "1640 : **Error**: sub: 4000000100 bytes of transferred data do not fit in one packet (at most "
              "2147483647 bytes)\n");
    for (Ditem* d : {saved, data, local, huge}) Ditem_del(d);
    Prog_del(prog);
}

// A TAB becomes a colon between the \x11 and \x10 marks of a section and a comma outside them,
// \x1a becomes a bar, and the closing marks vanish. Each $ is replaced by the variable's name, or
// by nothing when there is none, so $+1 gives k+1 or +1.
TEST(Ditem, DescriptorStringsAsShown) {
    struct Case {
        // The literals are split after a mark because a hex escape takes in every hex digit that
        // follows: "\x11" written together with "1" would be read as one escape, \x111.
        const char* src;
        const char* var;
        const char* shown;
    } cases[] = {
        {"a(\x11" "1\tn\t2\x1a" "1\x1b\x10\t$+1)", "k", "a(1:n:2|1,k+1)"},
        {"a(\x11" "1\tn\t2\x1a" "1\x1b\x10\t$+1)", nullptr, "a(1:n:2|1,+1)"},
        {"b(i\x1a" "2\x1b)", "k", "b(i|2)"},
        {"c(\x1a" "3\t$)", "k", "c(|3,k)"},
        {"x(\x11" "1\t2", "k", "x(1:2"},  // an unclosed group ends with the text
        {"s=s+#", "k", "s=s+#"},
    };
    Str* out = Str_new();
    for (const Case& c : cases) {
        Str* var = c.var ? Str_new_s(c.var) : nullptr;
        Str* src = Str_new_s(c.src);
        // The same output string serves all cases, so each call has to replace the text of the one
        // before.
        EXPECT_STREQ(Str_s(Ditem_renderStr(out, var, src)), c.shown) << c.shown;
        Str_del(var);
        Str_del(src);
    }
    Ditem* d = Ditem_new(1, DitemType_in);
    Str_as_s(&d->str1, "a(\x11" "1\tn\t1\x10,\x11" "1\tm\t1\x10)");
    // Groups are counted by their section marks, not by subscripts: two marked sections give 2,
    // while the two plain subscripts of a(i,j) give 0.
    EXPECT_EQ(Ditem_numGroups(d), 2);
    Str_as_s(&d->str1, "a(i,j)");
    EXPECT_EQ(Ditem_numGroups(d), 0);
    Ditem_del(d);
    Str_del(out);
}

TEST(Slice, StoredFormLeavesTheGeneratorsFlagOut) {
    FlowTemp dir;
    Slice* s = Slice_new(2);
    s->isGroup = 1;
    s->hasOver = 1;
    Str_as_s(&s->low, "1");
    Str_as_s(&s->over, "2");
    FS* out = FS_open(dir.file("slice").c_str(), "w");
    EXPECT_TRUE(Slice_wrt(s, out));
    FS_close(&out);
    FS* in = FS_open(dir.file("slice").c_str(), "r");
    Slice* back = Slice_rd(in);
    FS_close(&in);
    EXPECT_EQ(back->isGroup, 0);
    // The printed forms agree although isGroup is 1 in one slice and 0 in the other, so the print
    // does not show that flag and the check above is needed for it.
    EXPECT_EQ(printed([&] { return Slice_prn(back); }), printed([&] { return Slice_prn(s); }));
    Slice_del(s);
    Slice_del(back);
}

// The stored form of an item keeps its flags above the bit of forLastOnly:
// an item without flags is stored as before there were flags, so a model
// saved then reads the same, and the flags survive the statement store.
TEST(Des, ItemFlagsRideAboveTheLastIterationBit) {
    FlowTemp dir;
    Ditem* plain = item(DitemType_out, 4, 16, 4);
    plain->forLastOnly = 1;
    // A copy differs from the plain item in its flags alone, so any difference between the two
    // stored records comes from them.
    Ditem* marked = Ditem_new_ditem(plain);
    marked->flags = desItemUndescribed;
    FS* out = FS_open(dir.file("d").c_str(), "w");
    EXPECT_TRUE(Ditem_wrt(plain, out));
    EXPECT_TRUE(Ditem_wrt(marked, out));
    FS_close(&out);
    const std::string bytes = dir.read("d");
    // Both records have the same length, flags or not, so the second one starts exactly halfway
    // through the file.
    const std::size_t second = bytes.size() / 2;
    ASSERT_EQ(bytes.size(), 2 * second);
    EXPECT_EQ(bytes.substr(24, 4), std::string("\x01\0\0\0", 4));
    // The word at byte 24 holds forLastOnly in bit 0 and the flags from bit 1 up, low byte first.
    // Here 1 + 2 * 1 = 3, against 1 for the plain item.
    EXPECT_EQ(bytes.substr(second + 24, 4), std::string("\x03\0\0\0", 4));
    FS* in = FS_open(dir.file("d").c_str(), "r");
    Ditem* plainBack = Ditem_rd(in);
    Ditem* markedBack = Ditem_rd(in);
    FS_close(&in);
    ASSERT_TRUE(plainBack && markedBack);
    EXPECT_EQ(plainBack->forLastOnly, 1);
    EXPECT_EQ(plainBack->flags, 0);
    EXPECT_EQ(markedBack->forLastOnly, 1);
    EXPECT_EQ(markedBack->flags, desItemUndescribed);
    for (Ditem* d : {plain, marked, plainBack, markedBack}) Ditem_del(d);
}

TEST(Times, StoredFormAndTimeFileRecord) {
    FlowTemp dir;
    Times* t = Times_new();
    t->numReps = 3;
    t->numIters = 7;
    t->balance = 0.5;
    t->time = 12;
    FS* out = FS_open(dir.file("t").c_str(), "w");
    EXPECT_TRUE(Times_wrt(t, out));
    FS_close(&out);
    ByteWriter w;
    // The stored form starts with a 4-byte stamp, then come numReps as a double, numIters as a
    // 32-bit word, balance and time: 4 + 8 + 4 + 8 + 8 = 32 bytes. A change of order or width here
    // would make existing files unreadable.
    w.i32(298);
    w.f64(3);
    w.u32(7);
    w.f64(0.5);
    w.f64(12);
    EXPECT_EQ(dir.read("t"), bytesOf(w));
    // The time files hold the same values without the stamp.
    dir.write("tm", std::vector<std::uint8_t>(w.data().begin() + 4, w.data().end()));
    FS* in = FS_open(dir.file("tm").c_str(), "r");
    Times* back = Times_new();
    EXPECT_EQ(Times_rdData(back, in), 1);
    FS_close(&in);
    EXPECT_EQ(printed([&] { return Times_prn(back); }), printed([&] { return Times_prn(t); }));
    Times_del(t);
    Times_del(back);
}

// A statement with every optional part.
Stat* fullStatement() {
    // The optional parts are held by owning pointers, so one Stat_del by the caller releases the
    // statement with all of them.
    Stat* s = Stat_new(40, 44);
    s->oriStart = 12;
    s->type = typeDo;
    s->lab1 = 100;
    Vec_set(&s->bcast, 70);
    s->bcastSize = 16;
    s->bcastGain = -1.5;
    s->des.reset(Des_new());
    DitemLst_app(s->des->items.get(), item(DitemType_in, 0, 4, 0));
    s->times.reset(Times_new());
    s->times->numReps = 2;
    s->dol.reset(Dol_new());
    Str_as_s(&s->dol->sparts, "*");
    Str_as_s(&s->dol->inhibs, "NOTE: I/O in loop");
    s->gst.reset(Gst_new());
    Str_as_s(&s->gst->pragl->text, "c$zarn pardo");
    s->gst->omitted = 1;
    s->gst->usedNames.reset(Vec_new_bits(100));
    // Bit 99 is the last one of a set made for 100 bits, so a stored form that cut the set short
    // would lose it.
    Vec_set(s->gst->usedNames.get(), 99);
    s->calledMods.reset(Vec_new());
    Vec_set(s->calledMods.get(), 3);
    return s;
}

// A full and a bare statement are written one after the other. The second reads correctly only if
// the first read took exactly its own bytes, and the file's length must equal the sum that
// Stat_formSize predicts.
TEST(Stat, StoredFormItsLengthAndItsReferences) {
    FlowTemp dir;
    Stat* s = fullStatement();
    Stat* bare = Stat_new(7, 7);
    FS* out = FS_open(dir.file("stat").c_str(), "w");
    EXPECT_TRUE(Stat_wrt(s, out));
    EXPECT_TRUE(Stat_wrt(bare, out));
    FS_close(&out);
    EXPECT_EQ(dir.read("stat").size(), Stat_formSize(s) + Stat_formSize(bare));
    FS* in = FS_open(dir.file("stat").c_str(), "r");
    Stat* back = Stat_new_0();
    Stat* bareBack = Stat_new_0();
    StatRefs refs;
    ASSERT_EQ(Stat_rd(back, in, &refs), 1);
    // The references may be left out by passing null when the caller has no use for them.
    ASSERT_EQ(Stat_rd(bareBack, in, nullptr), 1);
    FS_close(&in);
    // A statement without a file or an instruction yields -1 for the number, which tells "none"
    // apart from number 0.
    EXPECT_EQ(refs.file, -1);
    EXPECT_EQ(refs.ins, -1);
    // The sets read back may have another capacity than those built by hand, so capacities are
    // taken out of both prints before they are compared.
    EXPECT_EQ(withoutCapacities(printed([&] { return Stat_prn(back); })), withoutCapacities(printed([&] { return Stat_prn(s); })));
    EXPECT_FALSE(bareBack->des || bareBack->times || bareBack->dol || bareBack->gst || bareBack->calledMods);
    EXPECT_EQ(Stat_partsText(s), "*");
    for (Stat* st : {s, bare, back, bareBack}) Stat_del(st);
}

TEST(Stat, ReferencesAreStoredAsNumbersNeverAddresses) {
    FlowTemp dir;
    File* file = File_new(4);
    Mod* mod = Mod_new(17);
    Ins* ins = Ins_new(40);
    Stat* s = Stat_new(40, 41);
    s->file = file;
    s->mod = mod;
    s->ins = ins;
    FS* out = FS_open(dir.file("stat").c_str(), "w");
    EXPECT_TRUE(Stat_wrt(s, out));
    FS_close(&out);
    std::string bytes = dir.read("stat");
    ByteWriter words;
    // Seven 32-bit words make up the first 28 bytes: the stamp, the first and last line, a zero,
    // and then the numbers of the file, the module and the instruction.
    for (std::int32_t w : {294, 40, 41, 0, 4, 17, 40}) words.i32(w);
    EXPECT_EQ(bytes.substr(0, 28), bytesOf(words));
    FS* in = FS_open(dir.file("stat").c_str(), "r");
    Stat* back = Stat_new_0();
    StatRefs refs;
    EXPECT_TRUE(Stat_rd(back, in, &refs));
    FS_close(&in);
    EXPECT_EQ(refs.file, 4);
    EXPECT_EQ(refs.mod, 17);
    EXPECT_EQ(refs.ins, 40);
    EXPECT_EQ(back->file, nullptr) << "the reader of the form resolves them";
    // A statement does not own its file, module or instruction, so those are deleted separately,
    // after the statements that point to them.
    for (Stat* st : {s, back}) Stat_del(st);
    File_del(file);
    Mod_del(mod);
    Ins_del(ins);
}

TEST(Stat, StorageEstimatesAndDefaults) {
    ModelRun run;
    RunScope use(run);
    Stat* s = Stat_new(3, 3);
    EXPECT_EQ(Stat_storage(s), Vec_storage(&s->bcast) + 72);
    // Before any statement has been counted, the average falls back to the storage of a statement
    // without optional parts. A null argument only asks for the average, and a statement passed in
    // is added to it.
    EXPECT_EQ(Stat_avgStorage(nullptr), static_cast<std::uint32_t>(Stat_storage(s)));
    EXPECT_EQ(Stat_numParts(s), 1u);
    EXPECT_EQ(Stat_partsText(s), "1");
    EXPECT_EQ(Stat_time(s), 0);
    EXPECT_EQ(Stat_des(s)->items->len, 0u) << "a shared empty descriptor";
    Stat* full = fullStatement();
    Stat_avgStorage(full);
    Stat_avgStorage(s);
    EXPECT_EQ(Stat_avgStorage(nullptr),
              (static_cast<std::uint32_t>(Stat_storage(full)) / 1 + static_cast<std::uint32_t>(Stat_storage(s))) / 2);
    Stat_del(s);
    Stat_del(full);
}

// Classifies each text as a statement of one line kind starting at its own
// line of a joined source.
TEST(Stat, TextsOfSpecificationStatementsAndPragmaLines) {
    // Sixty continuation cards, with a comment card before them, push the end of the PARAMETER
    // statement far from its first line.
    std::string continuation;
    for (int i = 0; i < 60; ++i) continuation += "     &  X" + std::to_string(i) + " = " + std::to_string(i) + ",\n";
    struct Case {
        // The code decides how a text is read: 2 goes with specification statements, 8 with cards
        // that start with c or *, and an assignment under code 1 stays unclassified. A keyword
        // past column 72 or after an exclamation mark is not part of the statement, so those cases
        // expect 0.
        std::int32_t code;
        std::string text;
        std::int32_t code2;
    } cases[] = {
        {2, "      IMPLICIT NONE\n", Gst2_implicitNone},
        {2, "      IMPLICIT REAL (A-H)\n", Gst2_implicit},
        {2, "      EQUIVALENCE (A, B)\n", Gst2_equivalence},
        {2, "\tEXTERNAL F\n", Gst2_external},
        {2, "      PARAMETER (N = 1,\nC     a comment card among the continuations\n" + continuation + "     &  M = 2)\n",
         Gst2_parameter},
        {2, "      INTEGER I                                                         PARAMETER(\n", 0},
        {2, "      INTEGER I ! PARAMETER(\n", 0},
        {8, "c$zarn par do\n", Gst2_pardo},
        {8, "C$ZARN PAR DO\n", Gst2_pardo},
        {8, "c$zarndo\n", Gst2_do},
        {8, "c$zarnseqdo\n", Gst2_seqdo},
        {8, "c$zarnparbegin\n", Gst2_parbegin},
        {8, "c$zarnparend\n", Gst2_parendOrData},
        {8, "*$zarndata\nc (A)\n", Gst2_parendOrData},
        {8, "c just a comment\n", 0},
        {1, "      X = 1\n", 0},
    };
    FlowTemp dir;
    std::string source = "      PROGRAM P\n";
    std::vector<std::pair<long, std::int32_t>> places;  // byte offset, first line
    std::int32_t line = 2;
    for (const Case& c : cases) {
        places.push_back({static_cast<long>(source.size()), line});
        source += c.text;
        line += static_cast<std::int32_t>(std::count(c.text.begin(), c.text.end(), '\n'));
    }
    dir.write("0.src", source);
    Mod* mod = Mod_new_a(2, 1, line);
    FS* src = FS_open(dir.file("0.src").c_str(), "r");
    // Offset 5 is the start of no case, so a reader that failed to restore the position would be
    // noticed.
    long before = 5;
    FS_setpos(src, &before);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        std::int32_t lines = static_cast<std::int32_t>(std::count(c.text.begin(), c.text.end(), '\n'));
        Stat* s = Stat_new(places[i].second, places[i].second + lines - 1);
        s->mod = mod;
        s->gst.reset(Gst_new());
        s->gst->code = c.code;
        s->gst->pos = static_cast<std::int32_t>(places[i].first);
        Stat_rdText(s, src);
        EXPECT_EQ(s->gst->code2, c.code2) << c.text.substr(0, 30);
        Stat_del(s);
    }
    long after = 0;
    FS_getpos(src, &after);
    EXPECT_EQ(after, before) << "the source position is left as it was";
    // The mark was set by the first case and has to survive the later IMPLICIT statement and all
    // the other texts.
    EXPECT_EQ(mod->hasImplicitNone, 1);
    FS_close(&src);
    Mod_del(mod);
}

// The name before the parenthesis is looked up among the module's locals, stored in lower case: F
// finds local 1, whose bit is set and whose declaration line becomes 2. The dummy argument X,
// local 0, stays unmarked.
TEST(Stat, AStatementFunctionMarksItsName) {
    FlowTemp dir;
    dir.write("0.src", "      REAL F\n      F(X) = X*2\n");
    Mod* mod = Mod_new_a(2, 1, 2);
    LnameArr_addAt(mod->lnames.get(), Lname_new(0, "x", realDtype), 0);
    LnameArr_addAt(mod->lnames.get(), Lname_new(1, "f", realDtype), 1);
    Stat* s = Stat_new(2, 2);
    s->mod = mod;
    s->gst.reset(Gst_new());
    s->gst->code = 9;
    s->gst->pos = 13;
    FS* src = FS_open(dir.file("0.src").c_str(), "r");
    Stat_rdText(s, src);
    FS_close(&src);
    EXPECT_TRUE(Vec_bit(&mod->isStatFun, 1));
    EXPECT_FALSE(Vec_bit(&mod->isStatFun, 0));
    EXPECT_EQ(Mod_lname(mod, 1)->declLine, 2);
    Stat_del(s);
    Mod_del(mod);
}

}  // namespace
}  // namespace zarn
