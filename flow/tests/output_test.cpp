// The output-file manager and the comment writer: the Fortran line writer's
// columns, continuations and whole tokens (long character constants checked
// by gfortran), the printf family's pending line, file kinds with their
// headers and roll-over, project lists and Makefile.cfg, comment boxes.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "flow/options/env.h"
#include "flow/output/comment.h"
#include "flow/output/out.h"
#include "flow/prog/prog.h"
#include "flow/run/run.h"
#include "flow/support/app_errors.h"
#include "testing/child.h"
#include "testing/files.h"
#include "flow_test_support.h"

namespace zarn {
namespace {

using test::linesOf;

// Drives the output manager and the comment writer, then compares the files they leave, line by
// line. The fixture points the target directory at a temporary one and supplies a program named
// demo. Text goes to whichever file the last Out_open made current, so the order of opening,
// writing and closing is part of each test. written wraps that sequence for a single named file,
// while the tests of file kinds open master and worker files by kind and read them from the target
// directory.
class Output : public ::testing::Test {
protected:
    void SetUp() override {
        AppErr_register();
        // Files opened by kind are created in this directory, so it has to be set before the first
        // of them is opened.
        Str_as_s(&env->tgDir, dir.path().c_str());
        prog = Prog_new();
        Str_as_s(&prog->prj->name, "demo");
    }
    void TearDown() override {
        Prog_del(prog);
    }
    // Writes into a named file (which has no header) and returns its lines.
    template <class F>
    std::vector<std::string> written(F&& write) {
        // Mode "w" empties the file each time, so one test can call this repeatedly and see only
        // its latest lines.
        Out_open(prog, OutKind_any, dir.file("w.f").c_str(), "w");
        write();
        Out_close();
        return linesOf(dir.read("w.f"));
    }
    // Gives the program a main module whose block carries the LBFlag_isWrkLower flag. The tests of
    // headers and of project lists call it before they open their first file.
    void markParallel() {
        Mod* main = Mod_new_a(2, 1, 10);
        ModLst_app(prog->mods.get(), main);
        prog->mainMod = main;
        LB_setFlag(main->lb.get(), LBFlag_isWrkLower);
    }

