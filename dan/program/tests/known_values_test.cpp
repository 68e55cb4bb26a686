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
constexpr int declaration = static_cast<int>(ModLineKind::declaration);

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

// A block size bounded by a largest one is set by two statements, and set
// again for each dimension: each pair is one value, and values that agree
// are known. A pair with something between, or a clip of another variable,
// is no pair.
TEST(DanKnownValues, ClippedAndRepeatedDefinitionsThatAgreeAreKnown) {
    KnownValues k(
        {
            {1, header, "program p", 1},
            {1, spec, "parameter (ncache = 8192, maxb = 32, nx = 256, nz = 128)", 2},
            {1, spec, "common /blk/ nb", 3},
            {1, exec, "nb = ncache / nx", 4},
            {1, exec, "if (nb .ge. maxb) nb = maxb", 5},
            {1, exec, "nb = ncache / nz", 6},  // 64, clipped to 32
            {1, exec, "if (nb .gt. maxb) nb = maxb", 7},
            {1, exec, "lo = nx / 4", 8},       // 64, raised to at least 100
            {1, exec, "if (lo .lt. 100) lo = 100", 9},
            {1, exec, "nsame = 4", 10},
            {1, exec, "nsame = 2 * 2", 11},
            {1, exec, "ngap = 64", 12},
            {1, exec, "x = 1", 13},
            {1, exec, "if (ngap .gt. 32) ngap = 32", 14},  // the clip does not follow the assignment
            {1, exec, "nother = 64", 15},
            {1, exec, "if (nother .gt. 32) nb2 = 32", 16},  // another variable
            {1, exec, "nbig = 64", 17},
            {1, exec, "if (nbig .gt. 32) nbig = 16", 18},  // assigns what it does not compare with
            {1, exec, "ndiff = 1", 19},
            {1, exec, "ndiff = 2", 20},
        },
        {{1, "*main"}});
    const std::vector<std::pair<const char*, std::optional<std::int64_t>>> cases = {
        {"nb", 32}, {"lo", 100}, {"nsame", 4}, {"ngap", std::nullopt}, {"nother", 64},
        {"nbig", std::nullopt}, {"ndiff", std::nullopt},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(k.value(1, name), expected) << name;
    // The clipped pair is no fixed local: what the analysis concludes about
    // data rests only on a single plain definition.
    KnownValues calls({{1, header, "program p", 1},
                       {1, exec, "nb = 64", 2},
                       {1, exec, "if (nb .gt. 32) nb = 32", 3},
                       {1, exec, "call col(nb)", 4},
                       {2, header, "subroutine col(n)", 10}},
                      {{1, "*main"}, {2, "col"}});
    EXPECT_EQ(calls.value(1, "nb"), 32);
    EXPECT_EQ(calls.passedConstant(1, 4, "col", 0), std::nullopt);
}

// The stages of a fast Fourier transform halve one loop bound and double
// another, through a copy; lines 10 to 20 are the stage loop's body.
TEST(DanKnownValues, ScalingsCountTheHalvingsAndDoublingsOfAVariablesGroup) {
    KnownValues k(
        {
            {1, header, "subroutine fft(n, m)", 1},
            {1, exec, "li = n", 2},
            {1, exec, "lj = 1", 3},
            {1, exec, "nfix = 2 * n", 11},
            {1, exec, "lk = lj", 12},
            {1, exec, "lj = 2 * lk", 13},
            {1, exec, "li = li / 2", 14},
            {1, exec, "ku = li + 1", 15},
            {1, exec, "lk = lj", 16},
            {1, exec, "lj = lk*2", 17},
            {1, exec, "li = li / 2", 18},
            {1, exec, "nmix = nmix / 2", 19},
            {1, exec, "if (x .gt. 0) nmix = nmix + 1", 20},
        },
        {{1, "fft"}});
    const std::vector<std::pair<const char*, int>> cases = {
        {"li - 1", 2}, {"lk-1", 2}, {"0", 0},
        {"ku", 0},     // set from LI, but not a copy or a scaling of it
        {"nfix", 0},   // twice N every time: N does not change there
        {"nmix", 0},   // also set another way
        {"lj + li", 2},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(k.scalings(1, 11, 20, text), expected) << text;
    EXPECT_EQ(k.scalings(1, 11, 13, "li"), 0);  // no halving of LI in these lines
}

// What a call passes counts for the data only when it is the same on every
// run: literals and PARAMETERs, and locals defined once from them that
// nothing can change (below); never a value the estimates take.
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
        {5, 1, std::nullopt},  // a local set once, but COL is outside the project and may change it
        {6, 1, 152}, {7, 1, 1}, {7, 2, std::nullopt},
        {8, 1, std::nullopt},  // no call on that line
    };
    for (const auto& [line, position, expected] : cases)
        EXPECT_EQ(k.passedConstant(1, line, "COL", position), expected) << line << " " << position;
    EXPECT_EQ(k.passedConstant(1, 4, "other", 1), std::nullopt);
}

