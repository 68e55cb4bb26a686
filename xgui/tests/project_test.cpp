// Project files and project commands: the .xzp round trip byte for byte,
// import of a .prj list, removal of a project's own tree only, paths with
// blanks and damaged project files.
#include "xgui/tests/support/x_harness.h"

#include "xgui/browse/browse.h"

#include <Xbae/Matrix.h>
#include <Xm/FileSB.h>
#include <Xm/Form.h>
#include <Xm/List.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>

#include "core/resume.h"
#include "core/stage_table.h"
#include "testing/files.h"
#include "testing/profiles.h"
#include "testing/run.h"
#include "xgui/core/project.h"
#include "xgui/editor/multisel.h"
#include "xgui/run/work_files.h"
#include "xgui/shell/project_commands.h"
#include "xgui/shell/xm_text.h"
#include "zivid/nfile_os.h"

namespace zarn::xgui::test {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

TEST(ProjectFileName, AppendsTheExtensionUnlessThere) {
    const std::pair<const char*, const char*> cases[] = {
        {"/p/model", "/p/model.xzp"}, {"/p/model.xzp", "/p/model.xzp"}, {"a.xzp", "a.xzp"},
        {".xzp", ".xzp.xzp"},         {"model.XZP", "model.XZP.xzp"},   {"my dir/x", "my dir/x.xzp"},
    };
    for (const auto& [chosen, expected] : cases) EXPECT_EQ(projectFileName(chosen), expected) << chosen;
}

// What a save dialog may not make a project file of: the folder it proposes,
// a name ending in "/", or nothing before ".xzp" (a hidden ".xzp" whose work
// directory would be ZARN itself).
TEST(ProjectFileName, FoldersAndEmptyNamesAreRefused) {
    zarn::test::TempDir dir;
    fs::create_directory(dir.file("sub"));
    const std::pair<std::string, bool> cases[] = {
        {"", false},           {dir.file("sub"), false},  {dir.file("sub") + "/", false}, {"new/", false},
        {"/p/.xzp", false},    {"/p/..xzp", false},       {"/p/...xzp", false},           {"/p/.xzp/", false},
        {"/p/model", true},    {"/p/model.xzp", true},    {"model", true},                {"/p/.hidden", true},
        {dir.file("sub/x"), true},
    };
    for (const auto& [chosen, usable] : cases)
        EXPECT_EQ(projectNameProblem(chosen).empty(), usable) << chosen << ": " << projectNameProblem(chosen);
    EXPECT_EQ(projectNameProblem("/p/"), "\"/p/\" is a folder; type a name for the project file after it");
}

TEST(ImportList, AbsoluteLinesUncheckedOthersOnlyWhenReadable) {
    zarn::test::TempDir dir;
    fs::create_directory(dir.file("list dir"));
    dir.write("list dir/b.f", "      END\n");
    const std::string list = dir.write("list dir/p.prj", "/abs/a.f\nb.f\nmissing.f\n\n");
    std::vector<std::string> files;
    ASSERT_TRUE(readProjectList(list, files));
    EXPECT_EQ(files, (std::vector<std::string>{"/abs/a.f", dir.file("list dir/b.f")}));
    EXPECT_FALSE(readProjectList(dir.file("none.prj"), files));
}

TEST(ProjectFile, DamagedFileGivesDefaultsAndBoundedLists) {
    zarn::test::TempDir dir;
    const std::string path = dir.write("bad.xzp",
                                       "\x7f" "ELF\x01\0\x02\n[Project]\nwasCompiled=yes\nreadyLevel=\n"
                                       "0.src=99999999999999999999999\n[Files]\nnumber=2147483647\n"
                                       "file0=/src/a.f\n[EFiles]\nnumber=-5\n[PFiles\n"s);
    IniStore ini;
    const ProjectFileContents contents = readProjectFile(ini, path);
    EXPECT_EQ(contents.title, "Project to parallelize");
    EXPECT_FALSE(contents.variants[0].wasCompiled);
    EXPECT_EQ(contents.variants[0].readyLevel, 0);
    // A count far past the keys the section holds is cut to them.
    EXPECT_EQ(contents.variants[0].files, (std::vector<std::string>{"/src/a.f", "unknown.f"}));
    EXPECT_TRUE(contents.extraFiles.empty());
    EXPECT_FALSE(contents.pragmaReady);
}

// The tree of a project, with a link in it that points out of it.
class WorkTree : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir_.file("projects/ZARN/my model/data"));
        dir_.write("projects/ZARN/my model/data/0.src", "x");
        fs::create_directories(dir_.file("outside"));
        dir_.write("outside/keep.f", "      END\n");
        fs::create_directory_symlink(dir_.file("outside"), dir_.file("projects/ZARN/my model/data/link"));
        fs::create_directories(dir_.file("projects/ZARN/other"));
    }
    zarn::test::TempDir dir_;
};

