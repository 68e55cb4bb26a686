// The work area's module view: the module, statement and called-module panes
// chained by selection; every view's settings read from and written to an
// INI file; and the offset of a line in a file for the editor.
#include <sys/stat.h>
#include <Xbae/Matrix.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/PanedW.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "flow/prog/prog.h"
#include "xgui/browse/browse.h"
#include "xgui/shell/application.h"
#include "xgui/shell/standins.h"

namespace zarn::xgui {

Widget Build_Pane_In(Application& app, BrowsePane& pane, Widget form, Widget above);

namespace {

// Each of the three panes asks for room for three rows and keeps at least
// its title, the column labels, one row and the buttons: a matrix without
// rows asks for no height of its own, and the paned window left such a pane
// closed at any size. The modules and the called modules are adjusted last
// when the paned window must give, so a small window does not shrink the
// list the user starts from; what the window's height changes is shared out
// below in whole rows (layOutPanes); the minimum here holds only until
// the first rows tell how high a row is.
constexpr int kPaneRows = 3;
constexpr Dimension kPaneMinimum = 100;
constexpr Dimension kPaneMaximum = 10000;

Widget viewPane(Application& app, BrowsePane& pane, Widget paned, const char* formName, bool keepSize) {
    Widget form = XtVaCreateManagedWidget(formName, xmFormWidgetClass, paned, XmNpaneMinimum, kPaneMinimum,
                                          XmNpaneMaximum, kPaneMaximum, XmNskipAdjust, keepSize ? True : False,
                                          nullptr);
    Widget title = XtVaCreateManagedWidget("listTitle", xmLabelWidgetClass, form, XmNtopAttachment, XmATTACH_FORM,
                                           XmNleftAttachment, XmATTACH_FORM, nullptr);
    Widget matrix = Build_Pane_In(app, pane, form, title);
    XtVaSetValues(matrix, XmNvisibleRows, kPaneRows, nullptr);
    return form;
}

// Gives a pane of the module view this height: the paned window sizes its
// panes itself and offers no height to set, so the pane is held at it
// (minimum and maximum alike) for one layout, then let go again.
void holdPaneAt(Widget pane, int height, int minimum = kPaneMinimum) {
    const auto h = static_cast<Dimension>(height);
    XtVaSetValues(pane, XmNpaneMinimum, h, XmNpaneMaximum, h, nullptr);
    XtVaSetValues(pane, XmNpaneMinimum, static_cast<Dimension>(minimum), XmNpaneMaximum, kPaneMaximum, nullptr);
}

// The height of a row of the module view's lists, in pixels, or 0 while no
// list holds two rows to measure it by (the lists share their font and
// margins, so one list's rows tell every list's).
int rowPitch(const BrowseState& b) {
    for (const BrowsePane* pane : {&b.viewModules, &b.viewStatements, &b.viewCalled}) {
        if (pane->matrix == nullptr || XbaeMatrixNumRows(pane->matrix) < 2) continue;
        int x = 0, top = 0, next = 0;
        if (XbaeMatrixRowColToXY(pane->matrix, 0, 0, &x, &top) && XbaeMatrixRowColToXY(pane->matrix, 1, 0, &x, &next) &&
            next > top)
            return next - top;
    }
    return 0;
}

// What a pane spends besides its list's rows: its title, the column labels,
// the buttons and the blank room left above them.
int paneOverhead(const BrowsePane& pane) {
    // The list's cells lie between the column labels above and the matrix's
    // shadow (and a horizontal scroll bar, when shown) below; the clip
    // window itself is only as high as the rows it holds.
    Widget clip = XtNameToWidget(pane.matrix, "clip");
    Widget scrollBar = XtNameToWidget(pane.matrix, "horizScroll");
    Dimension form = 0, matrix = 0, shadow = 0, scrollBarHeight = 0;
    Position cellsTop = 0;
    int offset = 0;
    XtVaGetValues(XtParent(pane.matrix), XmNheight, &form, nullptr);
    XtVaGetValues(pane.matrix, XmNheight, &matrix, XmNshadowThickness, &shadow, XmNbottomOffset, &offset, nullptr);
    XtVaGetValues(clip, XmNy, &cellsTop, nullptr);
    if (scrollBar != nullptr && XtIsManaged(scrollBar)) XtVaGetValues(scrollBar, XmNheight, &scrollBarHeight, nullptr);
    const int cells = static_cast<int>(matrix) - cellsTop - shadow - scrollBarHeight;
    return static_cast<int>(form) - cells - offset;
}

// The Modules and the Statements lists share the module view's room
// equally, whatever its height; the Called modules list keeps its own.
// Left alone, the paned window gives all the room a window gains to the
// lowest pane that may change, Statements, so the list the user starts
// from kept its three rows in a window of any height.
// Every list shows whole rows: the room is shared out in rows, each pane
// keeps at least one, and the pixels too few for another row are left
// blank above the Statements buttons, never a row cut in half. The
// heights follow from the view's height alone, so a window grown and
// shrunk back is laid out as it was. Until a list holds rows to measure
// a row by, the room is shared in pixels.
void layOutPanes(Widget paned, BrowseState& b) {
    if (b.viewCalled.matrix == nullptr || b.viewHeight == 0) return;
    Dimension margin = 0, spacing = 0;
    XtVaGetValues(paned, XmNmarginHeight, &margin, XmNspacing, &spacing, nullptr);
    const int room = b.viewHeight - 2 * margin - 2 * spacing;
    const int pitch = rowPitch(b);
    Widget modules = XtParent(b.viewModules.matrix);
    Widget statements = XtParent(b.viewStatements.matrix);
    Widget called = XtParent(b.viewCalled.matrix);
    if (pitch == 0) {
        Dimension calledHeight = 0;
        XtVaGetValues(called, XmNheight, &calledHeight, nullptr);
        const int shared = room - calledHeight;
        XtVaSetValues(b.viewStatements.matrix, XmNbottomOffset, 0, nullptr);
        if (shared < 2 * kPaneMinimum) return;
        holdPaneAt(modules, shared / 2);
        holdPaneAt(statements, shared - shared / 2);
        return;
    }
    const int modulesOverhead = paneOverhead(b.viewModules);
    const int statementsOverhead = paneOverhead(b.viewStatements);
    const int calledOverhead = paneOverhead(b.viewCalled);
    // Called modules keeps the rows it asked for while the others keep one
    // each; below that it gives rows up too, down to one.
    const int others = modulesOverhead + statementsOverhead + 2 * pitch;
    const int calledRows = std::clamp((room - others - calledOverhead) / pitch, 1, kPaneRows);
    const int shared = room - calledOverhead - calledRows * pitch;
    const int rows = std::max((shared - modulesOverhead - statementsOverhead) / pitch, 2);
    const int modulesRows = rows / 2;
    const int modulesHeight = modulesOverhead + modulesRows * pitch;
    const int statementsHeight = std::max(shared - modulesHeight, statementsOverhead + pitch);
    const int blank = statementsHeight - statementsOverhead - (rows - modulesRows) * pitch;
    XtVaSetValues(b.viewStatements.matrix, XmNbottomOffset, std::max(blank, 0), nullptr);
    holdPaneAt(called, calledOverhead + calledRows * pitch, calledOverhead + pitch);
    holdPaneAt(modules, modulesHeight, modulesOverhead + pitch);
    holdPaneAt(statements, statementsHeight, statementsOverhead + pitch);
}

void shareRoom(Widget paned, XtPointer clientData, XEvent* event, Boolean*) {
    if (event->type != ConfigureNotify) return;
    BrowseState& b = *static_cast<BrowseState*>(clientData);
    if (event->xconfigure.height == b.viewHeight) return;
    b.viewHeight = event->xconfigure.height;
    layOutPanes(paned, b);
}

// The statements of a module: each level's instructions, nested levels not entered.
std::vector<Obj*> moduleStatements(Mod* mod) { return Collect_Statements(DynMod_levs(mod)); }

// Lays the panes out again once a list holds rows: the first rows tell how
// high a row is, and the room is then shared out in whole rows.
void fitRows(BrowseState& b) {
    if (b.viewModules.matrix != nullptr) layOutPanes(XtParent(XtParent(b.viewModules.matrix)), b);
}

void fillWith(Application& app, BrowsePane& pane, std::vector<Obj*> items) {
    pane.items = std::move(items);
    Fill_Pane(app, pane);
    fitRows(*app.browse);
}

}  // namespace

Widget Create_Module_Pane(Application& app, Widget paned) {
    BrowseState& b = *app.browse;
    b.viewModules.chain = [&app, &b](Obj* item) {
        auto* mod = static_cast<Mod*>(item);
        auto calls = DynMod_calls(mod);
        fillWith(app, b.viewCalled, {calls.begin(), calls.end()});
        fillWith(app, b.viewStatements, moduleStatements(mod));
    };
    Widget form = viewPane(app, b.viewModules, paned, "viewModule", true);
    b.viewModules.moduleFilter.refresh = [&app] { Fill_Module_Pane(app); };
    return form;
}

Widget Create_Statement_Pane(Application& app, Widget paned) {
    BrowseState& b = *app.browse;
    b.viewStatements.chain = [&app, &b](Obj* item) {
        auto calls = DynIns_calls(static_cast<Ins*>(item));
        fillWith(app, b.viewCalled, {calls.begin(), calls.end()});
    };
    return viewPane(app, b.viewStatements, paned, "instructForm", false);
}

Widget Create_Called_Module_Pane(Application& app, Widget paned) {
    BrowseState& b = *app.browse;
    b.viewCalled.chain = [&app, &b](Obj* item) {
        fillWith(app, b.viewStatements, moduleStatements(static_cast<Mod*>(item)));
    };
    return viewPane(app, b.viewCalled, paned, "viewCalledModule", true);
}

void Create_Module_Panes(Application& app, Widget moduleView) {
    Create_Module_Pane(app, moduleView);
    Create_Statement_Pane(app, moduleView);
    Create_Called_Module_Pane(app, moduleView);
    XtAddEventHandler(moduleView, StructureNotifyMask, False, shareRoom, app.browse.get());
}

void Fill_Module_Pane(Application& app) {
    BrowseState& b = *app.browse;
    b.viewModules.items.clear();
    if (b.model) b.viewModules.items.assign(b.model->modules.begin(), b.model->modules.end());
    Fill_Pane(app, b.viewModules);
    fitRows(b);
}

void Clear_Module_View(Application& app) {
    BrowseState& b = *app.browse;
    Clear_Pane(b.viewCalled);
    Clear_Pane(b.viewStatements);
    Clear_Pane(b.viewModules);
}

long Line_Offset(Application& app, const std::string& path, int line) {
    if (line <= 1) return 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        (void)Show_Message(app, Msg::FileError, "openning", path.c_str());
        return -1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        (void)Show_Message(app, Msg::FileError, "reading", path.c_str());
        return -1;
    }
    int newlines = 0;
    for (std::size_t at = 0; at < text.size(); ++at)
        if (text[at] == '\n' && ++newlines == line - 1) return static_cast<long>(at + 1);
    return static_cast<long>(text.size());
}