    ModelRun run;
    RunScope use{run};
    Env* env = run.env();
    Prog* prog = nullptr;
    FlowTemp dir;
};

// labelField other than 0 says that the text starts with a six-column label field, to which no
// indentation is added. nest is the number of levels entered, two columns each, so three levels
// put the code after 6 + 6 = 12 blanks.
struct LineCase {
    const char* name;
    std::string text;
    int labelField;
    int nest;
    std::vector<std::string> expected;
};

TEST_F(Output, LineWriterColumnsAndContinuations) {
    const std::string id60(60, 'v');
    const std::string id80(80, 'w');
    // A line holds 72 columns, six of them the label and continuation field, so 100 operators
    // split into 66 and 34. A name moves whole to the next line if it fits there. At nest 10 the
    // indentation ends at column 26 and leaves 46, too few for 60 letters on any indented line, so
    // the name is cut after 46 and the remaining 14 go on without indentation.
    const std::vector<LineCase> cases = {
        {"short code line", "x = 1", 0, 0, {"      x = 1"}},
        {"indented three levels", "x = 1", 0, 3, {"            x = 1"}},
        {"hundred operators", std::string(100, '+'), 0, 0,
         {"      " + std::string(66, '+'), "     *" + std::string(34, '+')}},
        {"identifier moves whole", std::string(60, '+') + " abcdefghij", 0, 0,
         {"      " + std::string(60, '+') + " ", "     *abcdefghij"}},
        {"labelled statement at depth 2", "10    continue", 1, 2, {"10        continue"}},
        {"label field with a tab is not a label field", "\tx = 1", 1, 2, {" x = 1"}},
        {"identifier longer than any line", "x = " + id80, 0, 5,
         {std::string(16, ' ') + "x = " + id80.substr(0, 52), "     *" + id80.substr(52)}},
        {"identifier that fits no indented line", id60, 0, 10,
         {std::string(26, ' ') + id60.substr(0, 46), "     *" + id60.substr(46)}},
        {"a newline inside one text starts a continuation", "a = 1\nb = 2", 0, 1, {"        a = 1", "     *  b = 2"}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto lines = written([&] {
            for (int i = 0; i < c.nest; ++i) Out_incNest();
            Out_line(c.text.c_str(), c.labelField, 0);
            // Each level is left again, so the next case starts at depth zero.
            for (int i = 0; i < c.nest; ++i) Out_decNest();
        });
        EXPECT_EQ(lines, c.expected);
        for (const std::string& line : lines) EXPECT_LE(line.size(), 72u);
    }
}

// The text after the last newline waits: "b = " is held back while Out_putRaw writes at once,
// which puts the raw comment before the finished line b = 2. An empty Out_code_puts gives a line
// with no blanks in it.
TEST_F(Output, PrintfWritesALineWhenItsNewlineArrives) {
    auto lines = written([&] {
        Out_code_printf("a = %d\nb = ", 1);
        Out_putRaw("c   the line in wait is not written yet\n");
        Out_code_printf("%s\n", "2");
        Out_code_puts("");
        // %-5ld pads the label to five columns and the blank after it fills the sixth, so the text
        // begins with a complete label field.
        Out_stat_printf("%-5ld continue\n", 30L);
    });
    EXPECT_EQ(lines, (std::vector<std::string>{"      a = 1", "c   the line in wait is not written yet", "      b = 2", "",
                                               "30    continue"}));
}

// A character constant broken over lines must keep every character: no
// indentation blanks may enter it. gfortran is the judge.
TEST_F(Output, LongCharacterConstantsSurviveTheLineBreaks) {
    const std::string gfortran = test::findProgram("gfortran");
    ASSERT_FALSE(gfortran.empty()) << "gfortran is not installed";
    std::string message;
    // Ten words of three characters and twenty of four, blanks included, make 110, far more than
    // one line can take. The text ends in a blank, which must survive as well.
    for (int i = 0; i < 30; ++i) message += "w" + std::to_string(i) + " ";
    Out_open(prog, OutKind_any, dir.file("t.f").c_str(), "w");
    Out_code_puts("program t");
    // Six levels use 12 more columns and leave 54 for code, so the 70 letters of the second
    // constant have to be cut inside a word.
    for (int i = 0; i < 6; ++i) Out_incNest();
    Out_code_printf("print '(a)', '%s'\n", message.c_str());
    Out_code_printf("print '(a)', 'it''s' // ' %s'\n", std::string(70, 'q').c_str());
    for (int i = 0; i < 6; ++i) Out_decNest();
    Out_code_puts("end");
    Out_close();
    for (const std::string& line : linesOf(dir.read("t.f"))) EXPECT_LE(line.size(), 72u) << line;
    ASSERT_EQ(test::runProgram({gfortran, "-std=legacy", "-o", "t", "t.f"}, dir.file("build.txt"), dir.path()), 0)
        << dir.read("t.f") << dir.read("build.txt");
    ASSERT_EQ(test::runProgram({dir.file("t")}, dir.file("out.txt"), dir.path()), 0);
    // The program prints each constant exactly as it was given, with the doubled quote read back
    // as one. Any blank added at a line break would show here.
    EXPECT_EQ(dir.read("out.txt"), message + "\nit's " + std::string(70, 'q') + "\n");
}

TEST_F(Output, FilesOfEachKindWithHeadersAndRollOver) {
    markParallel();
    // Opening a kind a second time goes on in the same file, so x and y end up on neighbouring
    // lines with no header between them.
    Out_open(prog, OutKind_master);
    Out_code_puts("x = 1");
    Out_open(prog, OutKind_mstspr);
    Out_open(prog, OutKind_master);  // appended, no second header
    Out_code_puts("y = 2");
    Out_open(prog, OutKind_mstspr);
    std::string master = dir.read("master00.f");
    EXPECT_EQ(master.rfind("C" + std::string(72, '-') + "zarn\n", 0), 0u);
    // The name is padded to column 73 and the tag follows, 4 + 10 + 59 = 73. Fixed-form Fortran
    // ignores what lies beyond column 72, and these are comment lines in any case.
    EXPECT_EQ(linesOf(master)[2], "C   master00.f" + std::string(59, ' ') + "zarn");
    EXPECT_EQ(linesOf(master)[3], "C" + std::string(72, ' ') + "zarn");
    EXPECT_NE(master.find("      x = 1\n      y = 2\n"), std::string::npos);

    // Past the limit, the next file starts only at the next Out_nextFiles(0).
    Out_open(prog, OutKind_master);
    // Each line is 6 + 46 characters and a newline, so 600 of them come to 31800 bytes, enough to
    // pass the limit.
    for (int i = 0; i < 600; ++i) Out_code_puts("a(1) = a(1) + b(2) * c(3) - d(4) / e(5) + f(6)");
    EXPECT_FALSE(dir.exists("master01.f"));
    Out_nextFiles(0);
    Out_code_puts("z = 3");
    Out_close();
    EXPECT_EQ(linesOf(dir.read("master01.f"))[2], "C   master01.f" + std::string(59, ' ') + "zarn");
    EXPECT_NE(dir.read("master01.f").find("      z = 3\n"), std::string::npos);
    // Files are listed in the order they were first opened; master00.f appears once although it
    // was opened three times.
    EXPECT_EQ(dir.read("master.prj"), "#" + std::string(72, '-') + "zarn\nmaster00.f\nmstspr00.f\nmaster01.f\n");

    // A named file starts afresh at every opening.
    Out_open(prog, OutKind_any, dir.file("a.PRG").c_str(), "w");
    Out_code_puts("first");
    Out_open(prog, OutKind_any, dir.file("a.PRG").c_str(), "w");
    Out_code_puts("second");
    Out_close();
    EXPECT_EQ(dir.read("a.PRG"), "      second\n");
}

TEST_F(Output, ProjectListsAndMakefileSettings) {
    markParallel();
    // The expected texts leave out the tag line, and an empty one stands for a file that must not
    // be written.
    struct Case {
        const char* name;
        int model;
        std::vector<int> switches;
        std::string compiler;
        std::string master, worker, cfg;
    };
    const std::vector<Case> cases = {
        {"FLOW with the defaults", EnvModel_flow, {}, "f77", "master00.f\nmstspr00.f\nsupport.f\nlib.a\n",
         "worker00.f\nwrkspr00.f\nsupport.f\nlib.a\n", "-fc f77\n-ff \n-ldf \n"},
        {"DYNAMIC lists every kind in master.prj", EnvModel_dynamic, {}, "f77",
         "master00.f\nmstspr00.f\nworker00.f\nwrkspr00.f\nsupport.f\nlib.a\n", "", "-fc f77\n-ff \n-ldf \n"},
        {"PVM flags", EnvModel_flow, {EnvSwt_pvm}, "mpif77", "master00.f\nmstspr00.f\nsupport.f\nlib.a\n",
         "worker00.f\nwrkspr00.f\nsupport.f\nlib.a\n",
         "-fc mpif77\n-ff \n-ldf -I$(PVM_ROOT)/include -L$(PVM_ROOT)/lib/$(PVM_ARCH)  -lpvm3 -lfpvm3 -lgpvm3\n"},
        {"no Makefile.cfg", EnvModel_flow, {EnvSwt_nocfg}, "f77", "master00.f\nmstspr00.f\nsupport.f\nlib.a\n",
         "worker00.f\nwrkspr00.f\nsupport.f\nlib.a\n", ""},
        {"analysis only touches nothing", EnvModel_flow, {EnvSwt_an}, "f77", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes its lists afresh, as a run of its own.
        ModelRun caseRun;
        // The inner scope makes this case's run current, and the local env hides the fixture's.
        // The program stays the same for all cases.
        RunScope caseUse(caseRun);
        Env* env = caseRun.env();
        FlowTemp target;
        Str_as_s(&env->tgDir, target.path().c_str());
        Str_as_s(&env->libZARN, "lib.a");
        Str_as_s(&env->compiler, c.compiler.c_str());
        env->fgc = c.model;
        // Clears the switches that are on by default too, so only those named in the case take
        // effect.
        for (int s = 0; s < EnvSwt__count; ++s) Env_unsetSwt(s);
        for (int s : c.switches) Env_setSwt(s);
        // The master kind comes up again at the end to show that reopening it adds no second entry
        // to the list.
        for (int kind : {OutKind_master, OutKind_mstspr, OutKind_worker, OutKind_wrkspr, OutKind_master})
            Out_open(prog, kind);
        // The kinds opened above account only for their own files; support.f and the library have
        // to follow them, so the lists are completed after the last opening and before the close.
        Out_endPrj();
        Out_close();
        // Each file written begins with the generator's tag line, a comment
        // to the Makefile generator.
        const auto tagged = [](const std::string& text) {
            // A file that is not written has no tag line either, so the empty text stays empty.
            return text.empty() ? text : "#" + std::string(72, '-') + "zarn\n" + text;
        };
        EXPECT_EQ(target.read("master.prj"), tagged(c.master));
        EXPECT_EQ(target.read("worker.prj"), tagged(c.worker));
        EXPECT_EQ(target.exists("worker.prj"), !c.worker.empty());
        EXPECT_EQ(target.read("Makefile.cfg"), tagged(c.cfg));
    }
}

TEST_F(Output, CommentBoxesTagsAndBreaks) {
    const std::string top = "C" + std::string(72, '-') + "zarn";
    const std::string blank = "C" + std::string(72, ' ') + "zarn";
    // An empty text still draws the whole box, with two blank lines between its borders.
    auto lines = written([] { Comment_put("", CommentType_box, 3, ' ', 0); });
    EXPECT_EQ(lines, (std::vector<std::string>{top, blank, blank, top}));

    // 67 characters fit after an indent of 3; one more goes to a second line.
    lines = written([] { Comment_put(std::string(67, '-').c_str(), CommentType_text, 3, ' ', 0); });
    ASSERT_EQ(lines.size(), 1u);
    // C, three blanks and 67 characters make 71; the line is padded to 73 and the four letters of
    // the tag bring it to 77.
    EXPECT_EQ(lines[0].size(), 77u);
    // With 1 as the last argument the lines carry no tag. The break character follows the 67
    // characters of the first line, and the 68th begins the next.
    lines = written([] { Comment_put(std::string(68, '-').c_str(), CommentType_text, 3, '\\', 1); });
    EXPECT_EQ(lines, (std::vector<std::string>{"C   " + std::string(67, '-') + "\\", "C   -"}));
    // Blanks that end the text are not carried onto a line of their own:
    // a line ending with the break character always goes on with text.
    lines = written([] { Comment_put((std::string(67, '-') + "  ").c_str(), CommentType_text, 3, '\\', 1); });
    EXPECT_EQ(lines, (std::vector<std::string>{"C   " + std::string(67, '-')}));

    // Words stay whole; a newline at the end gives no empty line; two give one.
    lines = written([] {
        // The second word would need 60 + 1 + 12 = 73 characters where an indent of 1 leaves 69,
        // so it moves down whole. The first line ends in two blanks: the one between the words and
        // the break character.
        Comment_put((std::string(60, 'a') + " bbbbbbbbbbbb\n\nc\n").c_str(), CommentType_text, 1, ' ', 1);
    });
    EXPECT_EQ(lines, (std::vector<std::string>{"C " + std::string(60, 'a') + "  ", "C bbbbbbbbbbbb ", "C  ", "C c"}));
    // A word wider than a line does not stop the writer.
    lines = written([] { Comment_put(std::string(80, 'x').c_str(), CommentType_text, 3, ' ', 1); });
    // The word stays in one piece and the line simply grows to 84 characters.
    EXPECT_EQ(lines, (std::vector<std::string>{"C   " + std::string(80, 'x')}));
}

TEST_F(Output, ExplanationsOnlyWithTheirSwitch) {
    File* f = File_new(0);
    Str_as_s(&f->name, "one.f");
    FileLst_app(prog->prj->files.get(), f);
    // Without the EnvSwt_cb switch the call must write nothing, not even an empty box.
    auto lines = written([&] { Comment_header(prog, commentSendPacket); });
    EXPECT_TRUE(lines.empty());
    Env_setSwt(EnvSwt_cb);
    lines = written([&] { Comment_header(prog, commentSendPacket); });
    ASSERT_EQ(lines.size(), 5u);
    // The text sits in the middle of five lines, and 4 + 27 + 42 = 73 columns come before the tag.
    EXPECT_EQ(lines[2], "C   Send packet to the network." + std::string(42, ' ') + "zarn");
    // Kind 77 belongs to master code only.
    auto run = test::runChild([&] {
        Out_open(prog, OutKind_wrkspr);
        Comment_header(prog, commentStopWorkerRoutine);
    });
    EXPECT_EQ(run.status, -6);
    EXPECT_NE(run.err.find("Internal"), std::string::npos);
}

}  // namespace
}  // namespace zarn