TEST_F(WorkTree, RemovesOnlyTheProjectsOwnTreeAndNoLinkTarget) {
    // Nested directories, a link to a file outside, a dangling link and a
    // directory of many files, as a large program's database has them.
    fs::create_directories(dir_.file("projects/ZARN/my model/parallel/notes/deeper"));
    dir_.write("projects/ZARN/my model/parallel/notes/deeper/n.txt", "x");
    fs::create_symlink(dir_.file("outside/keep.f"), dir_.file("projects/ZARN/my model/parallel/keep.f"));
    fs::create_symlink(dir_.file("nowhere"), dir_.file("projects/ZARN/my model/dangling"));
    for (int i = 0; i < 2000; ++i) dir_.write("projects/ZARN/my model/data/" + std::to_string(i) + ".des", "d");
    std::string error;
    std::vector<std::string> kept;
    ASSERT_TRUE(Remove_Work_Directory(dir_.file("projects/my model.xzp"), "Makefile", error, kept)) << error;
    // The database's files go; the links and the notes, none of them the
    // pipeline's, stay and are named.
    EXPECT_EQ(kept, (std::vector<std::string>{"data/link", "parallel/keep.f", "parallel/notes", "dangling"}));
    EXPECT_FALSE(fs::exists(dir_.file("projects/ZARN/my model/data/0.src")));
    EXPECT_FALSE(fs::exists(dir_.file("projects/ZARN/my model/data/1999.des")));
    EXPECT_TRUE(fs::exists(dir_.file("projects/ZARN/my model/parallel/notes/deeper/n.txt")));
    EXPECT_TRUE(fs::exists(dir_.file("outside/keep.f")));
    EXPECT_TRUE(fs::exists(dir_.file("projects/ZARN/other")));
    // Nothing of the pipeline's there: nothing more to do.
    kept.clear();
    EXPECT_TRUE(Remove_Work_Directory(dir_.file("projects/my model.xzp"), "Makefile", error, kept)) << error;
    EXPECT_EQ(kept.size(), 4u);
}

TEST_F(WorkTree, RefusesLinksOnTheWayAndNamesThatLeaveTheTree) {
    std::string error;
    std::vector<std::string> kept;
    // ZARN/<name> itself a link to elsewhere.
    fs::create_directory_symlink(dir_.file("outside"), dir_.file("projects/ZARN/linked"));
    EXPECT_FALSE(Remove_Work_Directory(dir_.file("projects/linked.xzp"), "Makefile", error, kept));
    EXPECT_TRUE(fs::exists(dir_.file("outside/keep.f")));
    // ZARN a link.
    fs::create_directories(dir_.file("second"));
    fs::create_directory_symlink(dir_.file("projects/ZARN"), dir_.file("second/ZARN"));
    EXPECT_FALSE(Remove_Work_Directory(dir_.file("second/other.xzp"), "Makefile", error, kept));
    EXPECT_TRUE(fs::exists(dir_.file("projects/ZARN/other")));
    // A name that is no name: "..xzp" would be ZARN/. itself, "...xzp" ZARN/..
    for (const char* file : {"projects/..xzp", "projects/...xzp"}) {
        EXPECT_FALSE(Remove_Work_Directory(dir_.file(file), "Makefile", error, kept)) << file;
        EXPECT_TRUE(fs::exists(dir_.file("projects/ZARN/other"))) << file;
    }
}

// The application with a file list pane named as the work area names it.
class ProjectTest : public XTest {
protected:
    void open() {
        openApp();
        Widget shell = XtVaCreatePopupShell("files", topLevelShellWidgetClass, app_->topLevel, nullptr);
        Widget form = XtVaCreateManagedWidget("form", xmFormWidgetClass, shell, nullptr);
        pane_ = Create_Matrix(*app_, "mwFile", form);
        XtVaSetValues(pane_, XmNcolumns, 3, XmNrows, 0, nullptr);  // name, lines, size
        XtManageChild(pane_);
        XtPopup(shell, XtGrabNone);
        pump(app_->appContext);
    }
    std::vector<std::string> paneRows() {
        std::vector<std::string> rows;
        for (int row = 0; row < XbaeMatrixNumRows(pane_); ++row) rows.emplace_back(XbaeMatrixGetCell(pane_, row, 0));
        return rows;
    }
    Widget pane_ = nullptr;
};

TEST_F(ProjectTest, NewSaveOpenRoundTripInADirectoryWithABlank) {
    fs::create_directory(dir_->file("my dir"));
    const std::string a = dir_->write("my dir/a.f", "      END\n");
    const std::string b = dir_->write("my dir/b.f", "      END\n");
    const std::string extra = dir_->write("my dir/extra.f", "      END\n");
    open();
    activate(widgetAt(app_->topLevel, "*projectPullDown.new"));
    EXPECT_EQ(app_->project.title, "Enter here name of Your new project");
    Add_Source_File(*app_, a);
    Add_Source_File(*app_, b);
    Add_Extra_File(*app_, extra);
    EXPECT_TRUE(app_->project.modified);
    EXPECT_EQ(paneRows(), (std::vector<std::string>{a, b, extra}));

    activate(widgetAt(app_->topLevel, "*projectPullDown.saveas"));
    chooseFile(widgetAt(app_->topLevel, "*saveProject"), dir_->file("my dir/model"));
    const std::string file = dir_->file("my dir/model.xzp");
    EXPECT_EQ(app_->project.file, file);
    EXPECT_FALSE(app_->project.modified);
    EXPECT_EQ(app_->history.entries().front(), file);
    const std::string text = dir_->read("my dir/model.xzp");
    // The new project's placeholder is not kept: the project takes its file's name.
    const std::string expected = "[Project]\nname=model\ntime=\nwasCompiled=0\n"
                                 "readyLevel=0\npragmaReady=0\npragmaCompiled=0\npragmaReadyLevel=0\npragmaActive=0\n"
                                 "[EFiles]\nnumber=1\nfile0=" + extra + "\n[Files]\nnumber=2\nfile0=" + a +
                                 "\nfile1=" + b + "\n[Options]\n";
    EXPECT_EQ(text.substr(0, expected.size()), expected);
    IniStore ini;
    Settings settings;
    readSettingsKeys(ini, file, settings, Settings{});
    EXPECT_EQ(settings, app_->project.settings);

    Close_Project(*app_);
    EXPECT_TRUE(app_->project.file.empty());
    EXPECT_TRUE(app_->project.variants[0].files.empty());
    EXPECT_TRUE(paneRows().empty());

    Open_Project(*app_, file);
    EXPECT_EQ(app_->project.file, file);
    EXPECT_EQ(app_->project.title, "model");
    EXPECT_EQ(app_->project.variants[0].files, (std::vector<std::string>{a, b}));
    EXPECT_EQ(app_->project.extraFiles, (std::vector<std::string>{extra}));
    EXPECT_FALSE(app_->project.modified);
    EXPECT_EQ(paneRows(), (std::vector<std::string>{a, b, extra}));
    char* title = nullptr;
    XtVaGetValues(app_->topLevel, XmNtitle, &title, nullptr);
    EXPECT_EQ(std::string(title), "ZARN: " + file);
}

