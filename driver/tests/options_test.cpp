// Command-line parsing: what each option sets, and which values and unknown
// options are refused with which coded message.
#include <gtest/gtest.h>

#include <functional>

#include "driver/options.h"
#include "driver/tests/support.h"

namespace zarn {
namespace {

using test::TempDir;

// Builds a command line behind the program name "zarn", runs the parser over it into a fresh
// DriverState and returns that state. Accepted arguments are judged by the fields they leave
// behind. Refused ones never get that far: the parser ends the process, so those rows run in a
// child whose exit code and stderr are matched. The argv entries point into the strings of args,
// which must outlive the parser call.
DriverState parse(const std::vector<std::string>& args) {
    std::vector<const char*> argv{"zarn"};
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    DriverState state;
    parseDriverOptions(state, static_cast<int>(argv.size()), argv.data());
    return state;
}

// One row of accepted arguments. The check is a function rather than an expected state, so a row
// names just the fields it cares about.
struct ParseCase {
    std::vector<std::string> args;
    std::function<void(const DriverState&)> check;
};

TEST(DriverOptionsTest, OptionsSetTheirFields) {
    // Order matters within a row but not between rows, since each row starts from defaults. The
    // -npm16 row also pins the default np of 8. oneSf does not hold the digit of its option: -2sf
    // stores 1, and a later -1sf replaces that with 2.
    const ParseCase cases[] = {
        {{"-npm16"}, [](const DriverState& s) { EXPECT_EQ(s.options.npm, 16); EXPECT_EQ(s.options.np, 8); }},
        // The maximal count allows the count whichever comes first.
        {{"-np2000", "-npm4096"}, [](const DriverState& s) { EXPECT_EQ(s.options.np, 2000); }},
        {{"-npm4096", "-np4096"}, [](const DriverState& s) { EXPECT_EQ(s.options.np, 4096); }},
        {{"-np4"}, [](const DriverState& s) { EXPECT_EQ(s.options.np, 4); }},
        {{"-op0"}, [](const DriverState& s) { EXPECT_EQ(s.options.op, 0); }},
        {{"-Pp0.7", "-Pn3"},
         [](const DriverState& s) { EXPECT_FLOAT_EQ(s.options.Pp, 0.7f); EXPECT_EQ(s.options.Pn, 3); }},
        {{"-pioef"},
         [](const DriverState& s) { EXPECT_TRUE(s.options.pio && s.options.pioe && s.options.piof); }},
        {{"-pio"}, [](const DriverState& s) { EXPECT_TRUE(s.options.pio && !s.options.pioe && !s.options.piof); }},
        {{"-tmps"},
         [](const DriverState& s) {
             // Letters after -tm act as separate switches: p and s turn on tmp and tms, while tmi
             // stays off because no i was given.
             EXPECT_TRUE(s.options.tm && s.options.tmp && s.options.tms);
             EXPECT_FALSE(s.options.tmi);
         }},
        {{"-ls", "-full"},
         [](const DriverState& s) {
             EXPECT_TRUE(s.options.full && s.options.info);
             // The report choice is kept as the argument's own text, dash included.
             EXPECT_EQ(s.scheduleReport, "-ls");
         }},
        {{"-2sf"}, [](const DriverState& s) { EXPECT_EQ(s.options.oneSf, 1); }},
        {{"-subrg", "-nosubrg"}, [](const DriverState& s) { EXPECT_FALSE(s.options.subrg); }},
        {{"-2sf", "-1sf"}, [](const DriverState& s) { EXPECT_EQ(s.options.oneSf, 2); }},
        {{"-ds-", "-nopar", "-rw", "-frm"},
         [](const DriverState& s) {
             EXPECT_FALSE(s.options.ds);
             EXPECT_FALSE(s.options.autoPar);
             EXPECT_TRUE(s.options.rw);
             // The row with -frm expects 1 here and the row with -loop expects 2.
             EXPECT_EQ(s.options.parBlocks, 1);
         }},
        {{"-loop", "-subrg", "-savetmp", "-an", "-ps16", "-ios128", "-cont0", "-op0"},
         [](const DriverState& s) {
             EXPECT_EQ(s.options.parBlocks, 2);
             EXPECT_TRUE(s.options.subrg && s.options.savetmp && s.analyseOnly);
             EXPECT_EQ(s.options.ps, 16);
             EXPECT_EQ(s.options.ios, 128);
             // Zero is a legal value for -cont, unlike -ps and -ios; the refused rows put the
             // bounds just outside at -1 and 101.
             EXPECT_EQ(s.options.nCont, 0);
             EXPECT_EQ(s.options.op, 0);
         }},
        {{"-mdb dir", "-tgout", "-FSprof", "-Fcgfortran", "-f"},
         [](const DriverState& s) {
             // The value is everything after the -m prefix, so a blank inside one argument belongs
             // to the directory name.
             EXPECT_EQ(s.options.databaseDir, "db dir");
             EXPECT_EQ(s.options.targetDir, "out");
             EXPECT_EQ(s.options.stdProf, "prof");
             EXPECT_EQ(s.options.fc, "gfortran");
             EXPECT_FALSE(s.options.useDava);
         }},
        {{"&first.prj", "&second.prj", "-debug3", "-profile2"},
         [](const DriverState& s) {
             // The last list given wins, and its leading & is not part of the stored name.
             EXPECT_EQ(s.projectListName, "second.prj");
             // Both -debug3 and -profile2 are accepted, yet the profile number is expected to be 0
             // rather than 2.
             EXPECT_EQ(s.profileNumber, 0);
         }},
    };
    for (const ParseCase& c : cases) {
        // The checks are lambdas inside the table, so the trace is what ties a failure to its
        // arguments.
        SCOPED_TRACE(testing::PrintToString(c.args));
        c.check(parse(c.args));
    }
}

TEST(DriverOptionsTest, FileArgumentsAreSortedByKind) {
    TempDir dir;
    // The sources have to exist, because a missing one is refused with 2103; empty contents are
    // enough, as parsing goes by the name.
    for (const char* name : {"a.F", "b.FOR", "c.f77", "d.f", "p.xzp", "q.xzp"}) test::writeText(dir.file(name), "");
    const DriverState state =
        parse({dir.file("a.F"), dir.file("p.xzp"), dir.file("b.FOR"), dir.file("c.f77"), dir.file("q.xzp"), dir.file("d.f")});
    // Sources keep their command-line order, with the .xzp arguments taken out from between them.
    EXPECT_EQ(state.commandLineFiles,
              (std::vector<std::string>{dir.file("a.F"), dir.file("b.FOR"), dir.file("c.f77"), dir.file("d.f")}));
    // As with project lists, the second .xzp replaces the first.
    EXPECT_EQ(state.xzpFile, dir.file("q.xzp"));
    EXPECT_TRUE(state.projectListName.empty());
}

struct RefusedCase {
    std::vector<std::string> args;
    // Searched for anywhere in the child's stderr. A leading ^ ties it to the start of that
    // output, which proves that no other message came first.
    const char* line;  // regular expression for the message line
};

// GoogleTest runs suites whose names end in DeathTest before the others, so that their child
// processes start before other tests can leave threads behind.
TEST(DriverOptionsDeathTest, BadValuesEndTheDriverWithACodedMessage) {
    TempDir dir;
    // These files exist so that the refusal is about their kind and not 2103 for a missing file.
    // list.PRJ and list.prj differ only in case, which needs a case-sensitive file system: the
    // first gets 2104, the second 2133 with the & form suggested.
    test::writeText(dir.file("prog.c"), "");
    test::writeText(dir.file("list.PRJ"), "");
    test::writeText(dir.file("list.prj"), "");
    // The limit is checked against the final pair of values, whichever option came first. That is
    // why -npm4 alone reports 8: the default count of 8 exceeds the new maximum of 4.
    const RefusedCase cases[] = {
        {{"-np1"}, "2105 : \\*\\*Error\\*\\* Illegal processor's number: 1 - for parallel system"},
        {{"-npm1"}, "2105 : \\*\\*Error\\*\\* Illegal processor's number: 1 - for parallel system"},
        // Above the maximal count: the default 1024, or the one given before or after it.
        {{"-np999999"}, "2105 : \\*\\*Error\\*\\* Illegal processor's number: 999999 - for parallel system"},
        {{"-np1025"}, "2105 : .* Illegal processor's number: 1025 "},
        {{"-npm16", "-np17"}, "2105 : .* Illegal processor's number: 17 "},
        {{"-np17", "-npm16"}, "2105 : .* Illegal processor's number: 17 "},
        {{"-npm4"}, "2105 : .* Illegal processor's number: 8 "},
        {{"-Pp0"}, "2122 : \\*\\*Error\\*\\* Wrong number of pragmas: -Pp<\\(float\\)N> = 0\\.000000\\. N must be"},
        {{"-Pp101"}, "2122 : \\*\\*Error\\*\\* Wrong number of pragmas: -Pp<\\(float\\)N> = 101\\.000000"},
        {{"-Ppnan"}, "2122 : "},
        {{"-Pn0"}, "2121 : \\*\\*Error\\*\\* Wrong number of pragmas: -Pn<\\(int\\)N> = 0\\. N must be N >= 1 \\."},
        {{"-ps0"}, "2124 : \\*\\*Error\\*\\* Wrong number of maximal packet size: -ps<\\(int\\)N> = 0\\."},
        {{"-ios0"}, "2125 : \\*\\*Error\\*\\* Wrong number for I/O buffer size: -ios<\\(int\\)N> = 0\\."},
        {{"-np8x"}, "2128 : \\*\\*Error\\*\\* Wrong number in option: -np8x\n"},
        {{"-np99999999999"}, "2128 : \\*\\*Error\\*\\* Wrong number in option: -np99999999999\n"},
        {{"-Pp0.7x"}, "2128 : \\*\\*Error\\*\\* Wrong number in option: -Pp0\\.7x\n"},
        {{"-cont"}, "2128 : \\*\\*Error\\*\\* Wrong number in option: -cont\n"},
        {{"-cont101"}, "2128 : \\*\\*Error\\*\\* Wrong number in option: -cont101\n"},
        {{"-cont-1"}, "2128 : \\*\\*Error\\*\\* Wrong number in option: -cont-1\n"},
        {{"-opt"}, "2128 : \\*\\*Error\\*\\* Wrong number in option: -opt\n"},
        // The optimization level is 0 or 1, as the usage and the options dialog say.
        {{"-op7"}, "2128 : \\*\\*Error\\*\\* Wrong number in option: -op7\n"},
        {{dir.file("prog.c")}, "2104 : \\*\\*Error\\*\\* file .*/prog\\.c is not Fortran or project filename"},
        {{dir.file("list.PRJ")}, "2104 : \\*\\*Error\\*\\* file .*/list\\.PRJ is not Fortran"},
        {{dir.file("missing.f")}, "2103 : \\*\\*Error\\*\\* Unable to open file: .*/missing\\.f\n"},
        // Arguments that would otherwise be dropped without a word.
        {{"&heat.f", "sweep.f"}, "2104 : \\*\\*Error\\*\\* file &heat\\.f is not Fortran or project filename\n"},
        {{"&"}, "2104 : \\*\\*Error\\*\\* file & is not Fortran"},
        {{dir.file("list.prj")}, "2133 : \\*\\*Error\\*\\* Project list .*/list\\.prj must be named with a leading &: "
                                 "'&.*/list\\.prj'\n"},
        {{"-xyz", "-np1"}, "^2105 : "},  // a bad value is named before the unknown options
        // A misspelt option would otherwise be dropped and the run go on
        // without it: one message names every unknown argument.
        {{"-savtmp"}, "^2100 : \\*\\*Error\\*\\* Unknown ZARN 77 option\\(s\\): -savtmp \n"},
        {{"-ful", "--full", "-np", "-xyz"}, "^2100 : \\*\\*Error\\*\\* Unknown ZARN 77 option\\(s\\): -ful --full -np -xyz \n"},
        {{"-debug"}, "^2100 : .* -debug \n"},
        {{"-Fc"}, "^2136 : \\*\\*Error\\*\\* Option -Fc must be followed by its value\n"},
        {{"-m", "-np4"}, "^2136 : .* Option -m must"},
        {{"-tg"}, "^2136 : .* Option -tg must"},
        {{"-FS"}, "^2136 : .* Option -FS must"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        // The driver ends with -6, and an exit status keeps only the low eight bits: 256 - 6 =
        // 250. A parse that returns normally fails the row, whatever state it produced.
        EXPECT_EXIT(parse(c.args), testing::ExitedWithCode(250), c.line);
    }
}

}  // namespace
}  // namespace zarn
