// The syntax database's record kinds: every encoder read back by its
// decoder, and the decoders on damaged bytes (cut short, counts past the
// end, counts no writer gives), which must fail with an offset, never read
// out of bounds.
#include <gtest/gtest.h>

#include <functional>

#include "formats/counted_string.h"
#include "formats/packed_bit_set.h"
#include "formats/syntax/array_bounds_record.h"
#include "formats/syntax/common_member_set.h"
#include "formats/syntax/do_loop_record.h"
#include "formats/syntax/global_sets.h"
#include "formats/syntax/ins_record.h"
#include "formats/syntax/joined_source.h"
#include "formats/syntax/local_names.h"
#include "formats/syntax/local_sets.h"
#include "formats/syntax/mod_line_record.h"
#include "formats/syntax/module_call_list.h"
#include "formats/syntax/name_ids.h"
#include "formats/syntax/pragma_body.h"
#include "formats/syntax/statement_names_record.h"
#include "formats/syntax/stop_text_record.h"
#include "formats/syntax/type_codes.h"
#include "formats/syntax/version_record.h"
#include "formats/tests/support.h"

namespace zarn {
namespace {

// Encodes records in memory through a fresh writer and checks what the decoders, dumps and word
// readers make of the bytes. The first four tests mostly follow a round trip: encode, check a size
// or the end of the input, decode, then compare a dump text, which covers many fields in one
// string. The last two feed wrong bytes and expect a refusal, one comparing the error's offset and
// kind, the other just the failure. The tests share no state, but inside a test the readers,
// positions and result objects are reused, so the order of its lines matters.
TEST(SyntaxRecords, FixedRecordsReadBackAtTheirSizes) {
    InsRecord ins{12, 1, 40, 1008, 10, 20, 2, 345};
    Bytes b = encoded([&](ByteWriter& w) { encodeInsRecord(w, ins); });
    ASSERT_EQ(b.size(), kInsRecordSize);
    ByteReader r(b);
    InsRecord back;
    ASSERT_TRUE(decodeInsRecord(r, back));
    // The dump shows the fields in another order than the record holds them: the third field, 40,
    // comes first as src, and the first two, 12 and 1, follow as f1:12.
    EXPECT_EQ(dumpInsRecord(back), "  src 40 f1:12 type=1008 lab=10,20 calls=2 cost=345");

    ModLineRecord mod{7, static_cast<std::int32_t>(ModLineKind::stop), 4};
    b = encoded([&](ByteWriter& w) { encodeModLineRecord(w, mod); });
    ASSERT_EQ(b.size(), kModLineRecordSize);
    // This decoder takes a whole file, so the bytes of one record stand for a file of one record
    // and the result is read at index 0.
    auto mods = decodeModLineRecords(b);
    ASSERT_TRUE(mods);
    EXPECT_EQ(mods.value()[0].kind, 10);

    b = encoded([](ByteWriter& w) { encodeVersionRecord(w, {"2.01", "1.03", "1.03", 2, 5}); });
    ASSERT_EQ(b.size(), kVersionRecordSize);
    // The three texts take four bytes each and stand side by side without a NUL, which makes the
    // first 12 bytes; the two counts follow them.
    EXPECT_EQ(std::string(b.begin(), b.begin() + 12), "2.011.031.03");
    auto version = decodeVersionRecord(b);
    ASSERT_TRUE(version);
    EXPECT_EQ(dumpVersionRecord(version.value()), "0.ver: 2.01 1.03 1.03 errors=2 warnings=5");
}

// Writes five records of different kinds into one run of bytes and reads them back in the same
// order. These records have no fixed size, so a decoder that took a byte too many or too few would
// make the next one start at the wrong place.
TEST(SyntaxRecords, VariableRecordsReadBack) {
    DumpNames names;
    names.setGlobals({"_file", "_stop", "main", "blk"});
    names.setLocals({"a", "i", "n"});

    // A local name's id is kLocalBase plus its index in setLocals, so kLocalBase is "a" here,
    // while globals use their plain index: 3 is "blk".
    ArrayBoundsRecord array{kLocalBase, {{1, 10, "1:10"}, {2, kNotConstant, "2:n"}}};
    DoLoopRecord loop{kLocalBase + 1, 10, {1, kNotConstant, 1}, {"1", "n", "1"}};
    StopTextRecord stop{9, 1019, "k.eq.0", "'done'"};
    // One byte holds the members 0 to 7, counted from the first local name. Bits 0 and 2 therefore
    // come back as "a" and "n" in the dump.
    CommonMemberSet common{3, PackedBitSet(1)};
    ASSERT_TRUE(common.members.set(0));
    ASSERT_TRUE(common.members.set(2));
    ModuleCallList calls{2, {3, kLocalBase + 2}};
    Bytes b = encoded([&](ByteWriter& w) {
        encodeArrayBoundsRecord(w, array);
        encodeDoLoopRecord(w, loop);
        encodeStopTextRecord(w, stop);
        encodeCommonMemberSet(w, common);
        encodeModuleCallList(w, calls);
    });
    ByteReader r(b);
    ArrayBoundsRecord a;
    DoLoopRecord d;
    StopTextRecord s;
    CommonMemberSet c;
    ModuleCallList m;
    // The && runs the decoders from left to right, which has to be the order of the encoders
    // above, and stops at the first that fails.
    ASSERT_TRUE(decodeArrayBoundsRecord(r, a) && decodeDoLoopRecord(r, d) && decodeStopTextRecord(r, s) &&
                decodeCommonMemberSet(r, c) && decodeModuleCallList(r, m));
    EXPECT_TRUE(r.at_end());
    // A bound that is not constant is stored as kNotConstant and printed as 2147483647; its source
    // text "2:n" still tells what was written.
    EXPECT_EQ(dumpArrayBoundsRecord(a, names), "  array a 1:10 2:2147483647 [1:10] [2:n]");
    EXPECT_EQ(dumpDoLoopRecord(d, names), "    do i label=10 1,2147483647,1 [1] [n] [1]");
    EXPECT_EQ(dumpStopTextRecord(s), "0.prt: src 9 1019 [k.eq.0] ['done']");
    EXPECT_EQ(dumpCommonMemberSet(c, names), "  common blk: a n");
    EXPECT_EQ(dumpModuleCallList(m, names), "  main -> blk n");
}

TEST(SyntaxRecords, NamesRecordsAndPragmaBodies) {
    DumpNames names;
    names.setGlobals({"_file", "_stop", "main", "sub"});
    names.setLocals({"a", "b", "i"});
    // B(I+1) = A(3); CALL SUB(A, *)
    std::vector<std::int32_t> words = {kLocalBase + 1, kSubscriptsBegin, kLocalBase + 2, 1, kSubscriptsEnd, kEndDefined,
                                       kLocalBase, kSubscriptsBegin, 0, 3, kSubscriptsEnd, kStopPseudoName, kEndUsed,
                                       3, kCallArguments, kLocalBase, kNoName, kEndCall};
    // Between the subscript markers stand pairs of a name and a constant: (i, 1) is i+1, and (0,
    // 3), with 0 for no name, is the plain constant 3.
    Bytes b = encoded([&](ByteWriter& w) { encodeStatementNames(w, words); });
    ByteReader r(b);
    StatementNamesRecord record;
    ASSERT_TRUE(decodeStatementNamesRecord(r, record));
    std::vector<std::int32_t> back = statementWords(record);
    EXPECT_EQ(back, words);
    EXPECT_EQ(callGroupCount(back), 1);
    EXPECT_EQ(dumpStatementNames(back, names), "def b(i+1) | use a(3) _stop | calls sub(a,*)");

    // Call groups read one at a time: CALL SUB(B(I+1), A), then the damaged
    // forms, a callee without its arguments' marker and groups cut short.
    const std::vector<std::int32_t> calls = {3, kCallArguments, kLocalBase + 1, kSubscriptsBegin, kLocalBase + 2, 1,
                                             kSubscriptsEnd, kLocalBase, kEndCall};
    // The reader takes p as its start and moves it past the group it read: from 0 to 9 here, the
    // size of the vector, so a caller can go on with the next group.
    std::size_t p = 0;
    CallGroupWords group;
    ASSERT_EQ(readCallGroup(calls, p, group), CallGroupFault::none);
    EXPECT_EQ(p, calls.size());
    EXPECT_EQ(group.callee, 3);
    ASSERT_EQ(group.arguments.size(), 2U);
    EXPECT_TRUE(group.arguments[0].subscripted);
    // pairsBegin is the first word after the begin marker and pairsEnd the index of the end
    // marker, so words 4 and 5 are the one pair (i, 1).
    EXPECT_EQ(group.arguments[0].pairsBegin, 4U);
    EXPECT_EQ(group.arguments[0].pairsEnd, 6U);
    EXPECT_EQ(group.arguments[1].word, kLocalBase);
    EXPECT_EQ(group.arguments[1].position, 7U);
    EXPECT_FALSE(group.arguments[1].subscripted);
    const std::vector<std::int32_t> noMarker = {3, kLocalBase, kEndCall};
    // Five words end inside a pair: the name at index 4 is there, its constant is not. The next
    // vector lacks just the closing kEndCall.
    const std::vector<std::int32_t> subscriptsCut(calls.begin(), calls.begin() + 5);
    const std::vector<std::int32_t> groupCut(calls.begin(), calls.end() - 1);
    // p is set back before each try, as the reader may have moved it during the one before.
    p = 0;
    EXPECT_EQ(readCallGroup(noMarker, p, group), CallGroupFault::noArguments);
    p = 0;
    EXPECT_EQ(readCallGroup(subscriptsCut, p, group), CallGroupFault::unended);
    p = 0;
    EXPECT_EQ(readCallGroup(groupCut, p, group), CallGroupFault::unended);

    // The whole record read at once: its three sections, with each item's
    // place in the words; a record cut short keeps what it read and says
    // where it was cut.
    StatementNames read;
    ASSERT_EQ(decodeStatementNames(words, read), StatementNamesFault::none);
    ASSERT_EQ(read.defined.size(), 1U);
    EXPECT_EQ(read.defined[0].word, kLocalBase + 1);
    EXPECT_TRUE(read.defined[0].subscripted);
    EXPECT_EQ(read.defined[0].pairsBegin, 2U);
    EXPECT_EQ(read.defined[0].pairsEnd, 4U);
    ASSERT_EQ(read.used.size(), 2U);
    EXPECT_EQ(read.used[0].position, 6U);
    EXPECT_EQ(read.used[1].word, kStopPseudoName);
    EXPECT_FALSE(read.used[1].subscripted);
    ASSERT_EQ(read.calls.size(), 1U);
    EXPECT_EQ(read.calls[0].callee, 3);
    ASSERT_EQ(read.calls[0].arguments.size(), 2U);
    EXPECT_EQ(read.calls[0].arguments[1].word, kNoName);
    // The marker that ends the used names is word 12; the call groups start right after it, at
    // word 13.
    EXPECT_EQ(read.usedMarker, 12U);
    // A constant subscript equal to a marker is read as a subscript:
    // B(I-22) = 0; CALL SUB(A(-21)).
    const std::vector<std::int32_t> markerValues = {
        kLocalBase + 1, kSubscriptsBegin, kLocalBase + 2, kSubscriptsEnd, kSubscriptsEnd, kEndDefined, kEndUsed, 3,
        kCallArguments, kLocalBase, kSubscriptsBegin, 0, kSubscriptsBegin, kSubscriptsEnd, kEndCall};
    // Words 3 and 4 are both kSubscriptsEnd, the first being the constant of the pair (i, -22).
    // The reader has to step by pairs: a plain search for the marker would stop at 3 instead of 4.
    // The result object is used again, so the lists of the decode before must be gone, which the
    // empty used list confirms.
    ASSERT_EQ(decodeStatementNames(markerValues, read), StatementNamesFault::none);
    ASSERT_EQ(read.defined.size(), 1U);
    EXPECT_EQ(read.defined[0].pairsEnd, 4U);
    EXPECT_TRUE(read.used.empty());
    EXPECT_EQ(read.usedMarker, 6U);
    ASSERT_EQ(read.calls.size(), 1U);
    ASSERT_EQ(read.calls[0].arguments.size(), 1U);
    EXPECT_EQ(read.calls[0].arguments[0].pairsEnd, 13U);
    EXPECT_EQ(dumpStatementNames(markerValues, names), "def b(i-22) | use | calls sub(a(-21))");
    // The first 13 words end with kEndUsed, so the record is whole and merely has no calls.
    const std::vector<std::int32_t> noCalls(words.begin(), words.begin() + 13);
    ASSERT_EQ(decodeStatementNames(noCalls, read), StatementNamesFault::none);
    EXPECT_EQ(read.used.size(), 2U);
    EXPECT_TRUE(read.calls.empty());
    // One way of cutting the 18 words short: how many words are kept, the fault expected, and how
    // many items of each section survive.
    struct Cut {
        std::size_t words;
        StatementNamesFault fault;
        std::size_t defined, used, calls;
        std::size_t usedMarker;  // the end of the words when the marker was not reached
    };
    // Three words stop inside b's subscripts, so no item is kept. Five complete b but lack
    // kEndDefined; twelve lack kEndUsed. Seventeen lack the last kEndCall, and the unfinished call
    // is still kept, which is why calls is 1 there.
    for (const Cut& c : {Cut{3, StatementNamesFault::unendedItem, 0, 0, 0, 3},
                         Cut{5, StatementNamesFault::unendedDefined, 1, 0, 0, 5},
                         Cut{12, StatementNamesFault::unendedUsed, 1, 2, 0, 12},
                         Cut{17, StatementNamesFault::badCall, 1, 2, 1, 12}}) {
        SCOPED_TRACE(c.words);
        const std::vector<std::int32_t> cut(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(c.words));
        EXPECT_EQ(decodeStatementNames(cut, read), c.fault);
        EXPECT_EQ(read.defined.size(), c.defined);
        EXPECT_EQ(read.used.size(), c.used);
        EXPECT_EQ(read.calls.size(), c.calls);
        EXPECT_EQ(read.usedMarker, c.usedMarker);
    }

    Bytes body = encoded([&](ByteWriter& w) {
        w.i32(4);  // seqdo: count
        encodePragmaTimeHeader(w, 1, 0.5);
        w.u8(tagIn);
        encodePragmaName(w, kPragmaFlagScalar, kLocalBase + 2);
        encodePragmaName(w, kPragmaFlagGlobal, 3);
        w.u8(tagEndFields);
    });
    EXPECT_EQ(dumpPragmaBody(pragmaSeqdo, body, names), "count=4 time(1,0.5) [1]<64:i><129:sub>[4]");
    // Drops the one-byte end tag and the last two bytes of the reference to "sub".
    body.resize(body.size() - 3);
    // A name reference cut short is not shown with a name it does not hold.
    EXPECT_EQ(dumpPragmaBody(pragmaSeqdo, body, names), "count=4 time(1,0.5) [1]<64:i> (damaged)");

    // The REPEATED count of the three loop pragmas: PARDO's stands after
    // its parts text; -1 is none given.
    auto counted = [](const std::string& text, std::int32_t count) {
        // With an empty text nothing at all goes before the count, not even a NUL, so the count is
        // then the first field of the body.
        return encoded([&](ByteWriter& w) {
            if (!text.empty()) w.cstr(text);
            w.i32(count);
        });
    };
    // The body is still the shortened one, but its count stands in front of the damage and can be
    // read.
    EXPECT_EQ(pragmaRepeatedCount(pragmaSeqdo, body), 4);
    EXPECT_EQ(pragmaRepeatedCount(pragmaPardo, counted("7", 400)), 400);
    EXPECT_EQ(pragmaRepeatedCount(pragmaDo, counted("", 9)), 9);
    EXPECT_EQ(pragmaRepeatedCount(pragmaPardo, counted("7", -1)), std::nullopt);
    EXPECT_EQ(pragmaRepeatedCount(pragmaData, counted("", 9)), std::nullopt);
    EXPECT_EQ(pragmaRepeatedCount(pragmaPardo, Bytes{'7'}), std::nullopt);
}

// Checks how many bytes a set gets, that a member outside them is refused, and that sets come back
// under the right flag. The files hold plain sets in a row, so order alone tells them apart.
TEST(SyntaxRecords, SetFilesKeepTheirOrderAndByteCounts) {
    GlobalSets global{PackedBitSet(moduleSetBytes(8)), PackedBitSet(commonSetBytes(2)), PackedBitSet(1)};
    EXPECT_EQ(global.isMod.bytes.size(), 2u);  // 8 lines: one byte more than they need
    ASSERT_TRUE(global.isMod.set(9));
    EXPECT_FALSE(global.isCom.set(8));  // outside its one byte: refused, nothing set
    Bytes b = encoded([&](ByteWriter& w) { encodeGlobalSets(w, global); });
    auto decoded = decodeGlobalSets(b);
    ASSERT_TRUE(decoded);
    // Member 9 lies in the second byte, bits 8 to 15, and comes back as the single member; the
    // refused 8 left isCom empty.
    EXPECT_EQ(decoded.value().isMod.members(), std::vector<std::int32_t>{9});
    EXPECT_TRUE(decoded.value().isCom.members().empty());

    // The size is rounded up to whole bytes and is at least one: 0 and 8 names take one byte, 9
    // names take two.
    EXPECT_EQ(localSetBytes(0), 1);
    EXPECT_EQ(localSetBytes(8), 1);
    EXPECT_EQ(localSetBytes(9), 2);
    LocalSets local;
    // The six flag sets get the same size, as sets of one file are expected to agree in it; two
    // bytes cover the local names 0 to 15.
    for (PackedBitSet* s : {&local.isArg, &local.isArr, &local.isSave, &local.isLoc, &local.isExtern, &local.isIntr})
        *s = PackedBitSet(2);
    ASSERT_TRUE(local.isArr.set(8) && local.isSave.set(8));
    // Equivalence groups follow the six flag sets, one set to a group, so whatever comes after the
    // sixth set is read as a group.
    local.equivalence.push_back(PackedBitSet(2));
    ASSERT_TRUE(local.equivalence[0].set(0));
    b = encoded([&](ByteWriter& w) { encodeLocalSets(w, local); });
    auto sets = decodeLocalSets(b);
    ASSERT_TRUE(sets);
    EXPECT_EQ(dumpLocalFlags(sets.value(), 8), " arr save");
    ASSERT_EQ(sets.value().equivalence.size(), 1u);

    std::vector<LocalName> lines = decodeLocalNames(encoded([](ByteWriter& w) {
        encodeLocalName(w, {"n", true});
        encodeLocalName(w, {"x", false});
    }));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].parameter);
    // The parameter mark is a "%" in front of the name in the file's line; decoding strips it and
    // sets the flag.
    EXPECT_EQ(localNameLine(lines[0]), "%n");
}