// --- Settings ----------------------------------------------------------------------

namespace {

void readPane(Application& app, const std::string& path, BrowsePane& pane) {
    pane.widths = app.ini.Get_Ini_String(path, pane.browseSection, pane.widthsKey, "");
    if (pane.widths.size() > 79) pane.widths.resize(79);
    Set_Column_Widths(pane.matrix, pane.widths);
}
void readSort(Application& app, const std::string& path, BrowsePane& pane) {
    pane.sortMode = Checked_Sort_Mode(app.ini.Get_Ini_Int(path, pane.browseSection, pane.sortKey, kDefaultSortMode));
}
void writePane(Application& app, const std::string& path, BrowsePane& pane) {
    if (pane.matrix != nullptr) pane.widths = Get_Column_Widths(pane.matrix);
    if (!pane.widths.empty()) app.ini.Set_Ini_String(path, pane.browseSection, pane.widthsKey, pane.widths);
}
void writeSort(Application& app, const std::string& path, BrowsePane& pane) {
    app.ini.Set_Ini_Int(path, pane.browseSection, pane.sortKey, pane.sortMode);
}
void readFilter(Application& app, const std::string& path, BrowsePane& pane) {
    switch (pane.kind) {
        case PaneKind::Module:
            Read_Module_Filter(app.ini, path, pane.filterSection, pane.moduleFilter);
            return;
        case PaneKind::Level:
            Read_Level_Filter(app.ini, path, pane.filterSection, pane.levelFilter);
            return;
        case PaneKind::Statement:
            Read_Statement_Filter(app.ini, path, pane.filterSection, pane.statementFilter);
            return;
    }
}
void writeFilter(Application& app, const std::string& path, BrowsePane& pane) {
    switch (pane.kind) {
        case PaneKind::Module:
            Write_Module_Filter(app.ini, path, pane.filterSection, pane.moduleFilter);
            return;
        case PaneKind::Level:
            Write_Level_Filter(app.ini, path, pane.filterSection, pane.levelFilter);
            return;
        case PaneKind::Statement:
            Write_Statement_Filter(app.ini, path, pane.filterSection, pane.statementFilter);
            return;
    }
}

// The browsers' sections in their order: each browser's widths, its sort
// modes, the next browser's sections, then its own filters.
template <class Io>
void browseSettings(Application& app, const std::string& path, Io io) {
    BrowseState& b = *app.browse;
    io.widths(b.moduleCalled), io.widths(b.moduleLevels), io.widths(b.moduleStatements);
    io.sort(b.moduleCalled), io.sort(b.moduleLevels), io.sort(b.moduleStatements);
    Flush_Display(app);
    io.widths(b.levelStatements), io.sort(b.levelStatements);
    Flush_Display(app);
    io.widths(b.statementCalled), io.widths(b.statementLevels), io.widths(b.substatements);
    io.sort(b.statementCalled), io.sort(b.statementLevels), io.sort(b.substatements);
    Flush_Display(app);
    io.filter(b.statementCalled), io.filter(b.statementLevels), io.filter(b.substatements);
    io.filter(b.levelStatements);
    io.filter(b.moduleCalled), io.filter(b.moduleLevels), io.filter(b.moduleStatements);
    (void)path;
}

struct Reader {
    Application& app;
    const std::string& path;
    void widths(BrowsePane& p) const { readPane(app, path, p); }
    void sort(BrowsePane& p) const { readSort(app, path, p); }
    void filter(BrowsePane& p) const { readFilter(app, path, p); }
};
struct Writer {
    Application& app;
    const std::string& path;
    void widths(BrowsePane& p) const { writePane(app, path, p); }
    void sort(BrowsePane& p) const { writeSort(app, path, p); }
    void filter(BrowsePane& p) const { writeFilter(app, path, p); }
};

}  // namespace

