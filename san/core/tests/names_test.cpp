// Names, declarations with their redefinition checks, IMPLICIT rules,
// implicit typing at the end of a unit, and the type table.
#include <gtest/gtest.h>

#include "san/core/tests/support.h"

namespace zarn::test {
namespace {

// Length 0 means that the declaration gave no length.
struct Declaration {
    int type;
    std::int32_t length;
};
// The declarations are applied in order to a single name, and the final type and length are those
// left in its record.
struct RedefinitionCase {
    const char* what;
    std::vector<Declaration> declarations;
    std::vector<std::string> codes;
    int finalType;
    std::int32_t finalLength;
};

TEST(CoreNames, RedefinitionChecks) {
    // A type that differs in cost type is reported and the later one wins: REAL then REAL*8 ends
    // as length 8 with 22102. Two CHARACTER declarations of different length are reported with
    // 22103 and keep the first length, 10 and not 8. INTEGER*2 then REAL*4 differs in both
    // respects and gives both codes. An omitted CHARACTER length counts as 1 in the comparison but
    // is stored as it was written.
    const std::vector<RedefinitionCase> cases = {
        {"INTEGER X; REAL X", {{typeInteger, 0}, {typeReal, 0}}, {"22102"}, typeReal, 0},
        {"CHARACTER*10 S twice", {{typeCharacter, 10}, {typeCharacter, 10}}, {}, typeCharacter, 10},
        {"CHARACTER*10 S; CHARACTER*8 S", {{typeCharacter, 10}, {typeCharacter, 8}}, {"22103"}, typeCharacter, 10},
        {"CHARACTER S; CHARACTER*1 S", {{typeCharacter, 0}, {typeCharacter, 1}}, {}, typeCharacter, 0},
        {"CHARACTER*1 S; CHARACTER S", {{typeCharacter, 1}, {typeCharacter, 0}}, {}, typeCharacter, 1},
        // Same cost type: REAL*8 and DOUBLE PRECISION of default size 8.
        {"REAL*8 D; DOUBLE PRECISION D", {{typeReal, 8}, {typeDouble, 0}}, {}, typeReal, 8},
        {"REAL D; REAL*8 D", {{typeReal, 0}, {typeReal, 8}}, {"22102"}, typeReal, 8},
        {"INTEGER*2 K; REAL*4 K", {{typeInteger, 2}, {typeReal, 4}}, {"22102", "22103"}, typeReal, 4},
        // DIMENSION (type 0) and a later type never clash.
        {"DIMENSION A; INTEGER A", {{typeNone, 0}, {typeInteger, 0}}, {}, typeInteger, 0},
        {"CHARACTER*(*) C", {{typeCharacter, kLengthStar}}, {}, typeCharacter, kLengthStar},
    };
    for (const auto& c : cases) {
        FrontRun run;
        std::int32_t name = lookupName(run.s, "v");
        for (const auto& d : c.declarations) setTypeAndLength(run.s, name, d.type, d.length);
        EXPECT_EQ(run.sink.codes(), c.codes) << c.what;
        NameRecord r = nameRecord(run.s, name);
        EXPECT_EQ(r.type, c.finalType) << c.what;
        EXPECT_EQ(r.length, c.finalLength) << c.what;
    }
}

TEST(CoreNames, IllegalSizesAreFatal) {
    FrontRun run;
    run.s.diag.setPosition("a.f", 7);
    // A bad size stops the run instead of being replaced by a default. The name goes into the
    // text, while the IMPLICIT variant below has only the type to report.
    EXPECT_THROW(setTypeAndLength(run.s, lookupName(run.s, "l"), typeLogical, 3), FatalStop);
    EXPECT_EQ(run.sink.messages.back().code, "1297");
    EXPECT_EQ(run.sink.messages.back().text, "f: Illegal size for LOGICAL variable: l.");
    EXPECT_THROW(setImplicit(run.s, typeReal, 3, 'a', 'b'), FatalStop);
    EXPECT_EQ(run.sink.messages.back().text, "f: Illegal size for REAL type in IMPLICIT.");
}

TEST(CoreNames, LookupIsPerUnitCaseFoldedAndBounded) {
    FrontRun run;
    // The text is folded to lower case before it is stored, so X and x share a record and the
    // stored name is x.
    std::int32_t x = lookupName(run.s, "X");
    EXPECT_EQ(lookupName(run.s, "x"), x);
    EXPECT_EQ(nameRecord(run.s, x).name, "x");
    // 33 characters: error 93, the first 32 kept, and the same record found
    // again by the long and the cut text.
    std::string longName(33, 'a');
    std::int32_t a = lookupName(run.s, longName);
    EXPECT_EQ(run.sink.codes(), std::vector<std::string>{"2293"});
    EXPECT_EQ(nameRecord(run.s, a).name, std::string(32, 'a'));
    EXPECT_EQ(lookupName(run.s, std::string(32, 'a')), a);
    // A new unit gives the same text a new record.
    closeUnit(run.s);
    EXPECT_NE(lookupName(run.s, "x"), x);
}

TEST(CoreNames, HashTableFullIsFatal) {
    FrontRun run;
    // The table takes kNameHashSize different names without a message, and only the next new one
    // fails. The limit is therefore exact, with no slot held back.
    for (int i = 0; i < kNameHashSize; ++i) lookupName(run.s, "n" + std::to_string(i));
    EXPECT_TRUE(run.sink.messages.empty());
    EXPECT_THROW(lookupName(run.s, "one_more"), FatalStop);
    EXPECT_EQ(run.sink.messages.back().text, "f: Too many names. Maximal number is 5000.");
}

TEST(CoreNames, ImplicitTypingAtEndOfUnit) {
    FrontRun run;
    startMainProgram(run.s);
    // The rules are set first, then the names are looked up, and the types are read after the unit
    // is closed. Here d and c get rules of their own, while i and r keep the usual Fortran
    // defaults.
    setImplicit(run.s, typeDouble, 0, 'd', 'd');
    setImplicit(run.s, typeCharacter, 8, 'c', 'c');
    std::int32_t i = lookupName(run.s, "ival"), r = lookupName(run.s, "rval"), d = lookupName(run.s, "dval"),
                 c = lookupName(run.s, "cval");
    // A reversed range is reported and changes no rule: rval still becomes REAL below, which it
    // would not if the range had been read as a to z.
    setImplicit(run.s, typeInteger, 0, 'z', 'a');
    EXPECT_EQ(run.sink.codes(), std::vector<std::string>{"2258"});
    EXPECT_EQ(run.sink.messages[0].text, "e: Characters is out of order in IMPLICIT: z - a.");
    closeUnit(run.s);
    EXPECT_EQ(nameRecord(run.s, i).type, typeInteger);
    EXPECT_EQ(nameRecord(run.s, r).type, typeReal);
    EXPECT_EQ(nameRecord(run.s, d).type, typeDouble);
    EXPECT_EQ(nameRecord(run.s, c).type, typeCharacter);
    // The length in an IMPLICIT rule goes to the name together with the type.
    EXPECT_EQ(nameRecord(run.s, c).length, 8);

    // IMPLICIT NONE: an undeclared name is error 127 at the END; procedures
    // and namelist groups are not reported.
    FrontRun none;
    startMainProgram(none.s);
    // IMPLICIT NONE is expressed as the type typeNone for all letters.
    setImplicit(none.s, typeNone, 0, 'a', 'z');
    std::int32_t declared = lookupName(none.s, "k");
    setTypeAndLength(none.s, declared, typeInteger, 0);
    lookupName(none.s, "undeclared");
    setFlags(none.s, lookupName(none.s, "proc"), attrProcedure);
    lookupNameMarked(none.s, "group", true);
    none.s.diag.setPosition("p.f", 9);
    closeUnit(none.s);
    ASSERT_EQ(none.sink.codes(), std::vector<std::string>{"22127"});
    EXPECT_EQ(none.sink.messages[0].text, "e: Can't set IMPLICIT type for undeclared.");
    EXPECT_EQ(none.sink.messages[0].line, 9);
}

TEST(CoreNames, SaveAllAndNamelistGroups) {
    FrontRun run;
    startMainProgram(run.s);
    std::int32_t v = lookupName(run.s, "v"), f = lookupName(run.s, "f"), p = lookupName(run.s, "p");
    setFlags(run.s, f, attrFormal);
    // A named constant has no storage to save, and a formal argument belongs to the caller, so
    // neither may receive the SAVE mark.
    setParameterValue(run.s, p, newIntConst(run.s, 1));
    std::int32_t group = lookupNameMarked(run.s, "grp", true);
    std::int32_t usedToo = lookupNameMarked(run.s, "both", true);
    lookupName(run.s, "both");  // used as a variable as well: loses the mark
    // The switch takes effect when the unit is closed, which is why v has the mark although nobody
    // set it on the name.
    run.s.saveAll = true;
    closeUnit(run.s);
    EXPECT_TRUE(flagsOf(run.s, v) & attrSave);
    EXPECT_FALSE(flagsOf(run.s, f) & attrSave);
    EXPECT_FALSE(flagsOf(run.s, p) & attrSave);
    // The whole flag word is compared here, so a pure group name must not have gained SAVE. The
    // name used both ways must have SAVE alone, which shows that it lost the group mark and was
    // treated as a variable.
    EXPECT_EQ(flagsOf(run.s, group), attrNamelistGroup);
    EXPECT_EQ(flagsOf(run.s, usedToo), attrSave);
}

TEST(CoreNames, TypeTable) {
    // For CHARACTER the code is the length itself, with 1 for an omitted length and 32767 for
    // length -1. Other types have negative codes, -1000 stands for a size the type does not allow,
    // and an unknown type gives 0. DOUBLE PRECISION takes no explicit size, so even 8 is refused.
    EXPECT_EQ(dbTypeCode(typeCharacter, -1), 32767);
    EXPECT_EQ(dbTypeCode(typeCharacter, 0), 1);
    EXPECT_EQ(dbTypeCode(typeCharacter, 12), 12);
    EXPECT_EQ(dbTypeCode(typeInteger, 4), -17);
    EXPECT_EQ(dbTypeCode(typeInteger, 3), -1000);
    EXPECT_EQ(dbTypeCode(typeDouble, 0), -5);
    EXPECT_EQ(dbTypeCode(typeDouble, 8), -1000);
    EXPECT_EQ(dbTypeCode(typeComplex, 16), -32);
    EXPECT_EQ(dbTypeCode(99, 4), 0);
    EXPECT_STREQ(typeName(typeDoubleComplex), "DOUBLE COMPLEX");
    EXPECT_STREQ(typeName(42), "UNKNOWN(internal)");

    FrontRun run;  // defaults: INTEGER 4, REAL 4, DOUBLE 8, COMPLEX 8, LOGICAL 4
    // The first accepted default wins; invalid sizes and types are refused.
    EXPECT_EQ(setDefaultSize(run.s, typeInteger, 8), 0);
    EXPECT_EQ(defaultSize(run.s, typeInteger), 4);
    // A refused size returns -3 and an unknown type returns -1. A valid size returns 0 even when
    // an earlier default stays in force, so 0 does not prove that the value changed.
    EXPECT_EQ(setDefaultSize(run.s, typeLogical, 3), -3);
    EXPECT_EQ(setDefaultSize(run.s, typeReal, 0), -3);
    EXPECT_EQ(setDefaultSize(run.s, 42, 4), -1);
    EXPECT_EQ(defaultSize(run.s, typeByte), 1);
    EXPECT_EQ(defaultSize(run.s, typeCharacter), 1);
    // An omitted length is replaced by the default first, so DOUBLE PRECISION becomes 8 bytes and
    // shares cost type 5 with r8 below. CHARACTER has one cost type for every length.
    EXPECT_EQ(costTypeOf(run.s, typeDouble, 0), 5);
    EXPECT_EQ(costTypeOf(run.s, typeInteger, 3), -1);
    EXPECT_EQ(costTypeOf(run.s, typeCharacter, 77), 14);

    // Profile key texts: sizes first, then type letters with their default.
    auto m = matchSizeText("r8_add");
    // The match takes the type from the front of the key and hands back the rest, so r8_add splits
    // into cost type 5 and _add.
    ASSERT_TRUE(m);
    EXPECT_EQ(m->costType, 5);
    EXPECT_EQ(m->rest, "_add");
    EXPECT_FALSE(matchSizeText("x4"));
    auto t = matchTypeText(run.s, "dc_mul");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->costType, 8);  // DOUBLE COMPLEX of default size 16
    EXPECT_EQ(t->rest, "_mul");
    auto ch = matchTypeText(run.s, "char_cat");
    ASSERT_TRUE(ch);
    EXPECT_EQ(ch->costType, 14);
    EXPECT_EQ(ch->rest, "_cat");
}

TEST(CoreNames, ListsAndCells) {
    FrontRun run;
    std::int32_t a = newCell(run.s, 1, newCell(run.s, 2, 0));
    std::int32_t b = newCell(run.s, 3, 0);
    // The second list is linked to the end of the first in place, so the head stays the same and
    // no cells are copied.
    EXPECT_EQ(appendList(run.s, a, b), a);
    EXPECT_EQ(listValues(run.s, a), (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(listLength(run.s, a), 3);
    std::int32_t copy = duplicateList(run.s, a);
    EXPECT_NE(copy, a);
    EXPECT_EQ(listValues(run.s, copy), listValues(run.s, a));
    EXPECT_EQ(duplicateList(run.s, 0), 0);
    // An empty list has no last cell to link to, so appending to 0 is fatal. Code that builds a
    // list must take the first cell as the head itself.
    EXPECT_THROW(appendList(run.s, 0, b), FatalStop);
    EXPECT_EQ(run.sink.messages.back().text, "f: Internal error. Panic in append lists.");
}

}  // namespace
}  // namespace zarn::test