// A project file that cannot be written (a full disk) is said with the
// system's reason, and the project stays modified: its changes are nowhere else.
TEST_F(ProjectTest, AProjectThatCannotBeSavedSaysWhy) {
    open();
    Add_Source_File(*app_, dir_->write("a.f", "      END\n"));
    app_->project.file = dir_->file("model.xzp");
    answerDialogs({Press::Ok});
    os_fail_nth(OsCall::write, 1, ENOSPC);
    Save_Project(*app_);
    os_fail_clear();
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].text, "E2705\nError saving file <" + dir_->file("model.xzp") + ">.\n" + std::strerror(ENOSPC));
    EXPECT_TRUE(app_->project.modified);
    EXPECT_FALSE(fs::exists(dir_->file("model.xzp")));
}

TEST_F(ProjectTest, ImportOfAListThroughItsDialog) {
    fs::create_directory(dir_->file("src dir"));
    const std::string b = dir_->write("src dir/b.f", "      END\n");
    const std::string list = dir_->write("src dir/old.prj", "/abs/a.f\nb.f\nc.f\n");
    open();
    activate(widgetAt(app_->topLevel, "*projectPullDown.import"));
    chooseFile(widgetAt(app_->topLevel, "*ImportProject"), list);
    EXPECT_EQ(app_->project.variants[0].files, (std::vector<std::string>{"/abs/a.f", b}));
    EXPECT_TRUE(app_->project.modified);
    EXPECT_TRUE(app_->project.file.empty()) << "unnamed until saved";
    EXPECT_EQ(paneRows(), (std::vector<std::string>{"/abs/a.f", b}));

    // A list that cannot be opened: message 5 and an unnamed empty project;
    // the imported one is modified and unnamed, so it is offered a file first.
    answerFileDialogs({dir_->file("kept")});
    answerDialogs({Press::Ok, Press::Ok});
    Import_Project_List(*app_, dir_->file("none.prj"));
    EXPECT_TRUE(fs::exists(dir_->file("kept.xzp"))) << "the earlier work was saved first";
    ASSERT_EQ(shown_.size(), 3u);
    EXPECT_EQ(shown_[0].text, "Save current project?");
    EXPECT_EQ(shown_[1].title, "ZARN: Save project");
    EXPECT_NE(shown_[2].text.find("Error openning file <" + dir_->file("none.prj") + ">."), std::string::npos);
    EXPECT_TRUE(app_->project.variants[0].files.empty());
}

TEST_F(ProjectTest, FileCommandsRefuseDuplicatesAndDeleteRows) {
    const std::string a = dir_->write("a.f", "      END\n");
    const std::string extra = dir_->write("x.f", "      END\n");
    open();
    Add_Source_File(*app_, a);
    Add_Extra_File(*app_, extra);
    answerDialogs({Press::Ok, Press::Ok, Press::Ok});
    Add_Source_File(*app_, extra);  // already an extra file
    Add_Extra_File(*app_, a);
    Add_Source_File(*app_, dir_->file("none.f"));
    ASSERT_EQ(shown_.size(), 3u);
    EXPECT_NE(shown_[0].text.find("Selected file already in project!"), std::string::npos);
    EXPECT_NE(shown_[2].text.find("File <" + dir_->file("none.f") + "> is missing."), std::string::npos);

    app_->project.modified = false;
    app_->project.variants[0].readyLevel = 3;
    XbaeMatrixHighlightRow(pane_, 1);
    Delete_Selected_File(*app_);
    EXPECT_TRUE(app_->project.extraFiles.empty());
    EXPECT_FALSE(app_->project.modified) << "an extra file is no source";
    EXPECT_EQ(app_->project.variants[0].readyLevel, 3);
    XbaeMatrixUnhighlightAll(pane_);
    XbaeMatrixHighlightRow(pane_, 0);
    Delete_Selected_File(*app_);
    EXPECT_TRUE(app_->project.variants[0].files.empty());
    EXPECT_TRUE(app_->project.modified);
    EXPECT_EQ(app_->project.variants[0].readyLevel, 0);
    EXPECT_TRUE(paneRows().empty());

    // Many at once: no readability test, a repeated name said once.
    answerDialogs({Press::Ok});
    Add_Source_Files(*app_, {a, a, dir_->file("later.f")});
    EXPECT_EQ(app_->project.variants[0].files, (std::vector<std::string>{a, dir_->file("later.f")}));
    EXPECT_NE(shown_.back().text.find("Only new files added"), std::string::npos);
}

