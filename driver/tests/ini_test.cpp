// The INI readers shared with the GUI's files, and the project-list reader.
#include <gtest/gtest.h>

#include "driver/ini.h"
#include "driver/tests/support.h"

namespace zarn {
namespace {

using test::TempDir;

const char* const kIni =
    "[Other]\n"
    "np=3\n"
    "[Options]\n"
    "np=5\n"
    " np = 7\n"
    "ff=\n"
    "fc=gfortran ; the compiler\n"
    "cc=gcc -O2 -std=legacy\r\n"
    "npm=16   ; processors\n"
    "op=x\n"
    "; np=11\n"
    "[Options]\n"
    "ps=9\n"
    "[Next\n"
    "ios=2\n";

// The driver reads the settings files with the GUI's INI store, as the GUI
// that writes them reads them back.
TEST(IniTest, StringValues) {
    TempDir dir;
    const std::string path = dir.file("a.ini");
    test::writeText(path, kIni);
    struct Case {
        std::string path, section, key, expected;
    };
    const Case cases[] = {
        {path, "Options", "np", "default"},  // a later section of the same name wins
        {path, "Other", "np", "3"},
        {path, "Options", "ps", "9"},
        {path, "Options", "ios", "2"},  // a "[" line without "]" does not end the section
        {path, "Options", "Np", "default"},
        {path, "Missing", "np", "default"},
        {dir.file("missing.ini"), "Options", "np", "default"},
    };
    IniStore ini;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section + "/" + c.key);
        EXPECT_EQ(ini.Get_Ini_String(c.path, c.section, c.key, "default"), c.expected);
    }
    const std::string first = dir.file("first.ini");
    test::writeText(first, std::string(kIni).substr(0, std::string(kIni).find("[Options]\nps")));
    const Case firstSection[] = {
        {first, "Options", "np", "5"},
        {first, "Options", " np ", " 7"},  // keys keep their blanks
        {first, "Options", "ff", ""},
        {first, "Options", "fc", "gfortran "},  // comment cut, blank kept
        {first, "Options", "cc", "gcc -O2 -std=legacy"},  // the CR of a CR LF line is no part of the value
    };
    for (const Case& c : firstSection) {
        SCOPED_TRACE(c.section + "/'" + c.key + "'");
        EXPECT_EQ(ini.Get_Ini_String(c.path, c.section, c.key, "default"), c.expected);
    }
    EXPECT_EQ(ini.Get_Ini_Int(first, "Options", "npm", 1), 16);
    EXPECT_EQ(ini.Get_Ini_Int(first, "Options", "op", 1), 1);
    EXPECT_EQ(ini.Get_Ini_Int(first, "Options", "ff", 4), 4);
    EXPECT_EQ(ini.Get_Ini_Int(first, "Options", "missing", -2), -2);
}

TEST(IniTest, OptionsSectionResetsMissingKeysAndMapsTheModel) {
    TempDir dir;
    const std::string path = dir.file("p.xzp");
    test::writeText(path,
                    "[Options]\nfc=gfortran\ncc=gcc\nff=-O2 -g\nsunrg=1\n1sf=1\npp=20\nuseDava=1\nranlib=256\n"
                    "stdProf=$ZARN/fun.std/Other\n");
    DriverState state;
    state.options.np = 4;  // as if given by -np4 before the project was read
    state.options.databaseDir = "db";
    readOptionsSection(state, path);
    const DriverOptions& o = state.options;
    EXPECT_EQ(o.np, 8);
    EXPECT_EQ(o.databaseDir, "db");
    EXPECT_EQ(o.fc, "gfortran");
    EXPECT_EQ(o.ff, "-O2 -g");
    EXPECT_EQ(o.ld, "cc");  // a missing ld takes the built-in C compiler
    EXPECT_TRUE(o.subrg);
    EXPECT_EQ(o.oneSf, 1);  // the DATAFLOW model, -2sf
    EXPECT_FLOAT_EQ(o.Pp, 20.0f);
    EXPECT_TRUE(o.useDava);
    EXPECT_TRUE(o.ranlib);  // a flag is on when its number is not 0, as the GUI reads it
    EXPECT_EQ(o.stdProf, "$ZARN/fun.std/Other");

    test::writeText(path, "[Options]\n1sf=2\n");
    state.profileNumber = 3;
    state.options.stdProf = "chosen";
    readOptionsSection(state, path);
    EXPECT_EQ(state.options.oneSf, 2);
    EXPECT_EQ(state.options.stdProf, "chosen");  // a -profile choice is kept
    EXPECT_EQ(state.options.fc, "f77");
}

// A number no stage may be given is read as the default, as the GUI reads
// the same file, so a hand-edited np=0 never reaches a stage as -np0.
TEST(IniTest, RefusedNumbersAreReadAsTheDefault) {
    TempDir dir;
    const std::string path = dir.file("default.xzarn");
    test::writeText(path, "[Options]\nnp=1\nnpm=0\nps=-4\nios=0\npn=0\nnCont=101\npp=250\nparBlocks=-3\n");
    DriverState state;
    readOptionsSection(state, path);
    const DriverOptions builtIn;
    const DriverOptions& o = state.options;
    EXPECT_EQ(o.np, builtIn.np);
    EXPECT_EQ(o.npm, builtIn.npm);
    EXPECT_EQ(o.ps, builtIn.ps);
    EXPECT_EQ(o.ios, builtIn.ios);
    EXPECT_EQ(o.Pn, builtIn.Pn);
    EXPECT_EQ(o.nCont, builtIn.nCont);
    EXPECT_FLOAT_EQ(o.Pp, builtIn.Pp);
    EXPECT_EQ(o.parBlocks, -3);  // a number without a range is read as written

    test::writeText(path, "[Options]\nnp=2\nnCont=100\npp=100\nps=1\n");  // the edges are accepted
    readOptionsSection(state, path);
    EXPECT_EQ(o.np, 2);
    EXPECT_EQ(o.nCont, 100);
    EXPECT_FLOAT_EQ(o.Pp, 100.0f);
    EXPECT_EQ(o.ps, 1);
}