void Read_Module_Browse_Settings(Application& app, const std::string& path) {
    browseSettings(app, path, Reader{app, path});
}
void Write_Module_Browse_Settings(Application& app, const std::string& path) {
    browseSettings(app, path, Writer{app, path});
}

void Read_Summary_Settings(Application& app, const std::string& path) {
    BrowseState& b = *app.browse;
    Read_Statement_Filter(app.ini, path, "SummaryFilter", b.summary.filter);
    b.summary.sortMode = Checked_Sort_Mode(app.ini.Get_Ini_Int(path, "SummaryBrowse", "Statements", kDefaultSortMode));
    if (b.summaryPanel.sortMenu != nullptr) Set_Option_Menu(b.summaryPanel.sortMenu, b.summary.sortMode);
}

void Write_Summary_Settings(Application& app, const std::string& path) {
    BrowseState& b = *app.browse;
    Write_Statement_Filter(app.ini, path, "SummaryFilter", b.summary.filter);
    app.ini.Set_Ini_Int(path, "SummaryBrowse", "Statements", b.summary.sortMode);
}

void Read_View_Settings(Application& app, const std::string& path) {
    BrowseState& b = *app.browse;
    Reader r{app, path};
    for (BrowsePane* p : {&b.viewModules, &b.viewStatements, &b.viewCalled}) r.sort(*p);
    r.widths(b.viewModules);
    b.fileWidths = app.ini.Get_Ini_String(path, "ProgramBrowse", "FileWidths", "");
    if (b.fileWidths.size() > 79) b.fileWidths.resize(79);
    if (Widget files = XtNameToWidget(app.topLevel, "*mwFile")) Set_Column_Widths(files, b.fileWidths);
    r.widths(b.viewStatements);
    r.widths(b.viewCalled);
    Flush_Display(app);
    Read_Graph_Settings(app, path);
    Read_Module_Browse_Settings(app, path);
    r.filter(b.viewModules);
    r.filter(b.viewCalled);
    r.filter(b.viewStatements);
    Read_Summary_Settings(app, path);
}

void Write_View_Settings(Application& app, const std::string& path) {
    BrowseState& b = *app.browse;
    Writer w{app, path};
    for (BrowsePane* p : {&b.viewModules, &b.viewStatements, &b.viewCalled}) w.sort(*p);
    w.widths(b.viewModules);
    if (Widget files = XtNameToWidget(app.topLevel, "*mwFile")) b.fileWidths = Get_Column_Widths(files);
    if (!b.fileWidths.empty()) app.ini.Set_Ini_String(path, "ProgramBrowse", "FileWidths", b.fileWidths);
    w.widths(b.viewStatements);
    w.widths(b.viewCalled);
    Write_Graph_Settings(app, path);
    Write_Module_Browse_Settings(app, path);
    w.filter(b.viewModules);
    w.filter(b.viewCalled);
    w.filter(b.viewStatements);
    Write_Summary_Settings(app, path);
}

}  // namespace zarn::xgui