TEST_F(ProjectTest, DamagedProjectFileIsAMessageAndTheOpenWorkIsKept) {
    const std::string a = dir_->write("a.f", "      END\n");
    const std::string bad = dir_->write("bad.xzp", "\0\1\2garbage\n[Files]\nnumber=99999\nfile0=/gone/a.f\n[Options]\nnp=-7x\n"s);
    open();
    Add_Source_File(*app_, a);
    // The unnamed work is offered a file before the damaged project opens;
    // then the missing source is reported, and the project still opens.
    answerFileDialogs({dir_->file("work")});
    answerDialogs({Press::Ok, Press::Ok, Press::Ok});
    Open_Project(*app_, bad);
    ASSERT_EQ(shown_.size(), 4u);
    EXPECT_EQ(shown_[1].title, "ZARN: Save project");
    EXPECT_NE(shown_[2].text.find("File </gone/a.f> is missing."), std::string::npos);
    EXPECT_NE(shown_[3].text.find("File <unknown.f> is missing."), std::string::npos);
    EXPECT_NE(dir_->read("work.xzp").find("file0=" + a), std::string::npos);
    EXPECT_EQ(app_->project.file, bad);
    EXPECT_EQ(app_->project.variants[0].files, (std::vector<std::string>{"/gone/a.f", "unknown.f"}));
}

// Files another account can plant in a shared directory: a default.xzarn
// linked to a private file of the user's is named and passed over at start,
// and the one written at quit holds nothing of the private file and no more
// than a new file's permissions; a project that is a pipe or such a link is
// named and not opened, and nothing blocks.
TEST_F(ProjectTest, PlantedDefaultsAndProjectsAreNamedAndNeverCopied) {
    const std::string secret = dir_->write("private", "secret=1\n[Options]\nnp=5\n");
    ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
    ASSERT_EQ(symlink(secret.c_str(), dir_->file("default.xzarn").c_str()), 0);
    ASSERT_EQ(symlink(secret.c_str(), dir_->file("link.xzp").c_str()), 0);
    ASSERT_EQ(mkfifo(dir_->file("pipe.xzp").c_str(), 0666), 0);
    answerDialogs({Press::Ok});
    open();
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].text, "W3733\nDefaults file <default.xzarn> is not used: it is a symbolic link.");
    EXPECT_NE(app_->defaults.np, 5);

    answerDialogs({Press::Ok, Press::Ok});
    EXPECT_FALSE(Open_Project(*app_, "pipe.xzp"));
    EXPECT_FALSE(Open_Project(*app_, "link.xzp"));
    ASSERT_EQ(shown_.size(), 3u);
    EXPECT_EQ(shown_[1].text, "E2734\nProject file <pipe.xzp> cannot be used: it is not a regular file.");
    EXPECT_EQ(shown_[2].text, "E2734\nProject file <link.xzp> cannot be used: it is a symbolic link.");
    EXPECT_TRUE(app_->project.file.empty());

    Write_Defaults(*app_);
    EXPECT_FALSE(fs::is_symlink(dir_->file("default.xzarn")));
    const std::string written = dir_->read("default.xzarn");
    EXPECT_EQ(written.find("secret"), std::string::npos) << written;
    EXPECT_NE(written.find("[Options]\n"), std::string::npos);
    struct stat info {};
    ASSERT_EQ(stat(dir_->file("default.xzarn").c_str(), &info), 0);
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(info.st_mode & 07777, 0666u & ~mask);
    EXPECT_EQ(dir_->read("private"), "secret=1\n[Options]\nnp=5\n");
}

TEST_F(ProjectTest, RemoveAfterTheQuestionClosesTheCurrentProjectAndKeepsLinkTargets) {
    const std::string a = dir_->write("a.f", "      END\n");
    fs::create_directories(dir_->file("ZARN/model/data"));
    fs::create_directories(dir_->file("outside"));
    dir_->write("outside/keep", "x");
    fs::create_directory_symlink(dir_->file("outside"), dir_->file("ZARN/model/data/out"));
    dir_->write("model.xzp", "[Project]\nname=M\n[Files]\nnumber=1\nfile0=" + a + "\n");
    open();
    Open_Project(*app_, "model.xzp");  // relative: the dialog names it in full
    // Changed since: the removal asks no "Save current project?" of it.
    app_->project.modified = true;
    activate(widgetAt(app_->topLevel, "*projectPullDown.remove"));
    answerDialogs({Press::Ok});
    chooseFile(widgetAt(app_->topLevel, "*RemoveProject"), dir_->file("model.xzp"));
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].title, "ZARN: Remove project?");
    // The link in the database is none of the pipeline's: the question says it stays.
    EXPECT_EQ(shown_[0].text, "Do you really want to remove the CURRENT project \"" + dir_->file("model.xzp") +
                                  "\",\nand all related information (databases, sources with pragmas)?\n\n"
                                  "Your own files in " + dir_->file("ZARN/model") + " stay:\n  data/out");
    EXPECT_EQ(shown_[0].buttons, (std::vector<std::string>{"Remove", "Keep"}));
    EXPECT_TRUE(app_->project.file.empty());
    EXPECT_FALSE(fs::exists(dir_->file("model.xzp")));
    EXPECT_TRUE(fs::is_symlink(dir_->file("ZARN/model/data/out")));
    EXPECT_TRUE(fs::exists(dir_->file("outside/keep")));
}

