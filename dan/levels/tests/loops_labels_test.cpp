// DO-loop levels, iteration counts, labels and jumps, and the sections a
// loop leaves in its enclosing level, driven by databases that zarn.san
// writes for small programs.
#include <gtest/gtest.h>

#include "dan/levels/tests/walk_driver.h"
#include "dan/program/known_values.h"
#include "zivid/nfile.h"

namespace zarn::dan::test {
namespace {

// Runs one small Fortran main program through the front end and the level walk, then leaves the
// result in the fixture for the tests to read. walk() writes the source to a database, loads the
// main module into `m` and walks it, and the tests then look at the tables under m.p.lev. Index 0
// of those tables is the module itself, and loops take 1, 2 and so on in the order their DO
// statements appear. Anything that must happen between loading and walking cannot use walk(), so
// such tests call the same helpers one by one.
class Levels : public WalkTest {
protected:
    // Loads and walks a main program; the module stays in `m`.
    void walk(const std::string& declarations, const std::string& body, Options options = {},
              double meanExtent = 1.0) {
        d = makeDatabase(scratch.path(), {{"t.f", program(declarations, body)}});
        loadModule(m, d, moduleNumber(d, "*main"), options, meanExtent);
        walkModule(m);
    }

    // "desc[low,up]" per dimension of an array's section at a level.
    std::string section(int level, const std::string& array, bool use) {
        // The statement level is not looked at here, only the level asked for. Uses and writes are
        // kept in separate lists, so the same array can have a section in one and "none" in the
        // other.
        const auto& list = (use ? m.p.lev.useSections : m.p.lev.modSections)[static_cast<std::size_t>(level)].sections;
        const int a = m.index(array);
        for (const ArraySection& s : list) {
            if (s.array != a) continue;
            std::string out;
            for (std::size_t k = 0; k < s.desc.size(); ++k) {
                // A descriptor from G up to N-1 is a name's number and is printed as that name,
                // with the bounds as offsets from it: A(J) with A(J+2) gives "j[0,2]". Others
                // print as numbers: 0 goes with constant bounds, -1 with the range of a loop whose
                // bounds are not constant, and 1 with a subscript that is not known.
                std::string desc = s.desc[k] >= m.p.mod.G && s.desc[k] < m.p.mod.N
                                       ? m.p.mod.locNames[static_cast<std::size_t>(s.desc[k] - m.p.mod.G)]
                                       : std::to_string(s.desc[k]);
                out += (k ? " " : "") + desc + "[" + std::to_string(s.low[k]) + "," + std::to_string(s.up[k]) + "]";
            }
            return out;
        }
        // Distinct from an unknown section, which is present in the list and prints with
        // descriptor 1.
        return "none";
    }

