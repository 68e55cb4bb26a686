// The parse of descriptor strings shared by the generator and the GUI: the
// one-line description shown to the user, a string that does not parse
// shown raw with the broken condition, and the generated texts asking for a
// name only where a text needs it.
#include "flow/stat/titem_parse.h"

#include <gtest/gtest.h>

#include <string>

namespace zarn {
namespace {

// A section low:up:step with an optional overlap, in the marks of the
// descriptor strings.
std::string sec(const std::string& low, const std::string& up, const std::string& step, const std::string& over = "") {
    std::string s = "\x11" + low + "\t" + up + "\t" + step;
    if (!over.empty()) s += "\x1a" + over + "\x1b";
    return s + "\x10";
}

struct DisplayCase {
    const char* what;
    std::string s1, s2, s3;
    std::string text;
    std::string error;
};

TEST(TitemDisplay, Texts) {
    const DisplayCase cases[] = {
        {"COMMON member", "_BLK@V(" + sec("1", "N", "1") + ")", "", "", "/BLK.V/( 1:N )", ""},
        {"step shown unless 1", "_BLK@V(" + sec("1", "N", "2") + ")", "", "", "/BLK.V/( 1:N:2 )", ""},
        {"two sections, overlap 0 hidden", "A(" + sec("a", "b", "1") + "\t" + sec("c", "d", "1", "0") + ")", "", "",
         "A( a:b, c:d )", ""},
        {"overlap shown", "A(" + sec("1", "N", "1", "2") + ")", "", "", "A( 1:N|2 )", ""},
        {"undetermined overlap", "A(" + sec("1", "N", "1", "*") + ")", "", "", "A( 1:N )", ""},
        {"name alone", "X", "", "", "X", ""},
        {"scalar subscript only", "A(3)", "", "", "A", ""},
        {"loop copy in sections", "A(" + sec("$", "$+1", "1", "$") + ")", "", "", "A( c1:c1+1|c1 )", ""},
        {"statement texts: TAB dropped, # kept, $ the copy", "S", "#\t= S", "S = #\t+ $", "S, #= S, S = #+ c1", ""},
        {"overlap group of the reference",
         "A($\x1a"
         "1\x1b)",
         "", "", "A", ""},
        {"unclosed overlap group",
         "A($\x1a"
         "1)",
         "", "", "A($^Z1)", "s1[i] == mark_over_end"},
        {"overlap group cut by a TAB",
         "A($\x1a"
         "1\t2\x1b)",
         "", "", "A($^Z1^I2^[)", "s1[i] == mark_over_end"},
        {"section without its up bound",
         "A(\x11"
         "1)",
         "x", "", "A(^Q1), x", "s1[i] == comma"},
        {"unclosed overlap of a section",
         "A(\x11"
         "1\tN\t1\x1a"
         "1)",
         "", "", "A(^Q1^IN^I1^Z1)", "s1[i] == mark_over_end && s1[++i] == mark_ind_end"},
        {"# in the reference", "A(#)", "", "", "A(#)", "strchr(ditem->str1, '#') == NULL"},
        {"section marks in a statement", "S", "T = \x11", "", "S, T = ^Q", "no section marks in str2 and str3"},
        {"member without its block mark", "BLK@V", "", "", "BLK@V", "*src == '_'"},
    };
    for (const DisplayCase& c : cases) {
        SCOPED_TRACE(c.what);
        const TitemDisplay shown = Titem_displayText(c.s1, c.s2, c.s3, [] { return std::string("c1"); });
        EXPECT_EQ(shown.text, c.text);
        EXPECT_EQ(shown.error, c.error);
    }
}

TEST(TitemParse, GeneratedTextsAskOnlyForTheNamesTheyUse) {
    int copies = 0, temps = 0;
    TitemNames names;
    names.loopCopy = [&] {
        ++copies;
        return std::string("cp");
    };
    names.partUp = [] { return std::string("pu"); };
    names.dimName = [](int k) { return "d" + std::to_string(k); };
    names.temp = [&] {
        ++temps;
        return std::string("tmp");
    };

    // No "$": the loop copy is never asked for.
    TitemTexts fixed;
    ASSERT_TRUE(
        Titem_parseTexts(fixed, "A(" + sec("1", "N", "1") + "\tK)", "#\tX = 1", "Y = #\t", TitemMode::generate, names));
    EXPECT_EQ(copies, 0);
    EXPECT_EQ(temps, 1);
    EXPECT_EQ(fixed.ref, "A(d1,K)");
    EXPECT_EQ(fixed.text2, "tmpX = 1");  // the TAB after "#" goes with it
    EXPECT_EQ(fixed.text3, "Y = A(d1,K)");
    EXPECT_TRUE(fixed.faults.empty());

    // A loop section: the copy in every bound, the part's upper bound in up1,
    // the reference's overlap group left out of the generated reference.
    TitemTexts loop;
    ASSERT_TRUE(Titem_parseTexts(loop,
                                 "A(" + sec("$", "$+4", "2", "1") +
                                     "\t$\x1a"
                                     "1\x1b)",
                                 "Z = \t", "", TitemMode::generate, names));
    ASSERT_EQ(loop.dims.size(), 1u);
    EXPECT_EQ(loop.dims[0].low, "cp");
    EXPECT_EQ(loop.dims[0].up, "cp+4");
    EXPECT_EQ(loop.dims[0].up1, "pu+4");
    EXPECT_EQ(loop.dims[0].step, "2");
    EXPECT_TRUE(loop.hasOver && loop.hasBigLoop);
    EXPECT_EQ(loop.ref, "A(d1,cp)");
    EXPECT_EQ(loop.text2, "Z = (d1,cp)");

    // A broken statement string is noted and the parse goes on to the next.
    TitemTexts broken;
    EXPECT_TRUE(Titem_parseTexts(broken, "S", "\x1a", "T = 1", TitemMode::generate, names));
    ASSERT_EQ(broken.faults.size(), 1u);
    EXPECT_EQ(broken.text3, "T = 1");
}

}  // namespace
}  // namespace zarn