// A database as a complete build leaves it: the list of `sources`, the
// stage file and a joined source newer than every source.
void analysedInto(zarn::test::TempDir& dir, const std::string& database, const std::vector<std::string>& sources) {
    std::string list;
    for (const std::string& source : sources) list += source + "\n";
    dir.write(database + "/project.prj", list);
    dir.write(database + "/0.src", "      END\n");
    // The record vouches for the files before the stage file names the
    // build complete, as a build writes them.
    std::string failed;
    EXPECT_TRUE(recordCompletedStages(dir.file(database), kCompletedBuild, failed)) << failed;
    const auto later = fs::last_write_time(sources.front()) + std::chrono::seconds(10);
    fs::last_write_time(dir.file(database + "/0.src"), later);
}

TEST_F(ProjectTest, EachCompiledVariantLoadsItsModelAndADeletedDatabaseIsForgotten) {
    const std::string a = dir_->write("a.f", "      END\n");
    const std::string copy = dir_->write("a.f.PRG", "      END\n");
    fs::create_directories(dir_->file("ZARN/model/data"));
    fs::create_directories(dir_->file("ZARN/model/data.pragma"));
    analysedInto(*dir_, "ZARN/model/data", {a});
    analysedInto(*dir_, "ZARN/model/data.pragma", {copy});
    const std::string file = dir_->write(
        "model.xzp", "[Project]\nskipDava=1\nwasCompiled=1\npragmaReady=1\npragmaCompiled=1\npragmaActive=0\n"
                     "[Files]\nnumber=1\nfile0=" + a + "\n[PFiles]\nnumber=1\nfile0=" + copy + "\n");
    open();
    Open_Project(*app_, file);
    // The database here holds no saved model: the load is asked for, fails,
    // and the variant must be built again.
    EXPECT_EQ(app_->browse->lastLoad.back(), "&" + dir_->file("ZARN/model/data/project.prj"));
    EXPECT_FALSE(app_->project.variants[0].wasCompiled);
    EXPECT_TRUE(app_->project.variants[1].wasCompiled);

    Switch_Source_Variant(*app_, 1);
    EXPECT_EQ(app_->browse->lastLoad.back(), "&" + dir_->file("ZARN/model/data.pragma/project.prj"));
    EXPECT_EQ(paneRows(), (std::vector<std::string>{copy}));
    EXPECT_FALSE(XtIsSensitive(widgetAt(app_->topLevel, "*filePullRight.add")));
    Switch_Source_Variant(*app_, 0);
    EXPECT_EQ(paneRows(), (std::vector<std::string>{a}));
    EXPECT_TRUE(XtIsSensitive(widgetAt(app_->topLevel, "*filePullRight.add")));

    // The copy written anew since its database was built (Sources with
    // pragmas again): the switch judges the database as it is now, and
    // loads nothing, where the remembered state had the load fail.
    fs::last_write_time(copy, fs::last_write_time(dir_->file("ZARN/model/data.pragma/0.src")) + std::chrono::seconds(5));
    app_->browse->lastLoad.clear();
    Switch_Source_Variant(*app_, 1);
    EXPECT_FALSE(app_->project.variants[1].wasCompiled);
    EXPECT_TRUE(app_->browse->lastLoad.empty());
    Switch_Source_Variant(*app_, 0);

    // The database went away while the project was closed: nothing to load,
    // the next build starts afresh.
    Close_Project(*app_);
    fs::remove_all(dir_->file("ZARN/model/data"));
    Open_Project(*app_, file);
    EXPECT_FALSE(app_->project.variants[0].wasCompiled);
    EXPECT_FALSE(Is_Program_Loaded(*app_));
}

