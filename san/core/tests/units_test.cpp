// Program units, statement records, labels, statement-function
// definitions and the comment queue.
#include <gtest/gtest.h>

#include "san/core/file_names.h"
#include "san/core/tests/support.h"

namespace zarn::test {
namespace {

// Checks how units, names, statements, labels, array sizes and comments end up in the store. Each
// test drives the unit functions on a fresh FrontRun, then compares the records read back, the
// returned values or the message codes the sink collected. Units follow one cycle: startUnit
// opens, newUnit or setUnitKind adds the record, and closeUnit fills in the counts and resets the
// state for the next unit. Trees are built by hand with this helper, whose args is 0 for a bare
// name, -1 for an empty list, or a list of cells.
std::int32_t ref(SanState& s, const std::string& name, std::int32_t args = 0) {
    return newNameRefRaw(s, lookupName(s, name), args, 0);
}

TEST(CoreUnits, UnitRecordsAndNameRuns) {
    FrontRun run;
    std::int32_t file = registerFileName(run.s, "prog.f");
    setSourcePosition(run.s, file, 1);
    // A main program without header: names first, then the unit record;
    // "*main" takes the reserved index and heads the unit's names.
    std::int32_t reserved = run.s.reservedName;
    startUnit(run.s);
    std::int32_t x = lookupName(run.s, "x");
    // Unit 0 makes setUnitKind create the record itself. x is already stored by then, so only the
    // index set aside by resetUnit lets "*main" stand before it.
    setUnitKind(run.s, 0, unitMain);
    std::int32_t mainName = unitRecord(run.s, run.s.currentUnit).name;
    EXPECT_EQ(mainName, reserved);
    EXPECT_EQ(nameRecord(run.s, mainName).name, "*main");
    EXPECT_EQ(nameRecord(run.s, mainName).type, typeNoType);
    EXPECT_EQ(flagsOf(run.s, mainName), attrUnitName);
    // The target has no argument list, so this is stored as an assignment; with the END record it
    // makes the two statements counted below.
    assignmentOrFunction(run.s, ref(run.s, "x"), newIntConst(run.s, 1));
    newStatement(run.s, stmtEnd, 0, 0, 0);
    closeUnit(run.s);
    UnitRecord main = unitRecord(run.s, 1);
    EXPECT_EQ(main.kind, unitMain);
    EXPECT_EQ(main.firstName, reserved);
    EXPECT_EQ(main.nameCount, 2);  // *main and x
    EXPECT_EQ(x, reserved + 1);
    EXPECT_EQ(main.statementCount, 2);
    EXPECT_EQ(statementRecord(run.s, main.firstStatement).kind, stmtAssignment);

    // A subroutine unit, then a second main program: error 106.
    startUnit(run.s);
    std::int32_t sub = newUnit(run.s, lookupName(run.s, "solve"));
    setUnitProcedure(run.s, unitProcedure, typeNoType, 0, sub, 0);
    newStatement(run.s, stmtUnitHeader, sub, 0, 0);
    closeUnit(run.s);
    UnitRecord solve = unitRecord(run.s, sub);
    EXPECT_EQ(nameRecord(run.s, solve.name).name, "solve");
    // main holds reserved and reserved + 1, so the reset in closeUnit sets aside reserved + 2.
    // solve leaves that index unused, and its names start at reserved + 3.
    EXPECT_EQ(solve.firstName, main.firstName + main.nameCount + 1);  // past the unused reserved index
    EXPECT_EQ(solve.firstStatement, main.firstStatement + 2);
    // mainSeen survives closeUnit, so the second main program is noticed. newUnit leaves out its
    // duplicate-name message for "*main", hence the single code.
    startMainProgram(run.s);
    EXPECT_EQ(run.sink.codes(), std::vector<std::string>{"22106"});
    // A new header while a unit is open: error 86 and the unit is closed.
    startUnit(run.s);
    EXPECT_EQ(run.sink.codes().back(), "2286");
    EXPECT_EQ(unitCount(run.s), 3);
    // startUnit closed the second main program first, so its count is already final: "*main" is
    // its only name.
    EXPECT_EQ(unitRecord(run.s, 3).nameCount, 1);
    // BLOCK DATA without a name.
    setUnitKind(run.s, 0, unitBlockData);
    EXPECT_EQ(nameRecord(run.s, unitRecord(run.s, run.s.currentUnit).name).name, "anonymous_data");
}

TEST(CoreUnits, DuplicatedUnitNames) {
    FrontRun run;
    // Opens and closes one whole unit. Both branches reach newUnit, where the duplicate check
    // sits; for an empty name setUnitKind supplies "anonymous_data".
    auto unit = [&](const std::string& name, int kind) {
        startUnit(run.s);
        if (kind == unitBlockData && name.empty()) {
            setUnitKind(run.s, 0, unitBlockData);
        } else {
            setUnitProcedure(run.s, kind, typeNoType, 0, newUnit(run.s, lookupName(run.s, name)), 0);
        }
        closeUnit(run.s);
    };
    unit("solve", unitProcedure);
    unit("other", unitProcedure);
    unit("", unitBlockData);
    EXPECT_TRUE(run.sink.messages.empty());
    // Name lookup folds case, so SOLVE meets the earlier solve, and the message shows the stored
    // spelling.
    unit("SOLVE", unitProcedure);
    unit("", unitBlockData);
    EXPECT_EQ(run.sink.codes(), (std::vector<std::string>{"22145", "22145"}));
    EXPECT_EQ(run.sink.messages[0].text, "e: Duplicated module solve.");
    EXPECT_EQ(run.sink.messages[1].text, "e: Duplicated module anonymous_data.");
    // Both units are still recorded.
    EXPECT_EQ(unitCount(run.s), 5);
}

TEST(CoreUnits, StatementFunctionOrAssignment) {
    // dimensioned decides the record kind, while state only adds a message: F(X) after executables
    // is still stored as a definition.
    struct Case {
        const char* what;
        ParseState state;
        bool dimensioned;
        std::vector<std::string> args;  // empty with useEmptyList: "()"
        bool emptyList;
        bool badArgument;
        int kind;
        std::vector<std::string> codes;
    };
    const std::vector<Case> cases = {
        {"F(X) = X + 1 among declarations", ParseState::declarations, false, {"x"}, false, false,
         stmtFunctionDefinition, {}},
        {"F(X) = ... after executables", ParseState::executable, false, {"x"}, false, false, stmtFunctionDefinition,
         {"22131"}},
        {"A(I) = 1 with A dimensioned", ParseState::declarations, true, {"i"}, false, false, stmtAssignment, {}},
        {"F(X+1) = 2", ParseState::declarations, false, {}, false, true, stmtFunctionDefinition, {"2242"}},
        {"G() = 3", ParseState::declarations, false, {}, true, false, stmtFunctionDefinition, {}},
    };
    for (const auto& c : cases) {
        FrontRun run;
        startMainProgram(run.s);
        // Replaces the state left by startMainProgram, so that each case starts at its chosen
        // point of the unit.
        run.s.parseState = c.state;
        std::int32_t f = lookupName(run.s, "f");
        if (c.dimensioned) setDimensions(run.s, f, {{0, newIntConst(run.s, 10)}});
        // -1 stands for the empty list "()", 0 for no list at all. The loop below takes 0 as the
        // sign to create the first cell instead of appending.
        std::int32_t args = c.emptyList ? -1 : 0;
        for (const auto& a : c.args) args = args ? appendList(run.s, args, newCell(run.s, ref(run.s, a), 0))
                                                 : newCell(run.s, ref(run.s, a), 0);
        // x + 1 is an operator node and not a name reference, so it cannot be a formal.
        if (c.badArgument)
            args = newCell(run.s, newOperator(run.s, opAdd, ref(run.s, "x"), newIntConst(run.s, 1)), 0);
        std::int32_t target = newNameRefRaw(run.s, f, args, 0);
        std::int32_t value = newIntConst(run.s, 2);
        assignmentOrFunction(run.s, target, value);
        StatementRecord r = statementRecord(run.s, statementCount(run.s) - 1);
        EXPECT_EQ(r.kind, c.kind) << c.what;
        EXPECT_EQ(run.sink.codes(), c.codes) << c.what;
        NameRecord name = nameRecord(run.s, f);
        if (c.kind == stmtFunctionDefinition) {
            EXPECT_EQ(name.functionBody, value) << c.what;
            // An empty list and a list with an illegal formal both leave -1; a good list is stored
            // as it stands in the target.
            EXPECT_EQ(name.functionFormals, c.badArgument || c.emptyList ? -1 : args) << c.what;
        } else {
            EXPECT_EQ(r.op1, target);
            EXPECT_EQ(r.op2, value);
            EXPECT_EQ(name.functionBody, 0);
        }
    }
    // A second definition of the same name: error 130.
    FrontRun twice;
    startMainProgram(twice.s);
    twice.s.parseState = ParseState::declarations;
    // h() stores -1 as its formals, which is not 0, so the second round finds h defined although
    // it has no arguments.
    for (int i = 0; i < 2; ++i)
        assignmentOrFunction(twice.s, newNameRefRaw(twice.s, lookupName(twice.s, "h"), -1, 0), newIntConst(twice.s, 1));
    EXPECT_EQ(twice.sink.codes(), std::vector<std::string>{"22130"});
}

TEST(CoreUnits, Labels) {
    FrontRun run;
    startMainProgram(run.s);
    // Label 100 is referenced but not defined, so closeUnit reports it. 0 is refused at once and
    // takes no entry.
    referenceLabel(run.s, 100);
    referenceLabel(run.s, 0);
    EXPECT_TRUE(defineLabel(run.s, 20));
    EXPECT_FALSE(defineLabel(run.s, 20));
    EXPECT_EQ(findOrAddLabel(run.s, -5), 0);
    // A missing label is noticed when the unit closes, so its message carries the position set
    // here.
    run.s.diag.setPosition("l.f", 30);
    closeUnit(run.s);
    EXPECT_EQ(run.sink.codes(), (std::vector<std::string>{"2289", "2287", "2290"}));
    EXPECT_EQ(run.sink.messages[0].text, "e: Illegal label 0.");
    EXPECT_EQ(run.sink.messages[2].text, "e:Missing statement label 100.");
    EXPECT_EQ(run.sink.messages[2].line, 30);
    // Labels are per unit; the 1001st distinct label of a unit is fatal.
    EXPECT_EQ(findOrAddLabel(run.s, 100), 1);
    // Label 100 has the first entry and 1001 to 1999 take the other 999, so the table is exactly
    // full and the next new number is one too many.
    for (int i = 1; i < kMaxLabels; ++i) findOrAddLabel(run.s, 1000 + i);
    EXPECT_THROW(findOrAddLabel(run.s, 5000), FatalStop);
    EXPECT_EQ(run.sink.messages.back().text, "f: Too many labels. Maximal number is 1000.");
}

TEST(CoreUnits, ArraySize) {
    FrontRun run;
    // Declares an array from (lower, upper) texts and returns its size. An empty lower becomes 0,
    // "*" becomes -1. The name carries the next free name index, which grows with each new name,
    // so no call reuses an earlier array.
    auto size = [&](std::vector<std::pair<std::string, std::string>> dims) {
        std::vector<std::pair<std::int32_t, std::int32_t>> bounds;
        for (const auto& [lo, up] : dims)
            bounds.push_back({lo.empty() ? 0 : expr(run.s, lo), up == "*" ? -1 : expr(run.s, up)});
        std::int32_t name = lookupName(run.s, "a" + std::to_string(run.s.ws().nextFree(StoreArray::name)));
        setDimensions(run.s, name, bounds);
        return arraySize(run.s, nameRecord(run.s, name).dimensions);
    };
    setParameterValue(run.s, lookupName(run.s, "n"), expr(run.s, "10"));
    EXPECT_EQ(size({}), 1);
    EXPECT_EQ(size({{"", "10"}}), 10);
    // 0:10 has 11 elements and -1:1 has 3, which gives 33.
    EXPECT_EQ(size({{"0", "n"}, {"-1", "1"}}), 33);
    EXPECT_EQ(size({{"", "*"}}), -1);
    EXPECT_EQ(size({{"", "m"}}), -1);
    // 5:4 has the extent 4 - 5 + 1 = 0, and 0 is returned before the unknown m is reached.
    EXPECT_EQ(size({{"5", "4"}, {"", "m"}}), 0);
    EXPECT_EQ(size({{"", "0"}}), 0);
    // An element count past int32 is not computable rather than wrapped.
    EXPECT_EQ(size({{"", "65536"}, {"", "65536"}}), -1);
}

TEST(CoreUnits, CommentsPrecedeTheirStatementPerFile) {
    FrontRun run;
    std::int32_t outer = registerFileName(run.s, "main.f");
    std::int32_t inc = registerFileName(run.s, "common.inc");
    EXPECT_EQ(registerFileName(run.s, "main.f"), outer);
    queueComment(run.s, "C first", outer, 1);
    queueComment(run.s, "C second", outer, 2);
    setSourcePosition(run.s, outer, 3);
    startMainProgram(run.s);
    newStatement(run.s, stmtUnitHeader, run.s.currentUnit, 0, 0);
    queueComment(run.s, "C before include", outer, 4);
    queueComment(run.s, "C inside include", inc, 1);
    flushComments(run.s, 5);
    newIncludeLine(run.s, inc, outer, 5);
    setSourcePosition(run.s, inc, 2);
    newOtherStatement(run.s);
    queueComment(run.s, "C late in include", inc, 9);
    flushFileComments(run.s, inc);
    setSourcePosition(run.s, outer, 6);
    newStatement(run.s, stmtContinue, 0, 0, 0);
    EXPECT_TRUE(run.s.comments.empty());

    std::vector<std::tuple<int, int, int, std::string>> got;
    for (std::int32_t i = 1; i < statementCount(run.s); ++i) {
        StatementRecord r = statementRecord(run.s, i);
        got.emplace_back(r.kind, r.file, r.line, r.kind == stmtComment ? textOf(run.s, r.op1) : "");
    }
    const std::vector<std::tuple<int, int, int, std::string>> expected = {
        {stmtComment, outer, 1, "C first"},
        {stmtComment, outer, 2, "C second"},
        {stmtUnitHeader, outer, 3, ""},
        {stmtComment, outer, 4, "C before include"},
        {stmtOther, outer, 5, ""},
        {stmtComment, inc, 1, "C inside include"},
        {stmtOther, inc, 2, ""},
        {stmtComment, inc, 9, "C late in include"},
        {stmtContinue, outer, 6, ""},
    };
    EXPECT_EQ(got, expected);
    EXPECT_EQ(statementRecord(run.s, 5).includedFile, inc);
}

TEST(CoreUnits, ConditionAndLabelGoOnTheLastRecord) {
    FrontRun run;
    startMainProgram(run.s);
    std::int32_t cond = newOperator(run.s, opGt, ref(run.s, "x"), newIntConst(run.s, 0));
    // The condition consists of expression nodes and adds no statement, so STOP is the last record
    // when both setters run.
    std::int32_t stop = newStatement(run.s, stmtStop, 0, 0, 0);
    setCondition(run.s, cond);
    setLabel(run.s, 40);
    StatementRecord r = statementRecord(run.s, stop);
    EXPECT_EQ(r.condition, cond);
    EXPECT_EQ(r.label, 40);
}

TEST(CoreUnits, LongFileNamesAreKeptWhole) {
    FrontRun run;
    // The name has 300 + 11 = 311 characters. The variant below differs only in one more character
    // at the end, so cutting names short would merge the two.
    std::string longName = std::string(300, 'd') + "/abcdefgh.f";
    std::int32_t index = registerFileName(run.s, longName);
    EXPECT_EQ(fileName(run.s, index), longName);
    EXPECT_TRUE(run.sink.messages.empty());
    // Distinct long names stay distinct entries.
    EXPECT_NE(registerFileName(run.s, longName + "x"), index);
    EXPECT_EQ(registerFileName(run.s, longName), index);
}

}  // namespace
}  // namespace zarn::test
