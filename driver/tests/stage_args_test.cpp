// The argument vector of every stage under default and non-default settings.
#include <gtest/gtest.h>

#include <functional>

#include "driver/options.h"
#include "driver/stage_args.h"

namespace zarn {
namespace {

using Args = std::vector<std::string>;

// Runs the driver's argument builders against hand-written vectors and compares them element by
// element, so the order and grouping of switches count as much as their presence. The first test
// is a table: each row names a builder, a function that changes a fresh DriverState, and the
// vector it must return. The other two tests fill the state through parseDriverOptions instead,
// tying command-line switches to what the stages receive. All of them set installDir and stdProf
// before building, since expected paths depend on both.
struct ArgsCase {
    const char* name;
    StageArguments (*builder)(const DriverState&, const std::string&);
    std::function<void(DriverState&)> setup;
    // The whole vector, beginning with the "P" passed to the builder as its second argument.
    Args expected;
};

// For rows that keep the option defaults; the loop's installDir and stdProf still apply.
void defaults(DriverState&) {}

TEST(StageArgumentsTest, EveryStage) {
    // The double slash is expected: a slash is put between databaseDir and the file name even when
    // the directory already ends in one. The row with "/data base" therefore gets a single slash.
    const std::string project = "&./zarn.tmp//project.prj";
    // stdProf "$ZARN/fun.std/Generic/f77" with installDir "/inst/" expands to this; the slash
    // after $ZARN is not doubled.
    const std::string profile = "-FS/inst/fun.std/Generic/f77";
    const ArgsCase cases[] = {
        {"syntax, defaults", syntaxAnalysisArguments, defaults,
         {"P", project, "-f", "-m./zarn.tmp/", "-tg./ZARN/", profile, "-cont26"}},
        {"syntax, virtual files and long lines", syntaxAnalysisArguments,
         [](DriverState& s) {
             // With useDava set, "-f" disappears from the vector.
             s.options.useDava = true;
             s.options.extend = true;
             s.options.nCont = 99;
             // The space checks that a path stays one element, without quotes or splitting.
             s.options.databaseDir = "/data base";
         },
         {"P", "&/data base/project.prj", "-m/data base", "-tg./ZARN/", profile, "-cont99", "-extend"}},
        {"data, defaults", dataAnalysisArguments, defaults,
         {"P", project, "-f", "-m./zarn.tmp/", "-tg./ZARN/", profile, "-call", "-nosubrg", "-op1"}},
        {"data, every switch", dataAnalysisArguments,
         [](DriverState& s) {
             s.options.full = s.options.autosave = s.options.dbnd = s.options.subrg = s.options.round = true;
             // Switching call off just drops "-call", whereas subrg has a spelling for both
             // states, "-nosubrg" and "-subrg".
             s.options.call = false;
             s.options.op = 0;
         },
         {"P", project, "-f", "-m./zarn.tmp/", "-tg./ZARN/", profile, "-full", "-autosave", "-dbnd", "-subrg",
          "-round", "-op0"}},
        {"parallel, defaults", parallelAnalysisArguments, defaults,
         {"P", project, "-f", "-m./zarn.tmp/", "-tg./ZARN/", profile, "-info", "-par", "-norw", "-op1", "-np8"}},
        {"parallel, every switch", parallelAnalysisArguments,
         [](DriverState& s) {
             s.options.pio = s.options.pioe = s.options.piof = s.options.dbnd = s.options.full = true;
             // 2 yields "-loop" and 1, in the next row, yields "-frm"; the default row has
             // neither.
             s.options.parBlocks = 2;
             s.options.info = s.options.autoPar = false;
             s.options.rw = true;
             s.options.np = 4;
         },
         {"P", project, "-f", "-m./zarn.tmp/", "-tg./ZARN/", profile, "-pioef", "-dbnd", "-loop", "-full", "-nopar",
          "-rw", "-op1", "-np4"}},
        {"parallel, blocks only, pragma frame", parallelAnalysisArguments,
         [](DriverState& s) {
             s.options.pio = s.options.piof = true;
             s.options.parBlocks = 1;
         },
         {"P", project, "-f", "-m./zarn.tmp/", "-tg./ZARN/", profile, "-piof", "-frm", "-info", "-par", "-norw",
          "-op1", "-np8"}},
        {"scheduling, defaults", schedulingArguments, defaults,
         {"P", project, "-f", "-m./zarn.tmp/", "-tg./ZARN/", profile, "-fs", "-np8"}},
        {"scheduling, every switch", schedulingArguments,
         [](DriverState& s) {
             // For the scheduler, full is spelled as the two reports "-lse" and "-lre", not as
             // "-full" as in the analysis stages.
             s.analyseOnly = s.options.full = s.options.swap = true;
             s.options.fs = false;
             // The number and the switch run opposite ways: 1 gives "-2sf", and 2, in the last
             // generation row, gives "-1sf".
             s.options.oneSf = 1;
         },
         {"P", project, "-f", "-m./zarn.tmp/", "-tg./ZARN/", profile, "-an", "-lse", "-lre", "-2sf", "-swap", "-np8"}},
        {"scheduling, pragma copies", schedulingArguments,
         [](DriverState& s) { s.options.pio = true; },
         {"P", project, "-f", "-m./zarn.tmp/", "-tg./ZARN/", profile, "-pio", "-fs", "-np8"}},
        {"scheduling, extended pragma copies in frame", schedulingArguments,
         [](DriverState& s) { s.options.pio = s.options.pioe = s.options.piof = true; },
         {"P", project, "-f", "-m./zarn.tmp/", "-tg./ZARN/", profile, "-pioef", "-fs", "-np8"}},
        {"information", collectingInformationArguments,
         [](DriverState& s) {
             s.options.Pn = 3;
             // The parenthesised form of the variable expands too: "$(ZARN)out" becomes
             // "/inst/out", the slash coming from installDir.
             s.options.targetDir = "$(ZARN)out";
         },
         {"P", "-n", "3", "-p", "/inst/out"}},
        {"generation, defaults", sourcesGenerationArguments, defaults,
         {"P", "-f", "-m./zarn.tmp/", "-tg./ZARN/", profile, "-BLlibZARN.a", "-Fcf77", "-cu", "-ds", "-ps4", "-ios65",
          "-Pn10", "-Pp50.000000", "-np8", "-npm1024"}},
        {"generation, analyse only", sourcesGenerationArguments,
         [](DriverState& s) {
             s.analyseOnly = true;
             s.options.pio = true;  // no pragma copies without a program
             s.options.oneSf = 1;
         },
         {"P", "-f", "-m./zarn.tmp/", "-tg./ZARN/", "-an", profile, "-BLlibZARN.a", "-Fcf77", "-cu", "-ds", "-ps4",
          "-ios65", "-Pn10", "-Pp50.000000", "-2sf", "-np8", "-npm1024"}},
        {"generation, every switch", sourcesGenerationArguments,
         [](DriverState& s) {
             DriverOptions& o = s.options;
             // The four tm settings collapse into "-tmpsi", and pio with pioe into "-pioe".
             o.useDava = o.pio = o.pioe = o.tm = o.tmp = o.tms = o.tmi = o.cb = o.vm = o.vw = true;
             o.im = o.pvm = o.shmem = o.swap = true;
             // cu set to false is simply left out, while ds set to false is passed on as "-nods".
             o.cu = o.ds = false;
             o.libPath = "$ZARN/lib/libZARN.a";
             o.fc = "mpif77 -m32";
             o.ps = 8;
             o.ios = 1;
             o.Pn = 2;
             // Printed with six decimals, so the float nearest to 0.7 comes out as 0.700000.
             o.Pp = 0.7f;
             o.oneSf = 2;
             o.np = 2;
             o.npm = 2;
         },
         {"P", "-m./zarn.tmp/", "-tg./ZARN/", profile, "-BL/inst/lib/libZARN.a", "-Fcmpif77 -m32", "-pioe", "-tmpsi",
          "-cb", "-vm", "-vw", "-nods", "-ps8", "-ios1", "-im", "-pvm", "-shmem", "-swap", "-Pn2", "-Pp0.700000",
          "-1sf", "-np2", "-npm2"}},
        {"makefile, defaults", makefileGenerationArguments, defaults,
         // Empty settings are left out, so that Makefile.cfg holds.
         {"P", "-p", "./ZARN/", "-fc", "f77", "-cc", "cc", "-cppc", "g++", "-ld", "cc", "-ar", "ar", "-arf", "rv",
          "-ar:ranlib", "-name", "Makefile", "-inc+", "-lib-", "-cfg", "./ZARN/Makefile.cfg"}},
        {"makefile, every switch", makefileGenerationArguments,
         [](DriverState& s) {
             DriverOptions& o = s.options;
             // No trailing slash here, yet "-cfg" gets "out dir/Makefile.cfg"; the default
             // "./ZARN/" gets no second slash, unlike the project path.
             o.targetDir = "out dir";
             o.fc = "mpif77";
             o.ff = "-O2 -std=legacy";
             o.ldopt = true;
             o.ranlib = o.inc = false;
             o.lib = true;
             // Split at commas with empty pieces dropped, so the doubled and trailing commas leave
             // two "-D" pairs, USE_MPI and N=4.
             o.def = "USE_MPI,,N=4,";
             o.name = "Makefile.par";
         },
         {"P", "-p", "out dir", "-fc", "mpif77", "-ff", "-O2 -std=legacy", "-cc", "cc", "-cppc", "g++", "-ld", "cc",
          "-ld:opt", "-ar", "ar", "-arf", "rv", "-name", "Makefile.par", "-D", "USE_MPI", "-D", "N=4", "-inc-",
          "-lib+", "-cfg", "out dir/Makefile.cfg"}},
    };
    for (const ArgsCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new state for each row keeps one row's settings out of the next.
        DriverState state;
        state.installDir = "/inst/";
        state.options.stdProf = "$ZARN/fun.std/Generic/f77";
        // Runs after the shared settings, so a row can override them too.
        c.setup(state);
        EXPECT_EQ(c.builder(state, "P"), c.expected);
    }
}

// The scheduler writes its reports only when asked (or when nothing was
// parallelized): the report switches the user gives reach it as given, the
// last of each kind winning, and -full asks for both extended ones.
TEST(StageArgumentsTest, TheSchedulerGetsTheReportsTheUserAskedFor) {
    struct Case {
        std::vector<std::string> commandLine;
        // Just the switches expected between "-fs" and "-np8"; the rest of the vector is the same
        // in each case.
        Args reports;
    };
    // Order on the command line decides only within a kind: "-lr -lse" still comes out as "-lse",
    // "-lr", while in "-lse -ls -lre" the later "-ls" replaces "-lse". A "-lr" after "-full" does
    // not undo the extended report.
    const Case cases[] = {
        {{"-savetmp"}, {}},
        {{"-ls"}, {"-ls"}},
        {{"-lr", "-lse"}, {"-lse", "-lr"}},
        {{"-lse", "-ls", "-lre"}, {"-ls", "-lre"}},
        {{"-ls", "-full"}, {"-lse", "-lre"}},
        {{"-full", "-lr"}, {"-lse", "-lre"}},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv{"zarn"};
        // The reference matters: argv stores pointers into the strings of the case, and a copy
        // made per iteration would leave them dangling.
        for (const std::string& arg : c.commandLine) argv.push_back(arg.c_str());
        DriverState state;
        parseDriverOptions(state, static_cast<int>(argv.size()), argv.data());
        // Assigned after parsing, so the paths below do not depend on what the parser left in
        // these fields.
        state.installDir = "/inst/";
        state.options.stdProf = "$ZARN/fun.std/Generic/f77";
        Args args = schedulingArguments(state, "P");
        Args expected{"P", "&./zarn.tmp//project.prj", "-f", "-m./zarn.tmp/", "-tg./ZARN/",
                      "-FS/inst/fun.std/Generic/f77", "-fs"};
        expected.insert(expected.end(), c.reports.begin(), c.reports.end());
        expected.push_back("-np8");
        EXPECT_EQ(args, expected) << ::testing::PrintToString(c.commandLine);
    }
}

// Pragma copies from the command line: the parallel analysis, the scheduler
// and the generator hear of them (the scheduler so that a program it keeps
// sequential does not end the run before the generator writes the copies),
// and the generator gets the level choice.
TEST(StageArgumentsTest, PragmaCopiesReachTheStagesThatTakeThem) {
    const char* argv[] = {"zarn", "-pioe", "-Pn3", "-Pp20"};
    DriverState state;
    // The count must match the four entries of argv, program name included.
    parseDriverOptions(state, 4, argv);
    state.installDir = "/inst/";
    state.options.stdProf = "$ZARN/fun.std/Generic/f77";
    const std::string project = "&./zarn.tmp//project.prj";
    const std::string profile = "-FS/inst/fun.std/Generic/f77";
    EXPECT_EQ(parallelAnalysisArguments(state, "P"),
              (Args{"P", project, "-f", "-m./zarn.tmp/", "-tg./ZARN/", profile, "-pioe", "-info", "-par", "-norw",
                    "-op1", "-np8"}));
    EXPECT_EQ(schedulingArguments(state, "P"),
              (Args{"P", project, "-f", "-m./zarn.tmp/", "-tg./ZARN/", profile, "-pioe", "-fs", "-np8"}));
    // "-Pn3" and "-Pp20" show up only here, the latter as "-Pp20.000000".
    EXPECT_EQ(sourcesGenerationArguments(state, "P"),
              (Args{"P", "-f", "-m./zarn.tmp/", "-tg./ZARN/", profile, "-BLlibZARN.a", "-Fcf77", "-pioe", "-cu", "-ds",
                    "-ps4", "-ios65", "-Pn3", "-Pp20.000000", "-np8", "-npm1024"}));
}

}  // namespace
}  // namespace zarn