// A project whose database the driver built: opened in the GUI, it reads as
// built, its model loaded, exactly when the rule a build resumes by says the
// database is still the analysis of these sources, whatever the project
// file remembers of an earlier session.
TEST_F(ProjectTest, ADatabaseTheDriverBuiltReadsAsBuiltExactlyWhenItWouldBeResumed) {
    const std::string root = fs::canonical(dir_->path()).string();
    std::vector<std::string> sources;
    for (const char* name : {"heat.f", "sweep.f", "totals.f", "grid.inc"}) {
        fs::copy_file(fs::path(ZARN_SOURCE_DIR) / "examples/heat" / name, fs::path(root) / name);
        if (std::string(name) != "grid.inc") sources.push_back(root + "/" + name);
    }
    const std::string work = root + "/ZARN/model";
    const std::string database = work + "/data";
    fs::create_directories(work);
    const auto run = zarn::test::runProgram(
        std::string(ZARN_TREE_DIR) + "/zarn",
        {"-FS" + zarn::test::profileWithFreeNetwork(), "-savetmp", "-m" + database, "-tg" + work + "/parallel",
         "heat.f", "sweep.f", "totals.f"},
        root, {{"ZARN", std::string(ZARN_TREE_DIR)}, {"HOME", root}});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    std::string list;
    for (std::size_t i = 0; i < sources.size(); ++i) list += "file" + std::to_string(i) + "=" + sources[i] + "\n";
    // What an earlier session remembers says nothing was built.
    const std::string project =
        dir_->write("model.xzp", "[Project]\nname=heat\nwasCompiled=0\nreadyLevel=0\ntime=Mon Jan  5 10:00:00 2026\n"
                                 "[Files]\nnumber=3\n" + list);
    open();
    const std::string touched = sources[1];
    const auto builtAt = fs::last_write_time(touched);
    struct Case {
        const char* what;
        std::function<void()> change;
        bool built;
    };
    const Case cases[] = {
        {"as the driver left it", [] {}, true},
        {"a source changed since", [&] { fs::last_write_time(touched, builtAt + std::chrono::hours(1)); }, false},
        {"the source changed back", [&] { fs::last_write_time(touched, builtAt); }, true},
        {"a stage killed while it wrote a container",
         [&] { zarn::test::writeText(database + "/all.out", ""); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        ASSERT_TRUE(Open_Project(*app_, project));
        const ResumeDecision resume = decideResume(database, readCompletedStages(database), kCompletedBuild, sources);
        const SourceVariant& variant = app_->project.variants[0];
        EXPECT_EQ(resume.completed == kCompletedBuild, c.built);
        EXPECT_EQ(variant.wasCompiled, c.built);
        EXPECT_EQ(variant.readyLevel, resume.completed);
        EXPECT_EQ(Is_Program_Loaded(*app_), c.built);
        if (c.built) {
            EXPECT_GT(XbaeMatrixNumRows(app_->browse->viewModules.matrix), 0);
        }
        // "Built:" is when the driver built the program that is there, not
        // the time an earlier session remembers, whether the database can
        // be resumed or not.
        const std::string built = Field_Text(widgetAt(app_->topLevel, "*dateField"));
        EXPECT_FALSE(built.empty());
        EXPECT_NE(built, "Mon Jan  5 10:00:00 2026");
        Close_Project(*app_);
    }
}

// A project file copied from a built project, or one whose program was
// removed since: "Built:" names no program that is not there.
TEST_F(ProjectTest, AProjectWithoutItsProgramShowsNoBuildTime) {
    const std::string source = dir_->write("a.f", "      END\n");
    const std::string project = dir_->write("copy.xzp", "[Project]\nname=copy\nwasCompiled=1\nreadyLevel=7\n"
                                                         "time=Mon Jan  5 10:00:00 2026\n[Files]\nnumber=1\nfile0=" +
                                                             source + "\n");
    open();
    ASSERT_TRUE(Open_Project(*app_, project));
    EXPECT_EQ(Field_Text(widgetAt(app_->topLevel, "*dateField")), "");
    EXPECT_EQ(app_->project.time, "");
}

TEST_F(ProjectTest, ForcedSaveDialogSavesUnderTheChosenName) {
    const std::string a = dir_->write("a.f", "      END\n");
    open();
    Add_Source_File(*app_, a);
    answerFileDialogs({dir_->file("forced")});
    Ask_Save_Project(*app_, true);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].buttons, (std::vector<std::string>{"OK", "Cancel", "Help"}));
    EXPECT_EQ(app_->project.file, dir_->file("forced.xzp"));
    EXPECT_TRUE(fs::exists(dir_->file("forced.xzp")));
}

}  // namespace
}  // namespace zarn::xgui::test

namespace zarn::xgui::test {
namespace {

// A close by the window manager answers each question dialog with the answer
// that does least, so its caller never waits on and a later dialog's answer
// is never taken for it.
TEST_F(ProjectTest, AWindowManagerCloseIsAnAnswer) {
    const std::string a = dir_->write("a.f", "      END\n");
    dir_->write("model.xzp", "[Project]\nname=M\n[Files]\nnumber=1\nfile0=" + a + "\n");
    open();
    const auto byButtons = app_->dialogHook;
    int closes = 0;
    app_->dialogHook = [&](Widget dialog) {
        ++closes;
        screenshot(XtParent(dialog), "closed-dialog-" + std::to_string(closes));
        sendCloseRequest(XtParent(dialog));
    };
    // The message dialog: No, the save question's Cancel, and OK.
    EXPECT_EQ(Show_Message_Dialog(*app_, DialogType::Question, "Rebuild database?"), Answer::Cancel);
    EXPECT_EQ(Show_Message_Dialog(*app_, DialogType::SaveQuestion, "Do your want to save <a.f>?"), Answer::Third);
    EXPECT_EQ(Show_Message_Dialog(*app_, DialogType::Warning, "a warning"), Answer::Ok);
    // The Remove question: the project stays.
    Confirm_Remove_Project(*app_, dir_->file("model.xzp"));
    EXPECT_TRUE(fs::exists(dir_->file("model.xzp")));
    // The forced Save Project: it ends without a file.
    app_->project.modified = true;
    Ask_Save_Project(*app_, true);
    EXPECT_TRUE(app_->project.file.empty());
    EXPECT_TRUE(app_->project.modified);
    EXPECT_EQ(closes, 5);
    // The next question gets its own answer.
    app_->dialogHook = byButtons;
    answerDialogs({Press::Ok});
    EXPECT_EQ(Show_Message_Dialog(*app_, DialogType::Question, "Rebuild database?"), Answer::Ok);
    app_->project.modified = false;
}

}  // namespace
}  // namespace zarn::xgui::test

namespace zarn::xgui::test {
namespace {

// A removed project leaves the history; a project file gone from under the
// history opens nothing and is not written anew, nor is one removed while
// it is open written again at its close.
TEST_F(ProjectTest, ARemovedProjectIsNotBroughtBack) {
    const std::string a = dir_->write("a.f", "      END\n");
    const std::string text = "[Project]\nname=M\n[Files]\nnumber=1\nfile0=" + a + "\n";
    dir_->write("model.xzp", text);
    dir_->write("other.xzp", text);
    open();
    ASSERT_TRUE(Open_Project(*app_, "model.xzp"));
    Add_To_History(*app_, "model.xzp");
    Add_To_History(*app_, dir_->file("other.xzp"));
    Close_Project(*app_);
    answerDialogs({Press::Ok});
    Confirm_Remove_Project(*app_, dir_->file("model.xzp"));
    EXPECT_EQ(app_->history.entries(), std::vector<std::string>{dir_->file("other.xzp")});

    // Removed by hand: the history's entry says so and goes.
    fs::remove(dir_->file("other.xzp"));
    answerDialogs({Press::Ok});
    Open_History_Item(*app_, 0);
    ASSERT_EQ(shown_.size(), 2u);
    EXPECT_EQ(shown_[1].text, "E2735\nFile <" + dir_->file("other.xzp") + "> is missing.");
    EXPECT_TRUE(app_->history.entries().empty());
    EXPECT_FALSE(fs::exists(dir_->file("other.xzp")));

    // Removed while open: closing (as quitting does) leaves it gone.
    dir_->write("third.xzp", text);
    ASSERT_TRUE(Open_Project(*app_, dir_->file("third.xzp")));
    fs::remove(dir_->file("third.xzp"));
    Close_Project(*app_);
    EXPECT_FALSE(fs::exists(dir_->file("third.xzp")));
}

}  // namespace
}  // namespace zarn::xgui::test

