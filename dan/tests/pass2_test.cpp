// Pass 2 of zarn.dan on databases written by the real zarn.san: the rows,
// sections, recurrences and times of statements and regions, IF blocks and
// the exposure of assigned names, calls with their callee summaries, the
// absent module, and the faults that must end in a coded message.
#include "dan/tests/support.h"
#include "formats/data/equivalence_file.h"
#include "formats/data/length_file.h"
#include "formats/data/packed_rows.h"
#include "formats/data/recurrence_file.h"
#include "formats/data/section_list.h"
#include "formats/data/times_record.h"
#include "formats/syntax/ins_record.h"
#include "formats/syntax/name_ids.h"

#include <algorithm>
#include <map>

namespace zarn::test {
namespace {

// A module's names (0.gn lines, then its %d.ln lines) and its files decoded.
struct ModuleView {
    std::vector<std::string> names;
    int G = 0;
    int N = 0;
    int m = 0;

    ModuleView(const DanProject& p, const std::string& unit) : m(p.module(unit)) {
        std::istringstream gn(readText(p.db() / "0.gn"));
        for (std::string line; std::getline(gn, line);) names.push_back(line);
        G = static_cast<int>(names.size());
        std::istringstream ln(readText(p.db() / (std::to_string(m) + ".ln")));
        for (std::string line; std::getline(ln, line);) names.push_back(line);
        N = static_cast<int>(names.size());
    }
    int index(const std::string& name) const {
        for (int i = G; i < N; ++i)
            if (names[static_cast<std::size_t>(i)] == name) return i;
        for (int i = 0; i < G; ++i)
            if (names[static_cast<std::size_t>(i)] == name) return i;
        ADD_FAILURE() << "no name " << name;
        return -1;
    }
    std::string file(const std::string& ext) const { return std::to_string(m) + "." + ext; }
    // The names set in a row, without the pseudo-names.
    std::vector<std::string> members(const FlagRow& row) const {
        std::vector<std::string> out;
        for (int i = 2; i < N - 1; ++i)
            if (row[static_cast<std::size_t>(i)] != 0) out.push_back(names[static_cast<std::size_t>(i)]);
        return out;
    }
};

std::vector<FlagRow> rows(const DanProject& p, const ModuleView& v, const std::string& ext) {
    auto decoded = decodePackedRows(p.file(v.file(ext)), v.N);
    EXPECT_TRUE(decoded.ok()) << ext;
    return decoded.ok() ? decoded.value() : std::vector<FlagRow>{};
}

std::vector<std::int32_t> dims(const ModuleView& v, const std::map<std::string, int>& arrays) {
    std::vector<std::int32_t> d(static_cast<std::size_t>(v.N), 0);
    for (const auto& [name, n] : arrays) d[static_cast<std::size_t>(v.index(name))] = n;
    return d;
}

using Names = std::vector<std::string>;

// Runs both passes over `source`, whose one module is S, and returns the
// names of row `row` of its <n>.dio, which must hold `count` rows; an empty
// list once a check has failed.
Names dioRow(const std::string& source, std::size_t count, std::size_t row, const char* what) {
    DanProject p;
    p.write("main.f", source);
    RunResult run = p.both();
    EXPECT_EQ(run.status, 0) << what << "\n" << run.output;
    if (run.status != 0) return {};
    ModuleView v(p, "s");
    auto dio = rows(p, v, "dio");
    EXPECT_EQ(dio.size(), count) << what;
    return dio.size() == count ? v.members(dio[row]) : Names{};
}

// The analysed statements of a module (its records that are no pragmas).
std::vector<InsRecord> analysed(const DanProject& p, const ModuleView& v) {
    auto records = decodeInsRecords(p.file(v.file("ins")));
    EXPECT_TRUE(records.ok());
    std::vector<InsRecord> out;
    if (records.ok())
        for (const InsRecord& r : records.value())
            if (!isPragmaType(r.type)) out.push_back(r);
    return out;
}

// The rows of the first analysed statement of the given type.
std::pair<Names, Names> statementRows(const DanProject& p, const ModuleView& v, std::int32_t type) {
    auto statements = analysed(p, v);
    auto io = rows(p, v, "io");
    std::size_t pair = 0;
    for (const InsRecord& r : statements) {
        std::int32_t kind = r.type > 1000 ? r.type - 1000 : r.type;
        if (kind < 0 || kind >= 200) continue;
        if (r.type == type && 2 * pair + 1 < io.size()) return {v.members(io[2 * pair]), v.members(io[2 * pair + 1])};
        ++pair;
    }
    ADD_FAILURE() << "no statement of type " << type;
    return {};
}

std::string triple(const SectionDimension& d) {
    return std::to_string(d.desc) + ":" + std::to_string(d.low) + ":" + std::to_string(d.up);
}

TEST(DanPass2, ReductionLoopInEveryFile) {
    DanProject p;
    p.write("main.f",
            "      PROGRAM MAIN\n"
            "      REAL A(100)\n"
            "      S = 0\n"
            "      DO 10 I = 1, 100\n"
            "        S = S + A(I)\n"
            "   10 CONTINUE\n"
            "      PRINT *, S\n"
            "      END\n");
    RunResult run = p.both();
    ASSERT_EQ(run.status, 0) << run.output;
    ModuleView v(p, "*main");
    auto dio = rows(p, v, "dio");
    ASSERT_EQ(dio.size(), 4u);
    // The loop reads A and S (the sum carries from one iteration to the next)
    // and writes S; the module reads A only and writes S and I.
    EXPECT_EQ(v.members(dio[0]), (Names{"a"}));
    EXPECT_EQ(v.members(dio[1]), (Names{"s", "i"}));
    EXPECT_EQ(v.members(dio[2]), (Names{"a", "s"}));
    EXPECT_EQ(v.members(dio[3]), (Names{"s"}));
    auto dar = decodeSectionListFile(p.file(v.file("dar")), dims(v, {{"a", 1}}));
    ASSERT_TRUE(dar.ok());
    ASSERT_EQ(dar.value().size(), 2u);
    ASSERT_EQ(dar.value()[1].use.size(), 1u);
    const SectionRecord& loopUse = dar.value()[1].use[0];
    EXPECT_EQ(loopUse.dims[0].desc, v.index("i"));
    ASSERT_EQ(dar.value()[0].use.size(), 1u);
    EXPECT_EQ(dar.value()[0].use[0].dims[0].desc, 0);
    EXPECT_EQ(dar.value()[0].use[0].dims[0].low, 1);
    EXPECT_EQ(dar.value()[0].use[0].dims[0].up, 100);
    auto dt0 = decodeTimesRecords(p.file(v.file("dt0")));
    ASSERT_TRUE(dt0.ok());
    ASSERT_EQ(dt0.value().size(), 2u);
    EXPECT_EQ(dt0.value()[1].numIters, 100);
    EXPECT_GT(dt0.value()[1].time, 0);
    EXPECT_GT(dt0.value()[0].time, 100 * dt0.value()[1].time * 0.99);
    // %d.REC: S is an additive recurrence of the loop.
    auto rec = decodeRecurrenceFile(p.file(v.file("rec")), v.G, v.N - v.G);
    ASSERT_TRUE(rec.ok());
    ASSERT_EQ(rec.value().size(), 2u);
    const auto& level1 = rec.value()[1].locals;
    EXPECT_EQ(level1[static_cast<std::size_t>(v.index("s") - v.G)].kind, 11);
}

TEST(DanPass2, BranchesDecideWhatIsSurelyAssigned) {
    struct Case {
        const char* name;
        const char* body;
        Names use;   // region 0 of the subroutine
    };
    const Case cases[] = {
        {"both branches assign X", "      IF (P) THEN\n        X = A\n      ELSE\n        X = B\n      END IF\n      C = X\n",
         {"p", "a", "b"}},
        {"one branch assigns X", "      IF (P) THEN\n        X = A\n      END IF\n      C = X\n", {"p", "a", "x"}},
        {"a logical IF assigns X", "      IF (P) X = A\n      C = X\n", {"p", "a", "x"}},
        {"X read before the IF", "      C = X\n      IF (P) THEN\n        X = A\n      ELSE\n        X = B\n      END IF\n",
         {"p", "a", "b", "x"}},
    };
    for (const Case& c : cases) {
        Names use =
            dioRow(std::string("      SUBROUTINE S(P, A, B, C)\n      LOGICAL P\n") + c.body + "      END\n", 2, 0, c.name);
        std::sort(use.begin(), use.end());
        Names expected = c.use;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(use, expected) << c.name;
    }
}

// A constant subscript is no name, even when it equals the NameId of a local:
// X, assigned under a logical IF and assigned again before any read, stays
// out of the use.
TEST(DanPass2, ConstantSubscriptIsNoRead) {
    const auto source = [](int constant) {
        return "      SUBROUTINE S(P, A, C, D)\n      LOGICAL P\n      REAL D(20000)\n      IF (P) X = A\n"
               "      C = D(" +
               std::to_string(constant) + ")\n      X = 0\n      END\n";
    };
    DanProject p;
    p.write("main.f", source(1));
    ASSERT_EQ(p.both().status, 0);
    ModuleView v(p, "s");
    // The NameId of local X.
    const int xWord = kLocalBase + v.index("x") - v.G;
    Names use = dioRow(source(xWord), 2, 0, "the constant is X's NameId");
    std::sort(use.begin(), use.end());
    EXPECT_EQ(use, (Names{"a", "d", "p"}));
}

// A loop that may leave some elements of an array, or a scalar, unassigned
// passes on the values they had before it, even when the module assigned
// them earlier: a parallel run moves the written section back whole, so
// those values must reach the workers first; a scalar's last value would
// come from whichever part ran last.
TEST(DanPass2, NamesTheLoopMayLeaveUnassignedFlowIntoIt) {
    struct Case {
        const char* name;
        const char* body;
        bool uses;  // B (or T) is in the second loop's USE row
    };
    const Case cases[] = {
        {"one branch of a block IF", "        IF (A(I) .GT. 0) THEN\n          B(I) = A(I)\n        END IF\n", true},
        {"both branches", "        IF (A(I) .GT. 0) THEN\n          B(I) = A(I)\n        ELSE\n          B(I) = 0\n        END IF\n",
         false},
        {"a logical IF", "        IF (A(I) .GT. 0) B(I) = A(I)\n", true},
        {"a scalar in one branch", "        IF (A(I) .GT. 0) THEN\n          T = A(I)\n        END IF\n", true},
        {"a scalar in both branches",
         "        IF (A(I) .GT. 0) THEN\n          T = A(I)\n        ELSE\n          T = 0\n        END IF\n", false},
    };
    for (const Case& c : cases) {
        // Regions: the module, the loop that assigns B, the second loop.
        Names use = dioRow(std::string("      SUBROUTINE S(A, B, N, T)\n      REAL A(N), B(N)\n"
                                       "      T = 1\n      DO 10 I = 1, N\n        B(I) = 0\n   10 CONTINUE\n"
                                       "      DO 20 I = 1, N\n") +
                               c.body + "   20 CONTINUE\n      END\n",
                           6, 4, c.name);
        const char* name = std::string(c.name).find("scalar") != std::string::npos ? "t" : "b";
        bool has = std::find(use.begin(), use.end(), name) != use.end();
        EXPECT_EQ(has, c.uses) << c.name;
    }
}

TEST(DanPass2, BranchesHalveTheRepetitions) {
    DanProject p;
    p.write("main.f",
            "      SUBROUTINE S(P, Q, X)\n      LOGICAL P, Q\n"
            "      IF (P) THEN\n        X = 1\n      ELSE IF (Q) THEN\n        X = 2\n      END IF\n      X = 3\n      END\n");
    ASSERT_EQ(p.both().status, 0);
    ModuleView v(p, "s");
    auto tm0 = decodeTimesRecords(p.file(v.file("tm0")));
    ASSERT_TRUE(tm0.ok());
    std::vector<double> reps;
    for (const TimesRecord& t : tm0.value()) reps.push_back(t.numReps);
    // IF THEN, X = 1, ELSE IF, X = 2, END IF, X = 3
    EXPECT_EQ(reps, (std::vector<double>{1.0, 0.5, 0.5, 0.25, 1.0, 1.0}));
}

TEST(DanPass2, CallsCarryTheCalleesUse) {
    DanProject p;
    p.write("main.f",
            "      PROGRAM MAIN\n"
            "      COMMON /C/ T\n"
            "      REAL A(0:9), M(10, 10)\n"
            "      CALL SETT\n"
            "      CALL PART(A)\n"
            "      CALL FLAT(M)\n"
            "      CALL COL(M)\n"
            "      PRINT *, T, A(1), M(1, 1)\n"
            "      END\n"
            "      SUBROUTINE SETT\n      COMMON /C/ T\n      T = 1\n      END\n"
            "      SUBROUTINE PART(B)\n      REAL B(10)\n"
            "      DO 10 I = 2, 5\n        B(I) = 0\n   10 CONTINUE\n      END\n"
            "      SUBROUTINE FLAT(V)\n      REAL V(100)\n"
            "      DO 10 I = 1, 100\n        V(I) = 0\n   10 CONTINUE\n      END\n"
            "      SUBROUTINE COL(V)\n      REAL V(10)\n"
            "      DO 10 I = 1, 10\n        V(I) = 0\n   10 CONTINUE\n      END\n");
    RunResult run = p.both();
    ASSERT_EQ(run.status, 0) << run.output;
    ModuleView v(p, "*main");
    auto statements = analysed(p, v);
    auto ar = decodeSectionListFile(p.file(v.file("ar")), dims(v, {{"a", 1}, {"m", 2}}));
    ASSERT_TRUE(ar.ok());
    auto io = rows(p, v, "io");
    ASSERT_EQ(io.size(), 2 * statements.size());
    // CALL SETT: the COMMON variable the callee writes.
    EXPECT_EQ(v.members(io[1]), (Names{"t"}));
    // CALL PART(A): B(2:5) of B(10) is A(1:4) of A(0:9).
    ASSERT_EQ(ar.value()[1].mod.size(), 1u);
    EXPECT_EQ(triple(ar.value()[1].mod[0].dims[0]), "0:1:4");
    // CALL FLAT(M): 100 elements of a 10 x 10 array run over every column.
    ASSERT_EQ(ar.value()[2].mod.size(), 1u);
    EXPECT_EQ(triple(ar.value()[2].mod[0].dims[0]), "1:0:0");
    EXPECT_EQ(triple(ar.value()[2].mod[0].dims[1]), "1:0:0");
    // CALL COL(M): ten elements are the first column.
    ASSERT_EQ(ar.value()[3].mod.size(), 1u);
    EXPECT_EQ(triple(ar.value()[3].mod[0].dims[0]), "0:1:10");
    EXPECT_EQ(triple(ar.value()[3].mod[0].dims[1]), "0:1:1");
    // The module's region: T is written through the call and read after it.
    auto dio = rows(p, v, "dio");
    Names mod = v.members(dio[1]);
    EXPECT_NE(std::find(mod.begin(), mod.end(), "_c@1"), mod.end());
}

// A routine that reads its dummy C(100) at J-1 and J+1 for J up to its
// argument N reaches C(0) to C(N+1): the caller's section is that reach,
// never the declared C(1) to C(100), which once cut off the wrap the
// caller keeps. Past the storage of a local array the reach is a subscript
// violation: warning 3306 names the array, which counts as used and
// modified whole, so no loop around the call is split.
TEST(DanPass2, CallsReachWhatTheCalleesLoopsReach) {
    DanProject p;
    p.write("main.f",
            "      PROGRAM MAIN\n"
            "      PARAMETER (N = 100)\n"
            "      INTEGER C(0:N+1), D(N), R(N)\n"
            "      READ *, C, D\n"
            "      CALL UP(C(1), R, N)\n"
            "      CALL UP(D, R, N)\n"
            "      PRINT *, R\n"
            "      END\n"
            "      SUBROUTINE UP(C, R, N)\n      INTEGER C(100), R(N)\n"
            "      DO 10 J = 1, N\n        R(J) = C(J+1) - C(J-1)\n   10 CONTINUE\n      END\n");
    RunResult run = p.both();
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("3306 : **Warning** "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("main.f (6): Possible subscript violation in array 'd'"), std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("array 'c'"), std::string::npos) << run.output;
    ModuleView v(p, "*main");
    auto ar = decodeSectionListFile(p.file(v.file("ar")), dims(v, {{"c", 1}, {"d", 1}, {"r", 1}}));
    ASSERT_TRUE(ar.ok());
    const auto& wrap = ar.value()[1];
    ASSERT_EQ(wrap.use.size(), 1u);
    EXPECT_EQ(triple(wrap.use[0].dims[0]), "0:0:101");
    const auto& past = ar.value()[2];
    auto whole = [&](const auto& list) {
        for (const auto& s : list)
            if (s.array == v.index("d")) return triple(s.dims[0]) == "1:0:0";
        return false;
    };
    EXPECT_TRUE(whole(past.use));
    EXPECT_TRUE(whole(past.mod));
}

// The section of an array in a list as one text per dimension, "" when the
// list holds none.
std::vector<std::string> sectionOf(const std::vector<SectionRecord>& list, int array) {
    std::vector<std::string> out;
    for (const SectionRecord& s : list)
        if (s.array == array)
            for (const SectionDimension& d : s.dims) out.push_back(triple(d));
    return out;
}

// A routine passes P(1, I) of its dummy P(ND, N) to one that reads three
// elements: the column stays I when the rows lie under ND's value, which
// every call of the routine must fix; a call passing another value (a
// column of 2 or of 4 rows) moves the elements read across the columns.
TEST(DanPass2, ACallsColumnStaysUnderALeadingBoundEveryCallFixes) {
    struct Case {
        const char* name;
        const char* calls;
        const char* column;  // dimension 2 of the call's read of P
    };
    const Case cases[] = {
        {"every call passes 3", "      CALL S(3, 50, P)\n      CALL S(3, 50, P)\n", "i"},
        {"calls pass 3 and 4", "      CALL S(3, 50, P)\n      CALL S(4, 50, Q)\n", "whole"},
        {"every call passes 2", "      CALL S(2, 50, P)\n", "whole"},
    };
    for (const Case& c : cases) {
        DanProject p;
        p.write("main.f", std::string("      PROGRAM MAIN\n      REAL P(3, 50), Q(4, 50)\n      READ *, P, Q\n") +
                              c.calls +
                              "      END\n"
                              "      SUBROUTINE S(ND, N, P)\n      REAL P(ND, N)\n      DO 10 I = 1, N\n"
                              "        CALL ROW(P(1, I))\n   10 CONTINUE\n      END\n"
                              "      SUBROUTINE ROW(A)\n      REAL A(3)\n      PRINT *, A(1) + A(2) + A(3)\n"
                              "      END\n");
        RunResult run = p.both();
        ASSERT_EQ(run.status, 0) << c.name << "\n" << run.output;
        ModuleView v(p, "s");
        auto ar = decodeSectionListFile(p.file(v.file("ar")), dims(v, {{"p", 2}}));
        ASSERT_TRUE(ar.ok()) << c.name;
        std::vector<std::string> read;
        for (const SectionLists& statement : ar.value())
            if (auto s = sectionOf(statement.use, v.index("p")); !s.empty()) read = s;
        const std::string i = std::to_string(v.index("i"));
        const std::vector<std::string> expected =
            std::string(c.column) == "i" ? std::vector<std::string>{"0:1:3", i + ":0:0"}
                                         : std::vector<std::string>{"1:0:0", "1:0:0"};
        EXPECT_EQ(read, expected) << c.name;
    }
}

// Two columns I and J of one array, each the variable of a running loop,
// read together in a call, in one statement or in two statements of the
// inner loop: the inner loop reads the hull of the two loops' ranges,
// numbers when the bounds are, the range of the J loop (-2) when the loops
// are written alike with bounds the routine keeps. A write (whose hull
// would carry back elements never written), a step that is no constant or
// is negative, and a bound the routine may change between the two loops'
// starts (by its name, or through a dummy passed the same actual) leave the
// column unknown.
TEST(DanPass2, TwoColumnsOfRunningLoopsAreReadAsTheHullOfTheirRanges) {
    struct Case {
        const char* name;
        const char* loops;  // the two DO statements
        const char* body;
        const char* read;   // P's column read by the J loop (an unknown write is read too)
        const char* write;  // P's column written by the J loop, "" when it writes none
        const char* args = "K, 2, P, X";  // of the caller's CALL S
    };
    const char* pair = "          CALL PAIR(P(1, I), P(1, J))\n";
    const char* both = "          X = X + P(1, I)\n          X = X + P(3, J)\n";
    const Case cases[] = {
        {"a call, numeric loops", "      DO 20 I = 2, 10\n        DO 10 J = 1, 9, 2\n", pair, "0:1:10", ""},
        {"a call, loops alike", "      DO 20 I = 1, N\n        DO 10 J = 1, N\n", pair, "-2:0:0", ""},
        {"two statements, loops alike", "      DO 20 I = 1, N\n        DO 10 J = 1, N\n", both, "-2:0:0", ""},
        {"one statement, loops alike", "      DO 20 I = 1, N\n        DO 10 J = 1, N\n",
         "          X = P(1, I) - P(3, J + 1)\n", "-2:0:1", ""},
        {"a call that writes", "      DO 20 I = 1, N\n        DO 10 J = 1, N\n",
         "          CALL PUT(P(1, I), P(1, J))\n", "1:0:0", "1:0:0"},
        {"two writes", "      DO 20 I = 1, N\n        DO 10 J = 1, N\n",
         "          P(1, I) = 0\n          P(3, J) = 0\n", "1:0:0", "1:0:0"},
        {"a step that is no constant", "      DO 20 I = 1, N\n        DO 10 J = 1, N, M\n", pair, "1:0:0", ""},
        {"a downward loop", "      DO 20 I = 1, 10\n        DO 10 J = 10, 1, -1\n", pair, "1:0:0", ""},
        {"a bound the routine changes", "      DO 20 I = 1, K\n        K = K - 1\n        DO 10 J = 1, K\n", pair,
         "1:0:0", ""},
        {"a bound another dummy shares", "      DO 20 I = 1, N\n        M = M - 1\n        DO 10 J = 1, N\n", pair,
         "1:0:0", "", "K, K, P, X"},
    };
    for (const Case& c : cases) {
        DanProject p;
        p.write("main.f", std::string("      PROGRAM MAIN\n      REAL P(3, 20)\n      READ *, K\n      CALL S(") +
                              c.args +
                              ")\n      END\n"
                              "      SUBROUTINE S(N, M, P, X)\n      REAL P(3, N)\n      READ *, K\n" +
                              c.loops + c.body +
                              "   10   CONTINUE\n   20 CONTINUE\n      END\n"
                              "      SUBROUTINE PAIR(A, B)\n      REAL A(3), B(3)\n      PRINT *, A(1) - B(3)\n"
                              "      END\n"
                              "      SUBROUTINE PUT(A, B)\n      REAL A(3), B(3)\n      A(1) = 0\n      B(3) = 0\n"
                              "      END\n");
        RunResult run = p.both();
        ASSERT_EQ(run.status, 0) << c.name << "\n" << run.output;
        ModuleView v(p, "s");
        auto dar = decodeSectionListFile(p.file(v.file("dar")), dims(v, {{"p", 2}}));
        ASSERT_TRUE(dar.ok()) << c.name;
        ASSERT_GE(dar.value().size(), 3u) << c.name;
        const SectionLists& inner = dar.value()[2];
        auto column = [&](const std::vector<SectionRecord>& list) {
            auto s = sectionOf(list, v.index("p"));
            return s.size() == 2 ? s[1] : std::string();
        };
        EXPECT_EQ(column(inner.use), c.read) << c.name;
        EXPECT_EQ(column(inner.mod), c.write) << c.name;
    }
}

TEST(DanPass2, AnAbsentModuleTouchesEverythingUnlessOnlyItsArguments) {
    const char* source =
        "      PROGRAM MAIN\n      COMMON /K/ Z\n      CALL EXT(X, Y)\n      W = Z\n      END\n"
        "      SUBROUTINE S\n      COMMON /K/ Z\n      Z = 1\n      END\n";
    DanProject worst;
    worst.write("main.f", source);
    RunResult run = worst.both();
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("3300 : **Warning** "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Unknown module: EXT"), std::string::npos) << run.output;
    ModuleView v(worst, "*main");
    auto [use, mod] = statementRows(worst, v, 20);
    EXPECT_NE(std::find(mod.begin(), mod.end(), "x"), mod.end());
    EXPECT_NE(std::find(mod.begin(), mod.end(), "y"), mod.end());
    // The callee has no lengths: its COMMON storage is the whole block, named
    // by the block's global name.
    EXPECT_NE(std::find(mod.begin(), mod.end(), "k"), mod.end()) << "COMMON through the unknown callee";
    EXPECT_EQ(std::find(mod.begin(), mod.end(), "z"), mod.end());

    DanProject args;
    args.write("main.f", source);
    ASSERT_EQ(args.both({"-call"}).status, 0);
    ModuleView a(args, "*main");
    auto [useArgs, modArgs] = statementRows(args, a, 20);
    EXPECT_EQ(modArgs, (Names{"x", "y"}));
}

// A routine outside the project may keep state of its own (a generator's
// seed, a buffer): even under "-call", which limits its effect to its
// arguments, the file pseudo-name marks the call, so the statement stays on
// the master and the loop around it in order. A function known to keep no
// state is taken by its arguments alone; a routine of the project whose
// summary does not fit the call keeps the worst case.
TEST(DanPass2, RoutinesOutsideTheProjectKeepTheirLoopsInOrder) {
    struct Case {
        const char* name;
        const char* body;   // the loop's statement
        bool file;          // the loop's MOD row holds the file pseudo-name
    };
    const Case cases[] = {
        {"IRAND", "        A(I) = IRAND()\n", true},
        {"RAND under an IF", "        IF (I .GT. 2) A(I) = INT(RAND() * 9)\n", true},
        {"CALL FLUSH", "        A(I) = I\n        CALL FLUSH(6)\n", true},
        {"DFLOAT", "        A(I) = INT(DFLOAT(I))\n", false},
        {"IAND", "        A(I) = IAND(I, 3)\n", false},
    };
    for (const Case& c : cases) {
        DanProject p;
        p.write("main.f", std::string("      SUBROUTINE S(A, N)\n      INTEGER A(N)\n      DO 10 I = 1, N\n") + c.body +
                              "   10 CONTINUE\n      END\n");
        RunResult run = p.both({"-call"});
        ASSERT_EQ(run.status, 0) << c.name << "\n" << run.output;
        ModuleView v(p, "s");
        auto dio = rows(p, v, "dio");
        ASSERT_EQ(dio.size(), 4u) << c.name;
        EXPECT_EQ(dio[3][kFilePseudoName] != 0, c.file) << c.name;
        EXPECT_EQ(dio[2][kFilePseudoName] != 0, c.file) << c.name;
    }

    DanProject mismatch;
    mismatch.write("main.f",
                   "      PROGRAM MAIN\n      COMMON /K/ Z\n      CALL T(X, Y)\n      W = Z\n      END\n"
                   "      SUBROUTINE T(X)\n      COMMON /K/ Z\n      Z = X\n      END\n");
    RunResult run = mismatch.both({"-call"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Number of arguments does not match the declaration of module: T"), std::string::npos)
        << run.output;
    ModuleView v(mismatch, "*main");
    auto [use, mod] = statementRows(mismatch, v, 20);
    EXPECT_NE(std::find(mod.begin(), mod.end(), "k"), mod.end()) << "the block T writes";
}

// A call through a dummy procedure does what the routines the program
// binds to that dummy do, directly or through the dummies of its callers:
// their COMMON storage, and input and output (the file pseudo-name), reach
// the routine that calls the dummy and its callers, under "-call" as the
// driver runs it. Where what the dummy stands for is not known (a routine
// outside the project or an intrinsic passed, or a routine that is itself
// passed as an argument, whose own dummies are bound where no call names
// it) the call gets the worst case, with warning 3300 naming the dummy.
TEST(DanPass2, ACallOfADummyProcedureDoesWhatItsRoutinesDo) {
    const std::string routines =
        "      SUBROUTINE APPLY(F, I)\n      EXTERNAL F\n      CALL F(I)\n      END\n"
        "      SUBROUTINE CHAIN(F, I)\n      EXTERNAL F\n      CALL APPLY(F, I)\n      END\n"
        "      SUBROUTINE RUN(P, F)\n      EXTERNAL P, F\n      CALL P(F, 1)\n      END\n"
        "      SUBROUTINE TALLY(I)\n      COMMON /K/ N, H(10)\n      N = N + 1\n      H(I) = N\n      END\n"
        "      SUBROUTINE SHOW(I)\n      PRINT *, I\n      END\n"
        "      SUBROUTINE PURE(I)\n      J = I * 2\n      END\n";
    struct Case {
        const char* name;
        const char* main;  // the main program's statements
        bool block;        // APPLY's call of F and the main program's first call reach /K/
        bool file;         // and the file pseudo-name
        bool unknown;      // warning 3300 names F
    };
    const Case cases[] = {
        {"TALLY", "      EXTERNAL TALLY\n      CALL APPLY(TALLY, 1)\n", true, false, false},
        {"TALLY through CHAIN", "      EXTERNAL TALLY\n      CALL CHAIN(TALLY, 1)\n", true, false, false},
        {"PURE", "      EXTERNAL PURE\n      CALL APPLY(PURE, 1)\n", false, false, false},
        {"SHOW", "      EXTERNAL SHOW\n      CALL APPLY(SHOW, 1)\n", false, true, false},
        {"PURE or TALLY", "      EXTERNAL PURE, TALLY\n      CALL APPLY(PURE, 1)\n      CALL APPLY(TALLY, 2)\n",
         true, false, false},
        {"outside", "      EXTERNAL EXT\n      CALL APPLY(EXT, 1)\n", true, true, true},
        {"intrinsic", "      INTRINSIC IABS\n      CALL APPLY(IABS, 1)\n", true, true, true},
        {"APPLY passed", "      EXTERNAL APPLY, PURE\n      CALL RUN(APPLY, PURE)\n", true, true, true},
    };
    for (const Case& c : cases) {
        DanProject p;
        p.write("main.f", std::string("      PROGRAM MAIN\n") + c.main + "      END\n" + routines);
        RunResult run = p.both({"-call"});
        ASSERT_EQ(run.status, 0) << c.name << "\n" << run.output;
        EXPECT_EQ(run.output.find("Unknown module: f") != std::string::npos, c.unknown) << c.name << "\n" << run.output;
        for (const char* unit : {"apply", "*main"}) {
            ModuleView v(p, unit);
            auto statements = analysed(p, v);
            auto io = rows(p, v, "io");
            std::size_t call = 0;
            while (call < statements.size() && statements[call].type != 20) ++call;
            ASSERT_LT(2 * call + 1, io.size()) << c.name << " " << unit;
            const FlagRow& mod = io[2 * call + 1];
            bool block = false;
            for (const char* name : {"k", "_k@1", "_k@2"})
                block = block || mod[static_cast<std::size_t>(v.index(name))] != 0;
            EXPECT_EQ(block, c.block) << c.name << " " << unit;
            EXPECT_EQ(mod[kFilePseudoName] != 0, c.file) << c.name << " " << unit;
        }
    }
}

// A routine passed as an argument is called through the dummy with
// arrays no call names it with: its dummy's end is unknown (%d.ASZ holds
// 0), though its one direct call passes a whole array of constant bounds;
// the same routine never passed keeps that array's size.
TEST(DanPass2, APassedRoutineHasNoKnownDummyEnd) {
    for (bool passed : {false, true}) {
        DanProject p;
        p.write("main.f", std::string("      PROGRAM MAIN\n      REAL A(100), B(50)\n      EXTERNAL R\n"
                                      "      CALL R(A)\n") +
                              (passed ? "      CALL APPLY(R, B)\n" : "      CALL APPLY(B, B)\n") +
                              "      END\n"
                              "      SUBROUTINE APPLY(F, X)\n      EXTERNAL F\n      CALL F(X)\n      END\n"
                              "      SUBROUTINE R(X)\n      REAL X(*)\n      X(1) = 0\n      END\n");
        RunResult run = p.both({"-call"});
        ASSERT_EQ(run.status, 0) << run.output;
        ModuleView v(p, "r");
        auto sizes = decodeLengths(p.file(v.file("asz")));
        ASSERT_TRUE(sizes.ok());
        const auto x = static_cast<std::size_t>(v.index("x"));
        ASSERT_LT(x, sizes.value().size());
        EXPECT_EQ(sizes.value()[x], passed ? 0 : 400) << passed;
    }
}

// A COMMON array passed to a routine that declares the block too: the
// dummy and the routine's own name for that storage are one alias group,
// whether the call passes the array or an element of it, and the loop that
// writes one and reads the other carries a recurrence. A local array
// passed the same way relates to nothing.
TEST(DanPass2, ADummyBoundToCommonStorageTheCalleeDeclaresIsItsAlias) {
    DanProject p;
    p.write("main.f",
            "      PROGRAM MAIN\n      COMMON /B/ C(11), Q\n      REAL D(11)\n"
            "      CALL CP(C)\n      CALL CR(C(2))\n      CALL CN(D)\n      END\n"
            "      SUBROUTINE CP(X)\n      REAL X(11)\n      COMMON /B/ C(11), Q\n"
            "      DO 10 J = 1, 10\n        X(J+1) = C(J) + Q\n   10 CONTINUE\n      END\n"
            "      SUBROUTINE CR(X)\n      REAL X(10)\n      COMMON /B/ C(11), Q\n"
            "      DO 10 J = 1, 10\n        X(J) = C(J) + Q\n   10 CONTINUE\n      END\n"
            "      SUBROUTINE CN(X)\n      REAL X(11)\n      COMMON /B/ C(11), Q\n"
            "      DO 10 J = 1, 10\n        X(J+1) = C(J) + Q\n   10 CONTINUE\n      END\n");
    RunResult run = p.both({"-call"});
    ASSERT_EQ(run.status, 0) << run.output;
    auto aliases = [&](const char* unit) {
        ModuleView v(p, unit);
        auto eqv = decodeEquivalenceFile(p.file(v.file("eqv")), v.N);
        EXPECT_TRUE(eqv.ok()) << unit;
        std::vector<Names> out;
        if (eqv.ok())
            for (const auto& row : eqv.value().aliasRows) out.push_back(v.members(row));
        return out;
    };
    for (const char* unit : {"cp", "cr"}) {
        auto rows = aliases(unit);
        ASSERT_EQ(rows.size(), 1u) << unit;
        EXPECT_NE(std::find(rows[0].begin(), rows[0].end(), "x"), rows[0].end()) << unit;
        EXPECT_NE(std::find(rows[0].begin(), rows[0].end(), "c"), rows[0].end()) << unit;
    }
    EXPECT_TRUE(aliases("cn").empty());
}

// A routine's summary tells its callers what a reach past a COMMON member
// may touch: the block's other members, in the reach's direction. A member
// read inside its bounds keeps its neighbours out of the caller's rows; a
// local that EQUIVALENCE puts on the block touches all of it.
TEST(DanPass2, AReachPastACommonMemberTellsTheCallersTheBlock) {
    DanProject p;
    p.write("main.f",
            "      PROGRAM MAIN\n      COMMON /B/ E(10), F(10)\n      CALL PAST\n      CALL INSIDE\n"
            "      CALL INDIR\n      CALL EQW\n      END\n"
            "      SUBROUTINE PAST\n      COMMON /B/ E(10), F(10)\n"
            "      DO 10 J = 1, 10\n        F(J) = E(J+1)\n   10 CONTINUE\n      END\n"
            "      SUBROUTINE INSIDE\n      COMMON /B/ E(10), F(10)\n"
            "      DO 10 J = 1, 9\n        F(J) = E(J+1)\n   10 CONTINUE\n      END\n"
            "      SUBROUTINE INDIR\n      COMMON /B/ E(10), F(10)\n      COMMON /I/ K(10)\n"
            "      DO 10 J = 1, 10\n        E(K(J)) = 1\n   10 CONTINUE\n      END\n"
            "      SUBROUTINE EQW\n      COMMON /B/ E(10), F(10)\n      REAL W(10)\n"
            "      EQUIVALENCE (W(1), E(3))\n      S = W(4)\n      PRINT *, S\n      END\n");
    RunResult run = p.both();
    ASSERT_EQ(run.status, 0) << run.output;
    ModuleView v(p, "*main");
    auto io = rows(p, v, "io");
    ASSERT_GE(io.size(), 8u);
    auto has = [](const Names& names, const char* name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    struct Case {
        const char* unit;
        bool readsE, readsF, writesF;
    };
    const Case cases[] = {{"past", true, true, true},
                          {"inside", true, false, true},
                          // A write through an index array leaves the other
                          // elements as they were: they count as read.
                          {"indir", true, true, true},
                          {"eqw", true, true, false}};
    for (std::size_t k = 0; k < 4; ++k) {
        const Case& c = cases[k];
        const Names use = v.members(io[2 * k]), mod = v.members(io[2 * k + 1]);
        EXPECT_EQ(has(use, "e"), c.readsE) << c.unit;
        EXPECT_EQ(has(use, "f"), c.readsF) << c.unit;
        EXPECT_EQ(has(mod, "f"), c.writesF) << c.unit;
    }
}

TEST(DanPass2, LoopsOverStorageOfUnreliableSizeStaySequential) {
    DanProject p;
    p.write("main.f",
            "      PROGRAM MAIN\n      REAL A(4)\n      CALL S(A, 4)\n      CALL T(A, 4)\n      END\n"
            "      SUBROUTINE S(B, N)\n      REAL B(100)\n"
            "      DO 10 I = 1, N\n        B(I) = 0\n   10 CONTINUE\n      END\n"
            "      SUBROUTINE T(W, N)\n      REAL W(2:2)\n      DO 10 I = 1, N\n        W(I) = 0\n   10 CONTINUE\n"
            "      DO 20 I = 1, N\n   20 CONTINUE\n      END\n");
    RunResult run = p.both();
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("2308 : **Error** "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("2304 : **Error** "), std::string::npos) << run.output;
    for (const char* unit : {"s", "t"}) {
        ModuleView v(p, unit);
        auto dio = rows(p, v, "dio");
        ASSERT_GE(dio.size(), 4u) << unit;
        // The loop's MOD row holds the GOTO pseudo-name: the parallelism
        // analysis keeps such a loop sequential.
        EXPECT_EQ(dio[3][static_cast<std::size_t>(v.N - 1)], 1) << unit;
    }
    ModuleView t(p, "t");
    auto dio = rows(p, t, "dio");
    ASSERT_EQ(dio.size(), 6u);
    EXPECT_EQ(dio[5][static_cast<std::size_t>(t.N - 1)], 0) << "a loop that does not touch W";
}

// A dummy whose last bound is 1, Y(1) or A(LDA,1), is the old way of saying
// "any size": it is analysed exactly as if declared with '*' (every file of
// the analysis the same), so its loops are not kept sequential, while a
// local W(1) still is one element of unreliable size.
TEST(DanPass2, ADummyWhoseLastBoundIsOneIsOfAnySize) {
    auto project = [](DanProject& p, const std::string& last) {
        p.write("main.f",
                "      PROGRAM MAIN\n      REAL A(10, 20), Y(20)\n      CALL S(A, 10, 20, Y)\n      CALL T(5)\n"
                "      END\n"
                "      SUBROUTINE S(A, LDA, N, Y)\n      REAL A(LDA, " + last + "), Y(" + last + ")\n"
                "      DO 20 J = 1, N\n        Y(J) = 0\n        DO 10 I = 1, LDA\n"
                "          Y(J) = Y(J) + A(I, J)\n   10   CONTINUE\n   20 CONTINUE\n      END\n"
                "      SUBROUTINE T(N)\n      REAL W(1)\n      DO 10 I = 1, N\n        W(I) = 0\n"
                "   10 CONTINUE\n      PRINT *, W(1)\n      END\n");
        return p.both();
    };
    DanProject one, star;
    RunResult run = project(one, "1");
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_EQ(project(star, "*").status, 0);
    EXPECT_EQ(run.output.find("Array 'y'"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Array 'a'"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("2304 : **Error** "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Array 'w' is dimensioned 1:1"), std::string::npos) << run.output;

    std::size_t compared = 0;
    for (const auto& entry : fs::directory_iterator(star.db())) {
        std::string name = entry.path().filename().string();
        if (name == "0.src" || name == "0.fn" || name == "project.prj") continue;  // sources and their paths
        EXPECT_EQ(one.file(name), star.file(name)) << name;
        ++compared;
    }
    EXPECT_GT(compared, 20u);

    ModuleView s(one, "s");
    auto dio = rows(one, s, "dio");
    ASSERT_GE(dio.size(), 4u);
    EXPECT_EQ(dio[3][static_cast<std::size_t>(s.N - 1)], 0) << "the J loop over Y(1) and A(LDA,1)";
    ModuleView t(one, "t");
    dio = rows(one, t, "dio");
    ASSERT_GE(dio.size(), 4u);
    EXPECT_EQ(dio[3][static_cast<std::size_t>(t.N - 1)], 1) << "the loop over a local W(1)";
}

// One dimension of extent one among others is an ordinary array: no error,
// and its loop is not kept sequential; an array of one element in every
// dimension still is the stand-in for one of any size.
TEST(DanPass2, ALocalArrayWithOneColumnIsOrdinary) {
    DanProject p;
    p.write("main.f",
            "      PROGRAM MAIN\n      CALL T(5)\n      END\n"
            "      SUBROUTINE T(N)\n      REAL B(5, 1), V(0:0, 2:2)\n      DO 10 I = 1, N\n        B(I, 1) = I\n"
            "   10 CONTINUE\n      V(0, 2) = B(1, 1)\n      PRINT *, B(N, 1), V(0, 2)\n      END\n");
    RunResult run = p.both();
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Array 'b'"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Array 'v' is dimensioned 2:2"), std::string::npos) << run.output;
    ModuleView t(p, "t");
    auto dio = rows(p, t, "dio");
    ASSERT_GE(dio.size(), 4u);
    EXPECT_EQ(dio[3][static_cast<std::size_t>(t.N - 1)], 0) << "the loop over a local B(5,1)";
}

// A parallel run cuts a loop's written section into parts, each the hull of
// what its iterations write. Where that hull has holes (a diagonal or band,
// the loop variable in two subscripts; a subscript an induction moves) each
// part also carries in the values the section had before the loop, so the
// elements its iterations skip are not sent back stale. A hull without holes
// (one dimension follows the loop) brings in nothing.
TEST(DanPass2, WrittenSectionsWithHolesFlowIntoTheLoop) {
    struct Case {
        const char* name;
        const char* body;
        bool uses;  // H is in the loop's USE row
    };
    const Case cases[] = {
        {"a band", "        H(J+2, J) = 0\n        H(J+3, J) = 0\n", true},
        {"a diagonal", "        H(J, J) = 0\n", true},
        {"an induction", "        H(K, 1) = 0\n        K = K + M\n", true},
        {"a column", "        H(3, J) = 0\n", false},
        {"rows of a column", "        H(1, J) = 0\n        H(2, J) = 0\n", false},
    };
    for (const Case& c : cases) {
        Names use = dioRow(std::string("      SUBROUTINE S(H, LDH, N, M)\n      REAL H(LDH, *)\n      K = 1\n"
                                       "      DO 10 J = 1, N - 3\n") +
                               c.body + "   10 CONTINUE\n      END\n",
                           4, 2, c.name);
        EXPECT_EQ(std::find(use.begin(), use.end(), "h") != use.end(), c.uses) << c.name;
    }
}

TEST(DanPass2, BlockConstructsMustNest) {
    struct Case {
        const char* name;
        const char* body;
        const char* code;
    };
    const Case cases[] = {
        {"ELSE without IF", "      X = 1\n      ELSE\n      X = 2\n      END IF\n", "0303 : **Fatal** "},
        {"END IF without IF", "      X = 1\n      END IF\n", "0303 : **Fatal** "},
        {"a DO ending inside an IF", "      DO 10 I = 1, 3\n      IF (I .GT. 1) THEN\n   10 CONTINUE\n      END IF\n",
         "1305 : **Fatal** "},
        {"an IF ending inside a DO", "      IF (X .GT. 1) THEN\n      DO 10 I = 1, 3\n      END IF\n   10 CONTINUE\n",
         "1305 : **Fatal** "},
        {"an END DO inside an IF", "      DO I = 1, 3\n      IF (I .GT. 1) THEN\n      END DO\n      END IF\n",
         "1305 : **Fatal** "},
        {"an IF left open", "      IF (X .GT. 1) THEN\n      X = 2\n", "1305 : **Fatal** "},
    };
    for (const Case& c : cases) {
        DanProject p;
        p.write("main.f", std::string(c.body) + "      END\n");
        RunResult san = p.san();
        if (san.status != 0) continue;  // the front end refused it already
        RunResult dan = p.dan();
        EXPECT_EQ(dan.status, exitCode(-6)) << c.name << "\n" << dan.output;
        EXPECT_NE(dan.output.find(c.code), std::string::npos) << c.name << "\n" << dan.output;
    }
}

TEST(DanPass2, UnusedDummyArgumentsAreReported) {
    DanProject p;
    p.write("main.f",
            "      SUBROUTINE S(X, Y)\n      PARAMETER (K = 2)\n      COMMON /C/ Z\n      Y = K\n      END\n");
    RunResult run = p.both();
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("4309 : **Information** "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Variable 'x' is never used in module: S"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Variable 'y'"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Variable 'z'"), std::string::npos) << run.output;
}

// A routine of straight-line statements called from its own file is put in
// place of the call by the compiler: the call costs its body alone. A call
// into another file, or of a routine with a loop, pays the call and its
// arguments (Generic/f77: a function 19 ticks, a subroutine 31, 1 an
// argument).
TEST(DanPass2, StraightLineRoutinesOfTheCallersFileCostTheirBodyAlone) {
    const std::string straight =
        "      DOUBLE PRECISION X, Y\n"
        "      Y = SQRT(X) / (1 + X * X)\n"
        "      IF (Y .GT. 1) Y = Y / 2\n"
        "      END\n";
    const std::string looping =
        "      DOUBLE PRECISION X, Y\n"
        "      Y = 0\n"
        "      DO 10 I = 1, 3\n"
        "        Y = Y + X\n"
        "   10 CONTINUE\n"
        "      END\n";
    auto routines = [&](const std::string& a, const std::string& b, const std::string& c) {
        return "      DOUBLE PRECISION FUNCTION " + a + "(X)\n" + straight +
               "      DOUBLE PRECISION FUNCTION " + b + "(X)\n" + looping +
               "      SUBROUTINE " + c + "(X)\n" + straight;
    };
    DanProject p;
    p.write("main.f",
            "      PROGRAM MAIN\n"
            "      DOUBLE PRECISION X, Y, F, G, FF, GG\n"
            "      X = 2\n"
            "      Y = F(X)\n"
            "      Y = FF(X)\n"
            "      Y = G(X)\n"
            "      Y = GG(X)\n"
            "      CALL S(Y)\n"
            "      CALL SS(Y)\n"
            "      PRINT *, Y\n"
            "      END\n" +
                routines("F", "G", "S"));
    p.write("other.f", routines("FF", "GG", "SS"));
    RunResult run = p.both();
    ASSERT_EQ(run.status, 0) << run.output;
    ModuleView v(p, "*main");
    auto tm0 = decodeTimesRecords(p.file(v.file("tm0")));
    ASSERT_TRUE(tm0.ok());
    ASSERT_GE(tm0.value().size(), 7u);
    auto time = [&](std::size_t i) { return tm0.value()[i].time; };
    EXPECT_GT(time(1), 10);  // the body is charged
    EXPECT_DOUBLE_EQ(time(2) - time(1), 19 + 1);
    EXPECT_DOUBLE_EQ(time(4), time(3));
    EXPECT_DOUBLE_EQ(time(6) - time(5), 31 + 1);
}

// The level times (%d.dt0) of routine S of `source` after both passes;
// empty when a pass fails.
std::vector<TimesRecord> levelTimesOfS(const std::string& source) {
    DanProject p;
    p.write("main.f", source);
    if (p.both().status != 0) return {};
    ModuleView v(p, "s");
    auto dt0 = decodeTimesRecords(p.file(v.file("dt0")));
    return dt0.ok() ? dt0.value() : std::vector<TimesRecord>{};
}

// An innermost loop whose iterations wait for the last one (a scalar read
// before it is assigned) costs its operations' latency, six times their sum;
// a running largest or smallest value waits for one comparison a step and
// costs what the same statement costs with nothing carried. Each case times
// its body against a reference loop of the same operations.
TEST(DanPass2, RunningExtremaAreNoChains) {
    struct Case {
        const char* name;
        const char* reference;
        const char* body;
        bool chain;
    };
    const Case cases[] = {
        {"a running maximum", "        E(I) = MAX(C, ABS(U(I) - W(I)))\n", "        D = MAX(D, ABS(U(I) - W(I)))\n",
         false},
        {"a minimum, the variable last, a typed name", "        E(I) = DMIN1(U(I) - W(I), C)\n",
         "        D = DMIN1(U(I) - W(I), D)\n", false},
        {"under a logical IF", "        IF (U(I) .GT. 0) E(I) = MAX(C, U(I))\n",
         "        IF (U(I) .GT. 0) D = MAX(D, U(I))\n", false},
        {"the variable inside an argument", "        E(I) = MAX(C * U(I), W(I))\n", "        D = MAX(D * U(I), W(I))\n",
         true},
        {"the variable read by another statement", "        E(I) = MAX(C, U(I))\n        W(I) = C\n",
         "        D = MAX(D, U(I))\n        W(I) = D\n", true},
        {"the variable in the condition", "        IF (C .GT. 0) E(I) = MAX(C, U(I))\n",
         "        IF (D .GT. 0) D = MAX(D, U(I))\n", true},
        {"a random-number step", "        E(I) = MOD(C * 16807.0D0, 2147483647.0D0)\n",
         "        D = MOD(D * 16807.0D0, 2147483647.0D0)\n", true},
    };
    for (const Case& c : cases) {
        const auto times = levelTimesOfS(std::string("      SUBROUTINE S(U, W, E, C, D)\n"
                                                     "      DOUBLE PRECISION U(100), W(100), E(100), C, D\n"
                                                     "      DO 10 I = 1, 100\n") +
                                         c.reference + "   10 CONTINUE\n      DO 20 I = 1, 100\n" + c.body +
                                         "   20 CONTINUE\n      END\n");
        ASSERT_EQ(times.size(), 3u) << c.name;
        const double ratio = times[2].time / times[1].time;
        if (c.chain)
            EXPECT_GT(ratio, 4) << c.name;
        else
            EXPECT_LT(ratio, 1.5) << c.name;
    }
}

// A floating-point sum carried from one iteration to the next waits for the
// last addition: an iteration costs at least that addition's latency (six
// times its cost, Generic/f77: 12 ticks), however little else the body
// does. An INTEGER sum, and a body with more work than that, cost what
// their operations cost.
TEST(DanPass2, FloatingSumsWaitForTheirAddition) {
    struct Case {
        const char* name;
        const char* reference;  // the same operations, nothing carried
        const char* body;
        double time;            // the sum's loop, ticks an iteration; 0: as the reference
    };
    const Case cases[] = {
        {"a dot product", "        E(I) = C + U(I) * W(I)\n", "        D = D + U(I) * W(I)\n", 12},
        {"a gather", "        E(I) = C + U(I) * W(K(I))\n", "        D = D + U(I) * W(K(I))\n", 12},
        {"a product", "        E(I) = C * U(I)\n", "        D = D * U(I)\n", 12},
        {"an INTEGER sum", "        L(I) = J + K(I)\n", "        J = J + K(I)\n", 0},
        {"much work a step", "        E(I) = C + SQRT(U(I)) / (1 + EXP(W(I)))\n",
         "        D = D + SQRT(U(I)) / (1 + EXP(W(I)))\n", 0},
    };
    for (const Case& c : cases) {
        const auto times = levelTimesOfS(std::string("      SUBROUTINE S(U, W, E, C, D, K, L, J)\n"
                                                     "      DOUBLE PRECISION U(100), W(100), E(100), C, D\n"
                                                     "      INTEGER K(100), L(100), J\n"
                                                     "      DO 10 I = 1, 100\n") +
                                         c.reference + "   10 CONTINUE\n      DO 20 I = 1, 100\n" + c.body +
                                         "   20 CONTINUE\n      END\n");
        ASSERT_EQ(times.size(), 3u) << c.name;
        const double reference = times[1].time, sum = times[2].time;
        if (c.time > 0) {
            EXPECT_LT(reference, c.time) << c.name;
            EXPECT_DOUBLE_EQ(sum, c.time) << c.name;
        } else {
            EXPECT_DOUBLE_EQ(sum, reference) << c.name;
        }
    }
}

// A search that stops where it inserts: the branch that shifts the rest of
// the row and leaves the loop runs once per search, not on every step of
// it. The search costs its steps and one shift, and the shift loop runs as
// often as the search; a branch that stays in the loop is charged on every
// step, as before.
TEST(DanPass2, ABranchThatLeavesTheLoopIsChargedOncePerExecution) {
    struct Case {
        const char* name;
        const char* leave;  // the branch's last statement
        bool once;
    };
    const Case cases[] = {
        {"leaves by GO TO", "          GO TO 40\n", true},
        {"leaves by RETURN", "          RETURN\n", true},
        {"stays in the loop", "          J = J + 1\n", false},
    };
    for (const Case& c : cases) {
        const auto times = levelTimesOfS(std::string("      SUBROUTINE S(IC, A, N, J)\n"
                                                     "      INTEGER IC(200), N, J, K, KK\n"
                                                     "      DOUBLE PRECISION A(200)\n"
                                                     "      DO 30 K = 1, N\n"
                                                     "        IF (IC(K) .GT. J) THEN\n"
                                                     "          DO 20 KK = N, K, -1\n"
                                                     "            A(KK + 1) = A(KK) * 2\n"
                                                     "            IC(KK + 1) = IC(KK)\n"
                                                     "   20     CONTINUE\n"
                                                     "          IC(K) = J\n") +
                                         c.leave +
                                         "        END IF\n"
                                         "   30 CONTINUE\n"
                                         "   40 CONTINUE\n"
                                         "      END\n");
        ASSERT_EQ(times.size(), 3u) << c.name;
        const TimesRecord& search = times[1];
        const TimesRecord& shift = times[2];
        const double searchTotal = search.time * static_cast<double>(search.numIters);
        const double shiftOnce = shift.time * static_cast<double>(shift.numIters);
        ASSERT_GT(search.numIters, 10) << c.name;
        if (c.once) {
            EXPECT_LT(searchTotal, 2 * shiftOnce) << c.name;
            EXPECT_LT(shift.numReps * static_cast<double>(search.numIters), 1.01) << c.name;
        } else {
            EXPECT_GT(searchTotal, 10 * shiftOnce) << c.name;
        }
    }
}

}  // namespace
}  // namespace zarn::test
