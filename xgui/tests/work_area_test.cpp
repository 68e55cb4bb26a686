// The work area under a real X server: the information bar fed by progress
// tokens, the project panel's fields, the View menu, the start/stop button
// while nothing runs, and the file statistics.
// GoogleTest before X: X defines None as a macro.
#include "xgui/tests/support/x_harness.h"
#include "xgui/tests/support/sample_database.h"
#include "xgui/browse/browse.h"

#include <Xbae/Matrix.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>

#include <filesystem>

#include "xgui/editor/editor.h"
#include "xgui/run/run.h"
#include "xgui/shell/project_commands.h"
#include "xgui/shell/standins.h"

namespace zarn::xgui::test {
namespace {

namespace fs = std::filesystem;

using WorkAreaTest = XTest;

std::string fieldText(Widget root, const std::string& path) { return Field_Text(widgetAt(root, path)); }

TEST_F(WorkAreaTest, InformationBarFollowsTheTokens) {
    openApp();
    Widget top = app_->topLevel;
    EXPECT_EQ(fieldText(top, "*status.status"), "READY");
    Reset_Info_Bar(*app_, true);
    EXPECT_EQ(fieldText(top, "*infoBar.actionField"), "Loading...");

    Parse_Progress(*app_, "ACT Parsing$MOD swe");
    EXPECT_EQ(fieldText(top, "*infoBar.actionField"), "Parsing");
    EXPECT_EQ(fieldText(top, "*infoBar.moduleField"), "");
    Parse_Progress(*app_, "ep$FIL /home/someone/heat/src/sweep.f$LIN 42$PAS 2$");
    EXPECT_EQ(fieldText(top, "*infoBar.moduleField"), "sweep");
    EXPECT_EQ(fieldText(top, "*infoBar.fileField"), ".../src/sweep.f");
    EXPECT_EQ(fieldText(top, "*infoBar.lineField"), "42");
    EXPECT_EQ(fieldText(top, "*infoBar.passField"), "2");
    // Anything that is no token goes to the log, never to the bar.
    Parse_Progress(*app_, "*** Error 12: no END$ACT$");
    EXPECT_EQ(fieldText(top, "*infoBar.actionField"), "");
    EXPECT_NE(Log_Text(*app_).find("*** Error 12: no END"), std::string::npos);

    Show_Stage_Name(*app_, kParallelAnalysis);
    EXPECT_EQ(fieldText(top, "*status.status"), "PARALLEL ANALYSIS");
    Show_Stage_Name(*app_, 99);
    EXPECT_EQ(fieldText(top, "*status.status"), "ERROR");
    screenshot(top, "work-area-progress");

    // With the progress display off the loader's items change nothing, and
    // the bar goes away.
    setToggle(widgetAt(top, "*optionsPullDown.ide"), false);
    Show_Progress(*app_, 1, "other");
    Show_Progress(*app_, 0, 7L);
    EXPECT_EQ(fieldText(top, "*infoBar.moduleField"), "sweep");
    EXPECT_FALSE(XtIsManaged(widgetAt(top, "*infoBar")));
    setToggle(widgetAt(top, "*optionsPullDown.ide"), true);
    Show_Progress(*app_, 4, std::string(20, 'n'));
    EXPECT_EQ(fieldText(top, "*infoBar.fileField"), "..." + std::string(12, 'n'));
    EXPECT_TRUE(XtIsManaged(widgetAt(top, "*infoBar")));
}

TEST_F(WorkAreaTest, ProcessorCountAndMethod) {
    openApp();
    Widget field = widgetAt(app_->topLevel, "*projPanel*opNumField");
    EXPECT_EQ(Field_Text(field), "8");
    app_->project.variants[0].readyLevel = 4;
    app_->project.variants[1].readyLevel = 2;
    auto type = [&](const char* text) {
        XmTextFieldSetString(field, const_cast<char*>(text));
        XtCallCallbacks(field, XmNactivateCallback, nullptr);
        pump(app_->appContext);
    };
    // The same count: nothing at all happens.
    type("8");
    EXPECT_EQ(app_->project.variants[0].readyLevel, 4);
    EXPECT_FALSE(app_->project.modified);
    // Below 2: refused, the old count comes back.
    answerDialogs({Press::Ok, Press::Ok});
    type("1");
    type("0");
    ASSERT_EQ(shown_.size(), 2u);
    EXPECT_NE(shown_[0].text.find("Number of processors must be greater than 1."), std::string::npos);
    EXPECT_EQ(Field_Text(field), "8");
    EXPECT_EQ(app_->project.settings.np, 8);
    // Above the maximal count (1024 unless set): refused as the driver and
    // the scheduler refuse it; up to it, taken.
    answerDialogs({Press::Ok, Press::Ok});
    type("999999");
    type("1025");
    ASSERT_EQ(shown_.size(), 4u);
    EXPECT_EQ(shown_[2].text, "W3707\nInvalid number of processors 999999: the maximal number of processors is 1024 "
                              "(Project > Options)");
    EXPECT_NE(shown_[3].text.find("processors 1025: the maximal"), std::string::npos) << shown_[3].text;
    EXPECT_EQ(Field_Text(field), "8");
    EXPECT_EQ(app_->project.settings.np, 8);
    EXPECT_FALSE(app_->project.modified);
    type("16");
    EXPECT_EQ(app_->project.settings.np, 16);
    EXPECT_TRUE(app_->project.modified);
    EXPECT_EQ(app_->project.variants[0].readyLevel, 0);
    EXPECT_EQ(app_->project.variants[1].readyLevel, 0);

    app_->project.variants[0].readyLevel = 3;
    activate(widgetAt(app_->topLevel, "*switchPullDown.dynamic"));
    EXPECT_EQ(app_->project.settings.oneSf, 2);
    EXPECT_EQ(app_->project.variants[0].readyLevel, 0);
    // Settings read again show in the panel.
    app_->project.settings.np = 5;
    app_->project.settings.oneSf = 1;
    Show_Project_Settings(*app_);
    EXPECT_EQ(Field_Text(field), "5");
    Widget chosen = nullptr;
    XtVaGetValues(widgetAt(app_->topLevel, "*projPanel*switch"), XmNmenuHistory, &chosen, nullptr);
    EXPECT_EQ(chosen, widgetAt(app_->topLevel, "*switchPullDown.flow"));
    // Without a loaded model the database type only moves the selection.
    setToggle(widgetAt(app_->topLevel, "*dbtype.draft"), true);
    EXPECT_FALSE(app_->draft);
    // With one, the other saved model is loaded.
    setToggle(widgetAt(app_->topLevel, "*dbtype.normal"), true);
    Read_Database(*app_, test::sampleDatabase().command());
    ASSERT_TRUE(Is_Program_Loaded(*app_));
    Set_Project_Time(*app_, "Tue Dec 15 18:13:59 2026");
    setToggle(widgetAt(app_->topLevel, "*dbtype.draft"), true);
    EXPECT_TRUE(app_->draft);
    // Showing the other schedule builds nothing: "Built:" keeps its time.
    EXPECT_EQ(app_->project.time, "Tue Dec 15 18:13:59 2026");
    EXPECT_EQ(Field_Text(widgetAt(app_->topLevel, "*dateField")), "Tue Dec 15 18:13:59 2026");
    const std::vector<std::string>& load = app_->browse->lastLoad;
    ASSERT_FALSE(load.empty());
    EXPECT_EQ(load.front(), "database");
    EXPECT_NE(std::find(load.begin(), load.end(), "-draft"), load.end());
    EXPECT_EQ(load.back(), "&" + app_->project.settings.databaseDir + "/project.prj");

    // The count built is shown whole however long it is ("on 9999" was all
    // a four-column field showed of 999999).
    std::string wide = test::sampleDatabase().command();
    wide.replace(wide.find(" -np8 "), 6, " -np999999 -npm1000000 ");
    Read_Database(*app_, wide);
    Widget built = app_->stages.work.usedProcessorsField;
    EXPECT_EQ(Field_Text(built), "999999");
    short columns = 0;
    XtVaGetValues(built, XmNcolumns, &columns, nullptr);
    EXPECT_GE(columns, 6);
    screenshot(app_->topLevel, "count-built-shown-whole");
}

// The panel shows what the next run will use after every read of settings:
// projects of other counts and methods opened one after the other, then a
// new project (the defaults again). Return in the count field then changes
// nothing, since the field already holds the count the project has.
TEST_F(WorkAreaTest, OpeningProjectsShowsTheirCountAndMethod) {
    const std::string source = dir_->write("a.f", "      PROGRAM A\n      END\n");
    auto project = [&](const char* name, int np, int method) {
        return dir_->write(name, "[Project]\nname=" + std::string(name) + "\n[Files]\nnumber=1\nfile0=" + source +
                                     "\n[Options]\nnp=" + std::to_string(np) + "\n1sf=" + std::to_string(method) +
                                     "\n");
    };
    const std::string four = project("four.xzp", 4, 2);
    const std::string twelve = project("twelve.xzp", 12, 1);
    openApp();
    Widget top = app_->topLevel;
    Widget field = widgetAt(top, "*projPanel*opNumField");
    auto method = [&] {
        Widget chosen = nullptr;
        XtVaGetValues(widgetAt(top, "*projPanel*switch"), XmNmenuHistory, &chosen, nullptr);
        return chosen != nullptr ? std::string(XtName(chosen)) : std::string();
    };
    auto open = [&](const std::string& path) {
        activate(widgetAt(top, "*projectPullDown.open"));
        chooseFile(widgetAt(top, "*OpenProject"), path);
        ASSERT_EQ(app_->project.file, path);
    };
    const struct {
        const std::string& path;
        const char* count;
        const char* method;
    } cases[] = {{four, "4", "dynamic"}, {twelve, "12", "flow"}, {four, "4", "dynamic"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        open(c.path);
        EXPECT_EQ(Field_Text(field), c.count);
        EXPECT_EQ(method(), c.method);
        // Return on the count shown: the project stays as it was read.
        app_->project.variants[0].readyLevel = 3;
        XtCallCallbacks(field, XmNactivateCallback, nullptr);
        pump(app_->appContext);
        EXPECT_EQ(app_->project.settings.np, std::atoi(c.count));
        EXPECT_EQ(app_->project.variants[0].readyLevel, 3);
        EXPECT_FALSE(app_->project.modified);
    }
    screenshot(top, "work-area-opened-project");
    // A new project starts from the defaults, and shows them.
    activate(widgetAt(top, "*projectPullDown.new"));
    EXPECT_EQ(Field_Text(field), std::to_string(app_->defaults.np));
    EXPECT_EQ(app_->project.settings.np, app_->defaults.np);
    EXPECT_EQ(method(), "automatic");
}

TEST_F(WorkAreaTest, ViewMenuShowsOnePanelAtATime) {
    openApp();
    Widget top = app_->topLevel;
    EXPECT_TRUE(XtIsManaged(widgetAt(top, "*workform.viewFile")));
    setToggle(widgetAt(top, "*viewPullDown.summary"), true);
    EXPECT_FALSE(XtIsManaged(widgetAt(top, "*workform.viewFile")));
    EXPECT_TRUE(XtIsManaged(widgetAt(top, "*workform.viewSummary")));
    setToggle(widgetAt(top, "*viewPullDown.modules"), true);
    EXPECT_FALSE(XtIsManaged(widgetAt(top, "*workform.viewSummary")));
    EXPECT_TRUE(XtIsManaged(widgetAt(top, "*workform.moduleView")));
    setToggle(widgetAt(top, "*viewPullDown.files"), true);
    EXPECT_TRUE(XtIsManaged(widgetAt(top, "*workform.viewFile")));
    EXPECT_FALSE(XtIsManaged(widgetAt(top, "*workform.moduleView")));
}

TEST_F(WorkAreaTest, StartButtonWhileIdleStartsTheInformationAction) {
    openApp();
    app_->infoOnly = false;
    app_->pragma = true;
    answerDialogs({Press::Ok});
    activate(widgetAt(app_->topLevel, "*iconFrame.label"));
    EXPECT_TRUE(app_->infoOnly);
    EXPECT_FALSE(app_->pragma);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_NE(shown_[0].text.find("Add some source files"), std::string::npos);
}

TEST_F(WorkAreaTest, FileStatisticsFillTheListOneFileAtATime) {
    openApp();
    dir_->write("a.f", "      PROGRAM A\n      END\n");
    dir_->write("empty.f", "");
    Widget matrix = widgetAt(app_->topLevel, "*viewFile*mwFile");
    XbaeMatrixAddRows(matrix, 0, nullptr, nullptr, nullptr, 3);
    const std::vector<std::string> names = {"a.f", "empty.f", "missing.f"};
    for (int row = 0; row < 3; ++row)
        XbaeMatrixSetCell(matrix, row, 0, const_cast<char*>(names[static_cast<std::size_t>(row)].c_str()));
    Start_File_Info(*app_, matrix, {dir_->file("a.f"), dir_->file("empty.f"), dir_->file("missing.f")});
    ASSERT_TRUE(runUntil(app_->appContext, [&] { return app_->stages.work.statWorkProc == 0; }, 10));
    auto cell = [&](int row, int column) { return std::string(XbaeMatrixGetCell(matrix, row, column)); };
    EXPECT_EQ(cell(0, 1), "      3");
    EXPECT_EQ(cell(0, 2), "     26");
    EXPECT_EQ(cell(1, 1), "      1");
    EXPECT_EQ(cell(1, 2), "      0");
    EXPECT_EQ(cell(2, 1), "      0");
    screenshot(app_->topLevel, "work-area-files");

    // Saved from the editor with a line more, and moved away: the list says
    // so, instead of the figures of the first count.
    ASSERT_TRUE(Open_Editor(*app_, dir_->file("a.f"), 0));
    pump(app_->appContext);
    EditorWindow* editor = Find_Editor(*app_, dir_->file("a.f"));
    ASSERT_NE(editor, nullptr);
    XmTextInsert(editor->text, 0, const_cast<char*>("C one more\n"));
    ASSERT_TRUE(Save_Editor(*app_, *editor));
    ASSERT_TRUE(runUntil(app_->appContext, [&] { return app_->stages.work.statWorkProc == 0; }, 10));
    EXPECT_EQ(cell(0, 1), "      4");
    EXPECT_EQ(cell(0, 2), "     37");
    fs::rename(dir_->file("a.f"), dir_->file("moved.f"));
    Refresh_File_Info(*app_);
    ASSERT_TRUE(runUntil(app_->appContext, [&] { return app_->stages.work.statWorkProc == 0; }, 10));
    EXPECT_EQ(cell(0, 1), "      0");
    EXPECT_EQ(cell(0, 2), "      0");
}

}  // namespace
}  // namespace zarn::xgui::test