namespace zarn::xgui::test {
namespace {

// The save question has a Cancel that backs out of New, Open, Import and
// Remove, and so does the window manager's close; Discard goes on without
// saving. An untouched new project is asked nothing.
TEST_F(ProjectTest, TheSaveQuestionCanBeCancelledAndIsNotAskedForNothing) {
    const std::string a = dir_->write("a.f", "      END\n");
    const std::string b = dir_->write("b.f", "      END\n");
    const std::string text = "[Project]\nname=M\n[Files]\nnumber=1\nfile0=" + a + "\n";
    const std::string model = dir_->write("model.xzp", text);
    const std::string other = dir_->write("other.xzp", text);
    open();
    ASSERT_TRUE(Open_Project(*app_, model));
    Add_Source_File(*app_, b);
    const auto modifiedWork = [&] {
        EXPECT_EQ(app_->project.file, model);
        EXPECT_TRUE(app_->project.modified);
        EXPECT_EQ(app_->project.variants[0].files, (std::vector<std::string>{a, b}));
    };
    answerDialogs({Press::Help});  // Cancel
    activate(widgetAt(app_->topLevel, "*projectPullDown.new"));
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].text, "Save current project?");
    EXPECT_EQ(shown_[0].buttons, (std::vector<std::string>{"Save", "Discard", "Cancel"}));
    modifiedWork();

    // Closed by the window manager: Cancel too, for Open, Import and Remove.
    const auto byButtons = app_->dialogHook;
    int closes = 0;
    app_->dialogHook = [&](Widget dialog) {
        ++closes;
        sendCloseRequest(XtParent(dialog));
    };
    EXPECT_FALSE(Open_Project(*app_, other));
    modifiedWork();
    Import_Project_List(*app_, dir_->write("list.prj", "a.f\n"));
    modifiedWork();
    // The Remove question so closed keeps the project (Remove itself asks
    // no save of the project it removes).
    Confirm_Remove_Project(*app_, model);
    EXPECT_EQ(closes, 3);
    EXPECT_TRUE(fs::exists(model));
    modifiedWork();
    EXPECT_EQ(dir_->read("model.xzp"), text);
    app_->dialogHook = byButtons;

    // Discard goes on and leaves the file as it was.
    answerDialogs({Press::Cancel});
    activate(widgetAt(app_->topLevel, "*projectPullDown.new"));
    EXPECT_TRUE(app_->project.file.empty());
    EXPECT_FALSE(app_->project.modified);
    EXPECT_EQ(dir_->read("model.xzp").find(b), std::string::npos);

    // An untouched new project: opening another asks nothing.
    shown_.clear();
    EXPECT_TRUE(Open_Project(*app_, other));
    EXPECT_TRUE(shown_.empty());
}

// The Save Project dialog a build forces on an unnamed project says why it
// is there, has a Cancel, and takes no folder and no name it cannot write:
// the dialog stays, and neither the title nor the history takes the name.
TEST_F(ProjectTest, TheForcedSaveDialogRefusesFoldersAndCanBeCancelled) {
    const std::string a = dir_->write("a.f", "      END\n");
    fs::create_directory(dir_->file("locked"));
    open();
    activate(widgetAt(app_->topLevel, "*projectPullDown.new"));
    Add_Source_File(*app_, a);
    const auto byButtons = app_->dialogHook;
    std::vector<std::string> names = {dir_->file(""), dir_->file("new/"), dir_->file("locked/model"),
                                      dir_->file("model")};
    std::string why;
    Dimension width = 0;
    app_->dialogHook = [&](Widget dialog) {
        if (!XmIsFileSelectionBox(dialog)) {
            byButtons(dialog);
            return;
        }
        why = labelOf(widgetAt(dialog, "why"));
        XtVaGetValues(XtParent(dialog), XmNwidth, &width, nullptr);
        screenshot(XtParent(dialog), "forced-save-project");
        for (const std::string& name : names) chooseFile(dialog, name);
    };
    // The folder, a name ending in "/", a folder that cannot be written to.
    chmod(dir_->file("locked").c_str(), 0500);
    const bool unwritable = access(dir_->file("locked").c_str(), W_OK) != 0;  // root writes anyway
    if (!unwritable) names.erase(names.begin() + 2);
    answerDialogs(std::vector<Press>(names.size() - 1, Press::Ok));
    EXPECT_TRUE(Ask_Save_Project(*app_, true));
    chmod(dir_->file("locked").c_str(), 0700);
    EXPECT_NE(why.find("no file yet"), std::string::npos) << why;
    EXPECT_GE(width, 500) << "room for a path";
    ASSERT_EQ(shown_.size(), names.size() - 1);
    EXPECT_EQ(shown_[0].text, "W3707\nInvalid project file name: \"" + dir_->file("") +
                                  "\" is a folder; type a name for the project file after it");
    EXPECT_NE(shown_[1].text.find("is a folder"), std::string::npos);
    if (unwritable) {
        EXPECT_NE(shown_[2].text.find("Error saving file"), std::string::npos);
    }
    EXPECT_FALSE(fs::exists(dir_->file(".xzp")));
    EXPECT_FALSE(fs::exists(dir_->file("new")));
    EXPECT_EQ(app_->project.file, dir_->file("model.xzp"));
    EXPECT_EQ(app_->history.entries(), std::vector<std::string>{dir_->file("model.xzp")});

    // Cancel: no file, the caller stops, the project stays modified.
    activate(widgetAt(app_->topLevel, "*projectPullDown.new"));
    Add_Source_File(*app_, a);
    app_->dialogHook = [&](Widget dialog) {
        ASSERT_TRUE(XmIsFileSelectionBox(dialog));
        activate(XmFileSelectionBoxGetChild(dialog, XmDIALOG_CANCEL_BUTTON));
    };
    EXPECT_FALSE(Ask_Save_Project(*app_, true));
    EXPECT_TRUE(app_->project.file.empty());
    EXPECT_TRUE(app_->project.modified);
    app_->project.modified = false;
}

