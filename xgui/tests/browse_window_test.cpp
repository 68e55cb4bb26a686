// The browsers' windows under a private X server, over a real database of
// the bundled example: the load filling the work area and the module view,
// sorting by every column, chaining, the filter dialogs, the summary panel,
// view settings across a restart, and damaged model files.
#include "xgui/tests/support/x_harness.h"

#include <Xbae/Matrix.h>
#include <Xm/Form.h>
#include <Xm/MessageB.h>
#include <Xm/PanedW.h>
#include <Xm/RowColumn.h>
#include <Xm/Scale.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>

#include <algorithm>
#include <array>
#include <filesystem>

#include "flow/lpf/nodes.h"
#include "flow/module/mod.h"
#include "flow/prog/prog.h"
#include "testing/damage.h"
#include "testing/files.h"
#include "xgui/browse/browse.h"
#include "xgui/shell/project_commands.h"
#include "xgui/shell/standins.h"
#include "xgui/tests/support/panes.h"
#include "xgui/tests/support/sample_database.h"

namespace zarn::xgui::test {
namespace {

namespace fs = std::filesystem;

class BrowseWindowTest : public XTest {
protected:
    // The work area with its module view and summary shown, as the View
    // menu shows them.
    void openViews() {
        openApp();
        shell_ = app_->topLevel;
        showPanel(2);
    }
    // The View menu's files (0), summary (1) or modules (2).
    void showPanel(int panel) {
        for (int i = 0; i < 3; ++i)
            if (i != panel) setToggle(app_->stages.work.viewToggles[i], false);
        setToggle(app_->stages.work.viewToggles[panel], true);
        // Within the server's screen, so that a screenshot can read it.
        XtVaSetValues(app_->topLevel, XmNwidth, 900, XmNheight, 700, nullptr);
        pump(app_->appContext);
    }

    void loadSample() {
        Read_Database(*app_, sampleDatabase().command());
        pump(app_->appContext);
        ASSERT_TRUE(Is_Program_Loaded(*app_));
    }

    std::string field(Widget w) {
        char* text = XmTextFieldGetString(w);
        std::string out = text;
        XtFree(text);
        return out;
    }
    std::string cell(const BrowsePane& pane, int row, int column) { return cellText(pane.matrix, row, column); }
    void clickLabel(BrowsePane& pane, int column) { clickColumnLabel(pane.matrix, column); }
    void clickRow(BrowsePane& pane, int row) { clickMatrixRow(*app_, pane.matrix, row); }
    Widget dialogButton(const char* dialog, unsigned char which) {
        return XmMessageBoxGetChild(widgetAt(app_->topLevel, std::string("*") + dialog), which);
    }