// Two dummies get one address only from one text whose subscripts call no
// function: a function may answer differently the second time.
TEST(DanKnownValues, SameActualIsOneTextOfVariablesAndArrays) {
    KnownValues k = known({
        {1, header, "program p", 1},
        {1, declaration, "integer ir(8), k", 2},
        {1, declaration, "double precision r(100), v(100)", 3},
        {1, exec, "call sub(r, r, R)", 4},
        {1, exec, "call sub(r(ir(k)), r(ir( k )), r(ir(k+1)))", 5},
        {1, exec, "call sub(r(next(k)), r(next(k)), v)", 6},
        {1, exec, "call sub(r(k), r(k), v)", 7},
        {1, exec, "call sub(r(k), v(k), r(k))", 7},  // a second call on the line that differs
        {1, exec, "if (k .gt. 0) call sub(v(2*k-1), v(2*k-1), 'r(1)')", 8},
        {1, exec, "call sub('a', 'a', v)", 9},
    });
    const std::vector<std::tuple<int, std::size_t, std::size_t, bool>> cases = {
        {4, 0, 1, true},  {4, 0, 2, true},  {5, 0, 1, true},  {5, 0, 2, false}, {6, 0, 1, false},
        {7, 0, 1, false}, {8, 0, 1, true},  {8, 1, 2, false}, {9, 0, 1, false}, {10, 0, 1, false},
        {4, 0, 3, false},  // no such argument
    };
    for (const auto& [line, a, b, expected] : cases)
        EXPECT_EQ(k.sameActual(1, line, "SUB", a, b), expected) << line << " " << a << " " << b;
    EXPECT_FALSE(k.sameActual(1, 4, "other", 0, 1));
}

// A local defined once from literals and PARAMETERs holds that value on
// every run, unless some statement can give it another one: each row is a
// local and the value a call passing it vouches for.
TEST(DanKnownValues, LocalsSetOnceAreFixedUnlessAStatementCanChangeThem) {
    constexpr int decl = static_cast<int>(ModLineKind::declaration);
    std::vector<KnownStatement> statements = {
        {1, header, "program p", 1},
        {1, spec, "parameter (m = 150)", 2},
        {1, decl, "double precision a(m), b(10, 10)", 3},
        {1, spec, "namelist /nl/ knl", 4},
        {1, spec, "common /c/ kcom", 5},
        {1, exec, "k = 7", 6},
        {1, exec, "kk = k + M", 7},
        {1, exec, "if (x .gt. 0) kif = 3", 8},
        {1, exec, "k2 = 1", 9},
        {1, exec, "k2 = 2", 10},
        {1, exec, "kio = 3", 11},
        {1, exec, "write (*, *, iostat = kio) a(1)", 12},
        {1, exec, "kimp = 4", 13},
        {1, exec, "print *, (a(kimp), kimp = 1, 3)", 14},
        {1, exec, "kfn = 5", 15},
        {1, exec, "x = fn(kfn)", 16},
        {1, exec, "kint = 6", 17},
        {1, exec, "x = dble(kint) + b(kint, 2) + a(kint) + fn(kint + 1)", 18},
        {1, exec, "knl = 8", 19},
        {1, exec, "kmod = 9", 20},
        {1, exec, "call change(kmod)", 21},
        {1, exec, "kpass = 11", 22},
        {1, exec, "call pass(1, kpass)", 23},
        {1, exec, "kcom = 12", 24},
        {1, exec, "kread = 13", 25},
        {1, exec, "read (5, *) kread", 26},
        {1, exec, "ktwo = 14", 27},
        {1, exec, "call col(a, ktwo, kmod)", 28},
        {2, header, "subroutine col(c, n, n2)", 40},
        {2, exec, "c(1) = n + n2", 41},
        {3, header, "subroutine change(x)", 50},
        {3, exec, "x = 1", 51},
        {4, header, "subroutine pass(i, y)", 60},
        {4, exec, "z = fn(y)", 61},
        {5, header, "function fn(w)", 70},
        {5, exec, "fn = w", 71},
    };
    const std::vector<std::pair<const char*, std::optional<std::int64_t>>> cases = {
        {"k", 7},              // defined once; col keeps its dummy
        {"kk", 157},           // from another fixed local and a PARAMETER
        {"kif", 3},            // a use before the IF ran would read an undefined value
        {"ktwo", 14},          // passed to col, which keeps it
        {"kint", 6},           // an intrinsic's and arrays' argument, inside an expression
        {"k2", std::nullopt},  // defined twice
        {"kio", std::nullopt},    // IOSTAT= may set it
        {"kimp", std::nullopt},   // an implied DO's variable
        {"kfn", std::nullopt},    // a function may change its argument
        {"knl", std::nullopt},    // a NAMELIST READ sets it without naming it
        {"kmod", std::nullopt},   // passed to a routine that changes it
        {"kpass", std::nullopt},  // pass hands it on to a function
        {"kcom", std::nullopt},   // a COMMON member: other routines may set it
        {"kread", std::nullopt},  // READ
        {"nowhere", std::nullopt},
    };
    std::vector<KnownStatement> withCalls = statements;
    int line = 100;
    for (const auto& [name, expected] : cases)
        withCalls.push_back({1, exec, std::string("call col(a, ") + name + ", 1)", line++});
    KnownValues k(withCalls, {{1, "*main"}, {2, "col"}, {3, "change"}, {4, "pass"}, {5, "fn"}});
    line = 100;
    for (const auto& [name, expected] : cases) EXPECT_EQ(k.passedConstant(1, line++, "COL", 1), expected) << name;
}

