// The module browser: one module of the loaded program with its figures, its
// source, its statements, the modules it calls and its levels. One window,
// refilled for every module browsed.
#include <Xm/Form.h>

#include "xgui/browse/browse.h"
#include "xgui/browse/browser_info.h"
#include "xgui/editor/source_view.h"
#include "xgui/shell/application.h"
#include "xgui/shell/windows.h"

namespace zarn::xgui {
namespace {

// Runs once, from the first Browse_Module, while the shell is still null. The widgets it stores in
// ModuleBrowser are then refilled for each module, so nothing here may depend on a particular one.
void createModuleBrowser(Application& app) {
    ModuleBrowser& browser = app.browse->moduleBrowser;
    Widget form = Create_Browser_Shell(app, "moduleShell");
    // The helper hands back the form inside the window; the shell that is shown and closed later
    // is that form's parent.
    browser.shell = XtParent(form);
    // Both callbacks read `browsed` when the menu is used, not when it is built, so one menu
    // serves whichever module is current.
    Widget menuBar = Create_Browser_Menu(
        app, form, "module", "ZARN Module browser", [&app] { Edit_Item(app, app.browse->moduleBrowser.browsed); },
        [&app] { Show_Item(app, app.browse->moduleBrowser.browsed); });

    Widget info = XtVaCreateManagedWidget("moduleForm", xmFormWidgetClass, form, XmNtopAttachment, XmATTACH_WIDGET,
                                          XmNtopWidget, menuBar, XmNleftAttachment, XmATTACH_FORM,
                                          XmNrightAttachment, XmATTACH_FORM, nullptr);
    // Each row appends its value fields here in cell order, and the indexes below rely on it: the
    // first row gives 0 and 1, the second 2 and 3, the third 4. A cell added or moved shifts the
    // fields after it.
    std::vector<Widget> fields;
    Widget row = Create_Info_Row(info, nullptr,
                                 {{"nameLabel", "moduleName", 0, CellEnd::Middle},
                                  {"fileLabel", "moduleFile", 0, CellEnd::Edge, true}},
                                 fields);
    row = Create_Info_Row(info, row,
                          {{"seqLabel", "moduleSeqTime", 0, CellEnd::Middle},
                           {"parLabel", "moduleParTime", 0, CellEnd::Edge, true}},
                          fields);
    Create_Info_Row(info, row, {{"speedupLabel", "modulePrize", 0, CellEnd::Middle}}, fields);
    browser.name = fields[0];
    browser.file = fields[1];
    browser.seqTime = fields[2];
    browser.parTime = fields[3];
    browser.prize = fields[4];

    Widget pages = Create_Browser_Notebook(form, info);
    browser.source = &Create_Source_View(app, pages);
    Add_Notebook_Page("Source", browser.source->form);
    Add_Notebook_Page("Statements", Create_Module_Statement_Pane(app, pages));
    Add_Notebook_Page("Modules", Create_Module_Called_Pane(app, pages));
    Add_Notebook_Page("Levels", Create_Module_Level_Pane(app, pages));
    XtManageChild(Finish_Notebook(pages));
}

// Takes the list by value so that it can be moved into the pane, whose old items are replaced
// before the redraw.
void fill(Application& app, BrowsePane& pane, std::vector<Obj*> items) {
    pane.items = std::move(items);
    Fill_Pane(app, pane);
}

}  // namespace

// Rewrites the five figures only; the lists, the source and `browsed` stay as they are. Does
// nothing until the window has been built and a model is loaded.
void Show_Module_Info(Application& app, Mod* mod) {
    ModuleBrowser& browser = app.browse->moduleBrowser;
    if (browser.shell == nullptr || app.browse->model == nullptr) return;
    const ModuleInfo info = Module_Info(*app.browse->model, mod);
    Set_Info_Field(browser.name, info.name);
    Set_Info_Field(browser.file, info.file);
    Set_Info_Field(browser.seqTime, info.seqTime);
    Set_Info_Field(browser.parTime, info.parTime);
    Set_Info_Field(browser.prize, info.prize);
}

// A null module or a missing model leaves the window and its contents untouched.
void Browse_Module(Application& app, Mod* mod) {
    BrowseState& b = *app.browse;
    if (b.model == nullptr || mod == nullptr) return;
    if (b.moduleBrowser.shell == nullptr) createModuleBrowser(app);
    ModuleBrowser& browser = b.moduleBrowser;
    Show_Browser(app, browser.shell);
    browser.browsed = mod;
    Show_Module_Info(app, mod);
    const std::vector<Lev*> levels = DynMod_levs(mod);
    // A vector of Lev* does not convert to one of Obj*, so the iterator pair builds a new vector,
    // converting pointer by pointer.
    fill(app, b.moduleLevels, {levels.begin(), levels.end()});
    const std::vector<Mod*> calls = DynMod_calls(mod);
    fill(app, b.moduleCalled, {calls.begin(), calls.end()});
    fill(app, b.moduleStatements, Collect_Statements(levels));
    Model& model = *b.model;
    // This line counts in the joined source. The model maps it to the user's file and to the line
    // there, and the file must be loaded before that line can be shown.
    const int first = DynMod_firstLine(mod);
    Load_Source_View(app, *browser.source, DynPrj_fileName(model, first));
    Show_View_Line(*browser.source, DynPrj_oriLine(model, first));
}

void Hide_Module_Browser(Application& app) {
    ModuleBrowser& browser = app.browse->moduleBrowser;
    // The module goes with the model; the menu's edit and show do nothing until
    // the next one is browsed.
    browser.browsed = nullptr;
    Close_Browser(browser.shell);
}

}  // namespace zarn::xgui