// Whole-file decoders on damaged bytes: each case must fail, at the offset
// where the damage starts.
TEST(SyntaxRecords, DamagedFilesAreErrorsWithTheirOffset) {
    auto fn = encoded([](ByteWriter& w) { encodeFileNames(w, {"a.f", "inc/b.h"}); });
    auto sets = encoded([](ByteWriter& w) { encodePackedBitSet(w, PackedBitSet(2)); });
    struct Case {
        const char* name;
        std::function<std::optional<FormatError>()> decode;
        std::size_t offset;
        Damage kind;
    };
    // The decoders return different result types. This reduces a result to its error, or to
    // nothing on success, so that one table can hold them.
    auto error = [](const auto& decoded) -> std::optional<FormatError> {
        if (decoded) return std::nullopt;
        return decoded.error();
    };
    // The offset names the start of the item that can't be read, not the missing byte. In the
    // first case the count takes 4 bytes and "a.f" 4 + 3, so the second name starts at 11 and is
    // reported there although the cut is at the end.
    const std::vector<Case> cases = {
        {"0.fn cut in a name", [&] { return error(decodeFileNames(Bytes(fn.begin(), fn.end() - 1))); }, 11, Damage::truncated},
        {"0.fn count 0", [&] { return error(decodeFileNames(Bytes{0, 0, 0, 0})); }, 0, Damage::badCount},
        {"0.fn length -1", [&] { return error(decodeFileNames(Bytes{2, 0, 0, 0, 0xff, 0xff, 0xff, 0xff})); }, 4, Damage::badCount},
        {"0.fn empty", [&] { return error(decodeFileNames(Bytes{})); }, 0, Damage::truncated},
        {"0.ds part record", [&] { return error(decodeSourceLineRecords(Bytes(12, 0))); }, 8, Damage::truncated},
        {"%d.ins part record", [&] { return error(decodeInsRecords(Bytes(40, 0))); }, 32, Damage::truncated},
        {"0.tgn part code", [&] { return error(decodeTypeCodes(Bytes(6, 0))); }, 4, Damage::truncated},
        {"set count past the end", [&] { return error(decodePackedBitSets(Bytes{9, 0, 0, 0, 1})); }, 0, Damage::truncated},
        {"set count negative", [&] { return error(decodePackedBitSets(Bytes{0xfe, 0xff, 0xff, 0xff})); }, 0, Damage::truncated},
        {"0.dgn two sets", [&] {
             // Works on a copy, because a vector must not be given its own elements as an insert
             // range. One set is 4 bytes of count and 2 of bits, so two end at 12, where the third
             // is missed.
             Bytes two = sets;
             two.insert(two.end(), sets.begin(), sets.end());
             return error(decodeGlobalSets(two));
         }, 12, Damage::truncated},
        {"%d.dln five sets", [&] {
             // Five sets of 6 bytes end at 30, and the sixth flag set is missed there.
             Bytes five;
             for (int i = 0; i < 5; ++i) five.insert(five.end(), sets.begin(), sets.end());
             return error(decodeLocalSets(five));
         }, 30, Damage::truncated},
        {"0.mln list past the end", [&] { return error(decodeModuleCallLists(Bytes{3, 0, 0, 0, 2, 0, 0, 0})); }, 0, Damage::truncated},
        {"0.mln count 0", [&] { return error(decodeModuleCallLists(Bytes{0, 0, 0, 0})); }, 0, Damage::truncated},
        {"0.ver short", [&] { return error(decodeVersionRecord(Bytes(19, '1'))); }, 19, Damage::truncated},
    };
    for (const auto& c : cases) {
        auto e = c.decode();
        // Stops the test if a case decodes without an error, since the next lines read through e.
        ASSERT_TRUE(e.has_value()) << c.name;
        EXPECT_EQ(e->offset, c.offset) << c.name << ": " << describe(*e);
        EXPECT_EQ(e->kind, c.kind) << c.name;
    }
}

