// Token streams of statement texts, with the stage's name tables set up so
// that names resolve to indices.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "testing/child.h"
#include "stage/msg.h"
#include "stage/names.h"
#include "stage/tokenizer.h"

namespace zarn {
namespace {

using Tokens = std::vector<std::pair<int, std::string>>;

// Collects (code, text) pairs up to tokEnd. The end itself is not stored, so a blank statement
// yields an empty list.
Tokens tokens(const std::string& statement, bool parameters = false) {
    Tok_setText(statement, 0);
    Tokens out;
    std::string buffer;
    for (int code; (code = parameters ? Tok_nextParam(buffer) : Tok_next(buffer)) != tokEnd;)
        out.emplace_back(code, buffer);
    return out;
}

// The name tables are shared state behind Stage_names(), so they are filled before each test and
// emptied after it.
class Tokenizer : public ::testing::Test {
protected:
    void SetUp() override {
        StageNames& names = Stage_names();
        // Slot 0 is also the answer for an unknown name, so a lookup of "_file" looks the same as
        // a miss.
        names.globals = {"_file", "_stop", "_main", "x"};   // 0..3
        names.globalIsCommon = {0, 0, 0, 0};
        // Locals are numbered on from the four globals: i is 4 + 0 = 4 and do10i is 4 + 4 = 8.
        names.locals = {"i", "n", "x", "%m", "do10i"};      // 4..8
    }
    void TearDown() override { Stage_names() = StageNames{}; }
};

TEST_F(Tokenizer, TableOfStatements) {
    struct Case {
        const char* text;
        Tokens expected;
    };
    // The number in a pair is a name index, or a negative token code. In "1.5D3" the D runs on
    // from the number, so the integer and real scanners both refuse it and 1, dot and 5 come out
    // as single-character operators before the name D3.
    const std::vector<Case> cases = {
        // Blanks separate nothing: the label and the variable join the DO.
        {"d o 1 0 i = 1 , n", {{8, "do10i"}, {-3, "="}, {-11, "1"}, {-3, ","}, {5, "n"}}},
        {"x**2", {{6, "x"}, {-3, "**"}, {-11, "2"}}},
        {"1.5d-3", {{-14, "1.5d-3"}}},
        {"1.e5", {{-14, "1.e5"}}},
        {"1 . 5 e + 1 0", {{-14, "1.5e+10"}}},
        {"1.", {{-14, "1."}}},
        {"1", {{-11, "1"}}},
        {"1 2 3+.5", {{-11, "123"}, {-3, "+"}, {-14, ".5"}}},
        {"1.5D3", {{-3, "1"}, {-3, "."}, {-3, "5"}, {0, "D3"}}},  // exponent letters are lower case only
        {"i.eq.n", {{4, "i"}, {-13, ".eq."}, {5, "n"}}},
        {"i . e q . n", {{4, "i"}, {-13, ".eq."}, {5, "n"}}},
        {"i.abcdefgh.n", {{4, "i"}, {-3, "."}, {0, "abcdefgh"}, {-3, "."}, {5, "n"}}},
        {"i.abcdefg.n", {{4, "i"}, {-13, ".abcdefg."}, {5, "n"}}},
        {"1.eq.n", {{-11, "1"}, {-13, ".eq."}, {5, "n"}}},
        {"2.5.lt.x", {{-14, "2.5"}, {-13, ".lt."}, {6, "x"}}},
        {"2hab,x", {{-12, "2"}, {-3, ","}, {6, "x"}}},
        {"2 h a b)", {{-12, "2"}, {0, "b"}, {-3, ")"}}},  // the two characters after h are " a"
        {"9hab", {{-12, "9"}}},                              // count past the end of the text
        {"'it''s'", {{-12, "'it'"}, {-12, "'s'"}}},
        {"\"a b\"//'c", {{-12, "\"a b\""}, {-3, "/"}, {-3, "/"}, {-12, "'c"}}},
        {"unknown+$x_1", {{0, "unknown"}, {-3, "+"}, {0, "$x_1"}}},
        {"12ab", {{-3, "1"}, {-3, "2"}, {0, "ab"}}},
        {"   ", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(tokens(c.text), c.expected) << "statement: " << c.text;
}

TEST_F(Tokenizer, LookupPrefersLocalsAndParameterFormMatchesOnlyInParamMode) {
    EXPECT_EQ(Tok_lookup("x"), 6);  // the local x hides the global x
    EXPECT_EQ(Tok_lookup("_main"), 2);
    EXPECT_EQ(Tok_lookup("X"), 0);  // case-sensitive
    EXPECT_EQ(Tok_lookup("m"), 0);
    // "%m" is local slot 3, hence 4 + 3 = 7; the percent sign is skipped just in the parameter
    // form.
    EXPECT_EQ(Tok_lookupParam("m"), 7);
    EXPECT_EQ(tokens("m+1", true), (Tokens{{7, "m"}, {-3, "+"}, {-11, "1"}}));
}

TEST_F(Tokenizer, StartPositionAndOwnBuffer) {
    // Position 6 is the i after "do 10 ", so the label is never scanned.
    Tok_setText("do 10 i=1,n", 6);
    int code = 0;
    // This call also sets code, so it has to come before the check of code.
    EXPECT_EQ(Tok_nextText(code), "i");
    EXPECT_EQ(code, 4);
    while (code != tokEnd) Tok_nextText(code);
    EXPECT_EQ(Tok_nextText(code), "");
    EXPECT_EQ(code, tokEnd);
}

TEST_F(Tokenizer, OverlongIntegerIsACodedFatalMessage) {
    // The fatal message ends the process, so the scan runs in a child whose status and error text
    // can be examined.
    auto run = test::runChild([] {
        Msg_setProgram(MsgProgram{});
        // 258 digits are one over the limit. The "+" does not run on from the number, so the
        // scanner gets as far as its length check.
        Tok_setText(std::string(258, '7') + "+1", 0);
        std::string buffer;
        Tok_next(buffer);
    });
    EXPECT_EQ(run.status, -6);
    EXPECT_EQ(run.err, "0014 : **Fatal** Too long character constant\n");
    // The longest accepted integer, 257 digits, must come back whole.
    auto ok = test::runChild([] {
        Tok_setText(std::string(257, '7'), 0);
        std::string buffer;
        int code = Tok_next(buffer);
        std::printf("%d %zu", code, buffer.size());
    });
    EXPECT_EQ(ok.out, "-11 257");
}

// Parentheses inside character constants of either quote do not count; a
// text that ends first has no closing one.
TEST(ClosingParenthesis, SkipsCharacterConstants) {
    // The inner pair takes the depth to 2 and back to 1; the parenthesis at index 12 brings it to
    // 0, giving 13.
    EXPECT_EQ(Tok_closingParenthesis("if(a(1).gt.b)x=1", 2), 13u);
    EXPECT_EQ(Tok_closingParenthesis("if(c.eq.')')stop", 2), 12u);
    EXPECT_EQ(Tok_closingParenthesis("f(\"((\",')')", 1), 11u);
    EXPECT_EQ(Tok_closingParenthesis("if((a)", 2), std::string_view::npos);
    // The open quote swallows the parenthesis, so the depth stays at 1.
    EXPECT_EQ(Tok_closingParenthesis("x(')", 1), std::string_view::npos);
}

}  // namespace
}  // namespace zarn
