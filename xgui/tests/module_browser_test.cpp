// The module and level browsers under a private X server, over a real
// database of the bundled example: each module and each level shown with the
// figures the schedule report prints for it, the level's statements marked in
// its source, the panes' row actions opening the right browser, closing,
// hiding at unload and a source file that went missing.
#include "xgui/tests/support/x_harness.h"

#include <Xbae/Matrix.h>
#include <Xm/Text.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "flow/lpf/lb.h"
#include "flow/lpf/nodes.h"
#include "flow/prog/prog.h"
#include "xgui/browse/browse.h"
#include "xgui/browse/browser_info.h"
#include "xgui/editor/editor.h"
#include "xgui/shell/standins.h"
#include "xgui/shell/xm_text.h"
#include "xgui/tests/support/panes.h"
#include "xgui/tests/support/sample_database.h"

namespace zarn::xgui::test {
namespace {

namespace fs = std::filesystem;

// A level as the schedule report prints it: under its module, its parts,
// sequential and parallel time, and the lines of its statements.
struct ReportLevel {
    int parts = 0;
    double seq = 0;
    double par = 0;
    std::set<int> lines;  // every line of every statement
};
// Module name -> first line of the level -> the level.
using Report = std::map<std::string, std::map<int, ReportLevel>>;

// Statement rows are "   11     block ..." or a DO loop's "+-12" and
// "+-16     seqDo ...", its first and last line.
Report readReport(const std::string& text) {
    Report report;
    std::istringstream in(text);
    std::string line;
    std::string module;
    ReportLevel* level = nullptr;
    int doStart = 0;
    const std::regex moduleRow(R"(^Module \| (\S+) \|)");
    // A level of no time has its times left blank.
    const std::regex levelRow(R"(^\s+Level:+\s+(\d+)(?:\s+([0-9.eE+-]+)\s+([0-9.eE+-]+))?)");
    const std::regex statementRow(R"(^\s+(\+-)?(\d+)\s*(\S*))");
    ReportLevel pending;
    bool pendingOpen = false;
    std::smatch m;
    while (std::getline(in, line)) {
        if (std::regex_search(line, m, moduleRow)) {
            module = m[1];
            level = nullptr;
        } else if (std::regex_search(line, m, levelRow)) {
            pending = ReportLevel{std::stoi(m[1]), m[2].matched ? std::stod(m[2]) : 0.0,
                                  m[3].matched ? std::stod(m[3]) : 0.0, {}};
            pendingOpen = true;
            level = nullptr;
        } else if (std::regex_search(line, m, statementRow) && (pendingOpen || level != nullptr)) {
            const int number = std::stoi(m[2]);
            if (pendingOpen) {
                level = &report[module][number];
                *level = pending;
                pendingOpen = false;
            }
            if (m[1].matched && m[3].length() == 0) {
                doStart = number;  // the first line of a DO loop
            } else if (m[1].matched) {
                for (int l = doStart; l <= number; ++l) level->lines.insert(l);
            } else {
                level->lines.insert(number);
            }
        } else if (line.rfind("____", 0) == 0) {
            level = nullptr;
        }
    }
    return report;
}

// The levels of a module that no other of its levels holds.
std::vector<const ReportLevel*> topLevels(const std::map<int, ReportLevel>& levels) {
    std::vector<const ReportLevel*> top;
    for (const auto& [first, level] : levels) {
        bool nested = false;
        for (const auto& [otherFirst, other] : levels)
            if (otherFirst != first && other.lines.count(first) && other.lines.size() > level.lines.size()) nested = true;
        if (!nested) top.push_back(&level);
    }
    return top;
}

// The report prints three digits in seconds and the forms three in the unit
// a person reads, each rounded from the model's value.
void expectSeconds(const std::string& field, double reported) {
    double shown = -1;
    char unit[16] = "";
    ASSERT_EQ(std::sscanf(field.c_str(), "%lf %15s", &shown, unit), 2) << field;
    const std::map<std::string, double> units = {{"seconds", 1},       {"second", 1},      {"milliseconds", 1e-3},
                                                 {"microseconds", 1e-6}, {"nanoseconds", 1e-9}};
    ASSERT_EQ(units.count(unit), 1u) << field;
    EXPECT_NEAR(shown * units.at(unit), reported, reported * 0.01) << field;
}

class ModuleBrowserTest : public XTest {
protected:
    void SetUp() override {
        XTest::SetUp();
        openApp();
        load();
    }
    void load() {
        Read_Database(*app_, sampleDatabase().command());
        pump(app_->appContext);
        ASSERT_TRUE(Is_Program_Loaded(*app_));
    }
    BrowseState& b() { return *app_->browse; }
    Model& model() { return *b().model; }
    Mod* module(const std::string& name) {
        for (Mod* mod : model().modules)
            if (DynMod_name(model(), mod) == name) return mod;
        ADD_FAILURE() << "no module " << name;
        return nullptr;
    }
    std::string field(Widget shell, const char* name) { return Field_Text(widgetAt(shell, std::string("*") + name)); }
    // Whether the shell's window is mapped on the screen.
    bool mapped(Widget shell) {
        if (shell == nullptr || !XtIsRealized(shell)) return false;
        XWindowAttributes attributes{};
        XGetWindowAttributes(XtDisplay(shell), XtWindow(shell), &attributes);
        return attributes.map_state == IsViewable;
    }
    bool registered(Widget shell) {
        for (Window w : app_->windows.windows)
            if (XtIsRealized(shell) && w == XtWindow(shell)) return true;
        return false;
    }
    // The lines of a view that are drawn marked: the text widget keeps no
    // highlight a program can read back, so the pixel just below the
    // baseline of each line's first character, where no letter of a source
    // line's first column reaches, is compared with the background.
    std::set<int> markedLines(SourceView& view) {
        pump(app_->appContext);
        Widget text = view.find.text;
        Pixel background = 0;
        XtVaGetValues(text, XmNbackground, &background, nullptr);
        std::set<int> marked;
        for (int line = 1; line < Last_Line_Index(view); ++line) {
            Position x = 0;
            Position y = 0;
            if (!XmTextPosToXY(text, view.lineStarts[static_cast<std::size_t>(line)], &x, &y)) continue;
            XImage* image = XGetImage(XtDisplay(text), XtWindow(text), x + 1, y + 1, 1, 1, AllPlanes, ZPixmap);
            if (image == nullptr) continue;
            if (XGetPixel(image, 0, 0) != background) marked.insert(line);
            XDestroyImage(image);
        }
        return marked;
    }
    // The lines of a view that lie within its visible part.
    std::set<int> visibleLines(SourceView& view) {
        std::set<int> visible;
        for (int line = 1; line < Last_Line_Index(view); ++line) {
            Position x = 0;
            Position y = 0;
            if (XmTextPosToXY(view.find.text, view.lineStarts[static_cast<std::size_t>(line)], &x, &y))
                visible.insert(line);
        }
        return visible;
    }
    // Brings a notebook page to the front, as a click on its tab does.
    void page(Widget shell, const char* name) { setToggle(widgetAt(shell, std::string("*buttons.") + name), true); }
    void pressPaneButton(Widget shell, const char* form, const char* button) {
        activate(widgetAt(shell, std::string("*") + form + ".rowcol." + button));
    }
};

TEST_F(ModuleBrowserTest, EachModuleAsTheReportShowsIt) {
    const Report report = readReport(sampleDatabase().schedule);
    ASSERT_EQ(report.size(), model().modules.size()) << sampleDatabase().schedule;
    for (Mod* mod : model().modules) {
        const std::string name = DynMod_name(model(), mod);
        SCOPED_TRACE(name);
        Browse_Module(*app_, mod);
        ModuleBrowser& browser = b().moduleBrowser;
        Widget shell = browser.shell;
        ASSERT_TRUE(mapped(shell));
        EXPECT_TRUE(registered(shell));
        EXPECT_EQ(field(shell, "moduleName"), name);
        const fs::path file = field(shell, "moduleFile");
        EXPECT_TRUE(fs::exists(file));
        EXPECT_EQ(file.parent_path(), fs::path(sampleDatabase().directory));
        // A module's time is that of its levels that lie in no other.
        double seq = 0;
        double par = 0;
        for (const ReportLevel* level : topLevels(report.at(name))) {
            seq += level->seq;
            par += level->par;
        }
        expectSeconds(field(shell, "moduleSeqTime"), seq);
        expectSeconds(field(shell, "moduleParTime"), par);
        double speedup = 0;
        double percent = 0;
        ASSERT_EQ(std::sscanf(field(shell, "modulePrize").c_str(), "%lf (%lf%%)", &speedup, &percent), 2);
        EXPECT_NEAR(speedup, par > 0 ? seq / par : 1.0, 0.05 * seq / par);
        EXPECT_NEAR(percent, seq > 0 ? (seq - par) / seq * 100 : 0, 1.0);
        // Its levels, the modules it calls and all its levels' statements.
        EXPECT_EQ(XbaeMatrixNumRows(b().moduleLevels.matrix), static_cast<int>(DynMod_levs(mod).size()));
        EXPECT_EQ(XbaeMatrixNumRows(b().moduleCalled.matrix), static_cast<int>(DynMod_calls(mod).size()));
        std::size_t statements = 0;
        for (Lev* lev : DynMod_levs(mod)) statements += DynLev_inss(lev).size();
        EXPECT_EQ(XbaeMatrixNumRows(b().moduleStatements.matrix), static_cast<int>(statements));
        // The source page starts at the module's first line.
        SourceView& view = *browser.source;
        EXPECT_EQ(fs::path(view.path), file);
        const int line = DynPrj_oriLine(model(), DynMod_firstLine(mod));
        EXPECT_EQ(XmTextGetTopCharacter(view.find.text), view.lineStarts[static_cast<std::size_t>(line)]);
        EXPECT_EQ(XmTextGetInsertionPosition(view.find.text), view.lineStarts[static_cast<std::size_t>(line)]);
        if (mod == model().prog->mainMod) screenshot(shell, "module-browser");
    }
    // The pages, in order.
    Widget tabs = widgetAt(b().moduleBrowser.shell, "*buttons");
    WidgetList children = nullptr;
    Cardinal count = 0;
    XtVaGetValues(tabs, XmNchildren, &children, XmNnumChildren, &count, nullptr);
    std::vector<std::string> names;
    for (Cardinal i = 0; i < count; ++i) names.emplace_back(XtName(children[i]));
    EXPECT_EQ(names, (std::vector<std::string>{"Source", "Statements", "Modules", "Levels"}));
    setToggle(widgetAt(tabs, "Levels"), true);
    screenshot(b().moduleBrowser.shell, "module-browser-levels");
}

TEST_F(ModuleBrowserTest, EachLevelAsTheReportShowsIt) {
    const Report report = readReport(sampleDatabase().schedule);
    int levels = 0;
    for (Mod* mod : model().modules) {
        const std::string name = DynMod_name(model(), mod);
        // The module's levels and those nested in their statements.
        std::vector<Lev*> all = DynMod_levs(mod);
        for (std::size_t i = 0; i < all.size(); ++i)
            for (Ins* ins : DynLev_inss(all[i]))
                for (Lev* nested : DynIns_levs(ins)) all.push_back(nested);
        for (Lev* lev : all) {
            const int start = DynPrj_oriLine(model(), DynLev_start(lev));
            SCOPED_TRACE(name + " level at " + std::to_string(start));
            ++levels;
            Browse_Level(*app_, lev);
            LevelBrowser& browser = b().levelBrowser;
            Widget shell = browser.shell;
            ASSERT_TRUE(mapped(shell));
            ASSERT_TRUE(report.at(name).count(start)) << "no level of the report starts there";
            const ReportLevel& printed = report.at(name).at(start);
            EXPECT_EQ(field(shell, "levelStart"), std::to_string(start));
            EXPECT_EQ(field(shell, "levelEnd"), std::to_string(*printed.lines.rbegin()));
            EXPECT_EQ(field(shell, "levelParts"), std::to_string(printed.parts));
            expectSeconds(field(shell, "levelSeqTime"), printed.seq);
            expectSeconds(field(shell, "levelParTime"), printed.par);
            if (printed.seq == 0) {
                EXPECT_EQ(field(shell, "levelPrize"), "1.00 (0.00%)");
            }
            EXPECT_EQ(XbaeMatrixNumRows(b().levelStatements.matrix), static_cast<int>(DynLev_inss(lev).size()));
            // The source page from three lines above the level, its
            // statements' lines marked and no other.
            SourceView& view = *browser.source;
            const int top = start >= 4 ? start - 3 : 0;
            EXPECT_EQ(XmTextGetTopCharacter(view.find.text), view.lineStarts[static_cast<std::size_t>(top)]);
            const std::set<int> visible = visibleLines(view);
            std::set<int> expected;
            for (int line : printed.lines)
                if (visible.count(line)) expected.insert(line);
            EXPECT_EQ(markedLines(view), expected);
        }
    }
    EXPECT_EQ(levels, 19);
    screenshot(b().levelBrowser.shell, "level-browser");
}

// A program of our own: a level of four statements with comment lines
// between them, and a module with no levels.
constexpr const char* kMarks = R"(      PROGRAM MARKS
      DOUBLE PRECISION A(1000), B(1000), X, Y
      INTEGER I
      DO 10 I = 1, 1000
         A(I) = I
   10 CONTINUE
C     Statements that share nothing with the loop above.
      CALL NOTHING
C
      X = 5
      Y = 7
      DO 20 I = 1, 1000
         B(I) = X * I + Y
   20 CONTINUE
      PRINT *, A(7) + B(8)
      END
      SUBROUTINE NOTHING
      END
)";

TEST_F(ModuleBrowserTest, ALevelsStatementsAreMarkedOneByOne) {
    dir_->write("marks.f", kMarks);
    const SampleDatabase marks = convertProgram(dir_->path(), {"marks.f"});
    Read_Database(*app_, marks.command());
    pump(app_->appContext);
    ASSERT_TRUE(Is_Program_Loaded(*app_));
    const Report report = readReport(marks.schedule);
    const std::map<int, ReportLevel>& printed = report.at("*main");
    ASSERT_TRUE(printed.count(4)) << marks.schedule;
    const std::set<int> lines = printed.at(4).lines;
    ASSERT_EQ(lines, (std::set<int>{4, 5, 6, 8, 10, 11})) << marks.schedule;

    Mod* main = model().prog->mainMod;
    Lev* level = nullptr;
    for (Lev* lev : DynMod_levs(main))
        if (DynPrj_oriLine(model(), DynLev_start(lev)) == 4) level = lev;
    ASSERT_NE(level, nullptr);
    Browse_Level(*app_, level);
    Widget shell = b().levelBrowser.shell;
    EXPECT_EQ(field(shell, "levelStart"), "4");
    EXPECT_EQ(field(shell, "levelEnd"), "11");
    EXPECT_EQ(XbaeMatrixNumRows(b().levelStatements.matrix), 4);
    // The comment lines between the statements stay unmarked. The level
    // starts on line 4: the page shows it from line 1.
    SourceView& view = *b().levelBrowser.source;
    EXPECT_EQ(XmTextGetTopCharacter(view.find.text), view.lineStarts[1]);
    EXPECT_EQ(markedLines(view), lines);
    screenshot(shell, "level-browser-marks");
    // The menu's edit opens the file at the level's first line.
    activate(widgetAt(shell, "*filePullDown.edit"));
    ASSERT_EQ(Editor_Table(*app_).editors.size(), 1u);
    const EditorWindow& editor = *Editor_Table(*app_).editors.front();
    EXPECT_EQ(editor.path, dir_->file("marks.f"));
    EXPECT_EQ(XmTextGetInsertionPosition(editor.text), view.lineStarts[4]);
    // The menu's show marks the same lines in the show window.
    activate(widgetAt(shell, "*filePullDown.show"));
    ASSERT_TRUE(Is_Show_Window_Open(*app_));
    SourceView& shown = *app_->showWindows->current;
    EXPECT_EQ(XmTextGetTopCharacter(shown.find.text), shown.lineStarts[1]);
    EXPECT_EQ(markedLines(shown), lines);
    screenshot(shown.shell, "level-browser-show");
    // Showing a module from its browser clears the marks.
    Browse_Module(*app_, main);
    activate(widgetAt(b().moduleBrowser.shell, "*filePullDown.show"));
    EXPECT_EQ(markedLines(shown), std::set<int>{});

    // A module without levels: empty level and statement panes, its
    // figures and its source all the same.
    Browse_Module(*app_, module("nothing"));
    Widget moduleShell = b().moduleBrowser.shell;
    EXPECT_EQ(field(moduleShell, "moduleName"), "nothing");
    EXPECT_EQ(field(moduleShell, "moduleSeqTime"), "0 seconds");
    EXPECT_EQ(field(moduleShell, "modulePrize"), "1.00 (0.00%)");
    EXPECT_EQ(XbaeMatrixNumRows(b().moduleLevels.matrix), 0);
    EXPECT_EQ(XbaeMatrixNumRows(b().moduleStatements.matrix), 0);
    EXPECT_EQ(XbaeMatrixNumRows(b().moduleCalled.matrix), 0);
    EXPECT_EQ(b().moduleBrowser.source->path, dir_->file("marks.f"));
    EXPECT_EQ(XmTextGetTopCharacter(b().moduleBrowser.source->find.text), b().moduleBrowser.source->lineStarts[17]);
}

TEST_F(ModuleBrowserTest, RowActionsOpenTheRightBrowser) {
    Mod* main = model().prog->mainMod;
    Browse_Module(*app_, main);
    Widget moduleShell = b().moduleBrowser.shell;
    BrowsePane& levels = b().moduleLevels;
    BrowsePane& called = b().moduleCalled;
    ASSERT_GE(called.visible.size(), 2u);
    clickColumnLabel(levels.matrix, 1);  // by parts
    clickColumnLabel(called.matrix, 0);  // by name

    // Browse on a called module refills every field, pane and the source.
    page(moduleShell, "Modules");
    clickMatrixRow(*app_, called.matrix, 1);
    Mod* other = static_cast<Mod*>(called.visible[1]);
    pressPaneButton(moduleShell, "moduleModuleForm", "browse");
    EXPECT_EQ(b().moduleBrowser.browsed, other);
    EXPECT_EQ(field(moduleShell, "moduleName"), DynMod_name(model(), other));
    EXPECT_EQ(b().moduleBrowser.source->path, DynPrj_fileName(model(), DynMod_firstLine(other)));
    EXPECT_EQ(levels.items.size(), DynMod_levs(other).size());
    EXPECT_EQ(called.items.size(), DynMod_calls(other).size());
    // Back on the main module, the panes keep their sort modes.
    Browse_Module(*app_, main);
    EXPECT_EQ(field(moduleShell, "moduleName"), DynMod_name(model(), main));
    EXPECT_EQ(levels.sortMode, 1);
    EXPECT_EQ(called.sortMode, 0);
    for (std::size_t i = 1; i < called.visible.size(); ++i)
        EXPECT_LE(Cmp_Module_Name(model(), static_cast<Mod*>(called.visible[i - 1]),
                                  static_cast<Mod*>(called.visible[i])),
                  0);

    // Browse on a level opens the level browser on it; a double click does
    // the same.
    ASSERT_FALSE(levels.visible.empty());
    page(moduleShell, "Levels");
    clickMatrixRow(*app_, levels.matrix, 0);
    pressPaneButton(moduleShell, "moduleLevelForm", "browse");
    Lev* level = static_cast<Lev*>(levels.visible[0]);
    EXPECT_EQ(b().levelBrowser.browsed, level);
    Widget levelShell = b().levelBrowser.shell;
    EXPECT_TRUE(mapped(levelShell));
    Close_Browser(levelShell);
    XbaeMatrixDefaultActionCallbackStruct doubleClick{};
    doubleClick.reason = XbaeDefaultActionReason;
    XtCallCallbacks(levels.matrix, XmNdefaultActionCallback, &doubleClick);
    pump(app_->appContext);
    EXPECT_TRUE(mapped(levelShell));
    EXPECT_EQ(b().levelBrowser.browsed, level);

    // Follow: with the show window open, selecting a statement of the
    // level shows it there, five lines above.
    BrowsePane& statements = b().levelStatements;
    ASSERT_FALSE(statements.visible.empty());
    Show_Source(*app_, b().levelBrowser.source->path, 1);
    page(levelShell, "Statements");
    const int row = std::min<int>(static_cast<int>(statements.visible.size()) - 1, 3);
    clickMatrixRow(*app_, statements.matrix, row);
    Ins* ins = static_cast<Ins*>(statements.visible[static_cast<std::size_t>(row)]);
    const int start = DynPrj_oriLine(model(), DynIns_start(ins));
    SourceView& shown = *app_->showWindows->current;
    EXPECT_EQ(XmTextGetTopCharacter(shown.find.text),
              shown.lineStarts[static_cast<std::size_t>(start >= 6 ? start - 5 : 0)]);
    EXPECT_EQ(XmTextGetInsertionPosition(shown.find.text), shown.lineStarts[static_cast<std::size_t>(start)]);
    // And in the module browser's level pane, a level.
    const int levelRow = std::min<int>(static_cast<int>(levels.visible.size()) - 1, 3);
    clickMatrixRow(*app_, levels.matrix, levelRow);
    Lev* last = static_cast<Lev*>(levels.visible[static_cast<std::size_t>(levelRow)]);
    EXPECT_EQ(XmTextGetInsertionPosition(shown.find.text),
              shown.lineStarts[static_cast<std::size_t>(DynPrj_oriLine(model(), DynIns_start(DynLev_inss(last).front())))]);
    Hide_Show_Window(*app_);
}

TEST_F(ModuleBrowserTest, ClosedHiddenAtUnloadAndOpenedAgain) {
    Mod* main = model().prog->mainMod;
    Browse_Module(*app_, main);
    Browse_Level(*app_, DynMod_levs(main).front());
    Widget moduleShell = b().moduleBrowser.shell;
    Widget levelShell = b().levelBrowser.shell;
    // Close from the menu and by the window manager: hidden and out of the
    // registry; browsing again shows the same window at the same size.
    Dimension width = 0;
    XtVaSetValues(moduleShell, XmNwidth, 700, nullptr);
    pump(app_->appContext);
    activate(widgetAt(moduleShell, "*filePullDown.close"));
    EXPECT_FALSE(mapped(moduleShell));
    EXPECT_FALSE(registered(moduleShell));
    sendCloseRequest(levelShell);
    pump(app_->appContext);
    EXPECT_FALSE(mapped(levelShell));
    EXPECT_FALSE(registered(levelShell));
    Browse_Module(*app_, main);
    EXPECT_EQ(b().moduleBrowser.shell, moduleShell);
    EXPECT_TRUE(mapped(moduleShell));
    XtVaGetValues(moduleShell, XmNwidth, &width, nullptr);
    EXPECT_EQ(width, 700);

    // Unloading hides both and forgets their items; the menus then do nothing.
    Browse_Level(*app_, DynMod_levs(main).front());
    Unload_Database(*app_);
    pump(app_->appContext);
    EXPECT_FALSE(mapped(moduleShell));
    EXPECT_FALSE(mapped(levelShell));
    EXPECT_EQ(b().moduleBrowser.browsed, nullptr);
    EXPECT_EQ(b().levelBrowser.browsed, nullptr);
    EXPECT_EQ(XbaeMatrixNumRows(b().moduleStatements.matrix), 0);
    EXPECT_EQ(XbaeMatrixNumRows(b().levelStatements.matrix), 0);
    for (Widget shell : {moduleShell, levelShell}) {
        activate(widgetAt(shell, "*filePullDown.edit"));
        activate(widgetAt(shell, "*filePullDown.show"));
    }
    EXPECT_FALSE(Is_Show_Window_Open(*app_));
    // Browsing a module that is gone does nothing either.
    Browse_Module(*app_, main);
    EXPECT_FALSE(mapped(moduleShell));

    load();
    Browse_Module(*app_, model().prog->mainMod);
    EXPECT_TRUE(mapped(moduleShell));
    EXPECT_EQ(field(moduleShell, "moduleName"), DynMod_name(model(), model().prog->mainMod));
}

TEST_F(ModuleBrowserTest, PaneSettingsReachTheBrowsersOfTheNextRun) {
    Mod* main = model().prog->mainMod;
    Browse_Module(*app_, main);
    Browse_Level(*app_, DynMod_levs(main).front());
    Set_Column_Widths(b().moduleLevels.matrix, "14,5,19,9,11,6");
    clickColumnLabel(b().levelStatements.matrix, 8);  // parts
    Write_View_Settings(*app_, "view.xzp");
    ASSERT_TRUE(app_->ini.Write_Ini_File("view.xzp"));
    // xzarn started again: the settings are read before any browser exists.
    app_.reset();
    openApp();
    Read_View_Settings(*app_, "view.xzp");
    load();
    main = model().prog->mainMod;
    Browse_Module(*app_, main);
    Browse_Level(*app_, DynMod_levs(main).front());
    EXPECT_EQ(Get_Column_Widths(b().moduleLevels.matrix), "14,5,19,9,11,6 ");
    EXPECT_EQ(b().levelStatements.sortMode, 1);
}

TEST_F(ModuleBrowserTest, AMissingSourceLeavesThePageEmptyAndTheRestFilled) {
    Mod* sweep = module("sweep");
    const fs::path file = DynPrj_fileName(model(), DynMod_firstLine(sweep));
    const fs::path aside = file.string() + ".aside";
    fs::rename(file, aside);
    answerDialogs({Press::Ok, Press::Ok});
    Browse_Module(*app_, sweep);
    Browse_Level(*app_, DynMod_levs(sweep).front());
    fs::rename(aside, file);
    ASSERT_EQ(shown_.size(), 2u);
    EXPECT_NE(shown_[0].text.find("Error opening file <" + file.string() + ">"), std::string::npos)
        << shown_[0].text;
    EXPECT_EQ(XmTextGetLastPosition(b().moduleBrowser.source->find.text), 0);
    EXPECT_EQ(XmTextGetLastPosition(b().levelBrowser.source->find.text), 0);
    EXPECT_EQ(field(b().moduleBrowser.shell, "moduleName"), "sweep");
    EXPECT_FALSE(field(b().moduleBrowser.shell, "moduleSeqTime").empty());
    EXPECT_GT(XbaeMatrixNumRows(b().moduleStatements.matrix), 0);
    EXPECT_FALSE(field(b().levelBrowser.shell, "levelParts").empty());
}

TEST_F(ModuleBrowserTest, NoDivisionByZeroInTheForms) {
    // A level and a module whose time is all gain, and a level of no time.
    Mod* sweep = module("sweep");
    Lev* lev = DynMod_levs(sweep).front();
    LB* levelTimes = static_cast<Node*>(static_cast<Obj*>(lev))->lb.get();
    LB* moduleTimes = static_cast<Node*>(static_cast<Obj*>(sweep))->lb.get();
    ASSERT_NE(levelTimes, LB_null());
    ASSERT_NE(moduleTimes, LB_null());
    moduleTimes->seqTime = moduleTimes->gain = 500;
    levelTimes->seqTime = levelTimes->gain = 0;
    const ModuleInfo module = Module_Info(model(), sweep);
    const LevelInfo level = Level_Info(model(), lev);
    EXPECT_EQ(module.prize, "1.00 (100.00%)");
    EXPECT_EQ(module.parTime, "0 seconds");
    EXPECT_EQ(level.prize, "1.00 (0.00%)");
    EXPECT_EQ(level.seqTime, "0 seconds");
}

}  // namespace
}  // namespace zarn::xgui::test
