// zarn.mak in process: option words and Makefile.cfg lines, the include
// directories of the -I flags, project-list lines and include lines. Runs
// that end with a fatal message are in run_test.cpp.
#include <vector>

#include "nmaker/nmaker.h"
#include "nmaker/tests/support.h"

namespace zarn::nmaker {
namespace {

namespace fs = std::filesystem;
using zarn::test::readText;
using zarn::test::writeText;

// These tests call the parser and quoting functions directly and compare the resulting Nmaker,
// project and compiler objects with expected values. The fixture's helper turns a word list into a
// fresh Nmaker through readOptions. The project tests then hand it to readProject, which fills in
// file lists, commands and include files. Input files have to be written before these calls, since
// both read from the scratch directory. HOME points into that directory as well, so a
// configuration file is found there only if the test wrote it.
class NmakerUnits : public test::ScratchTest {
protected:
    // Options read with -p naming the scratch directory unless the words begin with one.
    std::unique_ptr<Nmaker> options(std::vector<std::string> words) {
        // The empty() test must come first, since words[0] does not exist for options({}). The
        // words are taken by value, so the insertion leaves the caller's list alone.
        if (words.empty() || words[0] != "-p") words.insert(words.begin(), {"-p", dir_.string()});
        auto nm = std::make_unique<Nmaker>();
        // EXPECT and not ASSERT, because gtest's fatal assertions return without a value and
        // cannot be used in a function that returns one.
        EXPECT_EQ(readOptions(*nm, words), Request::run);
        return nm;
    }
};

// Directory names reach the Makefile as variable values and as words of a
// recipe's shell, and must come out of make and the shell as they went in.
TEST_F(NmakerUnits, DirectoryNamesAreQuotedForMakeAndTheShell) {
    struct Case {
        std::string text;
        std::string value;
        std::string word;
    };
    // The two quotings differ because make reads both but the shell reads only recipes. A dollar
    // sign is doubled in both. A # is escaped in the variable value, where make would start a
    // comment, and left alone in the shell word, where the single quotes hold it. A single quote
    // in a shell word closes the quoting, adds an escaped quote and reopens it, so x' becomes
    // 'x'\'''.
    for (const Case& c : std::vector<Case>{
             {"/a/b/", "/a/b/", "'/a/b/'"},
             {"x';touch pwned;'", "x';touch pwned;'", "'x'\\'';touch pwned;'\\'''"},
             {"$(shell touch pwned)", "$$(shell touch pwned)", "'$$(shell touch pwned)'"},
             {"`touch pwned`", "`touch pwned`", "'`touch pwned`'"},
             {"a b#c%d", "a b\\#c%d", "'a b#c%d'"},
         }) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(makeVariableValue(c.text), c.value);
        EXPECT_EQ(recipeShellWord(c.text), c.word);
    }
    // Unlike makeVariableValue, makeWord must keep $(ZARN) and ${HOME} as references for make to
    // expand, so their dollar signs are not doubled.
    for (const char* plain : {"master00.o", "../lib/libZARN.a", "$(ZARN)/libZARN.a", "${HOME}/x.f", "a+b,c@d-e.f"}) {
        EXPECT_EQ(makeWord(plain), plain);
    }
}

TEST_F(NmakerUnits, OptionWordsAndTheirValues) {
    struct Case {
        std::vector<std::string> words;
        std::string fortranFlags;
        std::string linkerFlags;
        std::string linker;
        std::string archiver;
        bool ranlib;
    };
    // A value may be glued to its option, so -ffast is -ff with the value "ast". -ff+ appends
    // after one space: "-z -g" and then "-O" give "-z -g -O". Only the exact word -ar:ranlib sets
    // the switch and keeps the archiver "ar"; -ar:ranlibx is an ordinary value, ":ranlibx". A
    // closing -ld with no word after it leaves the linker empty.
    for (const Case& c : std::vector<Case>{
             {{"-ff", "-g", "-O2"}, "-g -O2", "", "", "ar", false},
             {{"-ff", "-z -g", "-ff+", "-O"}, "-z -g -O", "", "", "ar", false},
             {{"-ffast"}, "ast", "", "", "ar", false},
             {{"-ar:ranlibx"}, "", "", "", ":ranlibx", false},
             {{"-ar:ranlib"}, "", "", "", "ar", true},
             // A value is the next word whatever it holds: an empty word, or a
             // flag that looks like an option (-pthread would otherwise be -p).
             {{"-ff", "", "-ld", "gfortran"}, "", "", "gfortran", "ar", false},
             {{"-ff", "-fcheck=bounds", "-ldf", "-ldl"}, "-fcheck=bounds", "-ldl", "", "ar", false},
             {{"-ff", "-pthread", "-ldf", "-pthread", "-ldf+", "-L/x"}, "-pthread", "-pthread -L/x", "", "ar", false},
             {{"-ff", "-O", "-ld"}, "-O", "", "", "ar", false},
         }) {
        // Rows with a single word have no words[1], hence the size test.
        SCOPED_TRACE(c.words[0] + " " + (c.words.size() > 1 ? c.words[1] : ""));
        auto nm = options(c.words);
        EXPECT_EQ(nm->compiler(SrcType_F).flags, c.fortranFlags);
        EXPECT_EQ(nm->env.linkerFlags, c.linkerFlags);
        EXPECT_EQ(nm->env.linker, c.linker);
        EXPECT_EQ(nm->env.archiver, c.archiver);
        EXPECT_EQ(nm->settings.ranlib, c.ranlib);
        EXPECT_EQ(nm->env.defaultPath, dir_.string() + "/");
    }
}

TEST_F(NmakerUnits, SwitchesPathsTargetsAndDefinitions) {
    fs::create_directories(dir_ / "a");
    fs::create_directories(dir_ / "b");
    // The words begin with -p so that options() inserts none of its own; an inserted one would
    // come first and win over the path tested here. That path, a/../b/., must come out normalized
    // as b with a trailing slash.
    auto nm = options({"-p", (dir_ / "a/../b/.").string(), "-p", (dir_ / "a").string(), "-inc-", "-lib+", "-ld:opt",
                       "-D", "X = 1", "-DY", "-name", "Makefile.par", "-tg", "-t", "sub/libio.a.prj"});
    EXPECT_EQ(nm->env.defaultPath, (dir_ / "b").string() + "/");  // the first -p wins
    EXPECT_FALSE(nm->settings.includeDeps);
    EXPECT_TRUE(nm->settings.libraryDeps);
    EXPECT_TRUE(nm->settings.linkWithoutObjects);
    // -D takes its value either way: the whole next word, blanks included, or the rest of its own
    // word.
    EXPECT_EQ(nm->env.definitions, (std::vector<std::string>{"X = 1", "Y"}));
    EXPECT_EQ(nm->env.makefileName, "Makefile.par");
    ASSERT_EQ(nm->env.projects.size(), 2u);
    EXPECT_EQ(nm->env.projects[0]->target, "g");
    // The target is the file name without directory and .prj, so sub/libio.a.prj gives libio.a,
    // while path keeps both.
    EXPECT_EQ(nm->env.projects[1]->target, "libio.a");
    EXPECT_TRUE(nm->env.projects[1]->path.ends_with("/sub/libio.a.prj"));
}

TEST_F(NmakerUnits, ConfigurationFileThenCommandLine) {
    // Blanks before an option and between it and its value are dropped, and the value runs to the
    // end of the line: -ff+ adds "-Nstack 16384" as one piece to "-g".
    writeText(dir_ / "Makefile.cfg",
              "# generated\n"
              "-fc  nf77\n"
              "  -ff  -g\n"
              "-ff+ -Nstack 16384\n"
              "-ldf\n"
              "@begin text\n"
              "# copied as it stands\n"
              "run: master\n"
              "@end\n"
              "-cppf -Wall\n");
    auto nm = options({"-cppf", "-O"});
    EXPECT_EQ(nm->compiler(SrcType_F).name, "nf77");
    EXPECT_EQ(nm->compiler(SrcType_F).flags, "-g -Nstack 16384");
    EXPECT_EQ(nm->compiler(SrcType_CPP).flags, "-O");  // the command line overrides the file
    // Between @begin text and @end a line starting with # is content, unlike "# generated" at the
    // top, which must not show up here.
    EXPECT_EQ(nm->env.text, (std::vector<std::string>{"# copied as it stands", "run: master"}));

    // Without a Makefile.cfg beside the projects, the home directory's is read.
    fs::remove(dir_ / "Makefile.cfg");
    writeText(dir_ / "home/Makefile.cfg", "-fc gfortran\n");
    // options({}) builds a new Nmaker at each call, so nothing read earlier carries over, and the
    // last check sees the built-in f77 once both files are gone.
    EXPECT_EQ(options({})->compiler(SrcType_F).name, "gfortran");
    fs::remove(dir_ / "home/Makefile.cfg");
    EXPECT_EQ(options({})->compiler(SrcType_F).name, "f77");
}

TEST_F(NmakerUnits, IncludeDirectoriesOfTheFlags) {
    fs::create_directories(dir_ / "home/inc");
    fs::create_directories(dir_ / "local");
    // $(HOME) is resolved through the environment, which the fixture set to dir_/home. The last -I
    // names the local directory again by its absolute path and must not add a second entry; -L$(X)
    // adds none either.
    auto nm = options({"-ff", "-I$(HOME)/inc -g -Ilocal -I " + (dir_ / "local").string() + " -L$(X)"});
    const Compiler& f = nm->compiler(SrcType_F);
    const std::string d = dir_.string();
    // The two lists run in parallel: incDirs holds resolved directories with a trailing slash,
    // oriIncDirs the spelling from the flags. The project directory comes first in both, as ".".
    EXPECT_EQ(f.incDirs, (std::vector<std::string>{d + "/", d + "/home/inc/", d + "/local/"}));
    EXPECT_EQ(f.oriIncDirs, (std::vector<std::string>{".", "$(HOME)/inc", "local"}));
}

TEST_F(NmakerUnits, ProjectLines) {
    // Indented command lines after x.f belong to that file; the unindented @begin before and @=
    // belong to the project although they follow c.cpp. @standalone concerns the project even when
    // indented.
    writeText(dir_ / "app.prj",
              "# the application\n"
              "x.f ../obj -g -O\n"
              "\t@-echo start\n"
              "\t@begin after\n"
              "\tmv x.o keep.o\n"
              "\t@end\n"
              "y.f -g -O\n"
              "sub/y.f\n"
              "libm.a\n"
              "../lib/libn.a\n"
              "z.F\n"
              "w.xyz\n"
              "c.cpp\n"
              "@begin before\n"
              "date\n"
              "@end\n"
              "@=ld -r -o app *.o\n"
              "   @standalone\n");
    // The target is named without .prj, yet app.prj is read. The sources it lists are not created
    // on disk, and -inc- turns include dependencies off.
    auto nm = options({"-inc-", "-t", (dir_ / "app").string()});
    NmProject& p = *nm->env.projects.at(0);
    readProject(*nm, p);
    EXPECT_TRUE(p.standalone);
    EXPECT_FALSE(p.library);
    EXPECT_EQ(p.srcTypeMax, SrcType_CPP);
    EXPECT_EQ(p.commandsBefore, std::vector<std::string>{"date"});
    EXPECT_EQ(p.commandsInstead, std::vector<std::string>{"ld -r -o app *.o"});
    struct Expected {
        const char* name;
        int type;
        const char* destDir;
        const char* flags;
        const char* object;
    };
    // A source's destDir is the second word of its line, without a closing slash, which objectName
    // supplies. A library's is its own directory, slash included. Flags keep their leading blank.
    // Suffixes are case sensitive: z.F is unknown where x.f is a source.
    const std::vector<Expected> expected = {
        {"x.f", FileType_src, "../obj", " -g -O", "../obj/x.o"},
        {"y.f", FileType_src, "", " -g -O", "y.o"},  // sub/y.f has the same name: dropped
        {"libm.a", FileType_lib, "", "", "libm.a"},
        {"libn.a", FileType_lib, "../lib/", "", "../lib/libn.a"},
        {"z.F", FileType_unknown, "", "", "z.F.unknown"},
        {"w.xyz", FileType_unknown, "", "", "w.xyz.unknown"},
        {"c.cpp", FileType_src, "", "", "c.o"},
    };
    // Fatal on a mismatch, because the loop below indexes p.files by the length of expected.
    ASSERT_EQ(p.files.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const File& f = *p.files[i];
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(f.name, expected[i].name);
        EXPECT_EQ(f.type, expected[i].type);
        EXPECT_EQ(f.destDir, expected[i].destDir);
        EXPECT_EQ(f.flags, expected[i].flags);
        EXPECT_EQ(objectName(f), expected[i].object);
    }
    EXPECT_EQ(p.files[0]->commandsBefore, std::vector<std::string>{"echo start"});
    EXPECT_EQ(p.files[0]->commandsAfter, std::vector<std::string>{"\tmv x.o keep.o"});
}

TEST_F(NmakerUnits, IncludeLinesOfEachLanguage) {
    Nmaker nm;
    struct Case {
        int srcType;
        const char* line;
        const char* name;  // null: no include line
    };
    // Fortran rows check that case and a leading tab do not matter, that a C in column one makes a
    // comment, and that the name must be quoted. C rows allow blanks after # and text after the
    // name, but neither angle brackets nor another directive that mentions INCLUDE.
    for (const Case& c : std::vector<Case>{
             {SrcType_F, "      INCLUDE 'comm.inc'", "comm.inc"},
             {SrcType_F, "\tinclude \"sub/b.inc\"", "sub/b.inc"},
             {SrcType_F, "C     INCLUDE 'comm.inc'", nullptr},
             {SrcType_F, "      INCLUDE comm", nullptr},
             {SrcType_C, "#include \"x.h\"", "x.h"},
             {SrcType_C, "#  include \"y.h\" /* note */", "y.h"},
             {SrcType_CPP, "# include \"z.hpp\"", "z.hpp"},
             {SrcType_C, "#include <stdio.h>", nullptr},
             {SrcType_C, "#define INCLUDE \"x.h\"", nullptr},
         }) {
        std::string name;
        bool is = isIncludeLine(nm.compiler(c.srcType), c.line, &name);
        EXPECT_EQ(is, c.name != nullptr) << c.line;
        // The null test keeps a null pointer out of the comparison with std::string.
        if (c.name && is) {
            EXPECT_EQ(name, c.name) << c.line;
        }
    }
}

TEST_F(NmakerUnits, IncludeReachedFromTwoSourcesIsReadOnce) {
    writeText(dir_ / "one.prj", "a.f\nb.f\n");
    writeText(dir_ / "a.f", "      INCLUDE 'c.inc'\n      END\n");
    writeText(dir_ / "b.f", "      INCLUDE 'c.inc'\n      INCLUDE 'c.inc'\n      END\n");
    writeText(dir_ / "c.inc", "      INCLUDE 'd.inc'\n");
    writeText(dir_ / "d.inc", "      INCLUDE 'c.inc'\n");  // a cycle ends at a known include
    // No -t is given, so the project comes from one.prj in the scratch directory.
    auto nm = options({});
    readProject(*nm, *nm->env.projects.at(0));
    const Compiler& f = nm->compiler(SrcType_F);
    // a.f leads to c.inc, that to d.inc, and d.inc back to c.inc, which is known by then: two
    // entries, with c.inc first.
    ASSERT_EQ(f.incFiles.size(), 2u);
    const NmProject& p = *nm->env.projects[0];
    // Comparing pointers shows that both sources refer to the same File held by the compiler. b.f
    // names c.inc twice but lists it once.
    EXPECT_EQ(p.files[0]->incFiles, std::vector<File*>{f.incFiles[0].get()});
    EXPECT_EQ(p.files[1]->incFiles, std::vector<File*>{f.incFiles[0].get()});
    EXPECT_EQ(f.incFiles[0]->oriPath, "c.inc");
}

}  // namespace
}  // namespace zarn::nmaker
