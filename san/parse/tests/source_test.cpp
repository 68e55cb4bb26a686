// The records built from real Fortran 77 sources: COMMON layouts checked
// across units, PARAMETER bounds, statement functions expanded in place,
// implicit typing and unit names.
#include <gtest/gtest.h>

#include "san/core/common_check.h"
#include "san/core/fold.h"
#include "san/parse/tests/support.h"

namespace zarn::test {
namespace {

// The member count of each block after the check, by block name.
std::map<std::string, std::int32_t> memberCounts(SanState& s) {
    // Records are numbered from 1, hence the loop bounds. Blank COMMON has an empty name and lands
    // under the key ""; two records of the same name would leave just the count of the later one.
    std::map<std::string, std::int32_t> out;
    for (std::int32_t i = 1; i <= commonCount(s); ++i) out[commonRecord(s, i).name] = commonRecord(s, i).memberCount;
    return out;
}

TEST(CoreSource, CommonLayoutsAcrossUnits) {
    TempDir dir;
    std::string main = dir.write("main.f",
                                 "      PROGRAM P\n"
                                 "      PARAMETER (K = 5, NP = 2*K)\n"
                                 "      CHARACTER*4 C5\n"
                                 "      DOUBLE PRECISION D6(4)\n"
                                 "      COMMON /B1/ X, Y\n"
                                 "      COMMON /B2/ A(10)\n"
                                 "      COMMON /B3/ X3\n"
                                 "      COMMON BL\n"
                                 "      COMMON /B5/ C5\n"
                                 "      COMMON /B6/ X6, D6\n"
                                 "      COMMON /B8/ W(NP)\n"
                                 "      X = 1.0\n"
                                 "      END\n");
    // B3 has one member in the main program, two in S1 and three in the BLOCK DATA, so its longest
    // layout is met last and the result can't come from the first one seen.
    std::string sub = dir.write("sub.f",
                                "      SUBROUTINE S1\n"
                                "      INTEGER I, J\n"
                                "      COMMON /B1/ I, J\n"
                                "      COMMON /B2/ A(5), Z\n"
                                "      COMMON /B3/ P3, Q3\n"
                                "      COMMON // BL2, BL3\n"
                                "      COMMON /B5/ R5\n"
                                "      COMMON /B6/ X6, Y6\n"
                                "      COMMON /B8/ V(10)\n"
                                "      RETURN\n"
                                "      END\n"
                                "      BLOCK DATA\n"
                                "      COMMON /B3/ U3, V3, W3\n"
                                "      DATA U3 /1.0/\n"
                                "      END\n");
    // Both files go into one run state, because a block's layouts are spread over the two of them
    // and the check below has to see them together.
    ParseRun run;
    ASSERT_EQ(run.parse(main), 0);
    ASSERT_EQ(run.parse(sub), 0);
    ASSERT_EQ(run.errors(), 0) << ::testing::PrintToString(run.codes());
    checkCommonBlocks(run.s());
    // A count of 0 marks a block whose layouts could not be reconciled. For B8, K = 5 gives NP =
    // 2*5 = 10, so W(NP) has the same extent as V(10) and the single member stays.
    const std::map<std::string, std::int32_t> expected = {
        {"b1", 2},  // INTEGER against REAL of the same size
        {"b2", 0},  // 10 elements against 5 followed by more
        {"b3", 3},  // the longest layout, from the BLOCK DATA
        {"", 2},    // blank COMMON
        {"b5", 0},  // CHARACTER against REAL
        {"b6", 2},  // a longer last member
        {"b8", 1},  // bounds given by a PARAMETER chain
    };
    EXPECT_EQ(memberCounts(run.s()), expected);
    // Layouts that disagree are a normal result, not an error: B2 and B5 drop to 0 without a
    // message.
    EXPECT_TRUE(run.codes().empty()) << ::testing::PrintToString(run.codes());
}

// The text of the value of the n-th assignment of the project.
std::string assignedText(SanState& s, int n) {
    for (std::int32_t i = 1; i < statementCount(s); ++i) {
        StatementRecord r = statementRecord(s, i);
        // The kind is tested first so that n falls only on assignments: with n = 2 the first
        // assignment leaves 1 and the second reaches 0. The count runs over the whole store and
        // does not restart at a new unit.
        if (r.kind == stmtAssignment && --n == 0) return exprText(s, r.op2);
    }
    return "(none)";
}

TEST(CoreSource, StatementFunctionsExpandedInPlace) {
    TempDir dir;
    // G calls F, so expansion must work through a nested call, and H has an empty argument list.
    // The three definitions look like assignments but must not be recorded as such, or the numbers
    // passed to assignedText would shift.
    std::string src = dir.write("sf.f",
                                "      SUBROUTINE SF(A, B, Y, Z, W)\n"
                                "      INTEGER NP\n"
                                "      PARAMETER (NP = 3)\n"
                                "      F(X) = X*X + 1\n"
                                "      G(X, T) = F(X) - T*NP\n"
                                "      H() = 2.5\n"
                                "      Y = F(A+B)\n"
                                "      Z = G(A, B) + H()\n"
                                "      W = F(1)\n"
                                "      END\n");
    ParseRun run;
    ASSERT_EQ(run.parse(src), 0);
    EXPECT_TRUE(run.codes().empty()) << ::testing::PrintToString(run.codes());
    // The argument A+B replaces X as one operand; without its parentheses the product would read
    // a+b*a+b.
    EXPECT_EQ(assignedText(run.s(), 1), "((a+b)*(a+b))+1");
    // F(X) inside G becomes (a*a)+1 with X bound to A, and T becomes b. The PARAMETER stays as the
    // name np instead of turning into 3.
    EXPECT_EQ(assignedText(run.s(), 2), "(((a*a)+1)-(b*np))+2.5");
    // A constant argument is substituted but not folded, so 1*1 remains.
    EXPECT_EQ(assignedText(run.s(), 3), "(1*1)+1");
}

TEST(CoreSource, ImplicitTypingAndUnitNames) {
    TempDir dir;
    std::string src = dir.write("impl.f",
                                "      SUBROUTINE T1\n"
                                "      IMPLICIT DOUBLE PRECISION (D), CHARACTER*8 (C-E)\n"
                                "      IMPLICIT LOGICAL (Z)\n"
                                "      DV = 1\n"
                                "      EV = 'abc'\n"
                                "      ZV = .TRUE.\n"
                                "      IV = 2\n"
                                "      END\n"
                                "      SUBROUTINE T2\n"
                                "      IMPLICIT NONE\n"
                                "      INTEGER K\n"
                                "      K = M\n"
                                "      END\n"
                                "      SUBROUTINE T1\n"
                                "      END\n");
    ParseRun run;
    // The parse returns 0 although two messages are expected below, so the status alone does not
    // show that a source had no complaints.
    ASSERT_EQ(run.parse(src), 0);
    // Looks a name up within the units of the given name and returns its type code and length.
    // Names are compared in lower case, and the pair (-1, -1) for a failed search can't be
    // mistaken for one of the expected types.
    auto typeOf = [&](const std::string& unitName, const std::string& name) {
        for (std::int32_t u = 1; u <= unitCount(run.s()); ++u) {
            UnitRecord unit = unitRecord(run.s(), u);
            if (nameRecord(run.s(), unit.name).name != unitName) continue;
            // A unit's names lie side by side in the name table, from firstName up to but not
            // including firstName + nameCount.
            for (std::int32_t i = unit.firstName; i < unit.firstName + unit.nameCount; ++i) {
                NameRecord r = nameRecord(run.s(), i);
                if (r.name == name) return std::pair<int, int>(r.type, r.length);
            }
        }
        return std::pair<int, int>(-1, -1);
    };
    // C-E after D: the later rule wins for D.
    EXPECT_EQ(typeOf("t1", "dv"), std::pair(int(typeCharacter), 8));
    EXPECT_EQ(typeOf("t1", "ev"), std::pair(int(typeCharacter), 8));
    EXPECT_EQ(typeOf("t1", "zv"), std::pair(int(typeLogical), 0));
    EXPECT_EQ(typeOf("t1", "iv"), std::pair(int(typeInteger), 0));
    // This must be an ASSERT, since the lines below index the two messages directly.
    ASSERT_EQ(run.codes(), (std::vector<std::string>{"22127", "22145"}));
    EXPECT_EQ(run.run.sink.messages[0].text, "e: Can't set IMPLICIT type for m.");
    EXPECT_EQ(run.run.sink.messages[0].line, 13);
    EXPECT_EQ(run.run.sink.messages[1].text, "e: Duplicated module t1.");
    EXPECT_EQ(run.run.sink.messages[1].line, 14);
}

}  // namespace
}  // namespace zarn::test