    // Members are destroyed in reverse order, so the module and the database description go before
    // the directory that was handed to makeDatabase.
    zarn::test::Scratch scratch;
    Database d;
    Module m;
};

// The two expected numbers differ on purpose: `iterations` is an estimate that exists even for
// unknown bounds, while `count` falls to 1 when the bounds give no constant.
struct CountCase {
    const char* name;
    const char* declarations;
    const char* body;  // a loop labelled 10 and what comes before it
    std::int32_t iterations;
    std::int32_t count;  // Loop_count, the shortest-path count
};

// GoogleTest finds this overload by argument type and prints the case name on failure instead of
// the raw bytes of the struct.
void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

class Counts : public Levels, public ::testing::WithParamInterface<CountCase> {};

TEST_P(Counts, OfTheFirstLoop) {
    const CountCase& c = GetParam();
    // The mean extent is a fraction so that the 5 expected for loops with unknown bounds shows it
    // is not simply truncated to 4.
    walk(c.declarations, c.body, {}, 4.6);
    EXPECT_EQ(m.p.lev.levelTimes[1].numIters, c.iterations);
    EXPECT_EQ(Loop_count(m.p, 1), c.count);
}

// The extents matter to the expected counts. A(I) and A(I+1) both fit into A(100) for 99 values of
// I, and IP(51) describes 50 rows, so 100 elements make 2 a row.
const char* kIntegers = "      INTEGER I, N, M\n      REAL A(100)\n";
const char* kRows = "      INTEGER I, K, IP(51)\n      REAL A(100), R(51), S\n";

// Some counts traced: 1 to 10 by 3 visits 1, 4, 7 and 10, so 4; N to N+9 cancels N and leaves 10;
// 10 to 1 upward still counts 1 under the default one-trip rule. A(I) with A(I+200) cannot fit an
// extent of 100, and 4000000001 iterations do not fit 32 bits, so both fall back to the mean
// extent, 5. The jump out of the loop halves the estimate of 10 but leaves Loop_count at 10.
INSTANTIATE_TEST_SUITE_P(
    Table, Counts,
    ::testing::Values(
        CountCase{"OneToTen", kIntegers, "      DO 10 I = 1, 10\n   10 CONTINUE\n", 10, 10},
        CountCase{"StepThree", kIntegers, "      DO 10 I = 1, 10, 3\n   10 CONTINUE\n", 4, 4},
        CountCase{"Downward", kIntegers, "      DO 10 I = 10, 1, -1\n   10 CONTINUE\n", 10, 10},
        CountCase{"ZeroTrip", kIntegers, "      DO 10 I = 10, 1\n   10 CONTINUE\n", 1, 1},
        CountCase{"Symbolic", kIntegers, "      DO 10 I = N, N+9\n   10 CONTINUE\n", 10, 10},
        CountCase{"FromExtent", kIntegers, "      DO 10 I = 1, N\n      M = A(I) + A(I+1)\n   10 CONTINUE\n", 99, 1},
        CountCase{"BasesDiffer", kIntegers, "      DO 10 I = N, M\n      M = A(I) + A(I+1)\n   10 CONTINUE\n", 99, 1},
        CountCase{"MeanExtent", kIntegers, "      DO 10 I = 1, N\n   10 CONTINUE\n", 5, 1},
        CountCase{"BeyondTheExtent", kIntegers, "      DO 10 I = 1, N\n      M = A(I) + A(I+200)\n   10 CONTINUE\n",
                  5, 1},
        CountCase{"TooManyForThirtyTwoBits", kIntegers,
                  "      DO 10 I = -2000000000, 2000000000\n   10 CONTINUE\n", 5, 1},
        CountCase{"LeftByGoTo", kIntegers,
                  "      DO 10 I = 1, 10\n      IF (A(I) .GT. 0) GO TO 20\n   10 CONTINUE\n   20 CONTINUE\n", 5, 10},
        CountCase{"PragmaDo", kIntegers, "      DO 10 I = 1, N\nC$ZARN DO REPEATED(7)\n   10 CONTINUE\n", 7, 1},
        CountCase{"DoWhile", kIntegers, "      DO WHILE (N .GT. 0)\n      N = N - 1\n      END DO\n", 2, 1},
        // One row of a row pointer list: 100 elements in 50 rows, 2 a row,
        // where the whole of A was taken; bounds of another shape keep that.
        CountCase{"RowOfAPointerList", kRows, "      DO 10 K = IP(I), IP(I+1)-1\n      S = S + A(K)\n   10 CONTINUE\n", 2,
                  1},
        CountCase{"RowPointerUpToTheNextButOne", kRows,
                  "      DO 10 K = IP(I), IP(I+2)-1\n      S = S + A(K)\n   10 CONTINUE\n", 100, 1},
        CountCase{"RowPointerStepTwo", kRows, "      DO 10 K = IP(I), IP(I+1)-1, 2\n      S = S + A(K)\n   10 CONTINUE\n",
                  100, 1},
        CountCase{"RowPointerOfReals", kRows, "      DO 10 K = INT(R(I)), INT(R(I+1))-1\n      S = S + A(K)\n   10 CONTINUE\n",
                  100, 1}),
    [](const auto& info) { return info.param.name; });

// The stages of a fast Fourier transform with bounds no value is known for:
// the stage loop halves LI twice and doubles LK (through LJ) once an
// iteration. With the mean extent 64, the stage loop runs log2(64) / 2
// times and the loop over LI the square root of 64; the loop over LK is
// bounded by A's extent of 100 instead, and counts its root. Without the
// second halving the stage loop counts log2(64) / 1, and with a bound set
// another way too the estimates stand.
struct StageCase {
    const char* name;
    const char* last;  // the stage loop's last statement
    std::int32_t stages, blocks, inner;
};

void PrintTo(const StageCase& c, std::ostream* os) { *os << c.name; }

class Stages : public Levels, public ::testing::WithParamInterface<StageCase> {};

TEST_P(Stages, CountGeometrically) {
    const StageCase& c = GetParam();
    d = makeDatabase(scratch.path(),
                     {{"t.f", program("      INTEGER L, M, LI, LK, LJ, I, K\n      REAL A(100)\n",
                                      "      LI = 2 ** M\n"
                                      "      LJ = 1\n"
                                      "      DO 30 L = 1, M, 2\n"
                                      "      LK = LJ\n"
                                      "      LJ = 2 * LK\n"
                                      "      LI = LI / 2\n"
                                      "      DO 20 I = 0, LI - 1\n"
                                      "      DO 10 K = 0, LK - 1\n"
                                      "      A(K + 1) = A(K + 1) + I\n"
                                      "   10 CONTINUE\n"
                                      "   20 CONTINUE\n" +
                                          std::string(c.last) + "\n   30 CONTINUE\n")}});
    // The steps of walk() are spelled out because the known values have to be put into the program
    // after the module is loaded and before it is walked. The map ties the module's number to "t",
    // the stem of its source file t.f.
    const int module = moduleNumber(d, "*main");
    loadModule(m, d, module, {}, 64.0);
    m.p.prog.known.emplace(KnownValues_readStatements(), std::map<int, std::string>{{module, "t"}});
    walkModule(m);
    EXPECT_EQ(m.p.lev.levelTimes[1].numIters, c.stages);
    EXPECT_EQ(m.p.lev.levelTimes[2].numIters, c.blocks);
    EXPECT_EQ(m.p.lev.levelTimes[3].numIters, c.inner);
}

// In SetAnotherWay LI is also decremented, so it no longer shrinks by halving alone: level 2 takes
// the whole mean extent of 64 instead of its root 8, and the stage loop counts 6, as with a single
// halving.
INSTANTIATE_TEST_SUITE_P(Table, Stages,
                         ::testing::Values(StageCase{"HalvedTwice", "      LI = LI / 2", 3, 8, 10},
                                           StageCase{"HalvedOnce", "      A(1) = 0", 6, 8, 10},
                                           StageCase{"SetAnotherWay", "      LI = LI - 1", 6, 64, 10}),
                         [](const auto& info) { return info.param.name; });

TEST_F(Levels, NoTripRuleWithDbnd) {
    Options options;
    // With the rule off, the same bounds that count 1 in the ZeroTrip case above count 0.
    options.minOneTrip = 0;
    walk(kIntegers, "      DO 10 I = 10, 1\n      M = 1\n   10 CONTINUE\n      N = M\n", options);
    EXPECT_EQ(Loop_count(m.p, 1), 0);
    // M is not surely assigned by a loop that may not run: its later use is exposed.
    EXPECT_EQ(m.p.lev.useRows[0][static_cast<std::size_t>(m.index("m"))], 1);
}

TEST_F(Levels, SubscriptBeyondTheExtentIsReported) {
    // The warning goes to stderr; the run goes on.
    testing::internal::CaptureStderr();
    walk(kIntegers, "      DO 10 I = 1, N\n      M = A(I) + A(I+200)\n   10 CONTINUE\n");
    // Fetching the text also ends the capture, so it has to follow the walk that prints the
    // warning.
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Possible subscript violation in array 'a'"), std::string::npos) << err;
    EXPECT_NE(err.find("3306"), std::string::npos) << err;
}

// Expected result of parsing one subscript text as a name plus a constant. A text that is not of
// that form is expected to give offset 0 along with its special base.
struct FormCase {
    const char* text;
    const char* base;  // "" constant, "-" not linear, else the name
    std::int32_t offset;
};

TEST_F(Levels, LinearForms) {
    // The program is only there to fill the name tables: Lin_parse returns a name's number, and
    // m.index supplies the expected one.
    walk("      INTEGER N, M\n      REAL X\n", "      N = 1\n");
    // At most one integer name and one constant are accepted, in either order. A factor, a negated
    // name, a second name, a second constant, a REAL name, an empty text and a constant beyond 32
    // bits are all rejected.
    const FormCase cases[] = {
        {"5", "", 5},   {"-5", "", -5},  {"n", "n", 0},   {"n+1", "n", 1},  {"n-1", "n", -1}, {"1+n", "n", 1},
        {"-1+n", "n", -1}, {"2*n", "-", 0}, {"n+m", "-", 0}, {"-n", "-", 0}, {"1-n", "-", 0},  {"n+1+1", "-", 0},
        {"x", "-", 0},  {"", "-", 0},    {"99999999999", "-", 0},
    };
    for (const FormCase& c : cases) {
        LinearForm f = Lin_parse(m.p, c.text);
        // Base 0 means a pure constant and kNoName means not linear, so "5" and "2*n" are told
        // apart by the base and not by the offset.
        const std::int32_t base = std::string(c.base).empty() ? 0 : std::string(c.base) == "-" ? kNoName : m.index(c.base);
        EXPECT_EQ(f.base, base) << c.text;
        EXPECT_EQ(f.offset, c.offset) << c.text;
    }
}

TEST_F(Levels, UnlabeledLoopsPairInnermostFirst) {
    walk(kIntegers,
         "      DO I = 1, 10\n"  // line 4
         "      DO M = 1, 10\n"
         "      A(M) = 0\n"
         "      END DO\n"        // line 7
         "      END DO\n");      // line 8
    // An ASSERT, since the entries are indexed right after and a shorter table would be read out
    // of bounds.
    ASSERT_EQ(m.p.lev.labelTable.size(), 2u);
    // A DO without a label gets one made from its line, here 100000 + 4. Table entries follow the
    // order of the DO statements, so entry 0 is the outer loop and belongs to loopInfo[1].
    EXPECT_EQ(m.p.lev.labelTable[0].label, 100004);
    EXPECT_EQ(m.p.lev.labelTable[0].line, 8);
    EXPECT_EQ(m.p.lev.labelTable[1].line, 7);
    EXPECT_EQ(m.p.lev.loopInfo[1].endLine, 8);
    EXPECT_EQ(m.p.lev.loopInfo[2].endLine, 7);
    EXPECT_EQ(m.p.lev.loopDepth, 0);
}

TEST_F(Levels, LabelledDoClosedByEndDoClosesOnce) {
    walk(kIntegers,
         "      DO I = 1, 10\n"       // line 4
         "      DO 10 M = 1, 10\n"
         "      A(M) = 0\n"
         "   10 END DO\n"             // line 7
         "      DO 20 WHILE (N .GT. 0)\n"
         "      N = N - 1\n"
         "   20 END DO\n"             // line 10
         "      END DO\n");           // line 11
    EXPECT_EQ(m.p.lev.loopInfo[1].endLine, 11);
    EXPECT_EQ(m.p.lev.loopInfo[2].endLine, 7);
    EXPECT_EQ(m.p.lev.loopInfo[3].endLine, 10);
    EXPECT_EQ(m.p.lev.loopDepth, 0);
    EXPECT_EQ(m.p.lev.levelCount, 3);
    // The inner loop filled A(1..10), folded into the outer loop and the module.
    EXPECT_EQ(section(0, "a", false), "0[1,10]");
}

TEST_F(Levels, TwoLoopsEndingAtOneLabelCloseInnermostFirst) {
    walk("      INTEGER I, J\n      REAL A(10, 5)\n",
         "      DO 10 I = 1, 10\n"
         "      DO 10 J = 1, 5\n"
         "      A(I, J) = 0\n"
         "   10 CONTINUE\n");
    EXPECT_EQ(m.p.lev.loopDepth, 0);
    // One CONTINUE closes two levels, so both record the same line. The inner one has to be folded
    // first, because its section passes through level 1 on the way to the module.
    EXPECT_EQ(m.p.lev.loopInfo[1].endLine, m.p.lev.loopInfo[2].endLine);
    // J's range folds into loop I, then I's into the module.
    EXPECT_EQ(section(1, "a", false), "i[0,0] 0[1,5]");
    EXPECT_EQ(section(0, "a", false), "0[1,10] 0[1,5]");
    EXPECT_EQ(m.p.lev.levelTimes[1].numIters, 10);
    EXPECT_EQ(m.p.lev.levelTimes[2].numIters, 5);
}

// Needs no database: the label table is built from hand-made statement records. The messages are
// registered first because the texts they print are what the test matches.
TEST(LabelTable, UnbalancedLoopsEndTheRun) {
    registerDanMessages();
    Dan p;
    auto ins = [](std::int32_t start, std::int32_t type, std::int32_t lab1, std::int32_t lab2) {
        InsRecord r;
        r.start = start;
        r.type = type;
        r.lab1 = lab1;
        r.lab2 = lab2;
        return r;
    };
    // One DO with two END DOs, and one DO followed by a plain statement and nothing that closes
    // it.
    const InsRecord tooMany[] = {ins(1, typeDo, 0, -1), ins(2, typeEndDo, 0, 0), ins(3, typeEndDo, 0, 0)};
    const InsRecord unfinished[] = {ins(1, typeDo, 0, -1), ins(2, 1, 0, 0)};
    // EXPECT_EXIT runs the call in a child process and checks its exit code and stderr, so ending
    // the run does not end the test program, and `p` is unchanged here for the second check.
    EXPECT_EXIT(Label_buildTable(p, tooMany), ::testing::ExitedWithCode(250), "0309 .*Too many ENDDOs");
    EXPECT_EXIT(Label_buildTable(p, unfinished), ::testing::ExitedWithCode(250), "0308 .*Unfinished DO");
}

TEST_F(Levels, GoToBeyondTheLoopLeavesIt) {
    walk(kIntegers,
         "      DO 10 I = 1, 10\n"                  // line 4
         "      IF (A(I) .GT. 0) GO TO 99\n"
         "      A(I) = 1\n"
         "   10 CONTINUE\n"                         // line 7
         "      N = 1\n"
         "   99 CONTINUE\n");                       // line 9
    const LoopInfo& info = m.p.lev.loopInfo[1];
    EXPECT_TRUE(info.exitFlag);
    EXPECT_EQ(info.reachLine, 9);
    // A loop that can be left early is recorded as modifying the control pseudo-name at its own
    // level, the same mark that EXIT and DO WHILE leave in the tests below.
    EXPECT_EQ(m.p.lev.modRows[1][static_cast<std::size_t>(Levels_control(m.p))], 1);
    // The bounds give 10 iterations and the early exit halves them. The mean extent is 1 in this
    // test, so it cannot be the source of the 5.
    EXPECT_EQ(m.p.lev.levelTimes[1].numIters, 5);
}

// Label 5 stands on the DO itself, so the jump starts the loop afresh instead of going on to the
// next iteration, and that counts as leaving it.
TEST_F(Levels, GoToBackToTheDoLeavesTheLoop) {
    walk(kIntegers,
         "    5 DO 10 I = 1, 10\n"   // line 4
         "      IF (A(I) .GT. 0) GO TO 5\n"
         "   10 CONTINUE\n");        // line 6
    EXPECT_TRUE(m.p.lev.loopInfo[1].exitFlag);
    EXPECT_GE(m.p.lev.loopInfo[1].reachLine, 6);
}

TEST_F(Levels, ReturnLeavesEveryLevel) {
    d = makeDatabase(scratch.path(), {{"t.f",
                                        "      SUBROUTINE S(A, N)\n"
                                        "      INTEGER I, N\n"
                                        "      REAL A(N)\n"
                                        "      DO 10 I = 1, N\n"
                                        "      IF (A(I) .LT. 0) RETURN\n"
                                        "   10 CONTINUE\n"
                                        "      END\n"}});
    // walk() loads the main program only, so the subroutine is looked up by its own name.
    loadModule(m, d, moduleNumber(d, "s"), {});
    walkModule(m);
    EXPECT_TRUE(m.p.lev.loopInfo[1].exitFlag);
    // Index 0 is the module: RETURN leaves it as well as the loop, unlike the GO TO and EXIT
    // cases.
    EXPECT_TRUE(m.p.lev.loopInfo[0].exitFlag);
}

TEST_F(Levels, ExitLeavesOnlyTheInnermostLoop) {
    walk(kIntegers,
         "      DO 20 I = 1, 10\n"
         "      DO 10 M = 1, 10\n"
         "      IF (A(M) .GT. 0) EXIT\n"
         "   10 END DO\n"
         "      N = I\n"
         "   20 CONTINUE\n");
    EXPECT_TRUE(m.p.lev.loopInfo[2].exitFlag);
    // The statement after the inner loop still runs in each outer iteration, so the outer loop
    // must stay unmarked.
    EXPECT_FALSE(m.p.lev.loopInfo[1].exitFlag);
    EXPECT_EQ(m.p.lev.modRows[2][static_cast<std::size_t>(Levels_control(m.p))], 1);
}

TEST_F(Levels, DoWhileConditionIsUsedByTheLoopAndNeverParallel) {
    walk("      INTEGER K, N\n      REAL A(10)\n",
         "      K = 1\n"
         "      DO WHILE (A(K) .GT. 0)\n"
         "      K = K + 1\n"
         "      END DO\n");
    const auto a = static_cast<std::size_t>(m.index("a"));
    EXPECT_EQ(m.p.lev.useRows[1][a], 1);
    // K changes inside the loop, so nothing is known of which element the condition reads, and the
    // section is the unknown one.
    EXPECT_EQ(section(1, "a", true), "1[0,0]");
    // The number of iterations hangs on a test made in each pass, so the loop is treated like one
    // with an exit even though it holds no jump.
    EXPECT_TRUE(m.p.lev.loopInfo[1].exitFlag);
    EXPECT_EQ(m.p.lev.modRows[1][static_cast<std::size_t>(Levels_control(m.p))], 1);
}

TEST_F(Levels, PragmaDoOutsideALoopAndTwiceInOne) {
    testing::internal::CaptureStderr();
    walk(kIntegers,
         "C$ZARN DO REPEATED(3)\n"
         "      DO 10 I = 1, 10\n"
         "C$ZARN DO REPEATED(7)\n"
         "C$ZARN DO REPEATED(8)\n"
         "   10 CONTINUE\n");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("2314"), std::string::npos) << err;
    EXPECT_NE(err.find("Pragma DO is not in DO loop. Pragma ignored."), std::string::npos) << err;
    EXPECT_NE(err.find("2315"), std::string::npos) << err;
    EXPECT_EQ(m.p.lev.levelTimes[1].numIters, 7);
}

// One loop body, or two, with the text section() should give for A once everything has been folded
// into the module.
struct FoldCase {
    const char* name;
    const char* body;
    const char* use;  // level 0 USE section of A
    const char* mod;  // level 0 MOD section of A
};

void PrintTo(const FoldCase& c, std::ostream* os) { *os << c.name; }

class Folds : public Levels, public ::testing::WithParamInterface<FoldCase> {};

TEST_P(Folds, IntoTheModule) {
    walk("      INTEGER I, J, N\n      REAL A(100), B(100)\n", GetParam().body);
    EXPECT_EQ(section(0, "a", true), GetParam().use);
    EXPECT_EQ(section(0, "a", false), GetParam().mod);
}

// Some folds traced: 1 to 10 by 4 visits 1, 5 and 9, so the upper bound is 9 and not 10. A(I+1)
// over 1 to N keeps the loop's own range, shifted by 1 at both ends, as "-1[1,1]". A(I) and A(J)
// in one statement have different bases and merge to unknown. READ counts its items as both used
// and written, so both columns are filled.
INSTANTIATE_TEST_SUITE_P(
    Table, Folds,
    ::testing::Values(
        FoldCase{"Constant", "      DO 10 I = 1, 10\n      B(I) = A(I)\n   10 CONTINUE\n", "0[1,10]", "none"},
        FoldCase{"LoopRange", "      DO 10 I = 1, N\n      B(I) = A(I+1)\n   10 CONTINUE\n", "-1[1,1]", "none"},
        FoldCase{"Downward", "      DO 10 I = 10, 1, -1\n      B(I) = A(I)\n   10 CONTINUE\n", "0[1,10]", "none"},
        FoldCase{"StepFour", "      DO 10 I = 1, 10, 4\n      A(I) = 0\n   10 CONTINUE\n", "0[1,9]", "0[1,9]"},
        FoldCase{"TwoNamesInOneStatement", "      DO 10 I = 1, 10\n      B(I) = A(I) + A(J)\n   10 CONTINUE\n",
                 "1[0,0]", "none"},
        // Written before it is read in every iteration: no use leaves the loop.
        FoldCase{"WrittenThenRead", "      DO 10 I = 1, 10\n      A(I) = 0\n      B(I) = A(I)\n   10 CONTINUE\n",
                 "none", "0[1,10]"},
        FoldCase{"ReadTwoElements", "      READ *, A(J), A(J+2)\n", "j[0,2]", "j[0,2]"},
        FoldCase{"WholeAfterElement", "      READ *, A(3), A\n", "1[3,3]", "1[3,3]"},
        // Two downward loops with the same bounds: the second reads one
        // element further at the start side, which the merged range keeps.
        FoldCase{"DownwardSiblings",
                 "      DO 10 I = N, 1, -1\n      B(I) = A(I)\n   10 CONTINUE\n"
                 "      DO 20 I = N, 1, -1\n      B(I) = A(I) + A(I+1)\n   20 CONTINUE\n",
                 "-1[1,0]", "none"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace zarn::dan::test
