// Recurrence classification and %d.REC, driven by databases that zarn.san
// writes for small programs: every case is a loop around the statements
// under test, and the expectation is the loop level's entry in %d.REC.
#include <gtest/gtest.h>

#include "dan/levels/tests/walk_driver.h"
#include "zivid/nfile.h"

namespace zarn::dan::test {
namespace {

// Turns a small main program into the text of its %d.REC, so that a test can compare the entries
// of one loop level as a string. rec() does the whole path in one call, from source through
// database and module to the dump, and levelLine() then cuts out a single level. The database
// description and the module are local to rec(), so a test keeps nothing but the text.
class Recurrences : public WalkTest {
protected:
    // The %d.REC dump of a main program with the given declarations and body.
    std::string rec(const std::string& declarations, const std::string& body, Options options = {}) {
        Database d = makeDatabase(scratch.path(), {{"t.f", program(declarations, body)}});
        Module m;
        loadModule(m, d, moduleNumber(d, "*main"), options);
        // There is no separate walk here: recDump is given the freshly loaded module and does the
        // walking before it writes the entries.
        return recDump(m, d);
    }

    zarn::test::Scratch scratch;
};

// One line of a dump: the entries of one level.
std::string levelLine(const std::string& dump, int level) {
    // The colon belongs to the key, so that looking for level 1 cannot match level 10.
    std::string key = "  rec level " + std::to_string(level) + ":";
    auto start = dump.find(key);
    // A level that is absent gives this text, while a level without entries gives an empty string.
    if (start == std::string::npos) return "<no level>";
    auto end = dump.find('\n', start);
    // The space in front of the first entry is kept, which is why the expected strings start with
    // one.
    return dump.substr(start + key.size(), end - start - key.size());
}

// `body` must end in a newline, because the CONTINUE that closes the loop is appended straight
// after it.
struct Case {
    const char* name;
    const char* body;      // inside DO I = 1, N
    const char* expected;  // the loop level's entries
};

// S and Z share storage, which EquivalencedTarget depends on. K and J are integers and X, Y and P
// reals.
const char* kDeclarations =
    "      INTEGER I, N, K, J\n"
    "      REAL X, Y, P, S, A(100), Z\n"
    "      EQUIVALENCE (S, Z)\n";

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class RecurrenceCases : public Recurrences, public ::testing::WithParamInterface<Case> {};

TEST_P(RecurrenceCases, LoopLevelKinds) {
    const Case& c = GetParam();
    // The variables get their start values before the loop, so the recurrence in the body is the
    // only assignment to them inside level 1.
    std::string body = "      N = 10\n      K = 0\n      X = 0\n      P = 1\n      S = 0\n"
                       "      DO 10 I = 1, N\n" +
                       std::string(c.body) + "   10 CONTINUE\n";
    EXPECT_EQ(levelLine(rec(kDeclarations, body), 1), c.expected) << c.body;
}

// In the entries, 75 is an induction with its step in brackets and the names it depends on in
// braces, and 64 the same when the variable is read after the increment. 11 is a sum, 12 a
// product, and 1 a variable that is assigned without a usable recurrence. A condition around K = K
// + 1 lowers it from 75 to 11, since the step is no longer taken in each iteration. K + K and P *
// X + 1 fit neither form and give 1.
INSTANTIATE_TEST_SUITE_P(
    Table, RecurrenceCases,
    ::testing::Values(
        Case{"PlusOne", "      K = K + 1\n", " k=75[1]{_stop,_control}"},
        Case{"MinusOne", "      K = K - 1\n", " k=75[-1]{_stop,_control}"},
        Case{"PlusName", "      K = K + J\n", " k=75[j]{_stop,j,_control}"},
        Case{"PlusNamePlusOne", "      K = K + J + 1\n", " k=11"},
        Case{"Product", "      P = P * X\n", " p=12"},
        Case{"ScaledProduct", "      P = 2 * P * X\n", " p=12"},
        Case{"ProductPlusOne", "      P = P * X + 1\n", " p=1"},
        Case{"TargetLast", "      X = Y + X\n", " x=11"},
        Case{"Reduction", "      X = X + A(I)\n", " x=11"},
        Case{"GuardedByLogicalIf", "      IF (Y .GT. 0) K = K + 1\n", " k=11"},
        Case{"InsideIfBlock", "      IF (Y .GT. 0) THEN\n      K = K + 1\n      END IF\n", " k=11"},
        Case{"ReadAfterIncrement", "      K = K + 1\n      Y = K\n", " k=64[1]{_stop,_control} y=1"},
        Case{"EquivalencedTarget", "      S = S + 1\n", " s=1 z=1"},
        Case{"TwiceTheTarget", "      K = K + K\n", " k=1"},
        Case{"FunctionOfTarget", "      K = K + MOD(J, 2)\n", " k=11"}),
    [](const auto& info) { return info.param.name; });

TEST_F(Recurrences, RoundoffLeavesRealAccumulatorsUnclassified) {
    std::string body = "      X = 0\n      K = 0\n      DO 10 I = 1, 10\n      X = X + 1\n      K = K + 1\n   10 CONTINUE\n";
    Options round;
    // Only the REAL sum is affected: X drops to 1, while the integer K, which adds exactly, stays
    // an induction.
    round.roundoff = true;
    EXPECT_EQ(levelLine(rec(kDeclarations, body, round), 1), " k=75[1]{_stop,_control} x=1");
}

TEST_F(Recurrences, LevelZeroWritesOnlyZeros) {
    std::string body = "      K = 0\n      DO 10 I = 1, 10\n      K = K + 1\n   10 CONTINUE\n";
    Options none;
    none.optLevel = 0;
    // Both levels are still written, but without entries, even for the induction of K.
    EXPECT_EQ(rec(kDeclarations, body, none), "  rec level 0:\n  rec level 1:\n");
}

TEST_F(Recurrences, InductionOfAnInnerLoopLeavesItWithItsClosedForm) {
    std::string body =
        "      K = 0\n"
        "      DO 20 I = 1, N\n"
        "      DO 10 J = 1, M\n"
        "      K = K + 2\n"
        "   10 CONTINUE\n"
        "   20 CONTINUE\n";
    std::string dump = rec("      INTEGER I, J, K, M, N\n", body);
    EXPECT_EQ(levelLine(dump, 0), " i=1 j=1 k=1");
    // The inner loop's count times its step becomes the step of K in the outer loop. With M = 5
    // that is max(0, (5 - 1 + 1) / 1) * 2 = 10 per outer iteration. M is listed in the braces
    // because the form reads it.
    EXPECT_EQ(levelLine(dump, 1), " j=1 k=75[max(0, (m - (1) + (1)) / (1)) * (2)]{_stop,m,_control}");
    EXPECT_EQ(levelLine(dump, 2), " k=11");
}

TEST_F(Recurrences, IncrementByTheOuterLoopVariableIsAdditiveOutside) {
    std::string body =
        "      K = 0\n"
        "      DO 20 I = 1, N\n"
        "      DO 10 J = 1, M\n"
        "      K = K + I\n"
        "   10 CONTINUE\n"
        "   20 CONTINUE\n";
    std::string dump = rec("      INTEGER I, J, K, M, N\n", body);
    EXPECT_EQ(levelLine(dump, 1), " j=1 k=11");
}

TEST_F(Recurrences, BackwardJumpTurnsTheInductionAdditive) {
    std::string body =
        "      K = 0\n"
        "      DO 20 I = 1, N\n"
        "    5 K = K + 1\n"
        "      IF (K .LT. 3) GO TO 5\n"
        "   20 CONTINUE\n";
    // GO TO 5 can run the increment several times within one iteration, so the step per iteration
    // is not fixed, and the entry is 1 instead of 75.
    EXPECT_EQ(levelLine(rec("      INTEGER I, K, N\n", body), 1), " k=1");
}

TEST_F(Recurrences, LoopLeftEarlyKeepsNoClosedFormOutside) {
    // The loop may end before its count: K's total change is unknown, so
    // the enclosing loop must not see an induction with a closed form.
    std::string body =
        "      K = 0\n"
        "      DO 30 J = 1, M\n"
        "      DO 20 I = 1, N\n"
        "      K = K + 1\n"
        "      IF (I .EQ. M) GO TO 30\n"
        "   20 CONTINUE\n"
        "   30 CONTINUE\n";
    std::string dump = rec("      INTEGER I, J, K, M, N\n", body);
    // Only the closed form is ruled out, at both levels; which other kind K gets is left open.
    EXPECT_EQ(levelLine(dump, 1).find("k=75"), std::string::npos) << dump;
    EXPECT_EQ(levelLine(dump, 2).find("k=75"), std::string::npos) << dump;
}

TEST_F(Recurrences, IncrementInDoWhileIsNoInductionOfTheLoop) {
    std::string body =
        "      K = 0\n"
        "      DO WHILE (K .LT. N)\n"
        "      K = K + 1\n"
        "      END DO\n";
    std::string dump = rec("      INTEGER K, N\n", body);
    // K controls the loop and there is no DO variable to count by, so both induction kinds, 75 and
    // 64, are ruled out.
    EXPECT_EQ(levelLine(dump, 1).find("k=75"), std::string::npos) << dump;
    EXPECT_EQ(levelLine(dump, 1).find("k=64"), std::string::npos) << dump;
}

}  // namespace
}  // namespace zarn::dan::test