    Widget shell_ = nullptr;
};

TEST_F(BrowseWindowTest, ALoadFillsTheFiguresTheModuleViewAndTheSummary) {
    openViews();
    loadSample();
    BrowseState& b = *app_->browse;
    const WorkArea& work = app_->stages.work;
    EXPECT_EQ(field(work.seqField), "11.7 seconds");
    EXPECT_EQ(field(work.parField), "1.67 seconds");
    EXPECT_EQ(field(work.prizeField).substr(0, 5), "7.00 ");
    EXPECT_EQ(field(work.usedProcessorsField), "8");
    EXPECT_EQ(field(work.methodField), "FLOW");
    // The two figures of the build are labelled as such, after the settings.
    Widget built = widgetAt(app_->topLevel, "*projPanel*builtLabel");
    EXPECT_EQ(labelOf(built), "Last build:");
    EXPECT_EQ(labelOf(widgetAt(app_->topLevel, "*projPanel*processorsLabel")), "processors");
    Position builtX = 0, methodX = 0, settingX = 0;
    XtVaGetValues(built, XmNx, &builtX, nullptr);
    XtVaGetValues(work.methodField, XmNx, &methodX, nullptr);
    XtVaGetValues(work.processorsField, XmNx, &settingX, nullptr);
    EXPECT_LT(settingX, builtX);
    EXPECT_LT(builtX, methodX);
    // Heaviest first by default: the main program, which holds everything.
    ASSERT_EQ(XbaeMatrixNumRows(b.viewModules.matrix), 4);
    EXPECT_EQ(b.viewModules.visible.front(), b.model->prog->mainMod);
    EXPECT_EQ(cell(b.viewModules, 0, 2), "11.7 seconds");
    EXPECT_EQ(cell(b.viewModules, 0, 3), "100.00%");
    // The summary shows its first statement with its explanation.
    Widget summaryNum = widgetAt(b.summaryPanel.form, "*numField");
    char* num = XmTextFieldGetString(summaryNum);
    EXPECT_STREQ(num, "1");
    XtFree(num);
    char* explanation = XmTextGetString(b.summaryPanel.explanation);
    EXPECT_NE(std::string(explanation).find("ZARN"), std::string::npos) << explanation;
    XtFree(explanation);
    screenshot(shell_, "module-view");

    // Unloading empties the view and the method field.
    Unload_Database(*app_);
    pump(app_->appContext);
    EXPECT_FALSE(Is_Program_Loaded(*app_));
    EXPECT_EQ(XbaeMatrixNumRows(b.viewModules.matrix), 0);
    EXPECT_EQ(field(work.methodField), "");
    EXPECT_EQ(field(work.usedProcessorsField), "") << "the next project showed the count as its own";
}

TEST_F(BrowseWindowTest, EveryColumnOfEveryPaneSortsItsWay) {
    openViews();
    loadSample();
    BrowseState& b = *app_->browse;
    Model& m = *b.model;
    clickLabel(b.viewModules, 2);  // by time: the main program first
    clickRow(b.viewModules, 0);    // its statements and calls fill the other two
    ASSERT_GE(b.viewStatements.visible.size(), 2u);
    ASSERT_GE(b.viewCalled.visible.size(), 2u);
    for (BrowsePane* pane : {&b.viewModules, &b.viewStatements, &b.viewCalled}) {
        for (int column = 0; column < Column_Count(pane->kind); ++column) {
            SCOPED_TRACE(std::string(pane->sortKey) + " column " + std::to_string(column));
            clickLabel(*pane, column);
            EXPECT_EQ(pane->sortMode, Column_Sort_Mode(pane->kind, column));
            EXPECT_EQ(XbaeMatrixNumRows(pane->matrix), static_cast<int>(pane->visible.size()));
            for (std::size_t i = 1; i < pane->visible.size(); ++i) {
                Obj* before = pane->visible[i - 1];
                Obj* after = pane->visible[i];
                if (pane->kind == PaneKind::Module) {
                    using Cmp = int (*)(Model&, const Mod*, const Mod*);
                    const Cmp cmps[] = {Cmp_Module_Name, Cmp_Module_File, Cmp_Module_Time, Cmp_Module_Gain};
                    EXPECT_LE(cmps[pane->sortMode](m, static_cast<Mod*>(before), static_cast<Mod*>(after)), 0);
                } else {
                    using Cmp = int (*)(Model&, const Ins*, const Ins*);
                    const Cmp cmps[] = {Cmp_Statement_Line, Cmp_Statement_Parts, Cmp_Statement_Time,
                                        Cmp_Statement_Gain};
                    EXPECT_LE(cmps[pane->sortMode](m, static_cast<Ins*>(before), static_cast<Ins*>(after)), 0);
                }
            }
            // The first column's text follows the order of the rows.
            for (std::size_t i = 0; i < pane->visible.size(); ++i) {
                const auto row = pane->kind == PaneKind::Module
                                     ? Format_Module_Row(m, static_cast<Mod*>(pane->visible[i]))
                                     : Format_Statement_Row(m, static_cast<Ins*>(pane->visible[i]));
                EXPECT_EQ(cell(*pane, static_cast<int>(i), 0), row[0]);
            }
        }
    }
    // Names go up and times go down.
    clickLabel(b.viewModules, 0);
    EXPECT_LT(cell(b.viewModules, 0, 0), cell(b.viewModules, 3, 0));
    clickLabel(b.viewModules, 2);
    EXPECT_GE(DynMod_seqTime(static_cast<Mod*>(b.viewModules.visible[0])),
              DynMod_seqTime(static_cast<Mod*>(b.viewModules.visible[3])));
}

TEST_F(BrowseWindowTest, SelectionChainsThePanes) {
    openViews();
    loadSample();
    BrowseState& b = *app_->browse;
    clickLabel(b.viewModules, 0);  // by name
    int sweepRow = -1;
    for (int row = 0; row < XbaeMatrixNumRows(b.viewModules.matrix); ++row)
        if (cell(b.viewModules, row, 0) == "sweep") sweepRow = row;
    ASSERT_GE(sweepRow, 0);
    // The list shows whole rows only: brought into view, as the user would
    // scroll to it.
    XbaeMatrixMakeCellVisible(b.viewModules.matrix, sweepRow, 0);
    pump(app_->appContext);
    clickRow(b.viewModules, sweepRow);
    Mod* sweep = static_cast<Mod*>(b.viewModules.visible[static_cast<std::size_t>(sweepRow)]);
    EXPECT_EQ(b.viewStatements.items.size(), Collect_Statements(DynMod_levs(sweep)).size());
    EXPECT_EQ(b.viewCalled.items.size(), DynMod_calls(sweep).size());
    // A statement that calls nothing empties the called modules.
    ASSERT_FALSE(b.viewStatements.visible.empty());
    clickRow(b.viewStatements, 0);
    EXPECT_EQ(b.viewCalled.items.size(), DynIns_calls(static_cast<Ins*>(b.viewStatements.visible[0])).size());
}

// The arrow keys move through a pane as clicks do, and chain the others the
// same way: every row reached by a key shows its own statements and calls.
TEST_F(BrowseWindowTest, ArrowKeysChainThePanesAsClicksDo) {
    openViews();
    loadSample();
    BrowseState& b = *app_->browse;
    auto same = [](std::vector<Obj*> shown, std::vector<Obj*> expected) {
        std::sort(shown.begin(), shown.end());
        std::sort(expected.begin(), expected.end());
        return shown == expected;
    };
    auto asObjects = [](const auto& items) { return std::vector<Obj*>(items.begin(), items.end()); };
    auto keysTo = [&](BrowsePane& pane, const char* key, int row) {
        Widget clip = XtNameToWidget(pane.matrix, "clip");
        XmProcessTraversal(clip, XmTRAVERSE_CURRENT);
        dispatchKey(clip, key);
        ASSERT_EQ(Get_Selected_Row(*app_, pane.matrix, "row"), row);
    };

    clickLabel(b.viewModules, 0);  // by name
    clickRow(b.viewModules, 0);
    const int modules = XbaeMatrixNumRows(b.viewModules.matrix);
    ASSERT_GE(modules, 2);
    auto chainedToModule = [&](int row) {
        Mod* mod = static_cast<Mod*>(b.viewModules.visible[static_cast<std::size_t>(row)]);
        EXPECT_TRUE(same(b.viewStatements.items, Collect_Statements(DynMod_levs(mod)))) << "row " << row;
        EXPECT_TRUE(same(b.viewCalled.items, asObjects(DynMod_calls(mod)))) << "row " << row;
    };
    for (int row = 1; row < modules; ++row) {
        keysTo(b.viewModules, "Down", row);
        chainedToModule(row);
    }
    keysTo(b.viewModules, "Up", modules - 2);
    chainedToModule(modules - 2);

    // Down the main program's statements: the called modules follow each,
    // a call and no call alike.
    clickLabel(b.viewModules, 2);  // by time: the main program first
    clickRow(b.viewModules, 0);
    clickRow(b.viewStatements, 0);
    const int statements = XbaeMatrixNumRows(b.viewStatements.matrix);
    ASSERT_GE(statements, 2);
    bool sawCalls = false;
    for (int row = 1; row < statements; ++row) {
        keysTo(b.viewStatements, "Down", row);
        Ins* ins = static_cast<Ins*>(b.viewStatements.visible[static_cast<std::size_t>(row)]);
        EXPECT_TRUE(same(b.viewCalled.items, asObjects(DynIns_calls(ins)))) << "statement row " << row;
        sawCalls = sawCalls || !DynIns_calls(ins).empty();
    }
    EXPECT_TRUE(sawCalls) << "no statement of the main program calls a module";
}

TEST_F(BrowseWindowTest, EachFilterKindThroughItsDialog) {
    openViews();
    loadSample();
    BrowseState& b = *app_->browse;
    // Modules: any efficiency class hides those without a gain.
    activate(widgetAt(shell_, "*viewModule.rowcol.filter"));
    Widget dialog = widgetAt(app_->topLevel, "*filterModule");
    ASSERT_TRUE(XtIsManaged(dialog));
    char* label = nullptr;
    XmString s = nullptr;
    XtVaGetValues(widgetAt(dialog, "*efficiency*extra"), XmNlabelString, &s, nullptr);
    XmStringGetLtoR(s, const_cast<char*>(XmFONTLIST_DEFAULT_TAG), &label);
    EXPECT_STREQ(label, "Extra high (>3.85 times)");
    XtFree(label);
    XmStringFree(s);
    screenshot(XtParent(dialog), "module-filter");
    setToggle(widgetAt(dialog, "*efficiency*low"), true);
    setToggle(widgetAt(dialog, "*efficiency*medium"), true);
    setToggle(widgetAt(dialog, "*efficiency*high"), true);
    setToggle(widgetAt(dialog, "*efficiency*extra"), true);
    activate(dialogButton("filterModule", XmDIALOG_OK_BUTTON));
    EXPECT_FALSE(XtIsManaged(dialog));
    EXPECT_TRUE(b.viewModules.moduleFilter.efficiency.low);
    for (Obj* mod : b.viewModules.visible) EXPECT_GT(DynMod_gain(static_cast<Mod*>(mod)), 0);
    EXPECT_LT(b.viewModules.visible.size(), 4u);
    // Cancel leaves the record alone.
    activate(widgetAt(shell_, "*viewModule.rowcol.filter"));
    setToggle(widgetAt(dialog, "*typeForm*toggle1"), true);
    activate(dialogButton("filterModule", XmDIALOG_CANCEL_BUTTON));
    EXPECT_EQ(b.viewModules.moduleFilter.type, 0);

    // Statements: only the parallel ones, then no sequential DO loops.
    clickRow(b.viewModules, 0);
    activate(widgetAt(shell_, "*moduleView.instructForm.rowcol.filter"));
    Widget statements = widgetAt(app_->topLevel, "*filterStatement");
    setToggle(widgetAt(statements, "*typeForm*toggle3"), true);
    activate(dialogButton("filterStatement", XmDIALOG_OK_BUTTON));
    EXPECT_EQ(b.viewStatements.statementFilter.type, 3);
    for (Obj* ins : b.viewStatements.visible) EXPECT_TRUE(DynIns_isPar(static_cast<Ins*>(ins)));

    // Levels, in a pane of the module browser: a time filter with a minimum
    // from the settings keeps its toggle and starts its scale there.
    Widget browser = XtVaCreatePopupShell("moduleShell", topLevelShellWidgetClass, app_->topLevel, nullptr);
    Create_Module_Level_Pane(*app_, browser);
    XtPopup(browser, XtGrabNone);
    b.moduleLevels.items.clear();
    for (Mod* mod : b.model->modules)
        for (Lev* lev : DynMod_levs(mod)) b.moduleLevels.items.push_back(lev);
    b.moduleLevels.levelFilter.time = {true, 150, 50};
    Fill_Pane(*app_, b.moduleLevels);
    const double programSeq = DynProg_seqTime(*b.model);
    for (Obj* lev : b.moduleLevels.visible)
        EXPECT_GE(DynLev_seqTime(static_cast<Lev*>(lev)) * 1000, 150 * programSeq);
    activate(widgetAt(browser, "*moduleLevelForm*rowcol.filter"));
    Widget levels = widgetAt(app_->topLevel, "*filterLevel");
    EXPECT_EQ(XtParent(XtParent(levels)), browser) << "the dialog belongs to the invoking window";
    EXPECT_FALSE(XtIsSensitive(widgetAt(levels, "*time*enable")));
    int minimum = 0;
    XtVaGetValues(widgetAt(levels, "*time*scale"), XmNminimum, &minimum, nullptr);
    EXPECT_EQ(minimum, 50);
    activate(dialogButton("filterLevel", XmDIALOG_CANCEL_BUTTON));
    XtDestroyWidget(browser);
    pump(app_->appContext);
}

TEST_F(BrowseWindowTest, TheSummaryStepsSortsAndFilters) {
    openViews();
    loadSample();
    BrowseState& b = *app_->browse;
    Widget panel = b.summaryPanel.form;
    auto text = [&](const char* name) {
        char* t = XmTextFieldGetString(widgetAt(panel, std::string("*") + name));
        std::string out = t;
        XtFree(t);
        return out;
    };
    const std::string count = std::to_string(b.summary.shown.size());
    EXPECT_EQ(text("maxField"), count);
    activate(widgetAt(panel, "*rowcol.previous"));
    EXPECT_EQ(text("numField"), "1") << "previous on the first only redisplays";
    activate(widgetAt(panel, "*rowcol.last"));
    EXPECT_EQ(text("numField"), count);
    activate(widgetAt(panel, "*rowcol.next"));
    EXPECT_EQ(text("numField"), count);
    activate(widgetAt(panel, "*rowcol.first"));
    activate(widgetAt(panel, "*rowcol.next"));
    EXPECT_EQ(text("numField"), "2");
    // Sorting by lines keeps the statement shown.
    Ins* shown = b.summary.shown[b.summary.current];
    activate(widgetAt(panel, "*switchPullDown.lines"));
    EXPECT_EQ(b.summary.sortMode, 0);
    EXPECT_EQ(b.summary.shown[b.summary.current], shown);
    EXPECT_EQ(text("startField"), std::to_string(DynPrj_oriLine(*b.model, DynIns_start(shown))));
    showPanel(1);
    screenshot(shell_, "summary");
    showPanel(2);
    // A filter that hides everything: 1 of 0, and the filter still opens.
    activate(widgetAt(panel, "*rowcol.filter"));
    Widget dialog = widgetAt(app_->topLevel, "*filterStatement");
    for (const char* kind : {"*sTypeForm*pardo", "*sTypeForm*seqdo", "*sTypeForm*block"})
        setToggle(widgetAt(dialog, kind), true);
    activate(dialogButton("filterStatement", XmDIALOG_OK_BUTTON));
    EXPECT_EQ(text("numField"), "1");
    EXPECT_EQ(text("maxField"), "0");
    activate(widgetAt(panel, "*rowcol.next"));
    EXPECT_EQ(text("numField"), "1");
    activate(widgetAt(panel, "*rowcol.filter"));
    EXPECT_TRUE(XtIsManaged(dialog));
    activate(dialogButton("filterStatement", XmDIALOG_CANCEL_BUTTON));
}

// At 900x700 the summary shows every field one line high, its explanation
// and its buttons inside the panel; switching to another panel keeps the
// window's size, in whichever order the radio menu clears and sets.
TEST_F(BrowseWindowTest, TheSummaryFitsTheWindowAndSwitchingPanelsKeepsItsSize) {
    openViews();
    loadSample();
    showPanel(1);
    Widget panel = app_->browse->summaryPanel.form;
    auto geometry = [](Widget w) {
        Position x = 0, y = 0;
        Dimension width = 0, height = 0;
        XtVaGetValues(w, XmNx, &x, XmNy, &y, XmNwidth, &width, XmNheight, &height, nullptr);
        return std::array<int, 4>{x, y, width, height};
    };
    // Where a widget lies inside the panel: its offsets summed up to it.
    auto inPanel = [&](Widget w) {
        std::array<int, 4> g = geometry(w);
        for (Widget p = XtParent(w); p != panel; p = XtParent(p)) {
            const std::array<int, 4> up = geometry(p);
            g[0] += up[0];
            g[1] += up[1];
        }
        return g;
    };
    const std::array<int, 4> whole = geometry(panel);
    Dimension fieldHeight = 0;
    XtVaGetValues(widgetAt(panel, "*numField"), XmNheight, &fieldHeight, nullptr);
    for (const char* name : {"numField", "maxField", "modField", "startField", "endField", "timeField", "weightField",
                             "gainField", "typeField", "seqpar", "placeField"}) {
        SCOPED_TRACE(name);
        const std::array<int, 4> g = inPanel(widgetAt(panel, std::string("*") + name));
        EXPECT_EQ(g[3], fieldHeight) << "one line high, as its neighbours";
        EXPECT_LT(g[3], 40);
        EXPECT_LE(g[0] + g[2], whole[2]) << "inside the panel's width";
    }
    const std::array<int, 4> text = inPanel(XtParent(app_->browse->summaryPanel.explanation));
    EXPECT_GE(text[3], 3 * static_cast<int>(fieldHeight)) << "the explanation has room for its lines";
    for (const char* button : {"first", "previous", "next", "last", "edit", "show", "browse", "filter", "help"}) {
        SCOPED_TRACE(button);
        const std::array<int, 4> g = inPanel(widgetAt(panel, std::string("*rowcol.") + button));
        EXPECT_GT(g[3], 0);
        EXPECT_GE(g[1], text[1] + text[3]) << "below the explanation";
        EXPECT_LE(g[1] + g[3], whole[3]) << "inside the panel";
    }

    Widget files = widgetAt(app_->topLevel, "*workform.viewFile");
    const WorkArea& work = app_->stages.work;
    for (bool setFirst : {false, true}) {
        SCOPED_TRACE(setFirst ? "set, then cleared" : "cleared, then set");
        showPanel(1);
        if (setFirst) {
            setToggle(work.viewToggles[0], true);
            setToggle(work.viewToggles[1], false);
        } else {
            setToggle(work.viewToggles[1], false);
            setToggle(work.viewToggles[0], true);
        }
        const std::array<int, 4> shell = geometry(app_->topLevel);
        EXPECT_EQ(shell[2], 900);
        EXPECT_EQ(shell[3], 700);
        EXPECT_GT(geometry(files)[3], 350) << "the file list fills the panels' region";
    }
    screenshot(shell_, "summary-then-files");
}

// The module view's three panes each show rows at the window's first size
// and at a larger one; the Statements pane opened with no height at all.
TEST_F(BrowseWindowTest, EveryModuleViewPaneHasRoomForRows) {
    openViews();
    loadSample();
    BrowseState& b = *app_->browse;
    for (const auto& [width, height] : {std::pair{900, 560}, std::pair{900, 700}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        XtVaSetValues(app_->topLevel, XmNwidth, width, XmNheight, height, nullptr);
        pump(app_->appContext);
        for (const BrowsePane* pane : {&b.viewModules, &b.viewStatements, &b.viewCalled}) {
            Dimension matrixHeight = 0;
            XtVaGetValues(pane->matrix, XmNheight, &matrixHeight, nullptr);
            EXPECT_GE(matrixHeight, 50) << XtName(XtParent(pane->matrix)) << ": column labels and a row";
        }
    }
    screenshot(shell_, "module-view-panes");
}

// Room a window gains is shared by the Modules and the Statements lists:
// the Modules list kept its three rows while Statements took every pixel.
TEST_F(BrowseWindowTest, TheModulesAndStatementsListsShareTheRoomOfAGrownWindow) {
    openViews();
    loadSample();
    BrowseState& b = *app_->browse;
    // Rows a pane has room for: the height of its cell window over a row's
    // (the panes share their font and margins).
    clickRow(b.viewModules, 0);
    int x = 0, top = 0, next = 0;
    ASSERT_TRUE(XbaeMatrixRowColToXY(b.viewModules.matrix, 0, 0, &x, &top));
    ASSERT_TRUE(XbaeMatrixRowColToXY(b.viewModules.matrix, 1, 0, &x, &next));
    const int pitch = next - top;
    ASSERT_GT(pitch, 0);
    auto clipHeight = [&](const BrowsePane& pane) {
        Dimension clip = 0;
        XtVaGetValues(widgetAt(pane.matrix, "clip"), XmNheight, &clip, nullptr);
        return static_cast<int>(clip);
    };
    auto sizeTo = [&](int height) {
        XtVaSetValues(app_->topLevel, XmNwidth, 900, XmNheight, height, nullptr);
        pump(app_->appContext);
        return std::array<int, 3>{clipHeight(b.viewModules), clipHeight(b.viewStatements), clipHeight(b.viewCalled)};
    };
    // From a height at which every list has its rows: below it the Called
    // modules list gives rows up so that each list keeps one whole row.
    const std::array<int, 3> first = sizeTo(633);
    const std::array<int, 3> grown = sizeTo(760);
    screenshot(shell_, "module-view-grown");
    const int modulesGained = grown[0] - first[0];
    const int statementsGained = grown[1] - first[1];
    EXPECT_GE(modulesGained / pitch, 2) << "Modules " << first[0] << " -> " << grown[0] << " pixels, rows of " << pitch;
    EXPECT_GE(statementsGained / pitch, 2) << "Statements " << first[1] << " -> " << grown[1] << " pixels";
    EXPECT_LE(std::abs(modulesGained - statementsGained), pitch) << "the two lists share the room alike";
    EXPECT_EQ(grown[2], first[2]) << "Called modules keeps its height";
    // Back to the first size, the room goes as it came.
    const std::array<int, 3> shrunk = sizeTo(633);
    for (std::size_t pane = 0; pane < 3; ++pane) EXPECT_NEAR(shrunk[pane], first[pane], 1) << "pane " << pane;
}

// Each list of the module view shows whole rows, at the window's opening
// size and at any other: the room under the last whole row is left blank
// above the buttons. At the opening size the Statements list showed the
// top half of its last row.
TEST_F(BrowseWindowTest, EveryModuleViewListShowsWholeRows) {
    openApp();
    shell_ = app_->topLevel;
    for (int i = 0; i < 3; ++i) setToggle(app_->stages.work.viewToggles[i], i == 2);
    pump(app_->appContext);
    Dimension openingWidth = 0, openingHeight = 0;
    XtVaGetValues(shell_, XmNwidth, &openingWidth, XmNheight, &openingHeight, nullptr);
    BrowseState& b = *app_->browse;
    Read_Database(*app_, tinyAndLargeTimes().command());
    pump(app_->appContext);
    ASSERT_TRUE(Is_Program_Loaded(*app_));
    b.viewModules.chain(b.model->prog->mainMod);
    pump(app_->appContext);
    // How much of its last shown row a list cuts off: 0 when every row it
    // shows is whole, or when all its rows fit.
    auto cutOff = [&](const BrowsePane& pane) {
        const int rows = XbaeMatrixNumRows(pane.matrix);
        if (rows < 2) return 0;
        int topRow = 0, bottomRow = 0, left = 0, right = 0;
        XbaeMatrixVisibleCells(pane.matrix, &topRow, &bottomRow, &left, &right);
        int x = 0, top = 0, next = 0;
        EXPECT_TRUE(XbaeMatrixRowColToXY(pane.matrix, topRow, 0, &x, &top));
        EXPECT_TRUE(XbaeMatrixRowColToXY(pane.matrix, topRow + 1, 0, &x, &next));
        const int pitch = next - top;
        Dimension clip = 0;
        XtVaGetValues(widgetAt(pane.matrix, "clip"), XmNheight, &clip, nullptr);
        if (rows * pitch <= clip - top) return 0;
        return (clip - top) % pitch;
    };
    const std::pair<int, int> sizes[] = {{openingWidth, openingHeight}, {900, 700}, {900, 633}, {900, 560}};
    for (const auto& [width, height] : sizes) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        XtVaSetValues(shell_, XmNwidth, width, XmNheight, height, nullptr);
        pump(app_->appContext);
        if (width == openingWidth && height == openingHeight) screenshot(shell_, "module-view-opening-size");
        ASSERT_GE(XbaeMatrixNumRows(b.viewStatements.matrix), 4) << "more statements than the list shows";
        for (const BrowsePane* pane : {&b.viewModules, &b.viewStatements, &b.viewCalled})
            EXPECT_EQ(cutOff(*pane), 0) << XtName(XtParent(pane->matrix)) << ": pixels of a row shown";
    }
    screenshot(shell_, "module-view-whole-rows");
}

// The room a read-only field gives its text, and the text's width in the
// field's own font.
int roomOf(Widget field) {
    Dimension width = 0, margin = 0, shadow = 0, highlight = 0;
    XtVaGetValues(field, XmNwidth, &width, XmNmarginWidth, &margin, XmNshadowThickness, &shadow,
                  XmNhighlightThickness, &highlight, nullptr);
    return width - 2 * (margin + shadow + highlight);
}
int textWidth(Widget field, const std::string& text) {
    XmFontList fonts = nullptr;
    XtVaGetValues(field, XmNfontList, &fonts, nullptr);
    XmString string = XmStringCreateLocalized(const_cast<char*>(text.c_str()));
    const int width = XmStringWidth(fonts, string);
    XmStringFree(string);
    return width;
}

// Every read-only field below root shows its whole text, and every cell of
// every list its whole text (the lists' font is fixed, a column of n
// characters holds n).
void expectAllShownWhole(Widget root, const std::string& where) {
    std::vector<Widget> pending = {root};
    while (!pending.empty()) {
        Widget w = pending.back();
        pending.pop_back();
        if (XmIsTextField(w)) {
            Boolean editable = True;
            XtVaGetValues(w, XmNeditable, &editable, nullptr);
            char* value = XmTextFieldGetString(w);
            const std::string text = value;
            XtFree(value);
            if (!editable && XtIsManaged(w)) {
                EXPECT_LE(textWidth(w, text), roomOf(w)) << where << ": " << XtName(w) << " \"" << text << "\"";
            }
        } else if (XtIsSubclass(w, xbaeMatrixWidgetClass)) {
            for (int row = 0; row < XbaeMatrixNumRows(w); ++row)
                for (int column = 0; column < XbaeMatrixNumColumns(w); ++column) {
                    const std::string text = XbaeMatrixGetCell(w, row, column);
                    EXPECT_LE(static_cast<int>(text.size()), XbaeMatrixGetColumnWidth(w, column))
                        << where << ": " << XtName(XtParent(w)) << " column " << column << " \"" << text << "\"";
                }
        }
        if (XtIsComposite(w)) {
            WidgetList children = nullptr;
            Cardinal count = 0;
            XtVaGetValues(w, XmNchildren, &children, XmNnumChildren, &count, nullptr);
            pending.insert(pending.end(), children, children + count);
        }
    }
}

// Every field of the work area's figures, the summary and the three
// browsers, and every cell of their lists, shows its whole value for every
// module, level and statement of two real programs: the bundled example,
// and one of times from a tenth of a nanosecond to forty seconds, whose
// tiny loops would lose thousands of times their time in parallel. Fields
// cut "3.23 milliseconds" to "3.23 millisecon", a gain "-15707.91%" to
// "-1570791", and times read "1e-10".
TEST_F(BrowseWindowTest, EveryFieldAndColumnShowsItsWholeValue) {
    openViews();
    BrowseState& b = *app_->browse;
    const WorkArea& work = app_->stages.work;
    for (const SampleDatabase* program : {&sampleDatabase(), &tinyAndLargeTimes()}) {
        SCOPED_TRACE(program->directory);
        Read_Database(*app_, program->command());
        pump(app_->appContext);
        ASSERT_TRUE(Is_Program_Loaded(*app_));
        for (Widget field : {work.seqField, work.parField, work.prizeField, work.prizeMaxField})
            expectAllShownWhole(field, "work area");

        showPanel(1);
        const std::size_t statements = b.summary.shown.size();
        ASSERT_GT(statements, 5u);
        for (std::size_t i = 0; i < statements; ++i) {
            expectAllShownWhole(b.summaryPanel.form, "summary " + std::to_string(i + 1));
            activate(widgetAt(b.summaryPanel.form, "*rowcol.next"));
        }

        showPanel(2);
        for (int row = 0; row < XbaeMatrixNumRows(b.viewModules.matrix); ++row) {
            // A row below the pane's visible ones is chosen as a click would.
            b.viewModules.chain(b.viewModules.visible[static_cast<std::size_t>(row)]);
            pump(app_->appContext);
            expectAllShownWhole(app_->stages.work.moduleView, "module view, module " + std::to_string(row));
        }
        Model& m = *b.model;
        for (Mod* mod : m.modules) {
            Browse_Module(*app_, mod);
            pump(app_->appContext);
            expectAllShownWhole(b.moduleBrowser.shell, "module " + DynMod_name(m, mod));
            for (Lev* lev : DynMod_levs(mod)) {
                Browse_Level(*app_, lev);
                pump(app_->appContext);
                expectAllShownWhole(b.levelBrowser.shell, "level at " + std::to_string(DynLev_start(lev)));
            }
        }
        for (Ins* ins : b.summary.all) {
            Browse_Statement(*app_, ins);
            pump(app_->appContext);
            expectAllShownWhole(b.statementBrowser.shell, "statement at " + std::to_string(DynIns_start(ins)));
        }
    }
    // The tiny program's loop in TINY (four iterations, 4.3 nanoseconds),
    // its module and the main window's views, each window alone on top.
    Model& m = *b.model;
    for (Ins* ins : b.summary.all)
        if (DynPrj_oriLine(m, DynIns_start(ins)) == 27) Browse_Statement(*app_, ins);
    pump(app_->appContext);
    screenshot(b.statementBrowser.shell, "statement-browser-tiny-times");
    Close_Browser(b.statementBrowser.shell);
    Close_Browser(b.levelBrowser.shell);
    Browse_Module(*app_, m.prog->mainMod);
    pump(app_->appContext);
    screenshot(b.moduleBrowser.shell, "module-browser-tiny-times");
    Close_Browser(b.moduleBrowser.shell);
    pump(app_->appContext);
    showPanel(1);
    screenshot(shell_, "summary-tiny-times");
    showPanel(2);
    b.viewModules.chain(m.prog->mainMod);
    pump(app_->appContext);
    screenshot(shell_, "module-view-tiny-times");
}

TEST_F(BrowseWindowTest, ViewSettingsAreKeptAcrossARestart) {
    openViews();
    loadSample();
    {
        BrowseState& b = *app_->browse;
        clickLabel(b.viewModules, 1);  // by file
        clickLabel(b.viewCalled, 4);   // by gain
        b.viewStatements.statementFilter.seqDO = true;
        b.viewStatements.statementFilter.time = {true, 25, 0};
        b.moduleLevels.sortMode = 1;
        b.levelStatements.statementFilter.type = 2;
        b.statementCalled.moduleFilter.efficiency.high = true;
        b.summary.sortMode = 3;
        Set_Column_Widths(b.viewModules.matrix, "20,30,8,8,8,6");
        Write_View_Settings(*app_, "view.xzp");
        ASSERT_TRUE(app_->ini.Write_Ini_File("view.xzp"));
    }
    // xzarn started again: nothing loaded, the panes made anew.
    app_.reset();
    openViews();
    Read_View_Settings(*app_, "view.xzp");
    BrowseState& b = *app_->browse;
    EXPECT_EQ(b.viewModules.sortMode, 1);
    EXPECT_EQ(b.viewCalled.sortMode, 3);
    EXPECT_EQ(b.viewStatements.sortMode, kDefaultSortMode);
    EXPECT_TRUE(b.viewStatements.statementFilter.seqDO);
    EXPECT_EQ(b.viewStatements.statementFilter.time.percent, 25);
    EXPECT_EQ(b.moduleLevels.sortMode, 1);
    EXPECT_EQ(b.levelStatements.statementFilter.type, 2);
    EXPECT_TRUE(b.statementCalled.moduleFilter.efficiency.high);
    EXPECT_EQ(b.summary.sortMode, 3);
    EXPECT_EQ(Get_Column_Widths(b.viewModules.matrix), "20,30,8,8,8,6 ");
    Widget current = nullptr;
    XtVaGetValues(b.summaryPanel.sortMenu, XmNmenuHistory, &current, nullptr);
    EXPECT_STREQ(XtName(current), "gain");
    // A settings file of another hand: an unknown sort mode sorts by time.
    zarn::test::writeText("odd.xzp", "[ProgramBrowse]\nModules=7\n");
    Read_View_Settings(*app_, "odd.xzp");
    EXPECT_EQ(b.viewModules.sortMode, kDefaultSortMode);
}

// A filter chosen in its dialog is saved with the project and is the one in
// force when the project is opened again in a new session: the list shows
// the same rows, filtered, as before the restart.
TEST_F(BrowseWindowTest, ASavedFilterIsInForceWhenTheProjectIsOpenedAgain) {
    const auto& sample = sampleDatabase();
    const fs::path database = fs::path(dir_->path()) / "ZARN/heat/data";
    fs::create_directories(database);
    for (const auto& entry : fs::directory_iterator(sample.database))
        fs::copy_file(entry.path(), database / entry.path().filename());
    std::string files;
    int count = 0;
    for (const char* name : {"heat.f", "sweep.f", "totals.f"})
        files += "file" + std::to_string(count++) + "=" + sample.directory + "/" + name + "\n";
    const std::string project = dir_->write("heat.xzp", "[Project]\nname=heat\n[Files]\nnumber=3\n" + files);
    openViews();
    ASSERT_TRUE(Open_Project(*app_, project));
    ASSERT_TRUE(Is_Program_Loaded(*app_)) << "the copied database reads as built";
    const std::size_t all = app_->browse->viewModules.visible.size();
    activate(widgetAt(shell_, "*viewModule.rowcol.filter"));
    for (const char* box : {"*efficiency*low", "*efficiency*medium", "*efficiency*high", "*efficiency*extra"})
        setToggle(widgetAt(app_->topLevel, std::string("*filterModule") + box), true);
    activate(dialogButton("filterModule", XmDIALOG_OK_BUTTON));
    const std::vector<Obj*> filtered = app_->browse->viewModules.visible;
    ASSERT_LT(filtered.size(), all);
    std::vector<std::string> rows;
    for (std::size_t row = 0; row < filtered.size(); ++row) rows.push_back(cell(app_->browse->viewModules, row, 0));
    ASSERT_TRUE(Close_Project(*app_));

    // xzarn started again, the project opened anew.
    app_.reset();
    openViews();
    ASSERT_TRUE(Open_Project(*app_, project));
    ASSERT_TRUE(Is_Program_Loaded(*app_));
    BrowseState& b = *app_->browse;
    EXPECT_TRUE(b.viewModules.moduleFilter.efficiency.low);
    std::vector<std::string> shown;
    for (std::size_t row = 0; row < b.viewModules.visible.size(); ++row) shown.push_back(cell(b.viewModules, row, 0));
    EXPECT_EQ(shown, rows);
    screenshot(shell_, "saved-filter-in-force");
}

TEST_F(BrowseWindowTest, DamagedModelFilesAreAMessageAndNoCrash) {
    openViews();
    const auto& sample = sampleDatabase();
    const fs::path copy = fs::path(dir_->path()) / "db";
    fs::create_directories(copy);
    for (const auto& entry : fs::directory_iterator(sample.database))
        fs::copy_file(entry.path(), copy / entry.path().filename());
    const std::string command = "database -m" + copy.string() + " -np8 -f &" + (copy / "project.prj").string();
    const std::string pristine = zarn::test::readText(copy / "$$cflow$$.fls");
    // A model loaded before stays usable until the next load replaces it.
    Read_Database(*app_, command);
    ASSERT_TRUE(Is_Program_Loaded(*app_));
    int failed = 0;
    for (const auto& damaged : zarn::test::damagedCopies(pristine, 12)) {
        SCOPED_TRACE(damaged.label);
        zarn::test::writeText(copy / "$$cflow$$.fls", damaged.bytes);
        testing::internal::CaptureStderr();
        Read_Database(*app_, command);
        (void)testing::internal::GetCapturedStderr();
        pump(app_->appContext);
        if (!Is_Program_Loaded(*app_)) {
            ++failed;
            Widget dialog = widgetAt(app_->topLevel, "*readdb");
            EXPECT_TRUE(XtIsManaged(dialog));
            if (failed == 1) screenshot(XtParent(dialog), "read-database-failed");
            activate(XmMessageBoxGetChild(dialog, XmDIALOG_OK_BUTTON));
            EXPECT_EQ(XbaeMatrixNumRows(app_->browse->viewModules.matrix), 0);
        }
    }
    EXPECT_GT(failed, 0);
    fs::remove(copy / "$$cflow$$.fls");
    Read_Database(*app_, command);
    EXPECT_FALSE(Is_Program_Loaded(*app_));
    // The pristine model loads again afterwards.
    zarn::test::writeText(copy / "$$cflow$$.fls", pristine);
    Read_Database(*app_, command);
    EXPECT_TRUE(Is_Program_Loaded(*app_));
}

}  // namespace
}  // namespace zarn::xgui::test
