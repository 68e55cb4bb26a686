// Values known when the program is compiled, read from statement texts as
// the front end classified them: what becomes known, and each way a
// variable changes that keeps it unknown.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "dan/program/known_values.h"
#include "formats/syntax/mod_line_record.h"

namespace zarn::dan {
namespace {

constexpr int header = static_cast<int>(ModLineKind::unitHeader);
constexpr int spec = static_cast<int>(ModLineKind::specification);
constexpr int exec = static_cast<int>(ModLineKind::executable);
constexpr int data = static_cast<int>(ModLineKind::data);

// Modules 1 (main), 2 (sub) and 3 (inner); statements as 0.src holds them
// from column 7 on.
KnownValues known(const std::vector<KnownStatement>& statements) {
    return KnownValues(statements, {{1, "*main"}, {2, "sub"}, {3, "inner"}});
}

TEST(DanKnownValues, ConstantsReachLoopBoundsThroughParametersAssignmentsDataCommonAndCalls) {
    KnownValues k = known({
        {1, header, "      program p"},
        {1, spec, "parameter (na = 1400, nonzer = 2*na/100)"},
        {1, spec, "common /part/ first, last"},
        {1, data, "data nk, nq / 16, 10 /, z / 3*0 /"},
        {1, exec, "first = 1"},
        {1, exec, "last = NA"},
        {1, exec, "m = nk ** 2 + MAX(nq, 4) - mod(7, 4)"},
        {1, exec, "call sub(2*nk, first, 5)"},
        {1, exec, "call sub(nq, first, 5)"},
        {2, header, "subroutine sub(n, f, c)"},
        {2, spec, "common /part/ lo, hi"},
        {2, exec, "call inner(n + 1)"},
        {3, header, "subroutine inner(len)"},
    });
    const std::vector<std::tuple<int, std::string, std::optional<std::int64_t>>> cases = {
        {1, "nonzer", 28},
        {1, "na - nonzer", 1372},
        {1, "m", 16 * 16 + 10 - 3},
        {1, "z", std::nullopt},       // DATA over several names with a repeat: not a plain list
        {2, "hi - lo + 1", 1400},     // COMMON members by position, whatever their names here
        {2, "n", 32},                 // callers pass 32 and 10: the largest
        {2, "c", 5},
        {2, "f", 1},
        {3, "len", 33},               // carried through two calls
        {1, "nq / 0", std::nullopt},  // no value for a division by zero
        {1, "na * 1.5", std::nullopt},
        {1, "undefined + 1", std::nullopt},
    };
    for (const auto& [module, text, expected] : cases) EXPECT_EQ(k.evaluate(module, text), expected) << text;
}

TEST(DanKnownValues, VariablesThatChangeMoreThanOnceStayUnknown) {
    KnownValues k = known({
        {1, header, "program p"},
        {1, spec, "common /c/ ncalls"},
        {1, exec, "n = 10"},
        {1, exec, "if (x .gt. 0) n = 20"},          // a second assignment, under a logical IF
        {1, exec, "do 10 i = 1, 5"},                // a DO variable
        {1, exec, "do 20, j = 1, 5"},
        {1, exec, "i = 3"},
        {1, exec, "j = 3"},
        {1, exec, "read (5, *) nread"},
        {1, exec, "nread = 4"},
        {1, exec, "neq = 2"},
        {1, spec, "equivalence (neq, other)"},
        {1, exec, "nout = 7"},
        {1, exec, "call sub(nout, ext, 1)"},        // sub changes its first dummy
        {1, exec, "nlib = 7"},
        {1, exec, "call outside(nlib)"},            // a routine of no known text
        {1, exec, "nkeep = 9"},
        {1, exec, "call sub(1, nkeep, 1)"},         // passed where sub does not change it
        {1, exec, "npass = 6"},
        {1, exec, "call sub(1, 2, npass)"},         // sub passes its third dummy on to inner, which changes it
        {2, header, "subroutine sub(a, b, c)"},
        {2, spec, "common /c/ nc2"},
        {2, exec, "a = a + 1"},
        {2, exec, "call inner(c)"},
        {3, header, "subroutine inner(x)"},
        {3, spec, "common /c/ nc3"},
        {3, exec, "read (5, *) x"},
        {3, exec, "nc3 = 2"},
        {2, exec, "nc2 = 1"},                       // the COMMON member is set in two routines
    });
    for (const char* name : {"n", "i", "j", "nread", "neq", "nout", "nlib", "npass", "ncalls"})
        EXPECT_EQ(k.value(1, name), std::nullopt) << name;
    EXPECT_EQ(k.value(1, "nkeep"), 9);
    EXPECT_EQ(k.value(2, "a"), std::nullopt);  // a dummy the routine changes
}

// What a call passes counts for the data only when it is the same on every
// run: literals and PARAMETERs, never a variable however surely it is known.
TEST(DanKnownValues, PassedConstantsAreLiteralsAndParametersOfThatCall) {
    std::vector<KnownStatement> statements = {
        {1, header, "program p", 1},
        {1, spec, "parameter (m = 150, mm = m + 1)", 2},
        {1, exec, "k = 7", 3},
        {1, exec, "call col(a(1, i), m, 3*mm - 1)", 4},
        {1, exec, "call col(a(1, i), k, 2)", 5},
        {1, exec, "if (x .gt. 0) call col(a, M + 2, 1)", 6},
        {1, exec, "call col(a, 1, 2)", 7},
        {1, exec, "call col(a, 1, 3)", 7},  // two calls on one line passing different texts
    };
    KnownValues k = known(statements);
    const std::vector<std::tuple<int, std::size_t, std::optional<std::int64_t>>> cases = {
        {4, 1, 150}, {4, 2, 452}, {4, 0, std::nullopt}, {4, 3, std::nullopt},
        {5, 1, std::nullopt},  // a variable, however it is set
        {6, 1, 152}, {7, 1, 1}, {7, 2, std::nullopt},
        {8, 1, std::nullopt},  // no call on that line
    };
    for (const auto& [line, position, expected] : cases)
        EXPECT_EQ(k.passedConstant(1, line, "COL", position), expected) << line << " " << position;
    EXPECT_EQ(k.passedConstant(1, 4, "other", 1), std::nullopt);
}

}  // namespace
}  // namespace zarn::dan
