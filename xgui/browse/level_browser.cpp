// The level browser: one level of the loaded program with its lines, parts
// and figures, its source with the level's statements marked, and the list
// of its statements. One window, refilled for every level browsed.
#include <Xm/Form.h>

#include "xgui/browse/browse.h"
#include "xgui/browse/browser_info.h"
#include "xgui/editor/source_view.h"
#include "xgui/shell/application.h"
#include "xgui/shell/windows.h"

namespace zarn::xgui {
namespace {

// Runs once, on the first level browsed: Browse_Level calls it while browser.shell is null. The
// widgets stay bound to the one LevelBrowser in app.browse, and later calls only refill them.
void createLevelBrowser(Application& app) {
    LevelBrowser& browser = app.browse->levelBrowser;
    Widget form = Create_Browser_Shell(app, "levelShell");
    browser.shell = XtParent(form);
    // Both actions read browsed when they are chosen, not when the menu is built, so one menu
    // serves whichever level is current.
    Widget menuBar = Create_Browser_Menu(
        app, form, "file", "ZARN Level browser", [&app] { Edit_Item(app, app.browse->levelBrowser.browsed); },
        [&app] { Show_Item(app, app.browse->levelBrowser.browsed); });

    Widget info = XtVaCreateManagedWidget("levelForm", xmFormWidgetClass, form, XmNtopAttachment, XmATTACH_WIDGET,
                                          XmNtopWidget, menuBar, XmNleftAttachment, XmATTACH_FORM,
                                          XmNrightAttachment, XmATTACH_FORM, nullptr);
    std::vector<Widget> fields;
    Widget row = Create_Info_Row(info, nullptr,
                                 {{"startLabel", "levelStart", 6},
                                  {"endLabel", "levelEnd", 6},
                                  {"partsLabel", "levelParts", 6, CellEnd::Columns, true}},
                                 fields);
    row = Create_Info_Row(info, row,
                          {{"seqLabel", "levelSeqTime", 0, CellEnd::Middle},
                           {"parLabel", "levelParTime", 0, CellEnd::Edge, true}},
                          fields);
    Create_Info_Row(info, row, {{"speedupLabel", "levelPrize", 0, CellEnd::Middle}}, fields);
    // The three rows share one vector, so the indices follow the order of the cells above: 0 to 2
    // from the first row, 3 and 4 from the second, 5 from the third. A cell added in between
    // shifts the ones after it.
    browser.start = fields[0];
    browser.end = fields[1];
    browser.parts = fields[2];
    browser.seqTime = fields[3];
    browser.parTime = fields[4];
    browser.prize = fields[5];

    Widget pages = Create_Browser_Notebook(form, info);
    browser.source = &Create_Source_View(app, pages);
    Add_Notebook_Page("Source", browser.source->form);
    Add_Notebook_Page("Statements", Create_Level_Statement_Pane(app, pages));
    XtManageChild(Finish_Notebook(pages));
}

// The level in the "Source" page: from three lines above its first, its
// statements marked.
void showInPage(Application& app, LevelBrowser& browser, Lev* lev) {
    Model& model = *app.browse->model;
    // A line number of the joined source. It has to be turned into a file name and a line of that
    // file before the view can use it.
    const int start = DynLev_start(lev);
    const int first = DynPrj_oriLine(model, start);
    SourceView& view = *browser.source;
    Load_Source_View(app, view, DynPrj_fileName(model, start));
    Highlight_Source_View(view, Level_Line_Ranges(model, lev));
    // After the marking, which puts the cursor on the first statement.
    Show_View_Line(view, first >= 4 ? first - 3 : 0);
}

}  // namespace

// The level itself is not checked here. Browse_Level rejects a null one before calling, and any
// other caller has to do the same.
void Show_Level_Info(Application& app, Lev* lev) {
    LevelBrowser& browser = app.browse->levelBrowser;
    if (browser.shell == nullptr || app.browse->model == nullptr) return;
    const LevelInfo info = Level_Info(*app.browse->model, lev);
    Set_Info_Field(browser.start, info.start);
    Set_Info_Field(browser.end, info.end);
    Set_Info_Field(browser.parts, info.parts);
    Set_Info_Field(browser.seqTime, info.seqTime);
    Set_Info_Field(browser.parTime, info.parTime);
    Set_Info_Field(browser.prize, info.prize);
}

void Browse_Level(Application& app, Lev* lev) {
    BrowseState& b = *app.browse;
    if (b.model == nullptr || lev == nullptr) return;
    // The window must exist before the fields, the statement pane and the source view are filled
    // below.
    if (b.levelBrowser.shell == nullptr) createLevelBrowser(app);
    LevelBrowser& browser = b.levelBrowser;
    Show_Browser(app, browser.shell);
    browser.browsed = lev;
    Show_Level_Info(app, lev);
    // The pane's items are replaced as a whole and then sorted and filtered by Fill_Pane, so a
    // sort order or filter chosen for an earlier level also applies to this one.
    const std::vector<Ins*> statements = DynLev_inss(lev);
    b.levelStatements.items.assign(statements.begin(), statements.end());
    Fill_Pane(app, b.levelStatements);
    showInPage(app, browser, lev);
}

void Hide_Level_Browser(Application& app) {
    LevelBrowser& browser = app.browse->levelBrowser;
    // With no level browsed, the menu's edit and show actions do nothing, because Edit_Item and
    // Show_Item return on null.
    browser.browsed = nullptr;
    Close_Browser(browser.shell);
}

}  // namespace zarn::xgui
