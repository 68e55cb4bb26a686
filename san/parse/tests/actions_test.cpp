// The records the parser's actions leave in the working store for a few
// typical program units: units, names with their types and attributes,
// COMMON membership, and statement records with their operands and labels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "san/core/common_check.h"
#include "san/core/expr.h"
#include "san/core/file_names.h"
#include "san/core/fold.h"
#include "san/core/messages.h"
#include "san/core/names.h"
#include "san/parse/tests/support.h"
#include "san/core/units.h"

namespace zarn::test {
namespace {

// Parses Fortran text from a temporary file and reads the resulting units, names and statements
// back as records. Parsed runs the whole parse in its constructor; a test then finds a unit by
// name and searches the run of name or statement indices that belongs to it. Indices start at 1
// and are shared by all units of a store, so a unit's records are reached through its first index
// and count. Operands are indices as well, followed with listValues, cell and exprNode. Tests that
// need several files, or a hook set before parsing, drive ParseRun themselves.
struct Parsed {
  TempDir dir;
  ParseRun run;
  int result = 0;

  // The parse result is kept rather than checked here, so sources that raise messages can use the
  // same fixture. The directory is a member, so the source file stays on disk as long as the
  // records are being examined.
  explicit Parsed(const std::string& source, const std::string& fileName = "unit.f") {
    result = run.parse(dir.write(fileName, source));
  }
  SanState& s() { return run.s(); }

