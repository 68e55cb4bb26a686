// Integer folding, PARAMETER chains, linear forms, expression texts and
// string chunks of the expression store.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "san/core/expression_depth.h"
#include "san/core/fold.h"
#include "san/core/tests/support.h"
#include "san/tests/support.h"

namespace zarn::test {
namespace {

// The first of the usual places that holds the program, or empty.
std::string findProgram(const std::string& name) {
    // The directories are tried in this order and PATH is not consulted, so a program installed
    // elsewhere counts as absent.
    for (const char* dir : {"/usr/bin/", "/usr/local/bin/", "/bin/"}) {
        std::string path = std::string(dir) + name;
        if (::access(path.c_str(), X_OK) == 0) return path;
    }
    return {};
}

// PARAMETER chains whose values a Fortran compiler computes at compile time;
// wrapping is what the compiler gives with range checks off.
const std::vector<std::pair<std::string, std::string>> kChain = {
    {"n", "10"},
    {"m", "n*2"},
    {"k", "m**3 - n/3"},
    {"l", "-k/7"},
    {"mx", "2147483647"},
    {"mn", "-mx - 1"},
    {"w", "mx + n"},
    {"p", "65536*65536 + 7"},
    {"q", "3**21"},
    {"q2", "(-3)**15"},
    {"z", "0**0"},
    {"r", "-7/2"},
    {"r2", "7/(-2)"},
    {"t", "2**30*4"},
    {"u", "-mn"},
    {"v", "mn*(-1)"},
    {"e", "(m - n*2)**0"},
    {"b", "2**31"},
    {"c", "(n + m)*(k - l)/(n - 3)"},
};

// Returns the folded values in the order of kChain, which lets the caller compare by index. A
// value that fails to fold is reported and entered as 0, so that the later entries keep their
// places.
std::vector<std::int32_t> foldChain(FrontRun& run) {
    std::vector<std::int32_t> values;
    // All values are attached before any is folded, because folding a name follows its expression
    // to the names inside it: l needs k, which needs m and n.
    for (const auto& [name, text] : kChain) setParameterValue(run.s, lookupName(run.s, name), expr(run.s, text));
    for (const auto& [name, text] : kChain) {
        // With n = 10 and m = 20, k is 8000 - 3 = 7997 and l is -7997/7 = -1142, since division
        // truncates toward zero. Results wrap to 32 bits: 65536*65536 becomes 0, so p is 7, and
        // 2**31 becomes -2147483648.
        auto v = foldInt(run.s, newNameRef(run.s, lookupName(run.s, name), 0, 0));
        EXPECT_TRUE(v.has_value()) << name << " = " << text;
        values.push_back(v.value_or(0));
    }
    return values;
}

// Folds the chain, then has gfortran compile and print the same PARAMETER statements and compares
// the two lists value by value. The test fails, rather than being skipped, when the compiler is
// absent.
TEST(CoreFold, ParameterChainMatchesFortranCompiler) {
    FrontRun run;
    std::vector<std::int32_t> ours = foldChain(run);
    EXPECT_TRUE(run.sink.messages.empty());

    std::string compiler = findProgram("gfortran");
    ASSERT_FALSE(compiler.empty()) << "gfortran is not installed";
    // The process id keeps test processes that run at the same time out of each other's directory.
    auto dir = std::filesystem::temp_directory_path() / ("core_fold_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream src(dir / "chain.f");
    // Fixed source form needs six blanks before a statement. Names such as w, p and q would be
    // REAL by default, so all of them are declared INTEGER. The declaration is one line of 55
    // columns; a longer chain must stay within the 72 columns that fixed form reads.
    src << "      PROGRAM CHAIN\n      INTEGER ";
    for (std::size_t i = 0; i < kChain.size(); ++i) src << (i ? "," : "") << kChain[i].first;
    src << "\n";
    // Fortran requires a named constant to be defined before it is used in another, so the order
    // of kChain matters here.
    for (const auto& [name, text] : kChain) src << "      PARAMETER (" << name << " = " << text << ")\n";
    for (const auto& [name, text] : kChain) src << "      PRINT '(I0)', " << name << "\n";
    src << "      END\n";
    // Closing flushes the source to disk before the compiler opens it.
    src.close();
    std::string exe = (dir / "chain").string();
    // Without -fno-range-check the compiler would reject the entries that overflow, such as 2**31,
    // instead of wrapping them.
    RunResult compiled = runIn(dir, {compiler, "-std=legacy", "-fno-range-check", "-w", "chain.f", "-o", exe});
    ASSERT_EQ(compiled.status, 0) << compiled.output;
    RunResult ran = runIn(dir, {exe});
    ASSERT_EQ(ran.status, 0) << ran.output;
    std::istringstream out(ran.output);
    for (std::size_t i = 0; i < kChain.size(); ++i) {
        // The printed value is read into a wider type, so a number outside 32 bits would show up
        // as a mismatch and not as a failed read.
        long long expected = 0;
        ASSERT_TRUE(out >> expected);
        EXPECT_EQ(ours[i], expected) << kChain[i].first << " = " << kChain[i].second;
    }
    // A failed ASSERT returns before this line and leaves the directory in place.
    std::filesystem::remove_all(dir);
}

TEST(CoreFold, NotConstantCases) {
    FrontRun run;
    // With np = 4 the divisor of np/(np - 4) is zero only after the PARAMETER has been replaced by
    // its value.
    setParameterValue(run.s, lookupName(run.s, "np"), expr(run.s, "4"));
    // Each: text, whether a warning about the division is expected.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"2**(-1)", false}, {"7/0", true},          {"(-2147483647 - 1)/(-1)", true}, {"x + 1", false},
        {"f(1)", false},    {"np/(np - 4)", true},
    };
    // Only divisions warn. The quotient of (-2147483647 - 1)/(-1) would be 2147483648, one more
    // than 32 bits can hold, so it is treated like a division by zero. A negative power, a plain
    // variable and a function reference are silently not constant.
    for (const auto& [text, warns] : cases) {
        // The run is shared by all cases, so earlier messages are dropped to let the count below
        // apply to one expression.
        run.sink.messages.clear();
        EXPECT_FALSE(foldInt(run.s, expr(run.s, text)).has_value()) << text;
        ASSERT_EQ(run.sink.messages.size(), warns ? 1u : 0u) << text;
        if (warns) {
            EXPECT_EQ(run.sink.messages[0].code, "32144");
        }
    }
    // Logical, relational and text nodes are never integer constants.
    std::int32_t one = newIntConst(run.s, 1);
    EXPECT_FALSE(foldInt(run.s, newOperator(run.s, opEq, one, one)));
    EXPECT_FALSE(foldInt(run.s, newTextConst(run.s, "1", constCharacter)));
}

TEST(CoreFold, ParameterCycleAndDepth) {
    FrontRun run;
    std::int32_t n = lookupName(run.s, "n"), m = lookupName(run.s, "m");
    // The value of n refers to m and the value of m refers back to n, so folding either one would
    // never end without the cycle check.
    setParameterValue(run.s, n, expr(run.s, "m + 1"));
    setParameterValue(run.s, m, expr(run.s, "n"));
    run.s.diag.setPosition("cyc.f", 3);
    EXPECT_FALSE(foldInt(run.s, newNameRef(run.s, n, 0, 0)));
    ASSERT_EQ(run.sink.codes(), std::vector<std::string>{"2254"});
    EXPECT_EQ(run.sink.messages[0].file, "cyc.f");
    EXPECT_EQ(run.sink.messages[0].line, 3);
    // The stack of PARAMETER names being folded must be unwound on failure too, or a later fold
    // would start with stale entries.
    EXPECT_TRUE(run.s.parameterStack.empty());

    // A chain of 30 PARAMETER links folds; one more is too deep.
    FrontRun deep;
    setParameterValue(deep.s, lookupName(deep.s, "p0"), expr(deep.s, "1"));
    // Each link adds 1 to the one before, so p29 passes through the 30 names p29 to p0 and has the
    // value 30. Storing p30 and p31 raises nothing; the depth is reported when p30 is folded.
    for (int i = 1; i <= 31; ++i)
        setParameterValue(deep.s, lookupName(deep.s, "p" + std::to_string(i)),
                          expr(deep.s, "p" + std::to_string(i - 1) + " + 1"));
    EXPECT_EQ(foldInt(deep.s, expr(deep.s, "p29")), 30);
    EXPECT_TRUE(deep.sink.messages.empty());
    EXPECT_FALSE(foldInt(deep.s, expr(deep.s, "p30")));
    EXPECT_EQ(deep.sink.codes(), std::vector<std::string>{"2253"});
}

// Compares the power function with the folded ** operator, so the two cannot drift apart. The
// pairs cover 0**0, both signs of -1 and wrapping results: 2**31 gives -2147483648 and 3**21 gives
// 1870418611.
TEST(CoreFold, IntPowerAgreesWithFolding) {
    FrontRun run;
    for (auto [base, exponent] : {std::pair{0, 0}, {0, 3}, {1, 50}, {-1, 7}, {-1, 8}, {2, 31}, {3, 21}, {-3, 15}, {7, 0}}) {
        auto folded = foldInt(run.s, newOperator(run.s, opPower, newIntConst(run.s, base), newIntConst(run.s, exponent)));
        ASSERT_TRUE(folded);
        EXPECT_EQ(intPower(base, exponent), *folded) << base << "**" << exponent;
    }
    EXPECT_EQ(intPower(0, 0), 1);
}

TEST(CoreFold, LinearForms) {
    FrontRun run;
    setParameterValue(run.s, lookupName(run.s, "np"), expr(run.s, "5"));
    std::int32_t i = lookupName(run.s, "i");
    // A form holds a name, its factor and a constant, with name 0 when no variable is left. With
    // np = 5, -(i*np - 2) becomes -5*i + 2. Powers stay linear only in special cases: i**1 is i,
    // and 0**i and 1**i are taken as 0 and 1 whatever i is. Two different names, or i/2 with its
    // truncation, give no form.
    const std::vector<std::pair<std::string, std::optional<LinearForm>>> cases = {
        {"2*i + 3", LinearForm{i, 2, 3}},
        {"i - i + 4", LinearForm{0, 0, 4}},
        {"i*j", std::nullopt},
        {"i**1", LinearForm{i, 1, 0}},
        {"(i+1)**2", std::nullopt},
        {"3**2", LinearForm{0, 0, 9}},
        {"i**0", LinearForm{0, 0, 1}},
        {"0**i", LinearForm{0, 0, 0}},
        {"1**i", LinearForm{0, 0, 1}},
        {"2**i", std::nullopt},
        {"-(i*np - 2)", LinearForm{i, -5, 2}},
        {"i + j", std::nullopt},
        {"i/2", std::nullopt},
        {"a(i) + 1", std::nullopt},
        {"2**(-1)", std::nullopt},
        {"0**0", LinearForm{0, 0, 1}},
    };
    for (const auto& [text, expected] : cases) {
        // The declaration has to come before the text is parsed, since it makes a(i) an array
        // element instead of a function reference.
        if (text == "a(i) + 1") setDimensions(run.s, lookupName(run.s, "a"), {{0, newIntConst(run.s, 9)}});
        EXPECT_EQ(linearForm(run.s, expr(run.s, text)), expected) << text;
    }
}

TEST(CoreFold, ExpressionTexts) {
    FrontRun run;
    // With x declared as an array, x(i+1) is parsed as an array element.
    setDimensions(run.s, lookupName(run.s, "x"), {{0, newIntConst(run.s, 9)}});
    EXPECT_EQ(exprText(run.s, expr(run.s, "x(i+1) * (y - z)")), "x(i+1)*(y-z)");
    // Blanks are dropped and an operator inside another one gets parentheses, whether or not
    // precedence needs them. The outermost operator gets none.
    EXPECT_EQ(exprText(run.s, expr(run.s, "x + y*z")), "x+(y*z)");
    EXPECT_EQ(exprText(run.s, expr(run.s, "-(a + b)")), "-(a+b)");
    EXPECT_EQ(exprText(run.s, expr(run.s, "g() + f(a, b)")), "g()+f(a,b)");
    // Substring with an omitted lower bound, logical and text nodes.
    std::int32_t c = lookupName(run.s, "c");
    // A substring is a list of two cells, lower bound then upper bound. The 0 in the first cell is
    // the omitted bound, so the text shows (:4).
    std::int32_t sub = newCell(run.s, 0, newCell(run.s, newIntConst(run.s, 4), 0));
    std::int32_t ref = newNameRefRaw(run.s, c, 0, sub);
    std::int32_t text = newTextConst(run.s, "ab", constCharacter);
    EXPECT_EQ(exprText(run.s, newOperator(run.s, opEq, ref, text)), "c(:4).eq.'ab'");
    // A character constant is stored as its value and written back quoted.
    EXPECT_EQ(exprText(run.s, newOperator(run.s, opEq, ref, newTextConst(run.s, "it's", constCharacter))),
              "c(:4).eq.'it''s'");
    EXPECT_EQ(exprText(run.s, newOperator(run.s, opNot, newOperator(run.s, opOr, ref, ref), 0)), ".not.(c(:4).or.c(:4))");
    EXPECT_EQ(exprText(run.s, newComplexConst(run.s, newTextConst(run.s, "1.0", constReal), newIntConst(run.s, 2))),
              "(1.0,2)");
}

TEST(CoreFold, LongExpressionTextIsWholeAndDeepNestingFatal) {
    FrontRun run;
    std::string sum = "a0";
    for (int i = 1; i < 80; ++i) sum += " + a" + std::to_string(i);
    std::string text = exprText(run.s, expr(run.s, sum));
    // The 80 names take 230 characters and the 79 plus signs bring the text to at least 309, so a
    // text cut at 300 would be noticed.
    EXPECT_GT(text.size(), 300u);
    EXPECT_NE(text.find("+a79"), std::string::npos);
    EXPECT_TRUE(run.sink.codes().empty());
    // A sum of more terms than the walks may nest.
    std::string deep = "a0";
    // Addition groups to the left, so every further term puts the earlier ones a level deeper. The
    // loop nests kMaxExpressionDepth operators.
    for (int i = 1; i <= kMaxExpressionDepth; ++i) deep += " + a0";
    EXPECT_THROW(exprText(run.s, expr(run.s, deep)), FatalStop);
    EXPECT_EQ(run.sink.codes().back(), "12146");
    // Index 0 means no node, and folding it is an internal error rather than a value that is not
    // constant.
    EXPECT_THROW(foldInt(run.s, 0), FatalStop);
    EXPECT_EQ(run.sink.codes().back(), "12138");
}

TEST(CoreFold, TextChunks) {
    FrontRun run;
    // A chunk holds 50 characters: 50 fit in one, 51 need two and 101 need three. An empty text
    // takes no chunk.
    for (auto [length, chunks] : {std::pair{0, 0}, {1, 1}, {50, 1}, {51, 2}, {100, 2}, {101, 3}}) {
        std::string text;
        // The letters repeat every 26 characters, which does not divide 50, so the second chunk
        // starts with y and not a. Chunks read in the wrong order would therefore change the text.
        for (int i = 0; i < length; ++i) text += static_cast<char>('a' + i % 26);
        std::int32_t before = run.s.ws().nextFree(StoreArray::chunk);
        std::int32_t node = newTextConst(run.s, text, constCharacter);
        ExprNode n = exprNode(run.s, node);
        // For a text node, b is the number of chunks and c the index of the first. The chunks are
        // taken in one run from the next free slot, and c stays 0 for an empty text.
        EXPECT_EQ(n.b, chunks) << length;
        EXPECT_EQ(n.c, chunks ? before : 0) << length;
        EXPECT_EQ(run.s.ws().nextFree(StoreArray::chunk) - before, chunks);
        EXPECT_EQ(textOf(run.s, node), text);
    }
}

}  // namespace
}  // namespace zarn::test