// Removing a project with a large database counts the files removed in the
// status line, so the window is seen to work; then it is ready again.
TEST_F(ProjectTest, RemovingALargeDatabaseShowsProgress) {
    const std::string a = dir_->write("a.f", "      END\n");
    fs::create_directories(dir_->file("ZARN/big/data"));
    for (int i = 0; i < 1200; ++i) dir_->write("ZARN/big/data/" + std::to_string(i) + ".ni", "x");
    dir_->write("big.xzp", "[Project]\nname=B\n[Files]\nnumber=1\nfile0=" + a + "\n");
    open();
    Widget status = app_->stages.work.statusField;
    ASSERT_NE(status, nullptr);
    std::vector<std::string> shown;
    Add_Action(*app_, status, XmNvalueChangedCallback,
               [&](XtPointer) { shown.push_back(Field_Text(app_->stages.work.statusField)); });
    answerDialogs({Press::Ok});
    Confirm_Remove_Project(*app_, dir_->file("big.xzp"));
    EXPECT_FALSE(fs::exists(dir_->file("ZARN/big")));
    ASSERT_FALSE(shown.empty());
    EXPECT_NE(std::find(shown.begin(), shown.end(), "REMOVING PROJECT: 1000 files"), shown.end());
    EXPECT_EQ(shown.back(), "READY");
}

// Add many starts with nothing chosen: the files chosen for the previous
// project stayed selected, ready to be added to the next one.
TEST_F(ProjectTest, AddManyStartsWithNothingChosen) {
    const std::string a = dir_->write("a.f", "      END\n");
    dir_->write("b.f", "      END\n");
    open();
    activate(widgetAt(app_->topLevel, "*filePullRight.addmany"));
    MultiSelection* dialog = multiSelectionOf(app_->projectDialogs.addMany);
    ASSERT_NE(dialog, nullptr);
    XmListSelectPos(dialog->fileList, 1, False);
    activate(dialog->okButton);
    EXPECT_EQ(app_->project.variants[0].files, std::vector<std::string>{a});
    answerDialogs({Press::Cancel});  // Discard
    activate(widgetAt(app_->topLevel, "*projectPullDown.new"));
    dir_->write("c.f", "      END\n");
    activate(widgetAt(app_->topLevel, "*filePullRight.addmany"));
    int selected = 0;
    XtVaGetValues(dialog->fileList, XmNselectedItemCount, &selected, nullptr);
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(dialog->fileNames, (std::vector<std::string>{"a.f", "b.f", "c.f"})) << "the folder as it is now";
    XtUnmanageChild(app_->projectDialogs.addMany);
}

// A new project after one left on its pragma copies takes files again:
// the source switch is back on the sources with the file controls.
TEST_F(ProjectTest, ANewProjectAfterPragmaSourcesTakesFiles) {
    const std::string a = dir_->write("a.f", "      END\n");
    const std::string copy = dir_->write("a.f.PRG", "      END\n");
    const std::string file = dir_->write("model.xzp", "[Project]\npragmaReady=1\npragmaActive=1\n[Files]\nnumber=1\n"
                                                      "file0=" + a + "\n[PFiles]\nnumber=1\nfile0=" + copy + "\n");
    open();
    for (const char* command : {"new", "import"}) {
        SCOPED_TRACE(command);
        ASSERT_TRUE(Open_Project(*app_, file));
        EXPECT_EQ(app_->project.current, 1);
        EXPECT_FALSE(XtIsSensitive(widgetAt(app_->topLevel, "*filePullRight.add")));
        if (std::string(command) == "new") {
            activate(widgetAt(app_->topLevel, "*projectPullDown.new"));
        } else {
            activate(widgetAt(app_->topLevel, "*projectPullDown.import"));
            chooseFile(widgetAt(app_->topLevel, "*ImportProject"), dir_->write("list.prj", "a.f\n"));
            app_->project.modified = false;
        }
        for (const char* control : {"*filePullRight.add", "*filePullRight.addmany", "*filePullRight.delete"})
            EXPECT_TRUE(XtIsSensitive(widgetAt(app_->topLevel, control))) << control;
        EXPECT_EQ(app_->project.current, 0);
    }
}

}  // namespace
}  // namespace zarn::xgui::test
