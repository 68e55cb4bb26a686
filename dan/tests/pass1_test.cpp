// Pass 1 of zarn.dan on databases written by the real zarn.san: variable and
// COMMON lengths, aliases through calls, EQUIVALENCE and COMMON as %d.EQV
// shows them, the recursion report and the order of the modules.
#include <regex>

#include "dan/tests/support.h"
#include "formats/data/equivalence_file.h"
#include "formats/data/length_file.h"

namespace zarn::test {
namespace {

std::vector<std::int32_t> lengths(const DanProject& p, const std::string& file) {
    auto decoded = decodeLengths(p.file(file));
    EXPECT_TRUE(decoded.ok()) << file;
    return decoded.ok() ? decoded.value() : std::vector<std::int32_t>{};
}

// The local names of a unit (its %d.ln lines).
std::vector<std::string> locals(const DanProject& p, int m) {
    std::vector<std::string> out;
    std::istringstream in(readText(p.db() / (std::to_string(m) + ".ln")));
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The length of a local of unit `unit` in its %d.LEN.
std::int32_t localLength(const DanProject& p, const std::string& unit, const std::string& name) {
    int m = p.module(unit);
    auto names = locals(p, m);
    auto all = lengths(p, std::to_string(m) + ".len");
    int G = p.globals();
    for (std::size_t k = 0; k < names.size(); ++k)
        if (names[k] == name) return G + k < all.size() ? all[G + k] : -1;
    ADD_FAILURE() << "no local " << name << " in " << unit;
    return -1;
}

TEST(DanPass1, LengthsOfVariablesArraysAndCommonBlocks) {
    DanProject p;
    p.write("main.f",
            "      PROGRAM MAIN\n"
            "      REAL A(10, 0:4), W(40)\n"
            "      DOUBLE PRECISION D\n"
            "      INTEGER K(3)\n"
            "      COMMON /BLK/ X, Y(5)\n"
            "      SAVE D, K\n"
            "      CALL SUB(W, 7)\n"
            "      CALL DUM(W)\n"
            "      CALL ONLY\n"
            "      END\n"
            "      SUBROUTINE SUB(B, N)\n"
            "      REAL B(N)\n"
            "      B(1) = 0\n"
            "      END\n"
            "      SUBROUTINE DUM(C)\n"
            "      REAL C(100)\n"
            "      C(1) = 0\n"
            "      END\n"
            "      SUBROUTINE ONLY\n"
            "      COMMON /BLK/ X, Y(5)\n"
            "      X = 1\n"
            "      END\n");
    RunResult run = p.both();
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(localLength(p, "*main", "a"), 200);  // 4 x 10 x 5
    EXPECT_EQ(localLength(p, "*main", "d"), 8);
    // An adjustable dummy takes the largest length its callers pass.
    EXPECT_EQ(localLength(p, "sub", "b"), 160);
    // A dummy longer than what its caller passes keeps its own length, with
    // the diagnostic naming it and the module.
    EXPECT_EQ(localLength(p, "dum", "c"), 400);
    EXPECT_NE(run.output.find("2308 : **Error** "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Length of dummy argument 'c' exceeds length of actual in module: DUM"),
              std::string::npos) << run.output;

    auto global = lengths(p, "0.len");
    ASSERT_EQ(global.size(), static_cast<std::size_t>(p.globals()));
    // The main program's SAVE storage: D (8) and K (12).
    EXPECT_EQ(global[static_cast<std::size_t>(p.module("*main"))], 20);
    // A block whose members are all invariant members keeps a negative sum.
    EXPECT_EQ(global[static_cast<std::size_t>(p.module("blk"))], -24);
    EXPECT_EQ(global[static_cast<std::size_t>(p.module("_blk@2"))], 20);
}

struct AliasCase {
    const char* name;
    const char* source;
    const char* unit;                    // the callee whose %d.EQV is looked at
    std::vector<std::string> aliasRow;   // names of its one alias row, in name order
};

// The names of the bytes set in a row of a unit's %d.EQV.
std::vector<std::string> rowNames(const DanProject& p, int m, const std::vector<std::uint8_t>& row) {
    std::vector<std::string> globals;
    std::istringstream in(readText(p.db() / "0.gn"));
    for (std::string line; std::getline(in, line);) globals.push_back(line);
    auto names = locals(p, m);
    std::vector<std::string> out;
    for (std::size_t i = 0; i < row.size(); ++i) {
        if (row[i] == 0) continue;
        out.push_back(i < globals.size() ? globals[i] : names[i - globals.size()]);
    }
    return out;
}

TEST(DanPass1, AliasesReachTheCalleeThroughItsEquivalenceFile) {
    const AliasCase cases[] = {
        {"the same variable twice, two levels of calls",
         "      PROGRAM MAIN\n      CALL S1(X, X)\n      END\n"
         "      SUBROUTINE S1(P, Q)\n      CALL T1(P, Q)\n      END\n"
         "      SUBROUTINE T1(R, S)\n      R = S\n      END\n",
         "t1", {"r", "s"}},
        {"members of one EQUIVALENCE group",
         "      PROGRAM MAIN\n      REAL A(10), B(10)\n      EQUIVALENCE (A(1), B(1))\n"
         "      CALL S2(A, B)\n      END\n"
         "      SUBROUTINE S2(C, D)\n      REAL C(10), D(10)\n      C(1) = D(2)\n      END\n",
         "s2", {"c", "d"}},
        {"a COMMON variable the callee also sees",
         "      PROGRAM MAIN\n      COMMON /K/ V, W\n      CALL S3(V)\n      END\n"
         "      SUBROUTINE S3(Y)\n      COMMON /K/ V, W\n      Y = V\n      END\n",
         "s3", {"_k@1", "y", "v"}},
        {"a COMMON block without member names",
         "      PROGRAM MAIN\n      COMMON /K/ V, W\n      CALL S4(V)\n      END\n"
         "      SUBROUTINE S4(Y)\n      COMMON /K/ Z\n      DOUBLE PRECISION Z\n      Y = Z\n      END\n",
         "s4", {"k", "y", "z"}},
        {"an alias passed on through the callee's own group",
         "      PROGRAM MAIN\n      CALL S5(X, X, Y)\n      END\n"
         "      SUBROUTINE S5(P, Q, R)\n      CALL T5(Q, R)\n      CALL U5(P, Q)\n      END\n"
         "      SUBROUTINE T5(E, F)\n      E = F\n      END\n"
         "      SUBROUTINE U5(E, F)\n      E = F\n      END\n",
         "u5", {"e", "f"}},
    };
    for (const AliasCase& c : cases) {
        DanProject p;
        p.write("main.f", c.source);
        RunResult run = p.both();
        ASSERT_EQ(run.status, 0) << c.name << "\n" << run.output;
        int m = p.module(c.unit);
        int N = p.globals() + static_cast<int>(locals(p, m).size());
        auto eqv = decodeEquivalenceFile(p.file(std::to_string(m) + ".eqv"), N);
        ASSERT_TRUE(eqv.ok()) << c.name;
        ASSERT_EQ(eqv.value().aliasRows.size(), 1u) << c.name;
        EXPECT_EQ(rowNames(p, m, eqv.value().aliasRows[0]), c.aliasRow) << c.name;
    }
}

// Different members of one COMMON block are different storage: each dummy
// bound to one shares storage with that member alone, in a row of its own; the
// same array passed twice, whatever its subscripts, is one row.
TEST(DanPass1, MembersOfOneCommonBlockAreNoAliasOfOneAnother) {
    DanProject p;
    p.write("main.f",
            "      PROGRAM MAIN\n      COMMON /K/ V(10), W(10)\n      CALL S(V, W, V(3))\n      END\n"
            "      SUBROUTINE S(A, B, C)\n      REAL A(10), B(10), C(8)\n      A(1) = B(1) + C(1)\n      END\n");
    RunResult run = p.both();
    ASSERT_EQ(run.status, 0) << run.output;
    int m = p.module("s");
    int N = p.globals() + static_cast<int>(locals(p, m).size());
    auto eqv = decodeEquivalenceFile(p.file(std::to_string(m) + ".eqv"), N);
    ASSERT_TRUE(eqv.ok());
    ASSERT_EQ(eqv.value().aliasRows.size(), 2u);
    EXPECT_EQ(rowNames(p, m, eqv.value().aliasRows[0]), (std::vector<std::string>{"_k@1", "a", "c"}));
    EXPECT_EQ(rowNames(p, m, eqv.value().aliasRows[1]), (std::vector<std::string>{"_k@2", "b"}));
}

TEST(DanPass1, DistinctArgumentsAreNoAlias) {
    DanProject p;
    p.write("main.f",
            "      PROGRAM MAIN\n      CALL S(X, 2*Y, Z)\n      END\n"
            "      SUBROUTINE S(A, B, C)\n      A = B + C\n      END\n");
    ASSERT_EQ(p.both().status, 0);
    int m = p.module("s");
    auto bytes = p.file(std::to_string(m) + ".eqv");
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 8), (std::vector<std::uint8_t>(8, 0)));
}

TEST(DanPass1, EquivalenceGroupsMergeUntilNoNameIsInTwo) {
    DanProject p;
    p.write("main.f",
            "      PROGRAM MAIN\n"
            "      REAL P, Q, R, S, T, U\n"
            "      EQUIVALENCE (P, Q), (R, S), (Q, R), (T, U)\n"
            "      P = 1\n"
            "      END\n");
    ASSERT_EQ(p.both().status, 0);
    int m = p.module("*main");
    int N = p.globals() + static_cast<int>(locals(p, m).size());
    auto eqv = decodeEquivalenceFile(p.file(std::to_string(m) + ".eqv"), N);
    ASSERT_TRUE(eqv.ok());
    ASSERT_EQ(eqv.value().groups.size(), 2u);
    EXPECT_EQ(rowNames(p, m, eqv.value().groups[0]), (std::vector<std::string>{"p", "q", "r", "s"}));
    EXPECT_EQ(rowNames(p, m, eqv.value().groups[1]), (std::vector<std::string>{"t", "u"}));
}

TEST(DanPass1, CallCyclesEndWithTheRecursionReport) {
    struct Case {
        const char* name;
        const char* source;
        const char* line;
    };
    const Case cases[] = {
        {"a to b to a",
         "      PROGRAM MAIN\n      CALL A\n      END\n"
         "      SUBROUTINE A\n      CALL B\n      END\n"
         "      SUBROUTINE B\n      CALL A\n      END\n",
         "/main.f: Recursion in module a --> b --> a\n"},
        {"a cycle below a cycle",
         "      PROGRAM MAIN\n      CALL A\n      END\n"
         "      SUBROUTINE A\n      CALL C\n      CALL B\n      END\n"
         "      SUBROUTINE B\n      CALL A\n      END\n"
         "      SUBROUTINE C\n      CALL D\n      END\n"
         "      SUBROUTINE D\n      CALL C\n      END\n",
         "/main.f: Recursion in module a --> c --> d --> c\n"},
    };
    for (const Case& c : cases) {
        DanProject p;
        p.write("main.f", c.source);
        RunResult run = p.both();
        EXPECT_EQ(run.status, exitCode(-6)) << c.name << "\n" << run.output;
        EXPECT_NE(run.output.find("**Fatal** " + p.dir().string() + c.line), std::string::npos)
            << c.name << "\n" << run.output;
        EXPECT_FALSE(p.has("0.ver") && readText(p.db() / "0.ver").rfind("1.11", 0) == 0) << c.name;
    }
}

// The MOD tokens of -ide, split at the pass token of pass 2.
std::pair<std::vector<std::string>, std::vector<std::string>> moduleOrder(const std::string& output) {
    std::pair<std::vector<std::string>, std::vector<std::string>> order;
    bool second = false;
    std::regex token("(MOD|PAS) ([^$]*)\\$");
    for (auto it = std::sregex_iterator(output.begin(), output.end(), token); it != std::sregex_iterator(); ++it) {
        std::string kind = (*it)[1], value = (*it)[2];
        if (kind == "PAS") second = value == "4";
        else if (!value.empty()) (second ? order.second : order.first).push_back(value);
    }
    return order;
}

TEST(DanPass1, ModulesGoCallersFirstThenCalleesFirst) {
    DanProject p;
    p.write("main.f",
            "      CALL S\n      CALL T\n      END\n"
            "      SUBROUTINE S\n      END\n"
            "      SUBROUTINE T\n      CALL S\n      END\n");
    RunResult run = p.both({"-ide"});
    ASSERT_EQ(run.status, 0) << run.output;
    auto [pass1, pass2] = moduleOrder(run.output);
    EXPECT_EQ(pass1, (std::vector<std::string>{"*MAIN", "T", "S"}));
    EXPECT_EQ(pass2, (std::vector<std::string>{"S", "T", "*MAIN"}));
}

// The bytes an assumed-size dummy ends at (%d.ASZ) when the calls pass on
// a dummy of their own: what that dummy's callers pass, never its declared
// bounds, which old programs write as a note (X(10) handed an array of 200).
TEST(DanPass1, ADummyPassedOnIsAsLongAsWhatItsCallersPass) {
    DanProject p;
    p.write("main.f",
            "      PROGRAM MAIN\n"
            "      REAL A(200), B(200), C(200)\n"
            "      CALL HOLD(A, 3)\n"
            "      CALL TWICE(B)\n"
            "      CALL TWICE(B(51))\n"
            "      CALL COLS(C)\n"
            "      END\n"
            "      SUBROUTINE HOLD(X, K)\n"
            "      REAL X(10)\n"
            "      CALL WHOLE(X)\n"
            "      CALL ELEM(X(3))\n"
            "      CALL VARIES(X(K))\n"
            "      CALL MID(X)\n"
            "      END\n"
            "      SUBROUTINE MID(X)\n"
            "      REAL X(5)\n"
            "      CALL DEEP(X(2))\n"
            "      END\n"
            "      SUBROUTINE TWICE(X)\n"
            "      REAL X(10)\n"
            "      CALL UNSURE(X)\n"
            "      END\n"
            "      SUBROUTINE COLS(X)\n"
            "      REAL X(10, 2)\n"
            "      CALL COLUMN(X(1, 2))\n"
            "      END\n"
            "      SUBROUTINE WHOLE(Y)\n      REAL Y(*)\n      Y(1) = 0\n      END\n"
            "      SUBROUTINE ELEM(Y)\n      REAL Y(*)\n      Y(1) = 0\n      END\n"
            "      SUBROUTINE VARIES(Y)\n      REAL Y(*)\n      Y(1) = 0\n      END\n"
            "      SUBROUTINE DEEP(Y)\n      REAL Y(*)\n      Y(1) = 0\n      END\n"
            "      SUBROUTINE UNSURE(Y)\n      REAL Y(*)\n      Y(1) = 0\n      END\n"
            "      SUBROUTINE COLUMN(Y)\n      REAL Y(*)\n      Y(1) = 0\n      END\n");
    RunResult run = p.both();
    ASSERT_EQ(run.status, 0) << run.output;
    auto passed = [&](const std::string& unit) {
        int m = p.module(unit);
        auto names = locals(p, m);
        auto all = lengths(p, std::to_string(m) + ".asz");
        const std::size_t G = static_cast<std::size_t>(p.globals());
        for (std::size_t k = 0; k < names.size(); ++k)
            if (names[k] == "y") return G + k < all.size() ? all[G + k] : -1;
        ADD_FAILURE() << "no dummy y in " << unit;
        return -1;
    };
    const std::pair<const char*, std::int32_t> cases[] = {
        {"whole", 800},   // A(200) through X(10) passed whole
        {"elem", 792},    // from X(3) on
        {"varies", 0},    // an element picked at run time
        {"deep", 796},    // two dummies down: X(5) of MID from its X(2)
        {"unsure", 0},    // TWICE's callers pass 200 and 150 elements
        {"column", 760},  // the second column of X(10, 2) handed 200
    };
    for (const auto& [unit, bytes] : cases) EXPECT_EQ(passed(unit), bytes) << unit;
}

}  // namespace
}  // namespace zarn::test