// A dummy holds one value on every run when every CALL of its subroutine
// passes that value and the routine keeps it: each row is what a call in a
// routine passes on from its own dummy.
TEST(DanKnownValues, DummiesEveryCallPassesOneValueAreFixed) {
    KnownValues k(
        {
            {1, header, "program p", 1},
            {1, spec, "parameter (nd = 3)", 2},
            {1, spec, "external twice", 3},
            {1, exec, "read (5, *) kin", 4},
            {1, exec, "call force(nd, 3, kin, 1, 2)", 5},
            {1, exec, "if (kin .gt. 0) call force(3, 4, 7, 1, nd - 1)", 6},
            {1, exec, "call apply(twice, 5)", 7},
            {1, exec, "call twice(5)", 8},
            {1, exec, "call ent(5)", 9},
            {2, header, "subroutine force(n, m, k, j, l)", 20},
            {2, exec, "j = j + 1", 21},
            {2, exec, "call inner(n, m, k, j, l + n)", 22},
            {2, exec, "call deep(n)", 23},
            {3, header, "subroutine deep(n2)", 30},
            {3, exec, "call inner(n2, 0, 0, 0, 0)", 31},
            {4, header, "subroutine apply(s, n)", 40},
            {4, exec, "call s(n)", 41},
            {5, header, "subroutine twice(n)", 50},
            {5, exec, "call inner(n, 0, 0, 0, 0)", 51},
            {6, header, "subroutine ent(n)", 60},
            {6, exec, "call inner(n, 0, 0, 0, 0)", 61},
            {6, exec, "entry ent2(q)", 62},
            {7, header, "subroutine inner(a, b, c, e, f)", 70},
        },
        {{1, "*main"}, {2, "force"}, {3, "deep"}, {4, "apply"}, {5, "twice"}, {6, "ent"}, {7, "inner"}});
    const std::vector<std::tuple<int, int, std::size_t, std::optional<std::int64_t>>> cases = {
        {2, 22, 0, 3},             // the PARAMETER and the literal 3
        {2, 22, 1, std::nullopt},  // 3 and 4
        {2, 22, 2, std::nullopt},  // READ in the caller
        {2, 22, 3, std::nullopt},  // the routine changes it
        {2, 22, 4, 5},             // ND - 1 and 2, plus N
        {3, 31, 0, 3},             // through two routines
        {5, 51, 0, std::nullopt},  // also passed as an argument, called where no CALL shows
        {6, 61, 0, std::nullopt},  // an ENTRY takes other dummies
    };
    for (const auto& [module, line, position, expected] : cases)
        EXPECT_EQ(k.passedConstant(module, line, "inner", position), expected) << line << " " << position;
}


// A text keeps its value through a run of the module when no name in it
// can change there, whatever value each run gives them: a dummy the routine
// keeps counts though its callers READ it.
TEST(DanKnownValues, TextsOfNamesTheModuleKeepsKeepTheirValue) {
    KnownValues k = known({
        {1, header, "program p"},
        {1, exec, "read *, kin"},
        {1, exec, "call sub(kin, kin)"},
        {2, header, "subroutine sub(n, m)"},
        {2, spec, "parameter (np = 10)"},
        {2, declaration, "integer iw(5)"},
        {2, exec, "k = 2"},
        {2, exec, "m = m - 1"},
    });
    const std::vector<std::tuple<int, std::string, bool>> cases = {
        {2, "N", true},
        {2, "2 * n + k - np", true},
        {2, "m", false},           // the routine changes it
        {1, "kin", false},         // a READ may set it again
        {2, "iw(1) + n", false},   // an element may change between two readings
        {2, "max(n, 1)", false},   // and so may a function's answer
        {2, "", false},
    };
    for (const auto& [module, text, kept] : cases) EXPECT_EQ(k.keepsValue(module, text), kept) << text;
}
}  // namespace
}  // namespace zarn::dan
