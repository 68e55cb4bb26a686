// The decisions of zarn.pan: a table of small DO loops, each with its
// verdict, the NOTE that says why, and its record in <n>.lpf; and the
// statement groups of pseudolinear segments. Each case is a subroutine of
// one project, so one run of the stages covers a whole table.
#include <gtest/gtest.h>

#include "pan/tests/pan_support.h"

namespace zarn::test {
namespace {

// The listing of one module: from its banner to the next one.
std::string moduleListing(const std::string& listing, const std::string& name) {
    std::string head = " PROCESSING MODULE: " + name + "\n";
    std::size_t start = listing.find(head);
    if (start == std::string::npos) return {};
    std::size_t end = listing.find(" PROCESSING MODULE: ", start + head.size());
    return listing.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The records of the module's <n>.lpf whose depth is even: its DO loops.
std::string loopRecords(const PanProject& p, const std::string& module) {
    std::string out;
    std::istringstream in(p.lpf(module));
    for (std::string line; std::getline(in, line);) {
        int depth = std::atoi(line.c_str());
        if (depth % 2 == 0) out += line + "\n";
    }
    return out;
}

struct LoopCase {
    const char* name;
    const char* body;     // declarations and the loop; line 1 of the body is the module's second line
    bool concurrent;      // "Loop is concurrent" (or parallelized by pragma)
    const char* note;     // a NOTE line the listing must hold, or ""
    const char* records;  // the even-depth records of <n>.lpf, with the lines of the body
};

// The body's line n is line first + n of main.f; records name 0.src lines,
// which are main.f lines here, so a case gives them relative ("@n").
std::string placeLines(const std::string& pattern, int first) {
    std::string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '@') {
            std::size_t j = i + 1;
            while (j < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[j]))) ++j;
            out += std::to_string(first + std::stoi(pattern.substr(i + 1, j - i - 1)));
            i = j - 1;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

// The verdicts of a module's DO loops in listing order: 'c' concurrent,
// 's' not.
std::string verdicts(const std::string& listing) {
    std::string out;
    for (std::size_t at = 0; (at = listing.find("Loop is ", at)) != std::string::npos; ++at) {
        if (listing.compare(at, 18, "Loop is concurrent") == 0) out += 'c';
        if (listing.compare(at, 22, "Loop is not concurrent") == 0) out += 's';
    }
    return out;
}

// One module of a verdict table: its loops' verdicts (see verdicts) and a
// line its listing holds, or "".
struct VerdictCase {
    const char* module;
    const char* verdicts;
    const char* text;
};

class LoopTable : public ::testing::Test {
protected:
    void run(const std::vector<LoopCase>& cases, std::vector<std::string> options = {}) {
        std::string calls, modules;
        int line = 2 + static_cast<int>(cases.size()) + 1;  // PROGRAM, the calls, END
        for (const LoopCase& c : cases) {
            calls += std::string("      CALL ") + c.name + "\n";
            firstLine_[c.name] = line;  // the SUBROUTINE line; body line n is line + n
            std::string body = c.body;
            modules += std::string("      SUBROUTINE ") + c.name + "\n" + body + "      END\n";
            line += 2 + static_cast<int>(std::count(body.begin(), body.end(), '\n'));
        }
        project_ = std::make_unique<PanProject>(scratch_.path());
        project_->source("main.f", "      PROGRAM MAIN\n" + calls + "      END\n" + modules);
        ASSERT_TRUE(project_->analyseWithStages()) << project_->sanOutput << project_->danOutput;
        options.push_back("-info");
        result_ = project_->pan(options);
        ASSERT_EQ(result_.status, 0) << result_.output;
    }
    void check(const LoopCase& c) {
        std::string name = c.name;
        std::string upper = name;
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        std::string listing = moduleListing(project_->listing(), upper);
        std::string lower = name;
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        bool concurrent = listing.find("Loop is concurrent") != std::string::npos ||
                          listing.find("Loop is parallelized by pragma") != std::string::npos;
        EXPECT_EQ(concurrent, c.concurrent) << name << "\n" << listing;
        std::string note = placeLines(c.note, firstLine_[c.name]);
        if (!note.empty()) {
            EXPECT_NE(listing.find(note), std::string::npos) << name << "\n" << listing;
        }
        EXPECT_EQ(loopRecords(*project_, lower), placeLines(c.records, firstLine_[c.name])) << name;
    }

    // Every stage up to this one on `source`, listing the loops.
    void analyse(const std::string& source) {
        project_ = std::make_unique<PanProject>(scratch_.path());
        project_->source("main.f", source);
        ASSERT_TRUE(project_->analyseWithStages()) << project_->sanOutput << project_->danOutput;
        result_ = project_->pan({"-info"});
        ASSERT_EQ(result_.status, 0) << result_.output;
    }
    // The module's loop verdicts (see verdicts) and a line of its listing.
    void expectVerdicts(const char* module, const char* expected, const char* text) {
        std::string listing = moduleListing(project_->listing(), module);
        EXPECT_EQ(verdicts(listing), expected) << module << "\n" << listing;
        EXPECT_NE(listing.find(text), std::string::npos) << module << "\n" << listing;
    }