TEST(IniTest, ProjectFilesSection) {
    TempDir dir;
    const std::string path = dir.file("p.xzp");
    test::writeText(path, "[Files]\nnumber=3\nfile0=a.f\nfile2=/x/c.f\n");
    DriverState state;
    readProjectFiles(state, path);
    EXPECT_EQ(state.xzpFiles, (std::vector<std::string>{"a.f", "unknown.f", "/x/c.f"}));
}

TEST(IniDeathTest, ProjectWithoutFilesEndsTheDriver) {
    TempDir dir;
    const std::string path = dir.file("p.xzp");
    test::writeText(path, "[Files]\nnumber=0\n");
    DriverState state;
    EXPECT_EXIT(readProjectFiles(state, path), testing::ExitedWithCode(250),
                "2108 : \\*\\*Error\\*\\* Project .*/p\\.xzp seems contains no real files!");
    EXPECT_EXIT(readProjectList(dir.file("none.prj")), testing::ExitedWithCode(250),
                "2103 : \\*\\*Error\\*\\* Unable to open file: .*/none\\.prj\n");
}

TEST(IniTest, ProjectListKeepsNamesWholeAndRefusesMissingFiles) {
    TempDir dir;
    test::writeText(dir.file("a.f"), "");
    test::writeText(dir.file("b.f"), "");
    test::writeText(dir.file("My Src/c.f"), "");
    const std::string list = dir.file("l.prj");
    test::writeText(list, "   " + dir.path() + "/a.f\n;" + dir.path() + "/b.f\n#" + dir.path() + "/b.f\n\n" +
                              dir.path() + "/My Src/c.f \n" + dir.path() + "/ b.f");
    EXPECT_EQ(readProjectList(list), (std::vector<std::string>{dir.file("a.f"), dir.file("My Src/c.f"), dir.file("b.f")}));

    test::writeText(list, dir.path() + "/a.f\n" + dir.path() + "/missing.f\n");
    EXPECT_EXIT(readProjectList(list), testing::ExitedWithCode(250),
                "^.*/missing\\.f: No such file or directory\n2103 : \\*\\*Error\\*\\* Unable to open file: .*/missing\\.f\n$");
}

// The defaults of a run with no defaults file: the chosen profile's tools
// over the built-in ones, and a warning for a profile without them.
TEST(IniTest, ToolsConfigOfTheChosenProfile) {
    TempDir dir;
    test::writeText(dir.file("inst/config/PII-400-Linux/g77/mpi/mpich/p4/tools.cfg"),
                    "[Options]\nfc=mpif77\ncc=mpicc\nff=-std=legacy\ninc=0\nnp=2\n");
    const DriverEnvironment nowhere{dir.path() + "/", dir.path(), dir.path()};
    DriverState state;
    state.installDir = dir.file("inst/");
    state.profileNumber = 3;
    testing::internal::CaptureStderr();
    readDefaults(state, nowhere);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(state.options.fc, "mpif77");
    EXPECT_EQ(state.options.ff, "-std=legacy");
    EXPECT_EQ(state.options.ld, "cc");
    EXPECT_FALSE(state.options.inc);
    EXPECT_EQ(state.options.np, 8);  // not a tools key
    EXPECT_EQ(state.defaults, static_cast<const Settings&>(state.options));

    state.profileNumber = 2;
    testing::internal::CaptureStderr();
    readDefaults(state, nowhere);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "3117 : **Warning** Installation problem: File: " + dir.path() +
                  "/inst/config/PPro-200-Linux/g77/mpi/mpich/p4/tools.cfg not found \n");
    EXPECT_EQ(state.options.fc, "f77");
}

// A key an .xzp project lacks takes the run's defaults (the defaults file
// and the profile's tools), not the built-in value, as the GUI's open
// project does; a key it gives replaces what the command line gave.
TEST(IniTest, ProjectKeysOverTheDefaults) {
    TempDir dir;
    test::writeText(dir.file("inst/config/PII-400-Linux/g77/pvm3.4-100Mbit/tools.cfg"),
                    "[Options]\nfc=gfortran\nld=gfortran\nldf=-lfpvm3 -lpvm3\n");
    test::writeText(dir.file("home/default.xzarn"), "[Options]\nff=-g\nnp=3\nnpm=64\n");
    const std::string project = dir.file("p.xzp");
    test::writeText(project, "[Options]\nnpm=32\nlibPath=/tmp/theirs.a\n");
    DriverState state;
    state.installDir = dir.file("inst/");
    state.profileNumber = 5;
    testing::internal::CaptureStderr();
    readDefaults(state, DriverEnvironment{dir.path() + "/", dir.file("home"), dir.path()});
    (void)testing::internal::GetCapturedStderr();
    state.options.np = 5;  // as if given by -np5
    state.options.npm = 16;
    readOptionsSection(state, project);
    const DriverOptions& o = state.options;
    EXPECT_EQ(o.fc, "gfortran");
    EXPECT_EQ(o.ldf, "-lfpvm3 -lpvm3");
    EXPECT_EQ(o.ff, "-g");
    EXPECT_EQ(o.cc, "cc");  // in no file
    EXPECT_EQ(o.np, 3);
    EXPECT_EQ(o.npm, 32);
    EXPECT_EQ(o.libPath, "libZARN.a");
}

}  // namespace
}  // namespace zarn