  // Scans the units in order and returns the first match, so with two main programs the earlier
  // one is found. Names are stored in lower case: SUB is looked up as "sub". A miss records a
  // failure but does not stop the test, and 0 is no unit's index.
  std::int32_t unitNamed(const std::string& name) {
    for (std::int32_t u = 1; u <= unitCount(s()); ++u)
      if (nameRecord(s(), unitRecord(s(), u).name).name == name) return u;
    ADD_FAILURE() << "no unit " << name;
    return 0;
  }
  // Searches the half-open run from firstName to firstName + nameCount, so a name of the same
  // spelling in another unit is not found. As with units, a miss records a failure and gives 0.
  std::int32_t name(std::int32_t unit, const std::string& text) {
    UnitRecord u = unitRecord(s(), unit);
    for (std::int32_t i = u.firstName; i < u.firstName + u.nameCount; ++i)
      if (nameRecord(s(), i).name == text) return i;
    ADD_FAILURE() << "no name " << text;
    return 0;
  }
  // Copies the unit's statements into a vector counted from 0, whatever index the unit's run
  // starts at. Comment cards have records too, so they count when a test picks st[k].
  std::vector<StatementRecord> statements(std::int32_t unit) {
    UnitRecord u = unitRecord(s(), unit);
    std::vector<StatementRecord> out;
    for (std::int32_t i = u.firstStatement; i < u.firstStatement + u.statementCount; ++i)
      out.push_back(statementRecord(s(), i));
    return out;
  }
  // Reduces the statements to their kinds, which lets one comparison check the number, the order
  // and the sort of all statements in a unit.
  std::vector<int> kinds(std::int32_t unit) {
    std::vector<int> out;
    for (const auto& r : statements(unit)) out.push_back(r.kind);
    return out;
  }
  std::vector<std::string> codes() { return run.codes(); }
};

// Turns message rows into the codes that a run reports. Comparing the two vectors checks order and
// count as well, so an extra or repeated message fails the test.
std::vector<std::string> codesOf(std::initializer_list<SanMessage> rows) {
  std::vector<std::string> out;
  for (SanMessage row : rows) out.push_back(sanMessageCode(row));
  return out;
}

TEST(ParseActions, SubroutineWithDeclarationsCommonAndLoops) {
  Parsed p(
      "      SUBROUTINE SUB(A, N, *)\n"
      "      INTEGER N\n"
      "      REAL A(N, 0:*)\n"
      "      CHARACTER*(*) S\n"
      "      COMMON /BLK/ X, Y(10)\n"
      "      PARAMETER (M = 2*3)\n"
      "      SAVE W\n"
      "      EXTERNAL F\n"
      "      DATA Z /1.0/\n"
      "C     the loop\n"
      "      DO 10 D1 = 1, N\n"
      "         A(INT(D1), 1) = F(D1) + M\n"
      "   10 CONTINUE\n"
      "      IF (N .GT. 0) CALL OTHER(A, *99)\n"
      "      RETURN\n"
      "   99 RETURN 1\n"
      "      END\n");
  EXPECT_EQ(p.result, 0);
  // The streamed front() is evaluated when the expectation fails, that is, when there is at least
  // one code; it would be undefined on an empty vector.
  EXPECT_TRUE(p.codes().empty()) << p.codes().front();
  std::int32_t unit = p.unitNamed("sub");
  UnitRecord u = unitRecord(p.s(), unit);
  EXPECT_EQ(u.kind, unitProcedure);
  NameRecord sub = nameRecord(p.s(), u.name);
  // A subroutine has no value, so its name must not pick up the implicit REAL that the letter S
  // would give a variable.
  EXPECT_EQ(sub.type, typeNoType);
  EXPECT_TRUE(sub.attributes & attrUnitName);

  NameRecord a = nameRecord(p.s(), p.name(unit, "a"));
  EXPECT_EQ(a.type, typeReal);
  // Masking with attrFormal leaves other attribute bits of A out of the comparison.
  EXPECT_EQ(a.attributes & attrFormal, attrFormal);
  // The dimensions form a list of lists, one inner list of lower and upper bound per dimension.
  // A(N, 0:*) gives two of them, and the size check guards the dims[1] access that follows.
  std::vector<std::int32_t> dims = listValues(p.s(), a.dimensions);
  ASSERT_EQ(dims.size(), 2u);
  std::vector<std::int32_t> second = listValues(p.s(), dims[1]);
  // The lower bound is an expression index that has to be folded, whereas the "*" upper bound is
  // the bare marker -1 and must not be passed to foldInt.
  EXPECT_EQ(foldInt(p.s(), second[0]), 0);  // lower bound 0
  EXPECT_EQ(second[1], -1);                 // upper bound "*"

  EXPECT_EQ(nameRecord(p.s(), p.name(unit, "n")).type, typeInteger);
  NameRecord s = nameRecord(p.s(), p.name(unit, "s"));
  EXPECT_EQ(s.type, typeCharacter);
  EXPECT_EQ(s.length, kLengthStar);
  // PARAMETER keeps the value as an expression; folding 2*3 gives 6.
  EXPECT_EQ(foldInt(p.s(), nameRecord(p.s(), p.name(unit, "m")).parameterValue), 6);
  EXPECT_TRUE(nameRecord(p.s(), p.name(unit, "w")).attributes & attrSave);
  // Z appears in no SAVE statement: its DATA value alone gives it attrSave.
  EXPECT_TRUE(nameRecord(p.s(), p.name(unit, "z")).attributes & attrSave);
  NameRecord f = nameRecord(p.s(), p.name(unit, "f"));
  EXPECT_TRUE(f.marks & markExternal);
  EXPECT_TRUE(f.attributes & attrProcedure);
  // OTHER is declared nowhere. Being the target of a CALL is what makes it a procedure.
  EXPECT_TRUE(nameRecord(p.s(), p.name(unit, "other")).attributes & attrProcedure);
  EXPECT_EQ(nameRecord(p.s(), p.name(unit, "d1")).type, typeReal);

  std::int32_t block = p.name(unit, "blk");
  // Members are compared in order, since position in a COMMON block decides which storage a name
  // shares with other units.
  std::vector<std::int32_t> members = listValues(p.s(), nameRecord(p.s(), block).commonMembers);
  EXPECT_EQ(members, (std::vector<std::int32_t>{p.name(unit, "x"), p.name(unit, "y")}));
  ASSERT_EQ(commonCount(p.s()), 1);
  EXPECT_EQ(commonRecord(p.s(), 1).name, "blk");

  // There are 17 source cards and 17 records, so st[k] below is card k + 1. COMMON and PARAMETER
  // both come out as stmtOther, the comment card takes its own place before the DO, and the
  // logical IF is recorded as the CALL it guards.
  EXPECT_EQ(p.kinds(unit), (std::vector<int>{stmtUnitHeader, stmtTypeDeclaration, stmtTypeDeclaration,
                                             stmtTypeDeclaration, stmtOther, stmtOther, stmtSave,
                                             stmtExternal, stmtData, stmtComment, stmtDo, stmtAssignment,
                                             stmtContinue, stmtCall, stmtReturn, stmtReturn, stmtEnd}));
  std::vector<StatementRecord> st = p.statements(unit);
  // A header's op1 is the index of the unit that it opens.
  EXPECT_EQ(st[0].op1, unit);
  EXPECT_EQ(st[9].line, 10);
  // DO 10 D1 = 1, N: label 10, control {d1, bounds [1, n]}.
  EXPECT_EQ(st[10].lab2, 10);
  // The DO control is a chain of two cells: the first holds the loop variable, the next one the
  // list of bounds. With no step written, that list has two entries.
  Cell control = cell(p.s(), st[10].op1);
  EXPECT_EQ(control.value, p.name(unit, "d1"));
  EXPECT_EQ(listLength(p.s(), cell(p.s(), control.next).value), 2);
  EXPECT_EQ(st[12].label, 10);
  // The CALL under a logical IF: condition kept, alternate return marked.
  EXPECT_NE(st[13].condition, 0);
  EXPECT_EQ(st[13].lab2, -1);
  ExprNode call = exprNode(p.s(), st[13].op1);
  EXPECT_EQ(call.a, p.name(unit, "other"));
  EXPECT_EQ(listLength(p.s(), call.b), 1);  // the alternate return is not an argument
  // A plain RETURN leaves op1 at 0; RETURN 1 stores its expression there, which is folded two
  // checks below.
  EXPECT_EQ(st[14].op1, 0);
  EXPECT_EQ(st[15].label, 99);
  EXPECT_EQ(foldInt(p.s(), st[15].op1), 1);
}

TEST(ParseActions, BranchesAndTheirLabels) {
  Parsed p(
      "      ASSIGN 30 TO K\n"
      "      IF (X - 1.0) 10, 20, 30\n"
      "   10 GO TO (20, 30), J\n"
      "   20 GO TO K, (10, 30)\n"
      "   30 IF (X .GT. 0) GOTO 10\n"
      "      END\n");
  EXPECT_TRUE(p.codes().empty()) << p.codes().front();
  // Without a PROGRAM statement the unit is a main program under the name "*main", whose star
  // cannot clash with a Fortran name.
  std::int32_t unit = p.unitNamed("*main");
  EXPECT_EQ(unitRecord(p.s(), unit).kind, unitMain);
  std::vector<StatementRecord> st = p.statements(unit);
  ASSERT_EQ(st.size(), 6u);
  EXPECT_EQ(st[0].kind, stmtAssign);
  // The ASSIGN target is stored as an expression node, and its field a holds the index of the name
  // K.
  EXPECT_EQ(exprNode(p.s(), st[0].op1).a, p.name(unit, "k"));
  EXPECT_EQ(st[1].kind, stmtArithmeticIf);
  // The three targets of an arithmetic IF are marked by -1 in lab2, while the GO TO in st[4] has
  // its single target, 10, in that field.
  EXPECT_EQ(st[1].lab2, -1);
  EXPECT_EQ(st[2].kind, stmtComputedGoto);
  EXPECT_EQ(st[2].label, 10);
  EXPECT_EQ(st[3].kind, stmtAssignedGotoList);
  // The guarded GO TO gives one record, a stmtGoto with a nonzero condition, so six cards still
  // make six records.
  EXPECT_EQ(st[4].kind, stmtGoto);
  EXPECT_EQ(st[4].lab2, 10);
  EXPECT_NE(st[4].condition, 0);
  EXPECT_EQ(st[5].kind, stmtEnd);
}

TEST(ParseActions, InputOutputControls) {
  Parsed p(
      "      READ (5, *, IOSTAT=IOS, END=80) (A(I), I = 1, N)\n"
      "      WRITE (6, 100) X\n"
      "   80 CONTINUE\n"
      "  100 FORMAT (F8.3)\n"
      "      END\n");
  EXPECT_TRUE(p.codes().empty()) << p.codes().front();
  std::vector<StatementRecord> st = p.statements(p.unitNamed("*main"));
  ASSERT_GE(st.size(), 2u);
  EXPECT_EQ(st[0].kind, stmtRead);
  // The "*" format adds no entry, so the list has length 1; the WRITE below names FORMAT 100 and
  // has 2.
  EXPECT_EQ(listLength(p.s(), st[0].op1), 1);  // the unit
  // IOSTAT= makes the statement assign to IOS, so the variable is listed in op2 with what the READ
  // defines, apart from the unit in op1.
  std::vector<std::int32_t> defined = listValues(p.s(), st[0].op2);
  ASSERT_EQ(defined.size(), 1u);
  EXPECT_EQ(nameRecord(p.s(), exprNode(p.s(), defined[0]).a).name, "ios");
  EXPECT_EQ(st[0].lab2, 80);
  // The implied DO counts as one item that wraps A(I) and its loop control, not as one item per
  // element.
  std::vector<std::int32_t> items = listValues(p.s(), st[0].op3);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(exprNode(p.s(), items[0]).op, opImpliedDo);
  EXPECT_EQ(st[1].kind, stmtWrite);
  EXPECT_EQ(listLength(p.s(), st[1].op1), 2);  // unit and format
  EXPECT_EQ(listLength(p.s(), st[1].op3), 1);
}

// A NAMELIST group named where the format goes stands for its members, as
// nml= does: a READ defines them, a WRITE or PRINT uses them (the units are
// constants, so the lists below hold the names alone), and the group stays
// a group, no local variable of the unit.
TEST(ParseActions, NamelistGroupInTheFormatPlace) {
  Parsed p(
      "      NAMELIST /PARS/ SCALE, NIT\n"
      "      READ (5, PARS)\n"
      "      READ (5, PARS, IOSTAT=IOS)\n"
      "      READ (5, NML=PARS)\n"
      "      WRITE (6, PARS)\n"
      "      PRINT PARS\n"
      "      END\n");
  EXPECT_TRUE(p.codes().empty()) << p.codes().front();
  std::int32_t unit = p.unitNamed("*main");
  // Keeps the name references of an operand list in their order and drops everything else, such as
  // the constant units 5 and 6.
  auto names = [&](std::int32_t list) {
    std::vector<std::string> out;
    for (std::int32_t e : listValues(p.s(), list))
      if (exprNode(p.s(), e).op == opNameRef) out.push_back(nameRecord(p.s(), exprNode(p.s(), e).a).name);
    return out;
  };
  using Names = std::vector<std::string>;
  struct Row {
    Names used, defined;
  };
  // Rows follow the five I/O statements in source order. In the second one IOS comes after the
  // group's members, and the comparison depends on that order.
  const Row rows[] = {
      {{}, {"scale", "nit"}},
      {{}, {"scale", "nit", "ios"}},
      {{}, {"scale", "nit"}},
      {{"scale", "nit"}, {}},
      {{"scale", "nit"}, {}},
  };
  std::vector<StatementRecord> st = p.statements(unit);
  ASSERT_GE(st.size(), 6u);
  // Row k belongs to st[k + 1] because st[0] is the NAMELIST statement itself. For k = 1 this is
  // st[2], the READ with IOSTAT, reported as statement 3 when counting from 1.
  for (std::size_t k = 0; k < std::size(rows); ++k) {
    const StatementRecord& r = st[k + 1];
    EXPECT_EQ(names(r.op1), rows[k].used) << "statement " << k + 2;
    EXPECT_EQ(names(r.op2), rows[k].defined) << "statement " << k + 2;
  }
  std::int32_t group = p.name(unit, "pars");
  EXPECT_NE(flagsOf(p.s(), group) & attrNamelistGroup, 0);
}

TEST(ParseActions, MisplacedAndUnknownIoControls) {
  Parsed p(
      "      WRITE (6, *, END=10) X\n"
      "      READ (5, *, FX=3) X\n"
      "      READ (5, *, FM=100) X\n"
      "   10 CONTINUE\n"
      "  100 FORMAT (F8.3)\n"
      "      END\n");
  // END= is a known control that a WRITE may not have, while FX matches no control at all, hence
  // two different rows. FM=100 is accepted and adds no message.
  EXPECT_EQ(p.codes(), codesOf({SanMessage::InvalidControl, SanMessage::UnknownIoControl}));
}

TEST(ParseActions, UnitNamesAndUnitErrors) {
  Parsed p(
      "      PROGRAM FOO\n"
      "      END\n"
      "      BLOCK DATA\n"
      "      END\n"
      "      X = 1\n"
      "      END\n"
      "      SUBROUTINE S(X)\n"
      "      ENTRY T\n"
      "      END\n");
  // The statements after BLOCK DATA have no header and so form a second main program, which gives
  // the first message; ENTRY gives the second.
  EXPECT_EQ(p.codes(), codesOf({SanMessage::DuplicatedProgram, SanMessage::NotImplemented}));
  EXPECT_EQ(unitRecord(p.s(), 1).kind, unitMain);
  // The name FOO from the PROGRAM statement is not the unit's name: a main program is stored as
  // "*main" with or without a header.
  EXPECT_EQ(nameRecord(p.s(), unitRecord(p.s(), 1).name).name, "*main");
  EXPECT_EQ(nameRecord(p.s(), unitRecord(p.s(), 2).name).name, "anonymous_data");
  EXPECT_EQ(unitRecord(p.s(), 2).kind, unitBlockData);
  // The second main program is reported but still gets its record, so later units keep their place
  // in the numbering.
  EXPECT_EQ(unitRecord(p.s(), 3).kind, unitMain);
}

TEST(ParseActions, DeclarationChecks) {
  std::string dims;
  // Builds 33 extents, "1,1,...,1", one more than the 32 dimensions that are kept.
  for (int i = 1; i <= 33; ++i) dims += (i > 1 ? "," : "") + std::string("1");
  // The REAL statement is 7 + 65 + 1 = 73 characters long, too many for a 66-column statement
  // field. It starts with a tab because a tab card is not cut there; on an ordinary card the last
  // extents would be lost.
  Parsed p(
      "      INTEGER A(3)/1,2,3,4/, B\n"
      "      X = 1\n"
      "      INTEGER K\n"
      "\tREAL C(" + dims + ")\n"
      "      CHARACTER*0 E\n"
      "      END\n");
  // Declarations after an executable statement are reported and still made.
  EXPECT_EQ(p.codes(), codesOf({SanMessage::DeclarationAmongExecutables, SanMessage::DeclarationAmongExecutables, SanMessage::TooManyDimensions, SanMessage::NegativeLength, SanMessage::DeclarationAmongExecutables}));
  std::int32_t unit = p.unitNamed("*main");
  EXPECT_EQ(nameRecord(p.s(), p.name(unit, "k")).type, typeInteger);
  // B follows the value list of A in the same declaration, so its type shows that the parser
  // carries on correctly after the closing slash.
  EXPECT_EQ(nameRecord(p.s(), p.name(unit, "b")).type, typeInteger);
  // The 33rd extent is dropped and the first 32 stay. Likewise the refused length 0 of E is
  // replaced by 1.
  EXPECT_EQ(listLength(p.s(), nameRecord(p.s(), p.name(unit, "c")).dimensions), 32);
  EXPECT_EQ(nameRecord(p.s(), p.name(unit, "e")).length, 1);
}

TEST(ParseActions, ExternalAndIntrinsicNames) {
  TempDir dir;
  std::string path = dir.write("ext.f",
                               "      SUBROUTINE S(G)\n"
                               "      EXTERNAL SIN, F\n"
                               "      INTRINSIC COS, F, G\n"
                               "      END\n");
  ParseRun run;
  // The hook has to be set before the parse, since names are classified while statements are read.
  // It is asked with lower-case names.
  run.parser.isStandardFunction = [](const std::string& name) { return name == "sin" || name == "cos"; };
  EXPECT_EQ(run.parse(path), 0);
  // F stands in both the EXTERNAL and the INTRINSIC statement, which gives the first message; G is
  // a dummy argument of S, which gives the second.
  EXPECT_EQ(run.codes(), codesOf({SanMessage::ExternalAndIntrinsic, SanMessage::ArgumentAndIntrinsic}));
  UnitRecord unit = unitRecord(run.s(), 1);
  auto named = [&](const std::string& text) {
    for (std::int32_t i = unit.firstName; i < unit.firstName + unit.nameCount; ++i)
      if (nameRecord(run.s(), i).name == text) return nameRecord(run.s(), i);
    ADD_FAILURE() << text;
    return NameRecord{};
  };
  // Whole masks are compared here. SIN, though declared EXTERNAL, keeps attrStandardFunction,
  // whereas COS has attrProcedure alone and is told apart by markIntrinsic.
  EXPECT_EQ(named("sin").attributes, attrProcedure | attrStandardFunction);
  EXPECT_EQ(named("sin").marks, markExternal);
  EXPECT_EQ(named("f").attributes, attrProcedure);
  EXPECT_EQ(named("cos").attributes, attrProcedure);
  EXPECT_EQ(named("cos").marks, markIntrinsic);
  // Statement 1 is the SUBROUTINE header, so EXTERNAL is 2 and INTRINSIC is 3.
  EXPECT_EQ(statementRecord(run.s(), 2).kind, stmtExternal);
  EXPECT_EQ(listLength(run.s(), statementRecord(run.s(), 2).op1), 2);
  EXPECT_EQ(statementRecord(run.s(), 3).kind, stmtIntrinsic);
}

TEST(ParseActions, StatementFunctions) {
  Parsed p(
      "      DIMENSION A(5)\n"
      "      F(X) = X*X + 1\n"
      "      A(1) = 2\n"
      "      Y = F(A(1)+B)\n"
      "      G(Z) = Z\n"
      "      END\n");
  // A definition among executables is reported and still made.
  EXPECT_EQ(p.codes(), codesOf({SanMessage::StatementFunctionAmongExecutables}));
  std::vector<StatementRecord> st = p.statements(p.unitNamed("*main"));
  ASSERT_EQ(st.size(), 6u);
  // F has no dimensions and no executable statement precedes it, so F(X) = ... defines a function
  // without a message. G, after two assignments, is the one reported.
  EXPECT_EQ(st[1].kind, stmtFunctionDefinition);
  EXPECT_EQ(st[2].kind, stmtAssignment);  // A has dimensions
  EXPECT_EQ(st[3].kind, stmtAssignment);
  // The call is replaced by the function's body with the argument put in for X: X*X + 1 becomes
  // (a(1)+b)*(a(1)+b) plus 1. The argument stays one operand, as its parentheses show.
  EXPECT_EQ(exprText(p.s(), st[3].op2), "((a(1)+b)*(a(1)+b))+1");
  EXPECT_EQ(st[4].kind, stmtFunctionDefinition);
}

TEST(ParseActions, ImplicitRules) {
  Parsed p(
      "      SUBROUTINE S\n"
      "      IMPLICIT CHARACTER*8 (C), LOGICAL (L, M-N)\n"
      "      IMPLICIT DOUBLE PRECISION (D)\n"
      "      C1 = 'x'\n"
      "      L1 = .TRUE.\n"
      "      N1 = .FALSE.\n"
      "      D1 = 1.0D0\n"
      "      I1 = 1\n"
      "      END\n"
      "      SUBROUTINE T\n"
      "      IMPLICIT NONE\n"
      "      INTEGER K\n"
      "      K = J\n"
      "      END\n");
  // The single message comes from J in subroutine T, where IMPLICIT NONE leaves it without a type;
  // K is declared.
  EXPECT_EQ(p.codes(), codesOf({SanMessage::ImplicitTypeNotSet}));
  std::int32_t s = p.unitNamed("s");
  NameRecord c1 = nameRecord(p.s(), p.name(s, "c1"));
  EXPECT_EQ(c1.type, typeCharacter);
  EXPECT_EQ(c1.length, 8);
  EXPECT_EQ(nameRecord(p.s(), p.name(s, "l1")).type, typeLogical);
  // N is covered by the range M-N of the LOGICAL rule, not by its default INTEGER. I1 below has no
  // rule and keeps the default.
  EXPECT_EQ(nameRecord(p.s(), p.name(s, "n1")).type, typeLogical);
  EXPECT_EQ(nameRecord(p.s(), p.name(s, "d1")).type, typeDouble);
  EXPECT_EQ(nameRecord(p.s(), p.name(s, "i1")).type, typeInteger);
  EXPECT_NE(p.run.run.sink.messages[0].text.find(" j."), std::string::npos);
}

TEST(ParseActions, IncludeLinesAndComments) {
  TempDir dir;
  // The include file's path is not kept: the INCLUDE line names it bare, and it is found beside
  // main.f.
  dir.write("defs.h", "C     shared sizes\n      PARAMETER (N = 4)\n");
  std::string main = dir.write("main.f",
                               "C     before\n"
                               "      INCLUDE 'defs.h'\n"
                               "      X = N\n"
                               "      END\n");
  ParseRun run;
  EXPECT_EQ(run.parse(main), 0);
  EXPECT_TRUE(run.codes().empty());
  std::vector<int> kinds;
  std::vector<std::int32_t> files;
  // The loop stops before statementCount, unlike the loops over unitCount, which include the
  // count. Six records are expected, so the count here is 7.
  for (std::int32_t i = 1; i < statementCount(run.s()); ++i) {
    kinds.push_back(statementRecord(run.s(), i).kind);
    files.push_back(statementRecord(run.s(), i).file);
  }
  // The comment of main.f, the INCLUDE line, then the included file's
  // comment and statement, then the rest of main.f.
  EXPECT_EQ(kinds, (std::vector<int>{stmtComment, stmtOther, stmtComment, stmtOther, stmtAssignment, stmtEnd}));
  // File 1 is main.f and file 2 is defs.h. The INCLUDE line itself belongs to file 1 and points to
  // the other through includedFile.
  EXPECT_EQ(files, (std::vector<std::int32_t>{1, 1, 2, 2, 1, 1}));
  EXPECT_EQ(statementRecord(run.s(), 2).includedFile, 2);
  EXPECT_EQ(fileName(run.s(), 2), dir.file("defs.h"));
}

TEST(ParseActions, ProjectOfSeveralFiles) {
  // The example project, parsed file after file into one working store.
  ParseRun run;
  std::string dir = std::string(ZARN_SOURCE_DIR) + "/examples/heat/";
  // One ParseRun takes all three files, so units, names and statements of later files are added
  // after the earlier ones.
  for (const char* file : {"heat.f", "sweep.f", "totals.f"}) EXPECT_EQ(run.parse(dir + file), 0) << file;
  EXPECT_TRUE(run.codes().empty()) << run.run.sink.messages.front().text;
  std::vector<std::string> units;
  std::int32_t nextName = 1;
  std::int32_t nextStatement = 1;
  for (std::int32_t u = 1; u <= unitCount(run.s()); ++u) {
    UnitRecord r = unitRecord(run.s(), u);
    units.push_back(nameRecord(run.s(), r.name).name);
    // Each unit's names and statements are one run, after the previous unit's.
    EXPECT_GE(r.firstName, nextName);
    EXPECT_GE(r.firstStatement, nextStatement);
    // The next unit may start at this index or later: one with firstName 1 and 5 names lets its
    // successor begin at 6. Gaps are allowed, overlaps are not.
    nextName = r.firstName + r.nameCount;
    nextStatement = r.firstStatement + r.statementCount;
  }
  EXPECT_EQ(units, (std::vector<std::string>{"*main", "setup", "sweep", "totals"}));
  EXPECT_EQ(fileNameCount(run.s()), 4);  // the three sources and grid.inc
}

}  // namespace
}  // namespace zarn::test