    Scratch scratch_;
    std::unique_ptr<PanProject> project_;
    RunResult result_;
    std::map<std::string, int> firstLine_;
};

TEST_F(LoopTable, VerdictsNotesAndRecords) {
    const std::vector<LoopCase> cases = {
        {"COPY", "      REAL A(10), B(10)\n      DO 10 I = 1, 10\n         A(I) = B(I) * 2\n   10 CONTINUE\n", true, "",
         "2: 1 @2 @4\n"},
        {"NEXT", "      REAL A(11)\n      DO 10 I = 1, 10\n         A(I) = A(I+1) + 1\n   10 CONTINUE\n", true, "",
         "2: 1 @2 @4\n"},
        {"STEP2", "      REAL A(10)\n      DO 10 I = 2, 10, 2\n         A(I) = A(I-1)\n   10 CONTINUE\n", true, "",
         "2: 1 @2 @4\n"},
        {"PREV", "      REAL A(10)\n      DO 10 I = 2, 10\n         A(I) = A(I-1) + 1\n   10 CONTINUE\n", false,
         "NOTE:   Possible recursion in array 'a'", "2:\n"},
        {"SUM", "      REAL A(10), S\n      S = 0\n      DO 10 I = 1, 10\n         S = S + A(I)\n   10 CONTINUE\n", true,
         "        s : SUM", "2: 1 @3 @5\n"},
        {"CARRY",
         "      REAL A(10), B(10), X\n      X = 0\n      DO 10 I = 1, 10\n         B(I) = X\n         X = A(I)\n"
         "   10 CONTINUE\n",
         false, "NOTE:   Possibly recursive variable: 'x'", "2:\n"},
        {"OUTPUT", "      REAL A(10)\n      DO 10 I = 1, 10\n         WRITE (6, *) A(I)\n   10 CONTINUE\n", false,
         "NOTE:   Loop contains file operations", "2:\n"},
        {"HALT", "      REAL A(10)\n      DO 10 I = 1, 10\n         IF (A(I) .LT. 0) STOP\n   10 CONTINUE\n", false,
         "NOTE:   Loop contains STOP instructions", "2:\n"},
        {"LEAVE",
         "      REAL A(10)\n      DO 10 I = 1, 10\n         IF (A(I) .LT. 0) GOTO 20\n         A(I) = 1\n   10 CONTINUE\n"
         "   20 CONTINUE\n",
         false, "NOTE:   Loop contains GOTOs", "2:\n"},
        {"QUIT", "      REAL A(10)\n      DO I = 1, 10\n         IF (A(I) .LT. 0) EXIT\n         A(I) = 1\n      END DO\n",
         false, "NOTE:   Loop contains GOTOs", "2:\n"},
        {"WHILE", "      REAL A(10)\n      I = 1\n      DO WHILE (I .LT. 10)\n         A(I) = 0\n      END DO\n", false,
         "NOTE:   DO WHILE loop is never concurrent", "2:\n"},
        {"MOVEI", "      REAL A(10)\n      DO 10 I = 1, 10\n         A(I) = 0\n         I = I + 1\n   10 CONTINUE\n", false,
         "NOTE:   Loop parameter: 'i' is modifyed in the DO loop", "2:\n"},
        {"EQUIV",
         "      REAL A(10), B(10)\n      EQUIVALENCE (A(1), B(2))\n      DO 10 I = 1, 9\n         A(I) = B(I)\n"
         "   10 CONTINUE\n",
         false, "NOTE:   Equivalence (a,b) prevents parallelization", "2:\n"},
        {"SEQ", "      REAL A(10)\n      DO 10 I = 1, 10\n*$ZARN SEQDO\n         A(I) = 0\n   10 CONTINUE\n", false,
         "Parallelization is prohibited by pragma", "2:\n"},
        {"OFF",
         "      REAL A(10)\n*$ZARN PAR=OFF\n      DO 10 I = 1, 10\n         A(I) = 0\n   10 CONTINUE\n"
         "*$ZARN PAR=ON\n",
         true, "NOTE:   AUTOMATIC PARALLELIZATION IS SWITCHED OFF", "2:\n"},
        {"WAVE",
         "      REAL A(10, 10)\n      DO 20 I = 2, 10\n         DO 10 J = 2, 10\n"
         "            A(I, J) = A(I-1, J) + A(I, J-1)\n   10    CONTINUE\n   20 CONTINUE\n",
         false, "Loop line: @2 is parallelizable by the forefront method", "2:\n4:\n"},
        {"ANYSTEP",
         "      REAL A(11)\n      READ (5, *) K\n      DO 10 I = 1, 10, K\n         A(I) = A(I+1) + 1\n   10 CONTINUE\n",
         false, "NOTE:   Possible recursion in array 'a'", "2:\n"},
        {"DOWN",
         "      REAL A(10)\n      DO 10 I = 10, 2, -1\n         A(I) = A(I-1) + 1\n   10 CONTINUE\n", true, "",
         "2: 1 @2 @4\n"},
        {"DOWNBAD",
         "      REAL A(11)\n      DO 10 I = 10, 1, -1\n         A(I) = A(I+1) + 1\n   10 CONTINUE\n", false,
         "NOTE:   Possible recursion in array 'a'", "2:\n"},
        {"WCONST",
         "      REAL A(10)\n      DO 10 I = 2, 10\n         A(I-1) = A(2) + 1\n   10 CONTINUE\n", false,
         "NOTE:   Possible recursion in array 'a'", "2:\n"},
        {"RCONST",
         "      REAL A(10)\n      DO 10 I = 2, 10\n         A(2) = A(I-1) + 1\n   10 CONTINUE\n", false,
         "NOTE:   Possible recursion in array 'a'", "2:\n"},
        {"WDOWN",
         "      REAL A(10)\n      DO 10 I = 10, 2, -1\n         A(I-1) = A(5) + 1\n   10 CONTINUE\n", false,
         "NOTE:   Possible recursion in array 'a'", "2:\n"},
        {"APART",
         "      REAL A(20)\n      DO 10 I = 2, 10\n         A(I) = A(15) + 1\n   10 CONTINUE\n", true, "",
         "2: 1 @2 @4\n"},
        // Rows that overlap from one iteration to the next in columns of
        // their own: no overlap between parts. A(I+1) is rewritten by the
        // next iteration: overlap 1.
        {"BAND",
         "      REAL H(10, 10)\n      DO 10 J = 1, 7\n         H(J+2, J) = 0\n         H(J+3, J) = 0\n"
         "   10 CONTINUE\n",
         true, "OUT = {h(j_ZARN_LOW+2: j_ZARN_UP+3, j)}", "2: 1 @2 @5\n"},
        {"SHIFT",
         "      REAL A(11)\n      DO 10 I = 1, 10\n         A(I) = 1\n         A(I+1) = 2\n   10 CONTINUE\n", true,
         "OUT = {a(i_ZARN_LOW: i_ZARN_UP+1| 1)}", "2: 1 @2 @5\n"},
        {"DOWNSHIFT",
         "      REAL A(11)\n      DO 10 I = 10, 1, -1\n         A(I) = 1\n         A(I+1) = 2\n   10 CONTINUE\n", false,
         "NOTE:   Too much output for array 'a'", "2:\n"},
        // Writes through an induction variable: a known step names each
        // part's elements; a step known only at run time does not.
        {"INDSTEP",
         "      REAL X(21)\n      IX = 1\n      DO 10 I = 1, 10\n         X(IX) = 0\n         IX = IX + 2\n"
         "   10 CONTINUE\n",
         true, "OUT = {x(ix_zarn_low: ix_zarn_up - 2: 2)}", "2: 1 @3 @6\n"},
        {"INDDOWN",
         "      REAL X(10)\n      IX = 10\n      DO 10 I = 1, 10\n         IX = IX - 1\n         X(IX+1) = 0\n"
         "   10 CONTINUE\n",
         true, "", "2: 1 @3 @6\n"},
        {"INDBACK",
         "      REAL X(10)\n      IX = 10\n      DO 10 I = 1, 10\n         X(IX) = 0\n         IX = IX - 1\n"
         "   10 CONTINUE\n",
         true, "OUT = {x(ix_zarn_low: ix_zarn_up - (-1): -1)}", "2: 1 @3 @6\n"},
        {"INDVAR",
         "      REAL X(21)\n      READ (5, *) K\n      IX = 1\n      DO 10 I = 1, 10\n         X(IX) = 0\n"
         "         IX = IX + K\n   10 CONTINUE\n",
         false, "NOTE:   Output dependence in array 'x'", "2:\n"},
    };
    run(cases);
    for (const LoopCase& c : cases) check(c);
}

// A callee whose data persists between calls (SAVE), and dummy arguments
// that one actual argument reaches twice: one array, whose elements one
// iteration writes and the next reads.
TEST_F(LoopTable, SaveDataAndArgumentsPassedTwice) {
    const std::vector<LoopCase> cases = {
        {"KEEP", "()\n      REAL A(10)\n      DO 10 I = 1, 10\n         A(I) = F(3)\n   10 CONTINUE\n", false,
         "NOTE:   Usage of SAVE in module F inhibits parallelism", "2:\n"},
        {"TWICE", "(P, Q)\n      REAL P(10), Q(10)\n      DO 10 I = 1, 9\n         P(I+1) = Q(I)\n   10 CONTINUE\n",
         false, "NOTE:   Possible recursion in array 'p'", "2:\n"},
    };
    std::string extra = "      REAL FUNCTION F(K)\n      SAVE N\n      N = N + K\n      F = N\n      END\n";
    std::string modules;
    for (const LoopCase& c : cases) modules += std::string("      SUBROUTINE ") + c.name + c.body + "      END\n";
    project_ = std::make_unique<PanProject>(scratch_.path());
    project_->source("main.f", "      PROGRAM MAIN\n      REAL Z(10)\n      CALL KEEP\n      CALL TWICE(Z, Z)\n"
                               "      END\n" + modules + extra);
    ASSERT_TRUE(project_->analyseWithStages()) << project_->sanOutput << project_->danOutput;
    result_ = project_->pan({"-info"});
    ASSERT_EQ(result_.status, 0) << result_.output;
    for (const LoopCase& c : cases) {
        std::string listing = moduleListing(project_->listing(), c.name);
        EXPECT_NE(listing.find("Loop is not concurrent"), std::string::npos) << c.name << "\n" << listing;
        EXPECT_NE(listing.find(c.note), std::string::npos) << c.name << "\n" << listing;
    }
}

// Dummies that one actual argument reaches twice, as multigrid codes pass a
// residual both as input and as result: one array where every caller that
// relates them passes the same text and they are declared alike, tested as
// the array with itself. Different offsets, different declarations, or
// another caller passing another section keep the pair apart from the test.
TEST_F(LoopTable, OneActualForTwoDummiesIsOneArray) {
    struct Case {
        const char* module;
        const char* calls;  // the main program's calls of it
        const char* declarations;
        const char* body;   // the loop's statements over I = 1, 9
        const char* verdicts;
        const char* text;   // a line the module's listing holds, or ""
    };
    const Case cases[] = {
        {"SAME", "CALL SAME(Z, Z)\n      CALL SAME(A, B)", "P(10), Q(10)", "P(I) = Q(I) * 2", "c", ""},
        {"AHEAD", "CALL AHEAD(Z(IZ), Z(IZ))", "P(10), Q(10)", "P(I) = Q(I+1) * 2", "c", ""},
        {"BOTH", "CALL BOTH(Z, Z)", "P(10), Q(10)", "P(I) = Q(I) + 1\n         Q(I) = P(I) * 2", "c", ""},
        {"BEHIND", "CALL BEHIND(Z, Z)", "P(10), Q(10)", "P(I+1) = Q(I) * 2", "s",
         "NOTE:   Possible recursion in array 'p'"},
        {"WRITES", "CALL WRITES(Z, Z)", "P(10), Q(10)", "P(I) = 1\n         Q(I+1) = 2", "s",
         "NOTE:   Possible recursion in array 'p'"},
        {"BOUNDS", "CALL BOUNDS(Z, Z)", "P(10), Q(0:9)", "P(I) = Q(I) * 2", "s",
         "NOTE:   Implicit equivalence (p,q) prevents parallelization"},
        {"OFFSET", "CALL OFFSET(Z, Z(2))", "P(10), Q(10)", "P(I) = Q(I) * 2", "s",
         "NOTE:   Implicit equivalence (p,q) prevents parallelization"},
        {"MIXED", "CALL MIXED(Z, Z)\n      CALL MIXED(Z(1), Z(2))", "P(10), Q(10)", "P(I) = Q(I) * 2", "s",
         "NOTE:   Implicit equivalence (p,q) prevents parallelization"},
    };
    std::string main = "      PROGRAM MAIN\n      REAL Z(20), A(10), B(10)\n      IZ = 3\n";
    std::string modules;
    for (const Case& c : cases) {
        main += std::string("      ") + c.calls + "\n";
        modules += std::string("      SUBROUTINE ") + c.module + "(P, Q)\n      REAL " + c.declarations +
                   "\n      DO 10 I = 1, 9\n         " + c.body + "\n   10 CONTINUE\n      END\n";
    }
    analyse(main + "      END\n" + modules);
    for (const Case& c : cases) expectVerdicts(c.module, c.verdicts, c.text);
}

// A dummy declared with an asterisk ends where the actual argument of every
// call ends, when all calls pass the same stretch of an array of known
// size: a whole array, or an element with constant subscripts. Calls
// passing different sizes, or an element the program picks at run time,
// leave its end unknown, and a loop reading it anywhere stays sequential.
TEST_F(LoopTable, AssumedSizeDummyEndsWhereEveryCallsActualEnds) {
    const struct {
        const char* module;
        const char* calls;
        const char* verdicts;
        const char* text;
    } cases[] = {
        {"WHOLE", "CALL WHOLE(A, B, 10)\n      CALL WHOLE(A, B, 10)", "c", ""},
        {"ELEM", "CALL ELEM(C(11), B, 10)", "c", ""},
        {"SIZES", "CALL SIZES(A, B, 10)\n      CALL SIZES(C, B, 10)", "s",
         "Usage of asterisk ('*') in description of 'v'"},
        {"VARIES", "CALL VARIES(C(K), B, 10)", "s", "Usage of asterisk ('*') in description of 'v'"},
    };
    std::string main = "      PROGRAM MAIN\n      DOUBLE PRECISION A(10), B(10), C(20)\n      READ (5, *) K\n";
    std::string modules;
    for (const auto& c : cases) {
        main += std::string("      ") + c.calls + "\n";
        modules += std::string("      SUBROUTINE ") + c.module +
                   "(V, G, N)\n      DOUBLE PRECISION V(*), G(*)\n      DO 10 I = 1, N\n"
                   "         G(I) = V(N + 1 - I) * 2\n   10 CONTINUE\n      END\n";
    }
    analyse(main + "      END\n" + modules);
    for (const auto& c : cases) expectVerdicts(c.module, c.verdicts, c.text);
}

// A routine with a work array W filled for I = first, bound and read for
// I = 2, bound - 1 at I - 1 and I + 1 in every column; `before` and
// `between` are statements before the loop and between the two inner ones.
std::string workRoutine(const std::string& name, const std::string& before, const std::string& bound,
                        const std::string& first, const std::string& between) {
    return "      SUBROUTINE " + name + "(X, N, M)\n      DOUBLE PRECISION X(N, M), W(100)\n" + before +
           "      DO 30 J = 1, M\n         DO 10 I = " + first + ", " + bound +
           "\n            W(I) = X(I, J) * 2\n   10    CONTINUE\n" + between + "         DO 20 I = 2, " + bound +
           " - 1\n            X(I, J) = W(I - 1) + W(I + 1)\n   20    CONTINUE\n   30 CONTINUE\n      END\n";
}

// What real kernels need: dummies bound to different members of one COMMON
// block are not one another, temporaries of one IF branch that nothing
// reads after the loop are private, a sum under a logical IF is a sum, a
// GOTO that leaves an inner loop keeps only that loop sequential, and a
// work array filled for I = 1, N before it is read for I = 2, N - 1 is
// private. Beside each, the case that must stay sequential (a work array
// filled from 2 only, or whose bound changes between the write and the
// read).
TEST_F(LoopTable, StorageAndPrivatesOfRealKernels) {
    const VerdictCase cases[] = {
        {"MEMBER", "c", ""},
        {"SHIFT", "s", "NOTE:   Implicit equivalence (y,x) prevents parallelization"},
        {"BRANCH", "c", ""},
        {"LIVE", "s", "NOTE:   Possibly recursive variable: 't'"},
        {"GUARDS", "c", "        k : SUM"},
        {"COUNTS", "s", "NOTE:   Possibly recursive variable: 'k'"},
        {"LEAVE", "cs", ""},
        {"OUT", "ss", "NOTE:   Loop contains GOTOs"},
        {"WORK", "ccc", ""},
        {"HOLE", "scc", "NOTE:   Possible recursion in array 'w'"},
        {"MOVED", "scc", "NOTE:   Possible recursion in array 'w'"},
    };
    analyse("      PROGRAM MAIN\n"
            "      DOUBLE PRECISION A(100), B(100), W(100), S\n"
            "      COMMON /V/ A, B, W\n"
            "      CALL MEMBER(A, B, 100)\n"
            "      CALL SHIFT(W, W(2), 99)\n"
            "      CALL BRANCH(A, 100)\n"
            "      CALL LIVE(A, 100)\n"
            "      CALL GUARDS(A, 100, S, K)\n"
            "      CALL COUNTS(A, 100)\n"
            "      CALL LEAVE(A, 100)\n"
            "      CALL OUT(A, 100)\n"
            "      CALL WORK(A, 10, 10)\n"
            "      CALL HOLE(A, 10, 10)\n"
            "      CALL MOVED(A, 10, 10)\n"
            "      END\n"
            "      SUBROUTINE MEMBER(X, Y, N)\n"
            "      DOUBLE PRECISION X(N), Y(N)\n"
            "      DO 10 I = 1, N\n"
            "         Y(I) = 2 * X(I)\n"
            "   10 CONTINUE\n"
            "      END\n"
            "      SUBROUTINE SHIFT(X, Y, N)\n"
            "      DOUBLE PRECISION X(N), Y(N)\n"
            "      DO 10 I = 1, N\n"
            "         Y(I) = X(I) + 1\n"
            "   10 CONTINUE\n"
            "      END\n"
            "      SUBROUTINE BRANCH(X, N)\n"
            "      DOUBLE PRECISION X(N), T\n"
            "      T = 0\n"
            "      DO 10 I = 1, N\n"
            "         IF (X(I) .GT. 0) THEN\n"
            "            T = SQRT(X(I))\n"
            "            X(I) = T + 1\n"
            "         END IF\n"
            "   10 CONTINUE\n"
            "      END\n"
            "      SUBROUTINE LIVE(X, N)\n"
            "      DOUBLE PRECISION X(N), T\n"
            "      DO 10 I = 1, N\n"
            "         IF (X(I) .GT. 0) THEN\n"
            "            T = SQRT(X(I))\n"
            "            X(I) = T + 1\n"
            "         END IF\n"
            "   10 CONTINUE\n"
            "      X(1) = T\n"
            "      END\n"
            "      SUBROUTINE GUARDS(X, N, S, K)\n"
            "      DOUBLE PRECISION X(N), S\n"
            "      DO 10 I = 1, N\n"
            "         IF (X(I) .GT. 1) S = S + X(I)\n"
            "         IF (X(I) .GT. 2) K = K + 1\n"
            "   10 CONTINUE\n"
            "      END\n"
            "      SUBROUTINE COUNTS(X, N)\n"
            "      DOUBLE PRECISION X(N)\n"
            "      K = 0\n"
            "      DO 10 I = 1, N\n"
            "         IF (X(I) .GT. 2) K = K + 1\n"
            "         X(I) = K\n"
            "   10 CONTINUE\n"
            "      END\n"
            "      SUBROUTINE LEAVE(X, N)\n"
            "      DOUBLE PRECISION X(N)\n"
            "      DO 20 I = 1, N\n"
            "         M = I\n"
            "         DO 10 J = 1, 50\n"
            "            IF (M .LT. 2) GOTO 15\n"
            "            M = M / 2\n"
            "   10    CONTINUE\n"
            "   15    X(I) = M\n"
            "   20 CONTINUE\n"
            "      END\n"
            "      SUBROUTINE OUT(X, N)\n"
            "      DOUBLE PRECISION X(N)\n"
            "      DO 20 I = 1, N\n"
            "         M = I\n"
            "         DO 10 J = 1, 50\n"
            "            IF (M .LT. 2) GOTO 30\n"
            "            M = M / 2\n"
            "   10    CONTINUE\n"
            "         X(I) = M\n"
            "   20 CONTINUE\n"
            "   30 CONTINUE\n"
            "      END\n" +
                workRoutine("WORK", "", "N", "1", "") + workRoutine("HOLE", "", "N", "2", "") +
                workRoutine("MOVED", "      K = N\n", "K", "1", "         K = N - MOD(J, 2)\n"));
    for (const VerdictCase& c : cases) expectVerdicts(c.module, c.verdicts, c.text);
}

// A random-number kernel's loop: a seed found by an inner loop that a GOTO
// may leave with T assigned or not (under a logical IF), a buffer a routine
// fills whole before it is read at 2*I-1 and 2*I, and T assigned again in a
// branch before it is read. `tail` follows the outer loop and `fill` is
// how many elements the routine fills.
std::string seedRoutine(const std::string& name, const std::string& fill, const std::string& tail) {
    return "      SUBROUTINE " + name + "(X, N)\n"
           "      DOUBLE PRECISION X(N), W(200), T, S\n"
           "      DO 30 J = 1, N\n"
           "         K = J\n"
           "         S = 0.5\n"
           "         DO 10 I = 1, 20\n"
           "            M = K / 2\n"
           "            S = S * 0.5 + 0.25\n"
           "            IF (2 * M .NE. K) T = S * 3\n"
           "            IF (M .EQ. 0) GOTO 15\n"
           "            T = S * 2\n"
           "            K = M\n"
           "   10    CONTINUE\n"
           "   15    CALL FILLW(" + fill + ", S, W)\n"
           "         DO 20 I = 1, 100\n"
           "            IF (W(2 * I) .GT. 0.5) THEN\n"
           "               T = W(2 * I - 1)\n"
           "               X(J) = X(J) + T\n"
           "            END IF\n"
           "   20    CONTINUE\n"
           "   30 CONTINUE\n" + tail + "      END\n";
}

// A scalar that a loop or a logical IF may leave unassigned is private when
// no statement can read that value before assigning it again, and a buffer
// a routine fills whole serves every read of it whatever the subscripts.
// Beside each, what must stay sequential: the value read after the loop, or
// by the routine's next call, and a buffer filled all but its last element.
TEST_F(LoopTable, LivenessAndBuffersFilledWhole) {
    const VerdictCase cases[] = {
        {"SEED", "csc", ""},
        {"AFTER", "sss", "NOTE:   Possibly recursive variable: 't'"},
        {"PART", "ssc", "NOTE:   Possible recursion in array 'w'"},
        {"AGAIN", "sss", "NOTE:   Possibly recursive variable: 't'"},
    };
    analyse("      PROGRAM MAIN\n"
            "      DOUBLE PRECISION A(100)\n"
            "      CALL SEED(A, 100)\n"
            "      CALL AFTER(A, 100)\n"
            "      CALL PART(A, 100)\n"
            "      CALL AGAIN(A, 100)\n"
            "      CALL AGAIN(A, 100)\n"
            "      END\n"
            "      SUBROUTINE FILLW(M, S, W)\n"
            "      DOUBLE PRECISION S, W(M)\n"
            "      DO 10 I = 1, M\n"
            "         S = S * 0.75 + 0.125\n"
            "         W(I) = S\n"
            "   10 CONTINUE\n"
            "      END\n" +
                seedRoutine("SEED", "200", "") + seedRoutine("AFTER", "200", "      X(1) = T\n") +
                seedRoutine("PART", "199", "") +
                seedRoutine("AGAIN", "200", "").insert(std::string("      SUBROUTINE AGAIN(X, N)\n"
                                                                    "      DOUBLE PRECISION X(N), W(200), T, S\n")
                                                            .size(),
                                                        "      X(2) = T\n"));
    for (const VerdictCase& c : cases) expectVerdicts(c.module, c.verdicts, c.text);
}

// A pair loop of a particle code: for two different points a routine
// returns their distance in D, and a loop over K inside the same branch
// uses it. D and K are private to each iteration of I when the routine
// assigns D before it reads it and nothing reads D or K after the loops.
// Beside it, what must stay sequential: a routine that may leave D as it
// was, one that reads it first, and D or K read after the loops.
std::string pairRoutine(const std::string& name, const std::string& measure, const std::string& tail) {
    return "      SUBROUTINE " + name + "(X, Y, N)\n"
           "      DOUBLE PRECISION X(N), Y(N), D\n"
           "      DO 30 I = 1, N\n"
           "         Y(I) = 0\n"
           "         DO 20 J = 1, N\n"
           "            IF (I .NE. J) THEN\n"
           "               CALL " + measure + "(X(I), X(J), D)\n"
           "               DO 10 K = 1, 3\n"
           "                  Y(I) = Y(I) + D * K\n"
           "   10          CONTINUE\n"
           "            END IF\n"
           "   20    CONTINUE\n"
           "   30 CONTINUE\n" + tail + "      END\n";
}

TEST_F(LoopTable, ScalarsAssignedByCallsAndDoInBranches) {
    const VerdictCase cases[] = {
        {"PAIRS", "ccc", ""},
        {"MAYBE", "ssc", "NOTE:   Possibly recursive variable: 'd'"},
        {"READS", "ssc", "NOTE:   Possibly recursive variable: 'd'"},
        {"DAFTER", "ssc", "NOTE:   Possibly recursive variable: 'd'"},
        {"KAFTER", "ssc", "NOTE:   Possibly recursive variable: 'k'"},
    };
    analyse("      PROGRAM MAIN\n"
            "      DOUBLE PRECISION A(100), B(100)\n"
            "      CALL PAIRS(A, B, 100)\n"
            "      CALL MAYBE(A, B, 100)\n"
            "      CALL READS(A, B, 100)\n"
            "      CALL DAFTER(A, B, 100)\n"
            "      CALL KAFTER(A, B, 100)\n"
            "      END\n"
            "      SUBROUTINE DIST(P, Q, D)\n"
            "      DOUBLE PRECISION P, Q, D\n"
            "      D = 0\n"
            "      D = D + ABS(P - Q)\n"
            "      END\n"
            "      SUBROUTINE SOME(P, Q, D)\n"
            "      DOUBLE PRECISION P, Q, D\n"
            "      IF (P .GT. Q) THEN\n"
            "         D = P - Q\n"
            "      END IF\n"
            "      END\n"
            "      SUBROUTINE MORE(P, Q, D)\n"
            "      DOUBLE PRECISION P, Q, D\n"
            "      D = D + ABS(P - Q)\n"
            "      END\n" +
                pairRoutine("PAIRS", "DIST", "") + pairRoutine("MAYBE", "SOME", "") +
                pairRoutine("READS", "MORE", "") + pairRoutine("DAFTER", "DIST", "      Y(1) = D\n") +
                pairRoutine("KAFTER", "DIST", "      Y(1) = K\n"));
    for (const VerdictCase& c : cases) expectVerdicts(c.module, c.verdicts, c.text);
}

// A particle code's force loop: a routine writes the displacement of two
// different particles into the caller's work array R(1:ND) inside one
// branch, and a loop over K in the same branch reads R(1:ND). ND is a dummy
// every call passes as one PARAMETER, so the call writes every element of
// R(3) before anything reads it, and nothing reads R after the loops: the
// loops over I and J are concurrent. Beside it, what must keep its order:
// a call that writes one element short, R read outside the branch, R read
// before the call, R read after the loops, and a routine called with two
// values of ND, the smaller of which leaves R(3) as it was.
std::string forceRoutine(const std::string& name, const std::string& size, const std::string& branch,
                         const std::string& tail) {
    return "      SUBROUTINE " + name + "(ND, P, F, N)\n"
           "      INTEGER ND, N\n"
           "      DOUBLE PRECISION P(ND, N), F(ND, N), R(3), D\n"
           "      DO 30 I = 1, N\n"
           "         DO 20 J = 1, N\n"
           "            IF (I .NE. J) THEN\n" +
           (branch.empty() ? "               CALL DISP(" + size + ", P(1, I), P(1, J), R, D)\n"
                             "               DO 10 K = 1, 3\n"
                             "                  F(K, I) = F(K, I) + R(K) / D\n"
                             "   10          CONTINUE\n"
                           : branch) +
           "            END IF\n"
           "   20    CONTINUE\n"
           "   30 CONTINUE\n" + tail + "      END\n";
}

TEST_F(LoopTable, WorkArraysFilledByCallsThroughDummyBounds) {
    const std::string outside = "               CALL DISP(ND, P(1, I), P(1, J), R, D)\n"
                                "            END IF\n"
                                "            IF (I .GT. 0) THEN\n"
                                "               F(1, I) = F(1, I) + R(1)\n";
    const std::string before = "               F(1, I) = F(1, I) + R(1)\n"
                               "               CALL DISP(ND, P(1, I), P(1, J), R, D)\n";
    const VerdictCase cases[] = {
        {"PAIRS", "ccc", ""},
        {"SHORT", "ssc", "NOTE:   Possible recursion in array 'r'"},
        {"OUTSIDE", "ss", "NOTE:   Possible recursion in array 'r'"},
        {"BEFORE", "ss", "NOTE:   Possible recursion in array 'r'"},
        {"AFTER", "ssc", "NOTE:   Possible recursion in array 'r'"},
        {"TWICE", "ssc", "NOTE:   Possible recursion in array 'r'"},
    };
    analyse("      PROGRAM MAIN\n"
            "      PARAMETER (NDIM = 3)\n"
            "      DOUBLE PRECISION A(3, 100), B(3, 100)\n"
            "      CALL PAIRS(NDIM, A, B, 100)\n"
            "      CALL SHORT(NDIM, A, B, 100)\n"
            "      CALL OUTSIDE(NDIM, A, B, 100)\n"
            "      CALL BEFORE(NDIM, A, B, 100)\n"
            "      CALL AFTER(NDIM, A, B, 100)\n"
            "      CALL TWICE(NDIM, A, B, 100)\n"
            "      CALL TWICE(2, A, B, 100)\n"
            "      END\n"
            "      SUBROUTINE DISP(ND, X, Y, R, D)\n"
            "      INTEGER ND\n"
            "      DOUBLE PRECISION X(ND), Y(ND), R(ND), D\n"
            "      DO 10 K = 1, ND\n"
            "         R(K) = X(K) - Y(K)\n"
            "   10 CONTINUE\n"
            "      D = 0\n"
            "      DO 20 K = 1, ND\n"
            "         D = D + R(K) * R(K)\n"
            "   20 CONTINUE\n"
            "      END\n" +
                forceRoutine("PAIRS", "ND", "", "") + forceRoutine("SHORT", "ND - 1", "", "") +
                forceRoutine("OUTSIDE", "", outside, "") + forceRoutine("BEFORE", "", before, "") +
                forceRoutine("AFTER", "ND", "", "      F(1, 1) = R(1)\n") + forceRoutine("TWICE", "ND", "", ""));
    for (const VerdictCase& c : cases) expectVerdicts(c.module, c.verdicts, c.text);
}

// Routines that keep time: a clock read through SYSTEM_CLOCK and kept in a
// block only such routines declare, called behind a flag in a loop, leave
// the loop concurrent. Beside it, what must stay sequential: a block the
// program also reads (the starts it counts are data) and a routine that
// prints what it reads (a file operation).
TEST_F(LoopTable, RoutinesThatKeepTime) {
    const VerdictCase cases[] = {
        {"TIMED", "c", ""},
        {"COUNTED", "s", ""},
        {"TALKS", "s", "NOTE:   Loop contains file operations"},
    };
    analyse("      PROGRAM MAIN\n"
            "      DOUBLE PRECISION A(100)\n"
            "      COMMON /U/ NU\n"
            "      CALL TIMED(A, 100)\n"
            "      CALL COUNTED(A, 100)\n"
            "      CALL TALKS(A, 100)\n"
            "      PRINT *, NU\n"
            "      END\n"
            "      DOUBLE PRECISION FUNCTION WALL()\n"
            "      INTEGER*8 C, R\n"
            "      CALL SYSTEM_CLOCK(C, R)\n"
            "      WALL = C * 1.0D0 / R\n"
            "      END\n"
            "      SUBROUTINE TSTART(K)\n"
            "      DOUBLE PRECISION T(4), WALL\n"
            "      COMMON /T/ T\n"
            "      T(K) = WALL()\n"
            "      END\n"
            "      SUBROUTINE USTART\n"
            "      DOUBLE PRECISION S, WALL\n"
            "      COMMON /U/ NU\n"
            "      S = WALL()\n"
            "      NU = NU * 2 + 1\n"
            "      END\n"
            "      SUBROUTINE TALK\n"
            "      DOUBLE PRECISION WALL\n"
            "      PRINT *, WALL()\n"
            "      END\n"
            "      SUBROUTINE TIMED(X, N)\n"
            "      DOUBLE PRECISION X(N)\n"
            "      LOGICAL ON\n"
            "      ON = N .GT. 1\n"
            "      CALL TSTART(1)\n"
            "      DO 10 I = 1, N\n"
            "         IF (ON) CALL TSTART(2)\n"
            "         X(I) = X(I) * 2 + 1\n"
            "   10 CONTINUE\n"
            "      CALL TSTART(3)\n"
            "      END\n"
            "      SUBROUTINE COUNTED(X, N)\n"
            "      DOUBLE PRECISION X(N)\n"
            "      DO 10 I = 1, N\n"
            "         CALL USTART\n"
            "         X(I) = X(I) * 2 + 1\n"
            "   10 CONTINUE\n"
            "      END\n"
            "      SUBROUTINE TALKS(X, N)\n"
            "      DOUBLE PRECISION X(N)\n"
            "      DO 10 I = 1, N\n"
            "         CALL TALK\n"
            "         X(I) = X(I) * 2 + 1\n"
            "   10 CONTINUE\n"
            "      END\n");
    for (const VerdictCase& c : cases) expectVerdicts(c.module, c.verdicts, c.text);
}

// A timer that keeps its first reading to count seconds from it, in SAVE
// data, in a COMMON block of its own, or called through another routine,
// leaves the loops that call it concurrent, and so does the timer handed to
// a routine that calls it through a dummy procedure, since the program
// passes that dummy no other routine: the call does what the timer does.
// What must stay sequential: the SAVE data of a routine that reads no
// clock (a count of its calls, which the loop uses).
TEST_F(LoopTable, TimersThatKeepTheirFirstReading) {
    const VerdictCase cases[] = {
        {"SAVED", "c", ""},
        {"BLOCK", "c", ""},
        {"THROUGH", "c", ""},
        {"COUNTS", "s", "NOTE:   Usage of SAVE in module BUMP inhibits parallelism"},
        {"HANDED", "c", ""},
    };
    // A loop calling one timer, after the routine's own declarations.
    auto routine = [](const std::string& name, const std::string& declared, const std::string& call,
                      const std::string& term) {
        return "      SUBROUTINE " + name + "(X, N)\n" + declared +
               "      DOUBLE PRECISION X(N), T\n"
               "      DO 10 I = 1, N\n"
               "         CALL " + call + "\n"
               "         X(I) = X(I) * 2 + " + term + "\n"
               "   10 CONTINUE\n"
               "      END\n";
    };
    analyse("      PROGRAM MAIN\n"
            "      DOUBLE PRECISION A(100)\n"
            "      CALL SAVED(A, 100)\n"
            "      CALL BLOCK(A, 100)\n"
            "      CALL THROUGH(A, 100)\n"
            "      CALL COUNTS(A, 100)\n"
            "      CALL HANDED(A, 100)\n"
            "      END\n"
            "      SUBROUTINE WTIME(T)\n"
            "      DOUBLE PRECISION T\n"
            "      INTEGER*8 C, R, S\n"
            "      LOGICAL F\n"
            "      SAVE S, F\n"
            "      DATA F /.TRUE./\n"
            "      CALL SYSTEM_CLOCK(C, R)\n"
            "      IF (F) THEN\n"
            "         S = C\n"
            "         F = .FALSE.\n"
            "      END IF\n"
            "      T = (C - S) * 1.0D0 / R\n"
            "      END\n"
            "      SUBROUTINE CWALL(T)\n"
            "      DOUBLE PRECISION T\n"
            "      INTEGER*8 C, R, S\n"
            "      LOGICAL F\n"
            "      COMMON /CCLOCK/ S, F\n"
            "      CALL SYSTEM_CLOCK(C, R)\n"
            "      IF (F) THEN\n"
            "         S = C\n"
            "         F = .FALSE.\n"
            "      END IF\n"
            "      T = (C - S) * 1.0D0 / R\n"
            "      END\n"
            "      BLOCK DATA CCLKBD\n"
            "      INTEGER*8 S\n"
            "      LOGICAL F\n"
            "      COMMON /CCLOCK/ S, F\n"
            "      DATA S /0/, F /.TRUE./\n"
            "      END\n"
            "      SUBROUTINE LAP(T)\n"
            "      DOUBLE PRECISION T\n"
            "      CALL WTIME(T)\n"
            "      END\n"
            "      SUBROUTINE BUMP(K)\n"
            "      SAVE NC\n"
            "      DATA NC /0/\n"
            "      NC = NC + 1\n"
            "      K = NC\n"
            "      END\n"
            "      SUBROUTINE SHOW(F)\n"
            "      EXTERNAL F\n"
            "      DOUBLE PRECISION T\n"
            "      CALL F(T)\n"
            "      END\n" +
            routine("SAVED", "", "WTIME(T)", "1") + routine("BLOCK", "", "CWALL(T)", "1") +
            routine("THROUGH", "", "LAP(T)", "1") + routine("COUNTS", "", "BUMP(K)", "K") +
            routine("HANDED", "      EXTERNAL WTIME\n", "SHOW(WTIME)", "1"));
    for (const VerdictCase& c : cases) expectVerdicts(c.module, c.verdicts, c.text);
}

// An index stepped once an iteration and read in the arguments of a call
// (a subscript, the length passed, a function's argument), after its step
// or before it, is an induction variable as it is in an assignment: each
// iteration knows its value. Beside it, what must keep its order: a running
// sum passed as a value, an index stepped by the iteration's own element,
// and one that a routine steps.
TEST_F(LoopTable, IndexesReadInTheArgumentsOfCalls) {
    const VerdictCase cases[] = {
        {"AFTER", "c", ""},
        {"BEFORE", "c", ""},
        {"VALUE", "c", ""},
        {"RUNNING", "s", "NOTE:   Possibly recursive variable: 't'"},
        {"JUMPS", "s", "NOTE:   Possibly recursive variable: 'k'"},
        {"BUMPED", "s", "NOTE:   Possibly recursive variable: 'k'"},
    };
    analyse("      PROGRAM MAIN\n"
            "      DOUBLE PRECISION A(50, 40), B(40)\n"
            "      INTEGER IP(40)\n"
            "      CALL AFTER(A, B, 50, 40)\n"
            "      CALL BEFORE(A, B, 50, 40)\n"
            "      CALL VALUE(A, B, 50, 40)\n"
            "      CALL RUNNING(B, 40)\n"
            "      CALL JUMPS(A, B, IP, 50, 40)\n"
            "      CALL BUMPED(A, B, 50, 40)\n"
            "      END\n"
            "      SUBROUTINE COLSUM(X, LEN, S)\n"
            "      DOUBLE PRECISION X(LEN), S\n"
            "      S = 0\n"
            "      DO 10 I = 1, LEN\n"
            "         S = S + X(I)\n"
            "   10 CONTINUE\n"
            "      END\n"
            "      DOUBLE PRECISION FUNCTION COLF(X, LEN)\n"
            "      DOUBLE PRECISION X(LEN)\n"
            "      COLF = X(1) + X(LEN)\n"
            "      END\n"
            "      SUBROUTINE SCALE(Y, V)\n"
            "      DOUBLE PRECISION Y, V\n"
            "      Y = V / 3\n"
            "      END\n"
            "      SUBROUTINE BUMP(K)\n"
            "      K = K + 1\n"
            "      END\n"
            "      SUBROUTINE AFTER(A, B, M, N)\n"
            "      DOUBLE PRECISION A(M, N), B(N)\n"
            "      L = M\n"
            "      DO 10 J = 1, N\n"
            "         L = L - 1\n"
            "         CALL COLSUM(A(L, J), M - L + 1, B(J))\n"
            "   10 CONTINUE\n"
            "      END\n"
            "      SUBROUTINE BEFORE(A, B, M, N)\n"
            "      DOUBLE PRECISION A(M, N), B(N)\n"
            "      L = M\n"
            "      DO 10 J = 1, N\n"
            "         CALL COLSUM(A(L, J), M - L + 1, B(J))\n"
            "         L = L - 1\n"
            "   10 CONTINUE\n"
            "      END\n"
            "      SUBROUTINE VALUE(A, B, M, N)\n"
            "      DOUBLE PRECISION A(M, N), B(N), COLF\n"
            "      L = M\n"
            "      DO 10 J = 1, N\n"
            "         L = L - 1\n"
            "         B(J) = COLF(A(L, J), M - L + 1)\n"
            "   10 CONTINUE\n"
            "      END\n"
            "      SUBROUTINE RUNNING(B, N)\n"
            "      DOUBLE PRECISION B(N), C(40), T\n"
            "      T = 0\n"
            "      DO 10 J = 1, N\n"
            "         T = T + B(J)\n"
            "         CALL SCALE(C(J), 2 * T)\n"
            "   10 CONTINUE\n"
            "      B(1) = C(N)\n"
            "      END\n"
            "      SUBROUTINE JUMPS(A, B, IP, M, N)\n"
            "      DOUBLE PRECISION A(M, N), B(N)\n"
            "      INTEGER IP(N)\n"
            "      K = 1\n"
            "      DO 10 J = 1, N\n"
            "         K = K + IP(J)\n"
            "         CALL COLSUM(A(K, J), M - K + 1, B(J))\n"
            "   10 CONTINUE\n"
            "      END\n"
            "      SUBROUTINE BUMPED(A, B, M, N)\n"
            "      DOUBLE PRECISION A(M, N), B(N)\n"
            "      K = 1\n"
            "      DO 10 J = 1, N\n"
            "         CALL BUMP(K)\n"
            "         CALL COLSUM(A(K, J), M - K + 1, B(J))\n"
            "   10 CONTINUE\n"
            "      END\n");
    for (const VerdictCase& c : cases) expectVerdicts(c.module, c.verdicts, c.text);
}

// The records of the module's <n>.lpf whose depth is odd: its linear areas.
std::string areaRecords(const PanProject& p, const std::string& module) {
    std::string out;
    std::istringstream in(p.lpf(module));
    for (std::string line; std::getline(in, line);) {
        int depth = std::atoi(line.c_str());
        if (depth % 2 == 1 && line.size() > 3) out += line + "\n";
    }
    return out;
}

struct SegmentCase {
    const char* name;
    const char* body;
    const char* areas;  // the non-empty odd-depth records, body lines as "@n"
};

// Statement groups: what shares a level, what must wait, and what ends a
// segment.
TEST_F(LoopTable, SegmentsLevelTheirStatements) {
    const SegmentCase cases[] = {
        // Two calls on disjoint data share level 0; a third reading what the
        // first wrote waits for level 1.
        {"TRIO", "      CALL W1(X)\n      CALL W2(Y)\n      CALL W3(X)\n", "1: 2 @1 @1 @2 @2 1 @3 @3\n"},
        // A label may be a branch target: it starts the next segment.
        {"SPLIT", "      CALL W1(X)\n   10 CALL W2(Y)\n", "1: 1 @1 @1\n1: 1 @2 @2\n"},
        // The loop variable stays an output of the DO statement, so a later
        // read of it waits for the loop.
        {"AFTER",
         "      REAL A(10)\n      DO 10 I = 1, 10\n         CALL W1(A(I))\n   10 CONTINUE\n      K = I + 1\n",
         "1: 1 @2 @4 1 @5 @5\n3: 1 @3 @3\n"},
        // A jump out of a loop ends the group after it.
        {"JUMP",
         "      REAL A(10)\n      DO 10 I = 1, 10\n         IF (A(I) .LT. 0) GOTO 20\n         CALL W1(A(I))\n"
         "   10 CONTINUE\n      CALL W2(Y)\n   20 CONTINUE\n",
         "1: 1 @2 @5\n3: 1 @4 @4\n1: 1 @6 @6\n"},
        // Input and output keep their order with the other statements.
        {"ORDER", "      WRITE (6, *) Z\n      CALL W1(X)\n      CALL W2(Y)\n", "1: 1 @1 @1 2 @2 @2 @3 @3\n"},
        // The user's block: all on level 0, the shared write reported.
        {"BLOCK", "*$ZARN PARBEGIN\n      CALL W1(X)\n      CALL W2(X)\n*$ZARN PAREND\n", "1: 2 @2 @2 @3 @3\n"},
    };
    std::string calls, modules;
    int line = 2 + static_cast<int>(std::size(cases)) + 1;
    for (const SegmentCase& c : cases) {
        calls += std::string("      CALL ") + c.name + "\n";
        firstLine_[c.name] = line;
        std::string body = c.body;
        modules += std::string("      SUBROUTINE ") + c.name + "\n" + body + "      END\n";
        line += 2 + static_cast<int>(std::count(body.begin(), body.end(), '\n'));
    }
    modules += "      SUBROUTINE W1(P)\n      P = 1\n      END\n      SUBROUTINE W2(P)\n      P = 2\n      END\n"
               "      SUBROUTINE W3(P)\n      P = 3\n      END\n";
    project_ = std::make_unique<PanProject>(scratch_.path());
    project_->source("main.f", "      PROGRAM MAIN\n" + calls + "      END\n" + modules);
    ASSERT_TRUE(project_->analyseWithStages()) << project_->sanOutput << project_->danOutput;
    result_ = project_->pan({"-info"});
    ASSERT_EQ(result_.status, 0) << result_.output;
    for (const SegmentCase& c : cases) {
        std::string lower = c.name;
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_EQ(areaRecords(*project_, lower), placeLines(c.areas, firstLine_[c.name])) << c.name;
    }
    int block = firstLine_["BLOCK"];
    EXPECT_NE(result_.output.find("3420 : **Warning** main.f (" + std::to_string(block + 3) +
                                  "): Detected dependence from previous instructions by 'x'"),
              std::string::npos)
        << result_.output;
    std::string trio = moduleListing(project_->listing(), "TRIO");
    EXPECT_NE(trio.find("\nPARBEGIN : \n  main.f(" + std::to_string(firstLine_["TRIO"] + 1) + ")\n  main.f(" +
                        std::to_string(firstLine_["TRIO"] + 2) + ")\nPAREND \nPARBEGIN : \n  main.f(" +
                        std::to_string(firstLine_["TRIO"] + 3) + ")\nPAREND \n------"),
              std::string::npos)
        << trio;

    // With -loop every statement has a level of its own; with -rw input and
    // output may share one.
    RunResult loopsOnly = project_->pan({"-loop"});
    ASSERT_EQ(loopsOnly.status, 0) << loopsOnly.output;
    EXPECT_EQ(areaRecords(*project_, "trio"), placeLines("1: 1 @1 @1 1 @2 @2 1 @3 @3\n", firstLine_["TRIO"]));
    RunResult reorder = project_->pan({"-rw"});
    ASSERT_EQ(reorder.status, 0) << reorder.output;
    EXPECT_EQ(areaRecords(*project_, "order"), placeLines("1: 3 @1 @1 @2 @2 @3 @3\n", firstLine_["ORDER"]));
}

}  // namespace
}  // namespace zarn::test
