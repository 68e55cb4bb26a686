// List panes of modules, levels and statements: the button row over an Xbae
// matrix, refilling sorted and filtered, sorting by a column label, and the
// row actions (edit, browse, show, follow).
#include <Xbae/Matrix.h>
#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>

#include <algorithm>

#include "flow/lpf/nodes.h"
#include "flow/module/mod.h"
#include "flow/prog/prog.h"
#include "xgui/browse/browse.h"
#include "xgui/shell/application.h"
#include "xgui/editor/editor.h"
#include "xgui/editor/source_view.h"
#include "xgui/help/context_help.h"
#include "xgui/help/help_viewer.h"
#include "xgui/shell/standins.h"

namespace zarn::xgui {
namespace {

// Sets only the fixed description of a pane. Its matrix comes later, from Build_Pane_In, and its
// items from whoever fills it.
BrowsePane pane(PaneKind kind, const char* matrix, const char* help, const char* filter, const char* section,
                const char* widths, const char* sort) {
    BrowsePane p;
    p.kind = kind;
    p.matrixName = matrix;
    p.helpTopic = help;
    p.filterSection = filter;
    p.browseSection = section;
    p.widthsKey = widths;
    p.sortKey = sort;
    return p;
}

const char* listName(PaneKind kind) {
    return kind == PaneKind::Module ? "module" : kind == PaneKind::Level ? "level" : "instruction";
}

// The cast is unchecked. Fill_Pane picks T from the pane's kind, so the items of a pane must all
// be of that kind.
template <class T>
std::vector<T*> typed(const std::vector<Obj*>& items) {
    std::vector<T*> out;
    out.reserve(items.size());
    for (Obj* item : items) out.push_back(static_cast<T*>(item));
    return out;
}
// Replaces the content of out with the same pointers in their new order. This is how a sort done
// on typed pointers gets back into the pane's items.
template <class T>
void untype(const std::vector<T*>& items, std::vector<Obj*>& out) {
    out.assign(items.begin(), items.end());
}

// The first line of an item in the joined source.
int firstLineOf(Obj* item) {
    // Anything that is neither a module nor a level is taken for a statement, so callers must pass
    // one of the three classes.
    switch (item->isA) {
        case ModClass:
            return DynMod_firstLine(static_cast<Mod*>(item));
        case LevClass:
            return DynLev_start(static_cast<Lev*>(item));
        default:
            return DynIns_start(static_cast<Ins*>(item));
    }
}

void labelActivated(Widget, XtPointer clientData, XtPointer callData) {
    auto* call = static_cast<XbaeMatrixLabelActivateCallbackStruct*>(callData);
    auto* target = static_cast<std::pair<Application*, BrowsePane*>*>(clientData);
    // A click on a row label names no column to sort by, so only column labels go on.
    if (call->row_label) return;
    Sort_Pane_By_Column(*target->first, *target->second, call->column);
}

// Runs when a cell is selected. The pane's chain, if set, gets the item first. The show window
// then follows the selection, but only when it is already open, so a click never opens it.
void followRow(Widget, XtPointer clientData, XtPointer) {
    auto* target = static_cast<std::pair<Application*, BrowsePane*>*>(clientData);
    Application& app = *target->first;
    BrowsePane& p = *target->second;
    if (p.chain) {
        if (Obj* item = Selected_Item(app, p)) p.chain(item);
    }
    if (Is_Show_Window_Open(app)) Show_Row(app, p);
}

void browseRow(Widget, XtPointer clientData, XtPointer) {
    auto* target = static_cast<std::pair<Application*, BrowsePane*>*>(clientData);
    Browse_Row(*target->first, *target->second);
}

// The pair is shared by the label, select and default action callbacks of one matrix. It is freed
// here, once, when that matrix is destroyed.
void freeTarget(Widget, XtPointer clientData, XtPointer) {
    delete static_cast<std::pair<Application*, BrowsePane*>*>(clientData);
}

void matrixGone(Widget matrix, XtPointer clientData, XtPointer) {
    auto* pane = static_cast<BrowsePane*>(clientData);
    // Xt can run destroy callbacks well after XtDestroyWidget was called, and by then the pane may
    // have been built again on a new matrix. The comparison keeps the late callback of the old one
    // from clearing the new pointer.
    if (pane->matrix == matrix) pane->matrix = nullptr;
}

// A pane carries a filter of each kind, but only the one matching its own kind is opened here and
// consulted in Fill_Pane.
void openFilter(Application& app, BrowsePane& p, Widget invoker) {
    switch (p.kind) {
        case PaneKind::Module:
            Open_Module_Filter(app, invoker, p.moduleFilter);
            return;
        case PaneKind::Level:
            Open_Level_Filter(app, invoker, p.levelFilter);
            return;
        case PaneKind::Statement:
            Open_Statement_Filter(app, invoker, p.statementFilter);
            return;
    }
}

}  // namespace

// Panes of the same kind share a matrix name but have filter sections of their own. The width and
// sort keys need to differ only within one browse section: viewModules and viewCalled both use
// "ProgramBrowse", hence "ModuleWidths" against "CalledModuleWidths", while moduleCalled can use
// "ModuleWidths" again under "ModuleBrowse".
BrowseState::BrowseState()
    : viewModules(pane(PaneKind::Module, "mwModule", "PROGRAM: modules list", "ProgramModules", "ProgramBrowse",
                       "ModuleWidths", "Modules")),
      viewStatements(pane(PaneKind::Statement, "mwStatement", "PROGRAM: statements list", "ProgramStatements",
                          "ProgramBrowse", "StatementWidths", "Statements")),
      viewCalled(pane(PaneKind::Module, "mwModule", "PROGRAM: called modules list", "ProgramCalledModules",
                      "ProgramBrowse", "CalledModuleWidths", "CalledModules")),
      moduleLevels(pane(PaneKind::Level, "mwLevel", "MODULE: LPF list", "ModuleLevels", "ModuleBrowse", "LevelWidths",
                        "Levels")),
      moduleCalled(pane(PaneKind::Module, "mwModule", "MODULE: Called modules", "ModuleModules", "ModuleBrowse",
                        "ModuleWidths", "Modules")),
      moduleStatements(pane(PaneKind::Statement, "mwStatement", "MODULE: Statements list", "ModuleStatements",
                            "ModuleBrowse", "StatementWidths", "Statements")),
      statementCalled(pane(PaneKind::Module, "mwModule", "STATEMENT: Called modules", "StatementModules",
                           "StatementBrowse", "ModuleWidths", "Modules")),
      statementLevels(pane(PaneKind::Level, "mwLevel", "STATEMENT: LPF list", "StatementLevels", "StatementBrowse",
                           "LevelWidths", "Levels")),
      substatements(pane(PaneKind::Statement, "mwStatement", "STATEMENT: Substatements list", "StatementStatements",
                         "StatementBrowse", "StatementWidths", "Statements")),
      levelStatements(pane(PaneKind::Statement, "mwStatement", "LPF: Statements list", "LevelStatements", "LevelBrowse",
                           "StatementWidths", "Statements")) {
    // The only filter setting that differs between the panes from the start. It is set in the body
    // because pane() has no parameter for it.
    viewModules.moduleFilter.programModules = true;
}

// Builds the button row first, since the matrix is attached to its top edge. The matrix then fills
// the space up to the widget above, or up to the top of the form when above is null. The callbacks
// keep references to app and p, so both must outlive the widgets.
Widget Build_Pane_In(Application& app, BrowsePane& p, Widget form, Widget above) {
    Widget row = XtVaCreateManagedWidget("rowcol", xmRowColumnWidgetClass, form, XmNorientation, XmHORIZONTAL,
                                         XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                                         XmNbottomAttachment, XmATTACH_FORM, nullptr);
    Widget help = nullptr;
    for (const char* name : {"edit", "browse", "show", "filter", "help"}) {
        Widget button = XtVaCreateManagedWidget(name, xmPushButtonWidgetClass, row, XmNshowAsDefault, 0,
                                                XmNdefaultButtonShadowThickness, 0, nullptr);
        // Copied into a string so that the action holds its own name. The button is captured by
        // value for the same reason: the loop's variables are gone when it is pressed.
        const std::string which = name;
        Add_Action(app, button, XmNactivateCallback, [&app, &p, which, button](XtPointer) {
            if (which == "edit") Edit_Row(app, p);
            else if (which == "browse") Browse_Row(app, p);
            else if (which == "show") Show_Row(app, p);
            else if (which == "filter") openFilter(app, p, button);
            else Help_Callback(app, p.helpTopic);
        });
        // Overwritten on every pass, so after the loop it holds the last button, "help". A name
        // added behind it in the list would take its place.
        help = button;
    }
    XtVaSetValues(row, XmNmenuHelpWidget, help, nullptr);
    Widget matrix = Create_Matrix(app, p.matrixName, form);
    XtVaSetValues(matrix, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment,
                  XmATTACH_WIDGET, XmNbottomWidget, row, nullptr);
    if (above != nullptr) XtVaSetValues(matrix, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, above, nullptr);
    else XtVaSetValues(matrix, XmNtopAttachment, XmATTACH_FORM, nullptr);
    Set_Column_Widths(matrix, p.widths);
    // Has to live as long as the matrix, because Xt passes the raw pointer to the callbacks.
    // freeTarget, registered on the same matrix, releases it.
    auto* target = new std::pair<Application*, BrowsePane*>(&app, &p);
    XtAddCallback(matrix, XmNlabelActivateCallback, labelActivated, target);
    XtAddCallback(matrix, XmNselectCellCallback, followRow, target);
    XtAddCallback(matrix, XmNdefaultActionCallback, browseRow, target);
    XtAddCallback(matrix, XmNdestroyCallback, freeTarget, target);
    // Gets the pane itself and not the pair, so it does not depend on whether freeTarget has
    // already run.
    XtAddCallback(matrix, XmNdestroyCallback, matrixGone, &p);
    p.matrix = matrix;
    // Each pane's filter refills the pane when its dialog is confirmed.
    auto refill = [&app, &p] { Fill_Pane(app, p); };
    // All three filters get the same refill, so this code need not look at the pane's kind.
    // Building the pane again simply replaces them.
    p.moduleFilter.refresh = refill;
    p.levelFilter.refresh = refill;
    p.statementFilter.refresh = refill;
    return matrix;
}

// Returns the frame, which the caller places or adds as a page. The matrix is reached through
// p.matrix.
Widget Build_Pane(Application& app, BrowsePane& p, Widget parent, const char* frameName, const char* formName) {
    Widget frame = XtVaCreateManagedWidget(frameName, xmFrameWidgetClass, parent, XmNshadowThickness, 3, nullptr);
    Widget form = XtVaCreateManagedWidget(formName, xmFormWidgetClass, frame, nullptr);
    Build_Pane_In(app, p, form, nullptr);
    return frame;
}

namespace {

// A column too narrow for a text it now shows is widened to it, so that no
// figure is cut ("-1312720" of "-1312720.00%"); the user's wider widths stay.
// The panes' font is fixed, so a column of n characters holds n.
void widenToFit(Widget matrix, const std::vector<std::vector<std::string>>& cells) {
    // Fill_Pane calls this with the formatted rows it has just added. A row with fewer cells than
    // the matrix has columns is skipped for the missing ones, so it cannot widen them.
    const int columns = XbaeMatrixNumColumns(matrix);
    for (int c = 0; c < columns; ++c) {
        std::size_t longest = 0;
        for (const auto& row : cells)
            if (c < static_cast<int>(row.size())) longest = std::max(longest, row[static_cast<std::size_t>(c)].size());
        // Columns only grow here. A column of 8 that gets the 12 characters of "-1312720.00%"
        // becomes 12 wide and stays so when later rows are shorter.
        if (static_cast<int>(longest) > XbaeMatrixGetColumnWidth(matrix, c))
            XbaeMatrixSetColumnWidth(matrix, c, static_cast<int>(longest));
    }
}

}  // namespace

// Rebuilds the rows from p.items, the full list, and records in p.visible the items that pass the
// filter. Row n of the matrix is always p.visible[n], which Selected_Item relies on, so the two
// must change together.
void Fill_Pane(Application& app, BrowsePane& p) {
    // A pane that is not built yet keeps its items, and a later call shows them once there is a
    // matrix.
    if (p.matrix == nullptr) return;
    const int rows = XbaeMatrixNumRows(p.matrix);
    // Keeps the matrix from repainting while it is emptied and filled. It is paired with the
    // enabling call at the end, so no return may be put in between.
    XbaeMatrixDisableRedisplay(p.matrix);
    if (rows > 0) XbaeMatrixDeleteRows(p.matrix, 0, rows);
    p.visible.clear();
    Model* model = app.browse->model.get();
    if (model != nullptr && !p.items.empty()) {
        std::vector<std::vector<std::string>> cells;
        switch (p.kind) {
            case PaneKind::Module: {
                auto items = typed<Mod>(p.items);
                Sort_Modules(*model, items, p.sortMode);
                // The sorted order goes back into the pane's full list, including the items the
                // filter hides below.
                untype(items, p.items);
                for (Mod* m : items)
                    if (!Filter_Module(*model, m, p.moduleFilter)) {
                        // The item and its cells are pushed together, under the same condition.
                        // Pushing one without the other would make every later row stand for the
                        // wrong item.
                        p.visible.push_back(m);
                        cells.push_back(Format_Module_Row(*model, m));
                    }
                break;
            }
            case PaneKind::Level: {
                // The same steps as for modules, with the sort, filter and row format of levels.
                auto items = typed<Lev>(p.items);
                Sort_Levels(*model, items, p.sortMode);
                untype(items, p.items);
                for (Lev* l : items)
                    if (!Filter_Level(*model, l, p.levelFilter)) {
                        p.visible.push_back(l);
                        cells.push_back(Format_Level_Row(*model, l));
                    }
                break;
            }
            case PaneKind::Statement: {
                auto items = typed<Ins>(p.items);
                Sort_Statements(*model, items, p.sortMode);
                untype(items, p.items);
                for (Ins* i : items)
                    if (!Filter_Statement(*model, i, p.statementFilter)) {
                        p.visible.push_back(i);
                        cells.push_back(Format_Statement_Row(*model, i));
                    }
                break;
            }
        }
        const int columns = XbaeMatrixNumColumns(p.matrix);
        if (!cells.empty() && columns > 0) {
            // The matrix takes one flat array, row after row: with 3 columns, table[3] is the
            // first cell of the second row. The entries point into the strings of cells, so cells
            // must not change until the rows have been added.
            std::vector<String> table;
            table.reserve(cells.size() * static_cast<std::size_t>(columns));
            // Stands in for the missing cells of a short row, so that each row gives exactly as
            // many entries as there are columns. It is an array because String is a pointer to
            // non-const char, which a literal cannot be given to.
            static char empty[] = "";
            for (auto& row : cells)
                for (int c = 0; c < columns; ++c)
                    table.push_back(c < static_cast<int>(row.size()) ? row[static_cast<std::size_t>(c)].data() : empty);
            XbaeMatrixAddRows(p.matrix, 0, table.data(), nullptr, nullptr, static_cast<int>(cells.size()));
            widenToFit(p.matrix, cells);
        }
    }
    // No row is highlighted after a refill, so none is current: the first
    // click, on any row, selects it.
    if (ListPane* list = paneOf(p.matrix)) list->currentRow = list->newRow = -1;
    XbaeMatrixEnableRedisplay(p.matrix, True);
}

// Empties the pane's lists even when it has no matrix, so no pointers to items stay behind. The
// sort mode and the filters are kept for the next filling.
void Clear_Pane(BrowsePane& p) {
    p.items.clear();
    p.visible.clear();
    if (p.matrix == nullptr) return;
    const int rows = XbaeMatrixNumRows(p.matrix);
    if (rows > 0) XbaeMatrixDeleteRows(p.matrix, 0, rows);
}

// Turns the selected matrix row into its item through p.visible, not p.items, because hidden items
// have no row. Returns null without a matrix, a model or a usable selection, and callers must
// expect that.
Obj* Selected_Item(Application& app, BrowsePane& p) {
    if (p.matrix == nullptr || app.browse->model == nullptr) return nullptr;
    const int row = Get_Selected_Row(app, p.matrix, listName(p.kind));
    // With three visible items only rows 0 to 2 pass. A negative row or one past the end gives
    // null.
    if (row < 0 || row >= static_cast<int>(p.visible.size())) return nullptr;
    return p.visible[static_cast<std::size_t>(row)];
}

// The mode is stored in the pane, so later refills, such as those after a filter change, keep the
// chosen order.
void Sort_Pane_By_Column(Application& app, BrowsePane& p, int column) {
    p.sortMode = Column_Sort_Mode(p.kind, column);
    Fill_Pane(app, p);
}

void Edit_Item(Application& app, Obj* item) {
    if (item == nullptr || app.browse->model == nullptr) return;
    Model& model = *app.browse->model;
    const int line = firstLineOf(item);
    const std::string path = DynPrj_fileName(model, line);
    // The editor is opened at an offset and not at a line, so the line of the file is converted
    // first. A negative result opens nothing.
    const long offset = Line_Offset(app, path, DynPrj_oriLine(model, line));
    if (offset >= 0) Open_Editor(app, path, offset);
}

// A missing selection arrives as null, which Edit_Item ignores.
void Edit_Row(Application& app, BrowsePane& p) { Edit_Item(app, Selected_Item(app, p)); }

// Opens the browser that fits the pane's kind. The casts are unchecked and hold because a pane's
// items are all of its kind.
void Browse_Row(Application& app, BrowsePane& p) {
    Obj* item = Selected_Item(app, p);
    if (item == nullptr) return;
    switch (p.kind) {
        case PaneKind::Module:
            Browse_Module(app, static_cast<Mod*>(item));
            return;
        case PaneKind::Level:
            Browse_Level(app, static_cast<Lev*>(item));
            return;
        case PaneKind::Statement:
            Browse_Statement(app, static_cast<Ins*>(item));
            return;
    }
}

// Gives one range per statement, in the order of DynLev_inss, with both ends turned from joined
// source lines into lines of the original file. Ranges are not merged, and a level without
// statements gives an empty list.
std::vector<LineRange> Level_Line_Ranges(Model& model, Lev* lev) {
    std::vector<LineRange> ranges;
    for (Ins* ins : DynLev_inss(lev))
        ranges.push_back(
            LineRange{DynPrj_oriLine(model, DynIns_start(ins)), DynPrj_oriLine(model, DynIns_end(model, ins))});
    return ranges;
}

// Chooses by the class of the item and not by a pane, so the browser menus can call it too. In
// each case the source is shown before the marks are set, since Highlight_Source is given no path
// and works on what is shown.
void Show_Item(Application& app, Obj* item) {
    if (item == nullptr || app.browse->model == nullptr) return;
    Model& model = *app.browse->model;
    const int line = firstLineOf(item);
    const std::string path = DynPrj_fileName(model, line);
    const int first = DynPrj_oriLine(model, line);
    switch (item->isA) {
        case ModClass:
            // A module is shown whole: the marks of a statement shown before go.
            Show_Source(app, path, first);
            Highlight_Source(app, {});
            return;
        case LevClass:
            Show_Source(app, path, first >= 4 ? first - 3 : 0);
            Highlight_Source(app, Level_Line_Ranges(model, static_cast<Lev*>(item)));
            return;
        default: {
            auto* ins = static_cast<Ins*>(item);
            Show_Source(app, path, first >= 6 ? first - 5 : 0);
            Highlight_Source(app, {LineRange{first, DynPrj_oriLine(model, DynIns_end(model, ins))}});
            return;
        }
    }
}

// Without a selection this does nothing, because Show_Item returns on null.
void Show_Row(Application& app, BrowsePane& p) { Show_Item(app, Selected_Item(app, p)); }

// Joins the statements of the levels, level by level. Nothing removes duplicates, so a statement
// that belongs to two of the levels is listed twice.
std::vector<Obj*> Collect_Statements(const std::vector<Lev*>& levels) {
    std::vector<Obj*> out;
    for (Lev* lev : levels)
        for (Ins* ins : DynLev_inss(lev)) out.push_back(ins);
    return out;
}

// --- The browser windows' seven panes ---------------------------------------------

Widget Create_Module_Level_Pane(Application& app, Widget parent) {
    // Each of these functions ties its widgets to one fixed pane in app.browse. Calling one twice
    // moves the pane to the new matrix, and the old one is no longer refilled.
    return Build_Pane(app, app.browse->moduleLevels, parent, "moduleLevelFrame", "moduleLevelForm");
}
Widget Create_Module_Called_Pane(Application& app, Widget parent) {
    return Build_Pane(app, app.browse->moduleCalled, parent, "moduleModuleFrame", "moduleModuleForm");
}
Widget Create_Module_Statement_Pane(Application& app, Widget parent) {
    // The frame and form names are the same as for the substatement pane and the level's statement
    // pane. X resources set for these names alone therefore reach all three.
    return Build_Pane(app, app.browse->moduleStatements, parent, "instructFrame", "instructForm");
}
Widget Create_Statement_Called_Pane(Application& app, Widget parent) {
    return Build_Pane(app, app.browse->statementCalled, parent, "insModuleFrame", "insModuleForm");
}
Widget Create_Statement_Level_Pane(Application& app, Widget parent) {
    return Build_Pane(app, app.browse->statementLevels, parent, "insLevelFrame", "insLevelForm");
}
Widget Create_Substatement_Pane(Application& app, Widget parent) {
    return Build_Pane(app, app.browse->substatements, parent, "instructFrame", "instructForm");
}
Widget Create_Level_Statement_Pane(Application& app, Widget parent) {
    return Build_Pane(app, app.browse->levelStatements, parent, "instructFrame", "instructForm");
}

// Builds an option menu whose buttons report the sort mode as a number. The caller gets the menu
// itself, not the frame around it.
Widget Create_Statement_Sort_Menu(Application& app, Widget parent, std::function<void(int)> chosen, int initial) {
    Widget frame = XtVaCreateManagedWidget("iframe", xmFrameWidgetClass, parent, XmNshadowType, XmSHADOW_ETCHED_IN,
                                           XmNshadowThickness, 3, nullptr);
    Widget pulldown = XmCreatePulldownMenu(frame, const_cast<char*>("switchPullDown"), nullptr, 0);
    static constexpr const char* names[] = {"lines", "parts", "time", "gain"};
    std::vector<Widget> buttons;
    // The position of a name in the list is the mode passed on: "time" calls chosen(2). Changing
    // the order of the names changes what the buttons do.
    for (int mode = 0; mode < 4; ++mode) {
        Widget button = XtVaCreateManagedWidget(names[mode], xmPushButtonWidgetClass, pulldown, nullptr);
        Add_Action(app, button, XmNactivateCallback, [chosen, mode](XtPointer) { chosen(mode); });
        buttons.push_back(button);
    }
    Arg args[2];
    XtSetArg(args[0], XmNsubMenuId, pulldown);
    // The checked mode is used directly as an index, so it has to lie between 0 and 3. Setting the
    // history only selects the button first displayed and does not call chosen.
    XtSetArg(args[1], XmNmenuHistory, buttons[static_cast<std::size_t>(Checked_Sort_Mode(initial))]);
    Widget menu = XmCreateOptionMenu(frame, const_cast<char*>("switch"), args, 2);
    // Motif's XmCreate functions return unmanaged widgets, so the menu would not appear without
    // this.
    XtManageChild(menu);
    return menu;
}

}  // namespace zarn::xgui
