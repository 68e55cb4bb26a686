// The stage switches the GUI builds: the cases a user meets, and the same
// words as the command-line driver's own builders for the same settings file.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "xgui/core/switches.h"
#include "xgui/tests/support/driver_words.h"

namespace zarn::xgui {
namespace {

using test::Words;

// Checks the switch builders by comparing the exact words, in order, that each stage gets for
// given settings. The local helpers wrap settings and mode flags in a SwitchContext and return one
// stage's list; literal lists pin the chosen cases, and a last test compares whole settings with
// the driver's words. The install path holds a blank, so a builder that split or cut a path at
// blanks would fail the comparisons.
const std::string kInstall = "/opt/my zarn/";

// Defaults stand for an ordinary IDE run. Tests name just the flags they change, in declaration
// order as designated initializers require; the rest keep these values, so {.infoOnly = true}
// still has ide on.
struct Flags {
    bool ide = true;
    bool infoOnly = false;
    bool pragma = false;
    bool draft = false;
};

Words build(void (*builder)(const SwitchContext&, Switches&), const Settings& s, Flags f = {}) {
    SwitchContext context{s, kInstall, f.ide, f.infoOnly, f.pragma, f.draft};
    Switches syntax;
    // The syntax stage runs first, as it would before a later stage, but its words go to their own
    // list. The result then holds the tested builder's words alone.
    San_Switches(context, syntax);
    Switches out;
    builder(context, out);
    return out;
}

Words san(const Settings& s, Flags f = {}) {
    SwitchContext context{s, kInstall, f.ide, f.infoOnly, f.pragma, f.draft};
    Switches out;
    San_Switches(context, out);
    return out;
}

TEST(SwitchBuildersTest, DefaultsOfEveryStage) {
    const Settings s;
    const std::string profile = "-FS/opt/my zarn/fun.std/Generic/f77";
    // The default profile setting is expanded before it is glued to -FS. The install path already
    // ends in a slash, and the result has one slash before fun.std, not two.
    EXPECT_EQ(san(s), (Words{"-f", "-ide", "-m./tmp/", "-tg./par/", profile, "-cont17"}));
    EXPECT_EQ(build(Dan_Switches, s),
              (Words{"-f", "-ide", "-m./tmp/", "-tg./par/", profile, "-call", "-nosubrg", "-op1"}));
    EXPECT_EQ(build(Pan_Switches, s),
              (Words{"-f", "-ide", "-m./tmp/", "-tg./par/", profile, "-pioef", "-par", "-norw", "-op1", "-np8"}));
    EXPECT_EQ(build(Tan_Switches, s, {.infoOnly = true}),
              (Words{"-f", "-ide", "-m./tmp/", "-tg./par/", profile, "-an", "-fs", "-np8"}));
    EXPECT_EQ(build(Gen_Switches, s),
              (Words{"-f", "-ide", "-m./tmp/", "-tg./par/", profile, "-BLlibZARN.a", "-Fcf77", "-cu", "-ds", "-ps8",
                     "-ios65", "-Pn10", "-Pp10.000000", "-np8", "-npm1024"}));
    EXPECT_EQ(build(Mak_Switches, s),
              (Words{"-p", "./par/", "-fc", "f77", "-cc", "cc", "-cppc", "g++", "-ld", "f77", "-ar", "ar", "-arf", "rv",
                     "-ar:ranlib", "-name", "Makefile", "-inc+", "-lib-", "-cfg", "./par/Makefile.cfg"}));
}

TEST(SwitchBuildersTest, FlagsAndSettingsThatChangeTheWords) {
    Settings s;
    s.useDava = true;
    s.tm = true;
    // Two changes act together here: useDava is set and ide is off. The list then starts directly
    // with the -m word.
    EXPECT_EQ(san(s, {.ide = false})[0], "-m./tmp/") << "no -f and no -ide";
    const Words generator = build(Gen_Switches, s, {.ide = false, .pragma = true, .draft = true});
    // Compares the first eight words only, so the numeric switches further on are not checked
    // here.
    EXPECT_EQ(Words(generator.begin(), generator.begin() + 8),
              (Words{"-draft", "-m./tmp/", "-tg./par/", "-FS/opt/my zarn/fun.std/Generic/f77", "-BLlibZARN.a",
                     "-Fcf77", "-pioef", "-tms"}));
    // The information-only load: -an, and the generation switches the
    // model reader takes its figures from.
    const Words load = build(Gen_Switches, s, {.ide = false, .infoOnly = true});
    EXPECT_EQ(Words(load.begin(), load.begin() + 7),
              (Words{"-m./tmp/", "-tg./par/", "-an", "-FS/opt/my zarn/fun.std/Generic/f77", "-BLlibZARN.a",
                     "-Fcf77", "-tms"}));

    // Blanks stay inside their word; an empty part of def defines nothing.
    Settings m;
    m.targetDir = "$ZARN/out dir";
    m.ff = "-O2 -g";
    m.fc = "  ";
    // Cut at the commas this gives four parts: "A=1", an empty one, " B=2 " and two blanks. The
    // two with text each become a -D pair, and " B=2 " keeps its outer blanks.
    m.def = "A=1,, B=2 ,  ";
    const Words make = build(Mak_Switches, m);
    EXPECT_EQ(make[0], "-p");
    EXPECT_EQ(make[1], "/opt/my zarn/out dir");
    EXPECT_EQ(make[2], "-ff") << "a blank fc gives no -fc";
    EXPECT_EQ(make[3], "-O2 -g");
    const auto d = std::find(make.begin(), make.end(), "-D");
    // Must stop the test when -D is missing, since the next check reads four words from this
    // position.
    ASSERT_NE(d, make.end());
    EXPECT_EQ(Words(d, d + 4), (Words{"-D", "A=1", "-D", " B=2 "}));
    // The directory has no closing slash, so one is put in before Makefile.cfg, while the -p word
    // stays without it. The default "./par/" gets no second slash.
    EXPECT_EQ(Words(make.end() - 2, make.end()), (Words{"-cfg", "/opt/my zarn/out dir/Makefile.cfg"}));
    EXPECT_EQ(m.def, "A=1,, B=2 ,  ") << "the setting keeps its text";
}

// A changed setting keeps the database's results up to the last stage whose
// switches it leaves alike: the stage after it is where a make goes on.
TEST(SwitchBuildersTest, ASettingKeepsTheStagesBeforeTheFirstItChanges) {
    const Settings before;
    const struct {
        const char* what;
        std::function<void(Settings&)> change;
        int kept;
    } cases[] = {
        {"nothing", [](Settings&) {}, kCompletedBuild},
        {"the profile", [](Settings& s) { s.stdProf = "$ZARN/fun.std/Other/f77"; }, 0},
        {"the processor count", [](Settings& s) { s.np = 5; }, 2},
        {"the method", [](Settings& s) { s.oneSf = 1; }, 3},
        {"the maximal count", [](Settings& s) { s.npm = 64; }, 5},
        {"the Fortran flags", [](Settings& s) { s.ff = "-O2"; }, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh copy, so the changes do not add up. Taking np from 8 to 5
        // alters Pan's -np word but none of San's or Dan's, hence 2 stages kept; the profile is
        // already in San's words, hence 0.
        Settings after = before;
        c.change(after);
        EXPECT_EQ(Stages_Kept(before, after, kInstall), c.kept);
    }
}

TEST(SwitchBuildersTest, TextRoutines) {
    EXPECT_EQ(Expand_Install_Variable("$ZARN/fun.std/Generic/f77", "/i/"), "/i/fun.std/Generic/f77");
    // When both spellings occur, $ZARN is replaced and $(ZARN) stays as text, even though it comes
    // first. The next check shows $(ZARN) replaced when it stands alone.
    EXPECT_EQ(Expand_Install_Variable("$(ZARN)/lib $ZARN", "/i/"), "$(ZARN)/lib /i/");
    EXPECT_EQ(Expand_Install_Variable("x$(ZARN)y", "/i/"), "x/i/y");
    EXPECT_EQ(Expand_Install_Variable("plain", "/i/"), "plain");
    EXPECT_EQ(Profile_Triplet("/i/fun.std/Generic/f77"), "Generic/f77");
    // The result is the part after fun.std/, so a path that ends at fun.std, or has no such
    // directory, gives an empty string.
    EXPECT_EQ(Profile_Triplet("/i/fun.std"), "");
    EXPECT_EQ(Profile_Triplet("/i/profiles/x"), "");
    // A null pointer counts as blank. The cast fixes the argument's type as const char*, which a
    // bare nullptr would leave to overload resolution.
    EXPECT_TRUE(Is_Blank(static_cast<const char*>(nullptr)));
    EXPECT_TRUE(Is_Blank(" \t "));
    EXPECT_FALSE(Is_Blank(" x"));
}

TEST(SwitchBuildersTest, SameWordsAsTheDriverForTheSameSettingsFile) {
    struct Case {
        const char* name;
        std::function<void(Settings&)> change;
    };
    const Case cases[] = {
        {"defaults", [](Settings&) {}},
        {"virtual files, long lines, every analysis switch",
         [](Settings& s) {
             s.useDava = true;
             s.extend = true;
             s.nCont = 99;
             s.autosave = s.dbnd = s.subrg = s.round = true;
             s.call = false;
             s.op = 0;
         }},
        {"blocks only, no auto parallel, rw, DATAFLOW model",
         [](Settings& s) {
             s.parBlocks = 1;
             s.autoPar = false;
             s.rw = true;
             s.oneSf = 1;
             s.fs = false;
             s.np = 3;
         }},
        {"loops only, DYNAMIC model, every generator switch",
         [](Settings& s) {
             s.parBlocks = 2;
             s.oneSf = 2;
             s.tm = s.tmp = s.tmi = true;
             s.tms = false;
             s.cb = s.vm = s.vw = s.im = true;
             s.cu = s.ds = false;
             // These numbers differ from the defaults (8, 65, 10, 10 and 1024), so a side that
             // ignored one of them would produce a different word.
             s.ps = 2;
             s.ios = 7;
             s.Pn = 4;
             s.Pp = 33;
             s.npm = 64;
         }},
        {"paths and tools with blanks, Makefile settings",
         [](Settings& s) {
             // One directory ends in a slash and the other does not, so both ways of joining a
             // file name are compared.
             s.databaseDir = "$ZARN/data base/";
             s.targetDir = "/tmp/par dir";
             s.stdProf = "$ZARN/fun.std/PII-400-Linux/g77/mpi/lam";
             s.fc = "mpif77 -fno-second";
             s.ff = "-O2 -g";
             // An empty tool here and a blank cf below: both forms of "nothing set" have to be
             // treated alike by the two sides.
             s.cc = "";
             s.ld = "ld x";
             s.ldopt = true;
             s.ranlib = false;
             s.name = "GNUmakefile";
             // Holds an empty part, a part of blank and tab, and a trailing comma, beside a value
             // with a blank inside it.
             s.def = "A=1,,B=two words, \t,";
             s.cf = " ";
             s.inc = false;
             s.lib = true;
         }},
    };
    for (const Case& c : cases) {
        Settings settings;
        c.change(settings);
        test::expectSameWordsAsTheDriver(settings, kInstall, c.name);
    }
}

}  // namespace
}  // namespace zarn::xgui