// Record decoders refuse counts that would read past the end, whatever the
// count: a damaged record never turns into a huge allocation or a wild read.
TEST(SyntaxRecords, RecordCountsPastTheEndAreRefused) {
    // Each entry makes its own empty record and gives back just the decoder's verdict, so
    // different record types share one signature.
    const std::vector<std::pair<const char*, std::function<bool(ByteReader&)>>> decoders = {
        {"array bounds", [](ByteReader& r) { ArrayBoundsRecord x; return decodeArrayBoundsRecord(r, x); }},
        {"common set", [](ByteReader& r) { CommonMemberSet x; return decodeCommonMemberSet(r, x); }},
        {"names record", [](ByteReader& r) { StatementNamesRecord x; return decodeStatementNamesRecord(r, x); }},
        {"counted string", [](ByteReader& r) { std::string x; return decodeCountedString(r, x); }},
        {"do loop", [](ByteReader& r) { DoLoopRecord x; return decodeDoLoopRecord(r, x); }},
        {"stop texts", [](ByteReader& r) { StopTextRecord x; return decodeStopTextRecord(r, x); }},
    };
    // Large counts, a negative count, and texts without their NUL.
    const std::vector<Bytes> inputs = {
        {0xff, 0xff, 0xff, 0x7f, 0xff, 0xff, 0xff, 0x7f, 1, 2, 3},
        {0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x80},
        {1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 'x'},
    };
    // Tries the decoders against the inputs. As little-endian words the first input starts with
    // 2147483647 twice and the second is -2147483648 twice, so a size computed from them without
    // care could overflow or turn negative.
    for (const auto& [name, decode] : decoders) {
        for (const auto& input : inputs) {
            // A names record body is any bytes: only its count can be wrong.
            if (std::string_view(name) == "names record" && &input == &inputs.back()) continue;
            // Decoding moves the reader, so each try gets a new one at the start of the input.
            ByteReader r(input);
            EXPECT_FALSE(decode(r)) << name;
        }
    }
}

}  // namespace
}  // namespace zarn
