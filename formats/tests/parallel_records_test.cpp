// The time files and the parallelism database's record kinds: every encoder
// read back by its decoder, and the decoders on damaged bytes, which must
// fail with an offset, never read out of bounds.
#include <gtest/gtest.h>

#include "formats/data/times_record.h"
#include "formats/parallel/call_record.h"
#include "formats/parallel/des_record.h"
#include "formats/parallel/lpf_record.h"
#include "formats/parallel/prag_text_record.h"
#include "formats/tests/support.h"

namespace zarn {
namespace {

// Writes time, lpf, call, text and des records, reads them back and compares their dumps, with
// literal bytes where the layout itself matters. Later tests hold the des item layout to bytes
// written without flags, and give each decoder damaged input. The records of a file are encoded
// one after another into the same buffer, so reading the second also proves where the first ended.
// A des file is the exception: it is encoded and decoded as one value, its arguments before its
// constructs.
TEST(ParallelRecords, RecordsReadBack) {
    Bytes times = encoded([](ByteWriter& w) {
        encodeTimesRecord(w, {2.5, 10, 1, 3});
        encodeTimesRecord(w, {0, -1, 0, 0});
    });
    ASSERT_EQ(times.size(), 2 * kTimesRecordSize);
    auto t = decodeTimesRecords(times);
    ASSERT_TRUE(t);
    EXPECT_EQ(dumpTimesRecord(t.value()[0]), "reps=2.5 iters=10 balance=1 time=3");
    // The iteration count is signed, and -1 must come back as it was written.
    EXPECT_EQ(t.value()[1].numIters, -1);

    Bytes lpf = encoded([](ByteWriter& w) {
        // The values are groups laid end to end, each a member count and then a (first, last) pair
        // for each member: 2, then 4 4 and 7 9. Each 0 after them is a group with no members.
        encodeLpfRecord(w, {1, {2, 4, 4, 7, 9, 0, 0}});
        encodeLpfRecord(w, {2, {}});
    });
    auto l = decodeLpfRecords(lpf);
    ASSERT_TRUE(l);
    EXPECT_EQ(dumpLpfRecord(l.value()[0]), "1: 2 4 4 7 9 0 0");
    EXPECT_EQ(dumpLpfRecord(l.value()[1]), "2:");
    std::vector<LpfGroup> groups;
    ASSERT_TRUE(lpfGroups(l.value()[0].values, groups));
    ASSERT_EQ(groups.size(), 3u);  // one level of two members, then the two zeros of the filling
    EXPECT_EQ(groups[0][1].first, 7);
    EXPECT_EQ(groups[0][1].last, 9);
    EXPECT_TRUE(groups[2].empty());
    // The count promises two members but the values hold just one pair, so the split fails.
    EXPECT_FALSE(lpfGroups(std::vector<std::int32_t>{2, 4, 4}, groups));

    // The call list keeps its order and its duplicates: 5 stands twice. 30001 is 0x7531, stored as
    // 0x31, 0x75, 0, 0.
    Bytes cal = encoded([](ByteWriter& w) { encodeCallRecord(w, {12, {5, 5, 30001}}); });
    EXPECT_EQ(cal, (Bytes{12, 0, 0, 0, 3, 0, 0, 0, 5, 0, 0, 0, 5, 0, 0, 0, 0x31, 0x75, 0, 0}));
    auto c = decodeCallRecords(cal);
    ASSERT_TRUE(c);
    EXPECT_EQ(dumpCallRecord(c.value()[0]), "12: 5 5 30001");

    // One text record is written by two calls, the head with its text and then the notes, and they
    // must follow each other directly. The two blanks at the end of the text are part of it and
    // are kept.
    Bytes txt = encoded([](ByteWriter& w) {
        encodePragTextHead(w, 7, pragTextCycle, "IN = {a(i)}  ");
        encodePragTextNotes(w, "NOTE:   Loop contains GOTOs");
    });
    txt.insert(txt.end(), {3, 0, 0, 0, 2, 0, 0, 0});  // a record of type none: no texts
    auto p = decodePragTextRecords(txt);
    ASSERT_TRUE(p);
    ASSERT_EQ(p.value().size(), 2u);
    EXPECT_EQ(dumpPragTextRecord(p.value()[1]), "3 none");
    EXPECT_EQ(dumpPragTextRecord(p.value()[0]), "7 cycle text=IN = {a(i)}  \n  notes=NOTE:   Loop contains GOTOs");

    // A note carries the code of the message printed for it; a line of an
    // older analysis, or one whose mark is not followed by digits, has none.
    const std::string notes = encodePragNote("NOTE:   Possibly recursive variable: 'c'", "3405") + "\n" +
                              "NOTE:   Loop contains GOTOs\n" + encodePragNote("NOTE:   Odd", "34x") + "\n" +
                              std::string("NOTE:   Cut") + kNoteCodeMark;
    // Notes are separated by newlines. A mark without a valid code after it is still removed with
    // what follows it: the note with 34x reads as "NOTE:   Odd" with an empty code.
    const std::vector<PragNote> read = decodePragNotes(notes);
    ASSERT_EQ(read.size(), 4u);
    const std::pair<std::string, std::string> expected[] = {{"NOTE:   Possibly recursive variable: 'c'", "3405"},
                                                            {"NOTE:   Loop contains GOTOs", ""},
                                                            {"NOTE:   Odd", ""},
                                                            {"NOTE:   Cut", ""}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(read[i].text, expected[i].first) << i;
        EXPECT_EQ(read[i].code, expected[i].second) << i;
    }
    // The dump shows the code in braces in place of the mark.
    EXPECT_EQ(dumpPragTextRecord({7, pragTextCycle, "", encodePragNote("NOTE:   Possible recursion in array 'u'", "3406")}),
              "7 cycle text=\n  notes=NOTE:   Possible recursion in array 'u' {3406}");

    DesFile file;
    file.args.push_back({12, 40, 40, 4, 0, "x"});
    // Only the loop body's dump line has a text field; the instruction construct below prints
    // none.
    DesConstruct loop{9, 0, desLoopBody, "", {}};
    loop.sections.push_back({kDesIn, {{12, -1, 40, 4, 0, {"x($)"}}}});
    loop.sections.push_back({kDesOut, {}});
    // A reduction item has three texts where the other items have one, and the dump prints them in
    // order on the item's line.
    loop.sections.push_back({kDesReductions, {{13, 1, 4, 4, 1, {"s", "s=s+#", "#=0.E0"}}}});
    file.constructs.push_back(loop);
    // Sections without items are kept, so IN and OUT are printed even when nothing follows them.
    file.constructs.push_back({4, 3, desInstruction, "", {{kDesIn, {}}, {kDesOut, {}}}});
    Bytes des = encoded([&](ByteWriter& w) { encodeDesFile(w, file); });
    auto d = decodeDesFile(des);
    ASSERT_TRUE(d) << describe(d.error());
    EXPECT_EQ(dumpDesFile(d.value()),
              "args 1\n"
              "  arg 12 size=40,40 esize=4 0 x\n"
              "construct 9 mode=0 type=1 text=\"\"\n"
              "  IN\n"
              "    12 ne=-1 size=40 esize=4 last=0 \"x($)\"\n"
              "  OUT\n"
              "  REDUC\n"
              "    13 ne=1 size=4 esize=4 last=1 \"s\" \"s=s+#\" \"#=0.E0\"\n"
              "construct 4 mode=3 type=0\n"
              "  IN\n"
              "  OUT\n");
}

// An item with flags has its own start byte and one number more; an item
// without flags is written as every item was before there were flags, so a
// file from then reads the same and writes back byte for byte.
TEST(ParallelRecords, DesItemFlagsKeepTheOlderLayoutReadable) {
    const Bytes older = {0, 0, 0, 0,                                  // no arguments
                         3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,          // construct 3, mode 0, type 0
                         kDesIn, kDesItem, 9, 0, 0, 0, 8, 0, 0, 0,    // IN: item 9, ne 8,
                         32, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0, 'x', 0,  // size 32, esize 4, last 1, "x"
                         kDesSectionEnd, kDesConstructEnd};
    auto read = decodeDesFile(older);
    ASSERT_TRUE(read) << describe(read.error());
    ASSERT_EQ(read.value().constructs.size(), 1u);
    EXPECT_EQ(read.value().constructs[0].sections[0].items[0].flags, 0);
    // Writing an item whose flags are 0 must give the plain start byte and no flags word, or files
    // with no flags would change when rewritten.
    EXPECT_EQ(encoded([&](ByteWriter& w) { encodeDesFile(w, read.value()); }), older);

    DesFile file = read.value();
    // The known flag prints as the word undescribed and the remaining bits as a number, so an
    // unknown bit such as 4 survives reading and is still visible.
    file.constructs[0].sections[0].items.push_back({10, 8, 32, 4, 1, {"y(1)"}, desItemUndescribed | 4});
    Bytes flagged = encoded([&](ByteWriter& w) { encodeDesFile(w, file); });
    // The older bytes end with the section's and the construct's end bytes, and the new item goes
    // in before both.
    const std::size_t second = older.size() - 2;  // where the second item starts
    // The added item is its head (a start byte and five int32 values), 4 bytes of flags, and
    // "y(1)" with its NUL, which makes 5.
    ASSERT_EQ(flagged.size(), older.size() + kDesItemHeadSize + 4 + 5);
    EXPECT_EQ(flagged[second], kDesFlaggedItem);
    // The flags stand between the head and the text. The value 5 is the undescribed bit, 1,
    // together with 4.
    EXPECT_EQ(Bytes(flagged.begin() + static_cast<long>(second + kDesItemHeadSize),
                    flagged.begin() + static_cast<long>(second + kDesItemHeadSize + 4)),
              (Bytes{5, 0, 0, 0}));
    auto back = decodeDesFile(flagged);
    ASSERT_TRUE(back) << describe(back.error());
    EXPECT_EQ(dumpDesFile(back.value()),
              "args 0\n"
              "construct 3 mode=0 type=0\n"
              "  IN\n"
              "    9 ne=8 size=32 esize=4 last=1 \"x\"\n"
              "    10 ne=8 size=32 esize=4 last=1 undescribed flags=4 \"y(1)\"\n");

    // A flagged item cut before its flags end is missing bytes.
    Bytes cut(flagged.begin(), flagged.begin() + static_cast<long>(second + kDesItemHeadSize + 2));
    auto damaged = decodeDesFile(cut);
    ASSERT_FALSE(damaged);
    EXPECT_EQ(damaged.error().kind, Damage::truncated);
}

TEST(ParallelRecords, DamagedFilesAreRefusedWithTheirOffset) {
    // A plain function pointer is enough because the lambdas below capture nothing; one that
    // captured would not convert to it.
    struct Case {
        const char* label;
        Bytes bytes;
        bool (*accepts)(const Bytes&);
    };
    // A decoder's result is cast to bool, true when it holds a value, so decoders with different
    // result types fit the same table.
    auto lpf = [](const Bytes& b) { return static_cast<bool>(decodeLpfRecords(b)); };
    auto cal = [](const Bytes& b) { return static_cast<bool>(decodeCallRecords(b)); };
    auto txt = [](const Bytes& b) { return static_cast<bool>(decodePragTextRecords(b)); };
    auto des = [](const Bytes& b) { return static_cast<bool>(decodeDesFile(b)); };
    auto times = [](const Bytes& b) { return static_cast<bool>(decodeTimesRecords(b)); };
    // Checks below refer to cases 0, 5 and 8 by index, so a new case belongs at the end, or those
    // indexes must move with it.
    const Case cases[] = {
        {"lpf count past the end", {1, 0, 0, 0, 5, 0, 0, 0, 1, 0, 0, 0}, lpf},
        {"lpf negative count", {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, lpf},
        {"cal cut in its head", {3, 0, 0, 0, 1, 0}, cal},
        {"txt text past the end", {1, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 'a'}, txt},
        {"txt unknown type", {1, 0, 0, 0, 3, 0, 0, 0}, txt},
        {"times part record", Bytes(30, 0), times},
        {"des argument count past the end", {5, 0, 0, 0}, des},
        {"des construct without its end", {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 7}, des},
        {"des unknown section tag", {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9}, des},
        {"des item text without NUL", {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 4, 1, 0, 0, 0, 1, 0, 0, 0,
                                        4, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0, 'x'}, des},
    };
    for (const Case& c : cases) EXPECT_FALSE(c.accepts(c.bytes)) << c.label;
    // The offset is that of the record's start, 0, and not of its count at 4.
    EXPECT_EQ(decodeLpfRecords(cases[0].bytes).error().offset, 0u);
    // Of the 30 bytes the first 28 make whole records; the offset points at the two left over.
    EXPECT_EQ(decodeTimesRecords(cases[5].bytes).error().offset, 28u);
    auto unknown = decodeDesFile(cases[8].bytes);
    // An unknown section tag is reported as badCount and not as truncated, although the file also
    // ends right after it.
    EXPECT_EQ(unknown.error().kind, Damage::badCount);
}

}  // namespace
}  // namespace zarn
