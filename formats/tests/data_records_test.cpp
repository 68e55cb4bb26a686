// The data-usage database's record kinds: every encoder read back by its
// decoder, and the decoders on damaged bytes (cut short, counts past the
// end, counts that disagree with the names), which must fail with an offset,
// never read out of bounds.
#include <gtest/gtest.h>

#include <functional>

#include "formats/data/alias_record.h"
#include "formats/data/dan_version_record.h"
#include "formats/data/equivalence_file.h"
#include "formats/data/known_counts_file.h"
#include "formats/data/length_file.h"
#include "formats/data/packed_rows.h"
#include "formats/data/section_list.h"
#include "formats/data/usage_summary.h"
#include "formats/tests/support.h"

namespace zarn {
namespace {

// Builds small records in memory, encodes them and compares the bytes, the decoded values or the
// dumped text with literals; a second test gives the same decoders hand-written damaged bytes and
// expects each to refuse. The names made here fix one numbering for the dumps: positions 0 to 5
// are the globals and 6 to 9 the locals, so x is 7 and a is 8. Each dump that takes these names is
// also given 6, the position where the locals start. Adding or moving a name shifts the rows and
// the expected texts together.
DumpNames names() {
    DumpNames n;
    n.setGlobals({"_file", "_stop", "_k@1", "k", "*main", "s"});
    n.setLocals({"s", "x", "a", "_control"});
    return n;
}

TEST(DataRecords, WholeFilesReadBack) {
    // Nine lengths for ten names: the values go by position, and the dump leaves out zeros.
    // Position 3 is k with -8, so a negative length has to survive, and position 8 is a with 40.
    Bytes len = encoded([](ByteWriter& w) { encodeLengths(w, std::vector<std::int32_t>{0, 0, 4, -8, 20, 0, 0, 4, 40}); });
    auto lengths = decodeLengths(len);
    ASSERT_TRUE(lengths);
    EXPECT_EQ(lengths.value().size(), 9u);
    EXPECT_EQ(dumpLengths(lengths.value(), 6, names()), "  _k@1 4\n  k -8\n  *main 20\n  x 4\n  a 40\n");

    Bytes version = encoded([](ByteWriter& w) { encodeDanVersionRecord(w, {"1.11", 1.0}); });
    // Four characters, then the mean extent as an 8-byte little-endian double: 1.0 is six zero
    // bytes, 0xF0, 0x3F.
    EXPECT_EQ(version, (Bytes{'1', '.', '1', '1', 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
    ASSERT_TRUE(decodeDanVersionRecord(version));
    EXPECT_EQ(dumpDanVersionRecord(decodeDanVersionRecord(version).value()), "0.VER: 1.11 mean extent 1");

    std::vector<KnownCount> known{{12, 131072}, {40, 3}};
    Bytes knc = encoded([&](ByteWriter& w) { encodeKnownCounts(w, known); });
    // An int32 count, then a pair of int32 values for each entry. 131072 is 0x20000, which puts
    // its only set byte third, so a value cut to 16 bits would show here.
    EXPECT_EQ(knc, (Bytes{2, 0, 0, 0, 12, 0, 0, 0, 0, 0, 2, 0, 40, 0, 0, 0, 3, 0, 0, 0}));
    auto counts = decodeKnownCounts(knc);
    ASSERT_TRUE(counts);
    EXPECT_EQ(dumpKnownCounts(counts.value()), "  src 12 count 131072\n  src 40 count 3\n");

    // The row has 9 bytes for n = 2: positions 0 to 5 are the globals, and argument k is printed
    // from position 7 + k. Position 2 gives _k@1, and positions 7 and 8 give args 0 and 1.
    AliasRecord alias{2, {0, 0, 1, 0, 0, 0, 0, 1, 1}};
    Bytes als = encoded([&](ByteWriter& w) {
        encodeAliasRecord(w, alias);
        encodeAliasRecord(w, alias);
    });
    // The decoder is given the number of globals, since a row's length depends on it as well as on
    // n. The same record is written twice, so the second one is found only if the first one's
    // length was worked out right.
    auto aliases = decodeAliasRecords(als, 6);
    ASSERT_TRUE(aliases);
    ASSERT_EQ(aliases.value().size(), 2u);
    EXPECT_EQ(dumpAliasRecord(aliases.value()[1], 6, names()), "  alias n=2: _k@1 args 0 1");

    // One equivalence row and one alias row, each with a byte for each of the ten names. Bytes 7
    // and 8 of the first print as x a, bytes 2 and 7 of the second as _k@1 x.
    EquivalenceFile eqv{{Bytes{0, 0, 0, 0, 0, 0, 0, 1, 1, 0}}, {Bytes{0, 0, 1, 0, 0, 0, 0, 1, 0, 0}}};
    auto back = decodeEquivalenceFile(encoded([&](ByteWriter& w) { encodeEquivalenceFile(w, eqv); }), 10);
    ASSERT_TRUE(back);
    EXPECT_EQ(dumpEquivalenceFile(back.value(), 6, names()), "  equivalence x a\n  alias _k@1 x\n");

    // Packing gives each name one bit, lowest bit first: position 0 is bit 0 of the first byte
    // (0x01), positions 8 and 9 are bits 0 and 1 of the second (0x03). Ten names therefore take
    // two bytes, with six bits left over.
    Bytes row{1, 0, 0, 0, 0, 0, 0, 0, 1, 1};
    Bytes packed = encoded([&](ByteWriter& w) { encodePackedRow(w, row, 10); });
    EXPECT_EQ(packed, (Bytes{0x01, 0x03}));
    auto rows = decodePackedRows(packed, 10);
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows.value().front(), row);
    EXPECT_EQ(dumpRow("use", rows.value().front(), 6, names()), "  use: _file a _control");

    // The first number of each triple says what the subscript rests on: 0 prints as const, -1 as
    // loop1, 7 as the name x, and 1 as * although position 1 also has a name.
    SectionLists lists{{{8, {{0, 1, 10}, {-1, 0, 1}}}}, {{8, {{7, 0, 0}, {1, 0, 0}}}}};
    std::vector<std::int32_t> dims(10, 0);
    // Array 8 has two dimensions, matching the two triples it has in each list.
    dims[8] = 2;
    auto sections = decodeSectionListFile(encoded([&](ByteWriter& w) {
                                              encodeSectionLists(w, lists);
                                              encodeSectionLists(w, SectionLists{});
                                          }),
                                          dims);
    ASSERT_TRUE(sections);
    // An empty pair of lists is still a record of its own and is not dropped on reading.
    ASSERT_EQ(sections.value().size(), 2u);
    EXPECT_EQ(dumpSectionLists(sections.value()[0], 6, names()),
              "    use a(const:1:10,loop1:0:1)\n    mod a(x:0:0,*:0:0)\n");

    UsageEntry section{kUsageSection, -4, 0, {{1, 10}}, {{0, 2, 5}}, {}};
    ArgumentUsage fpr{{UsageEntry{kUsageWhole, -4, 0, {}, {}, {}}, section}, {UsageEntry{}, section}, {1, 11}};
    Bytes fprBytes = encoded([&](ByteWriter& w) { encodeArgumentUsage(w, fpr); });
    auto args = decodeArgumentUsage(fprBytes, 2);
    ASSERT_TRUE(args);
    EXPECT_EQ(args.value().recurrence, (Bytes{1, 11}));
    // Entry 0 of mod is a default entry and prints nothing; the dump keeps the index, so the
    // section is shown as mod 1.
    EXPECT_EQ(dumpUsageEntries("mod", args.value().mod), "  mod 1: type -4 section [1:10] 0:2:5\n");
    // Another number of arguments is another shape.
    EXPECT_FALSE(decodeArgumentUsage(fprBytes, 1));
    EXPECT_FALSE(decodeArgumentUsage(fprBytes, 3));
    // A global's usage has one use and one mod entry for each of the six globals, in name order,
    // and nearly all of them are default here.
    GlobalUsage pgb{std::vector<UsageEntry>(6), std::vector<UsageEntry>(6)};
    pgb.use[2] = section;
    pgb.mod[5] = UsageEntry{kUsageWhole, 3, 0, {}, {}, {}};
    Bytes pgbBytes = encoded([&](ByteWriter& w) { encodeGlobalUsage(w, pgb); });
    ASSERT_TRUE(decodeGlobalUsage(pgbBytes, 6));
    // The form of the used entries alone is the same file.
    auto used = decodeUsedGlobals(pgbBytes, 6);
    ASSERT_TRUE(used);
    ASSERT_EQ(used.value().use.size(), 1u);
    EXPECT_EQ(used.value().use[0].first, 2);
    ASSERT_EQ(used.value().mod.size(), 1u);
    EXPECT_EQ(used.value().mod[0].first, 5);
    // The short form holds only (position, entry) pairs, so the encoder must be told the total of
    // 6 to write the default entries between them.
    EXPECT_EQ(encoded([&](ByteWriter& w) { encodeUsedGlobals(w, used.value(), 6); }), pgbBytes);
    EXPECT_FALSE(decodeUsedGlobals(pgbBytes, 7));

    // A dummy c(l, *) whose first bound is the second dummy and whose
    // section's last dimension runs from 1 to the third dummy less one: the
    // bounds ride along as tag 4 and come back as a section entry.
    const std::int32_t open = 2147483647;  // a bound that is not a constant
    // Each dimension has four argument bounds: the declared lower and upper, then the section's
    // lower and upper. A bound is a dummy's number from 0 and an offset, so {2, -1} is the third
    // dummy less one and prints as arg2-1; a default bound prints as ?.
    UsageEntry bounded{kUsageSection, -5, 0, {{1, open}, {1, open}}, {{0, 1, 1}, {1, 0, 0}},
                       {{{kBoundConstant, 1}, {1, 0}, {}, {}}, {{kBoundConstant, 1}, {}, {kBoundConstant, 1}, {2, -1}}}};
    ArgumentUsage withBounds{{bounded}, {UsageEntry{}}, {0}};
    Bytes boundBytes = encoded([&](ByteWriter& w) { encodeArgumentUsage(w, withBounds); });
    EXPECT_EQ(boundBytes[0], kUsageSectionArguments);
    auto boundBack = decodeArgumentUsage(boundBytes, 1);
    ASSERT_TRUE(boundBack);
    EXPECT_EQ(boundBack.value().use[0].tag, kUsageSection);
    EXPECT_EQ(boundBack.value().use[0].arguments, bounded.arguments);
    // The entry in memory has the plain section tag again, so encoding it once more must choose
    // the file's tag from the presence of the bounds.
    EXPECT_EQ(encoded([&](ByteWriter& w) { encodeArgumentUsage(w, boundBack.value()); }), boundBytes);
    EXPECT_EQ(dumpUsageEntries("use", boundBack.value().use),
              "  use 0: type -5 section [1:2147483647] 0:1:1 [1:2147483647] 1:0:0 args [1:arg1+0] ?:? args [1:?] "
              "1:arg2-1\n");
    // Cut anywhere in the bounds, the file is damaged.
    for (std::size_t cut = boundBytes.size() - 40; cut < boundBytes.size(); cut += 7)
        EXPECT_FALSE(decodeArgumentUsage(std::span(boundBytes).first(cut), 1)) << cut;
}

// The decoders differ in their extra arguments, so each case wraps its whole call and reports just
// whether the bytes were accepted.
struct Damaged {
    const char* name;
    std::function<bool()> decodes;
};

TEST(DataRecords, DamagedFilesAreRefused) {
    const Damaged cases[] = {
        {"length count past the end", [] { return decodeLengths(Bytes{3, 0, 0, 0, 1, 0, 0, 0}).ok(); }},
        {"negative length count", [] { return decodeLengths(Bytes{0xFF, 0xFF, 0xFF, 0xFF}).ok(); }},
        {"lengths beyond the count", [] { return decodeLengths(Bytes{0, 0, 0, 0, 1, 0, 0, 0}).ok(); }},
        {"known counts past the end", [] { return decodeKnownCounts(Bytes{2, 0, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0}).ok(); }},
        {"known counts out of line order",
         [] { return decodeKnownCounts(Bytes{2, 0, 0, 0, 9, 0, 0, 0, 5, 0, 0, 0, 9, 0, 0, 0, 5, 0, 0, 0}).ok(); }},
        {"version cut short", [] { return decodeDanVersionRecord(Bytes{'1', '.', '1', '1'}).ok(); }},
        {"alias record past the end", [] { return decodeAliasRecords(Bytes{5, 0, 0, 0, 1, 1}, 2).ok(); }},
        {"negative alias count", [] { return decodeAliasRecords(Bytes{0xFE, 0xFF, 0xFF, 0xFF, 1}, 0).ok(); }},
        {"equivalence rows short", [] { return decodeEquivalenceFile(Bytes{1, 0, 0, 0, 0, 0, 0, 0, 1}, 4).ok(); }},
        {"negative equivalence count",
         [] { return decodeEquivalenceFile(Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}, 4).ok(); }},
        {"part packed row", [] { return decodePackedRows(Bytes{1, 2, 3}, 10).ok(); }},
        {"section of an array outside the names",
         [] {
             // Four names of one dimension each, so array 9 is outside the range 0 to 3.
             std::vector<std::int32_t> dims(4, 1);
             return decodeSectionListFile(Bytes{1, 0, 0, 0, 9, 0, 0, 0}, dims).ok();
         }},
        {"section count past the end",
         [] {
             // Array 2 is in range here; the count of 64 is what cannot be met by the bytes that
             // follow.
             std::vector<std::int32_t> dims(4, 1);
             return decodeSectionListFile(Bytes{0x40, 0, 0, 0, 2, 0, 0, 0}, dims).ok();
         }},
        {"usage entry of an unknown tag", [] { return decodeGlobalUsage(Bytes{7, 2, 0}, 1).ok(); }},
        {"argument bound below unknown",
         [] {
             // A section entry with bounds and one dimension: 13 bytes of head, 8 for the
             // dimension's bounds, 12 for its triple, then four argument bounds of 8 bytes. Each
             // of these has -3 as its argument number, so the value is refused although its bytes
             // are all there.
             Bytes b{4, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
             for (int i = 0; i < 8 + 12; ++i) b.push_back(0);
             for (int i = 0; i < 4; ++i) b.insert(b.end(), {0xFD, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0});
             b.push_back(2);
             return decodeGlobalUsage(b, 1).ok();
         }},
        {"section entry of huge dimension count",
         [] { return decodeGlobalUsage(Bytes{3, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0}, 1).ok(); }},
    };
    // The name is printed on failure, and the loop goes on to the remaining cases.
    for (const Damaged& c : cases) EXPECT_FALSE(c.decodes()) << c.name;
}

}  // namespace
}  // namespace zarn
