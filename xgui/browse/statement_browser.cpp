// The statement browser: one window that shows one statement or DO loop of
// the loaded program with its lines, kind, scheduling, efficiency, times and
// inhibitors, its source, its levels, called modules and substatements, and
// a button to its input/output lists. Opening it on another statement
// refills it.
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/Text.h>

#include "xgui/browse/browse.h"
#include "xgui/browse/browser_window.h"
#include "xgui/browse/statement_info.h"
#include "xgui/editor/source_view.h"
#include "xgui/shell/application.h"

namespace zarn::xgui {
namespace {

// The browser lives inside app.browse, so it keeps one address for as long as that state does; the
// callbacks below rely on this when they hold a pointer to its io part or fetch it again through
// app.
StatementBrowser& browserOf(Application& app) { return app.browse->statementBrowser; }

// The box of the loop's inhibitors at the window's right, under the menu bar.
Widget createInhibitorBox(StatementBrowser& browser, Widget menuBar) {
    // Only the top and right edges are attached here. The left edge stays free so that the text's
    // columns set the width, and the bottom edge is attached by createStatementBrowser once the
    // rows it lines up with exist.
    Widget box = XtVaCreateManagedWidget("commentForm", xmFormWidgetClass, browser.form, XmNtopAttachment,
                                         XmATTACH_WIDGET, XmNtopWidget, menuBar, XmNrightAttachment, XmATTACH_FORM,
                                         nullptr);
    Widget label = XtVaCreateManagedWidget("inhibLabel", xmLabelWidgetClass, box, XmNtopAttachment, XmATTACH_FORM,
                                           XmNleftAttachment, XmATTACH_FORM, nullptr);
    // The array holds exactly the six resources set below; one more needs a larger array, as
    // nothing checks n.
    Arg args[6];
    Cardinal n = 0;
    XtSetArg(args[n], XmNeditMode, XmMULTI_LINE_EDIT), ++n;
    XtSetArg(args[n], XmNeditable, False), ++n;
    XtSetArg(args[n], XmNrows, 8), ++n;
    XtSetArg(args[n], XmNcolumns, 50), ++n;
    XtSetArg(args[n], XmNcursorPositionVisible, False), ++n;
    XtSetArg(args[n], XmNresizeWidth, True), ++n;
    browser.inhibitors = XmCreateScrolledText(box, const_cast<char*>("showText"), args, n);
    // XmCreateScrolledText returns the text widget, whose parent is the scrolled window made
    // around it. That window is the child of box, so the form attachments have to be set on it and
    // would do nothing for the layout on the text itself.
    XtVaSetValues(XtParent(browser.inhibitors), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, label,
                  XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment,
                  XmATTACH_FORM, nullptr);
    XtManageChild(browser.inhibitors);
    return box;
}

// Its input/output lists belong to the browser and go when it is hidden,
// by "close" or by the window manager.
void hideIoWindow(Widget, XtPointer clientData, XtPointer) {
    IoWindow& io = *static_cast<IoWindow*>(clientData);
    // The popdown callback is registered before Create_Io_Window has run, hence the test for a
    // form that does not exist yet.
    if (io.form != nullptr) XtUnmanageChild(io.form);
}

// Runs once, at the first Browse_Statement; later calls find browser.shell set and only refill the
// widgets. The lambdas hold app by reference, so app must outlive the window.
void createStatementBrowser(Application& app) {
    StatementBrowser& browser = browserOf(app);
    browser.form = Create_Browser_Shell(app, "instructionShell");
    browser.shell = XtParent(browser.form);
    XtAddCallback(browser.shell, XmNpopdownCallback, hideIoWindow, &browser.io);
    Widget menuBar = Create_Browser_Menu(
        app, browser.form, "file", "ZARN Statement browser", [&app] { Edit_Browsed_Statement(app); },
        [&app] { Show_Browsed_Statement(app, false); });
    Widget box = createInhibitorBox(browser, menuBar);

    // Five rows left of the inhibitor box, two across the window under both.
    Widget left = XtVaCreateManagedWidget("insForm", xmFormWidgetClass, browser.form, XmNtopAttachment,
                                          XmATTACH_WIDGET, XmNtopWidget, menuBar, XmNleftAttachment, XmATTACH_FORM,
                                          XmNrightAttachment, XmATTACH_WIDGET, XmNrightWidget, box, nullptr);
    // The left form hangs on the box sideways and the box on the left form downwards. This can
    // only be set now that left exists, and it makes the inhibitor text end level with the five
    // rows.
    XtVaSetValues(box, XmNbottomAttachment, XmATTACH_OPPOSITE_WIDGET, XmNbottomWidget, left, nullptr);
    // Gathers the fields of all rows in the order they are made; its last entry is used below to
    // place the button.
    std::vector<Widget> fields;
    Widget row = Create_Info_Row(left, nullptr,
                                 {{"startLabel", "insStart", 6}, {"endLabel", "insEnd", 6}, {"typeLabel", "iType", 3}},
                                 fields);
    row = Create_Info_Row(left, row, {{"repLabel", "reps", 12}, {"effLabel", "iEff", 6, CellEnd::Edge}}, fields);
    row = Create_Info_Row(left, row, {{"schedLabel", "wType", 14}}, fields);
    row = Create_Info_Row(left, row, {{"pragmaLabel", "uType", 0, CellEnd::Edge}}, fields);
    Create_Info_Row(left, row, {{"splitLabel", "sType", 5}, {"belongsLabel", "bType", 8, CellEnd::Edge}}, fields);
    Widget times = XtVaCreateManagedWidget("timeForm", xmFormWidgetClass, browser.form, XmNtopAttachment,
                                           XmATTACH_WIDGET, XmNtopWidget, left, XmNleftAttachment, XmATTACH_FORM,
                                           XmNrightAttachment, XmATTACH_FORM, nullptr);
    // The times in words ("3.23 milliseconds"), a speed-up below 1 with its
    // loss ("0.01 (-15707.91%)") and a share of a negative gain ("-1052.72%")
    // are shown whole.
    row = Create_Info_Row(times, nullptr, {{"seqLabel", "seqTime", 17}, {"weightLabel", "weightField", 7}}, fields);
    Create_Info_Row(times, row,
                    {{"parLabel", "parTime", 17}, {"gainLabel", "gainField", 19}, {"gainWeightLabel", "gainWeight", 10}},
                    fields);
    // The button sits to the right of the last field made and level with its top. A form can
    // attach only to its own children, so the last row created before this line has to be one
    // inside times.
    Widget popio = XtVaCreateManagedWidget("popio", xmPushButtonWidgetClass, times, XmNleftAttachment,
                                           XmATTACH_WIDGET, XmNleftWidget, fields.back(), XmNtopAttachment,
                                           XmATTACH_OPPOSITE_WIDGET, XmNtopWidget, fields.back(), nullptr);
    Add_Action(app, popio, XmNactivateCallback, [&app](XtPointer) { Open_Io_Window(app, browserOf(app).io); });

    // The source and the three panes.
    Widget pages = Create_Browser_Notebook(browser.form, times);
    // The source view belongs to the pages and is kept by pointer, for Show_Browsed_Statement to
    // load and mark.
    browser.source = &Create_Source_View(app, pages);
    // The page shows a part of the file around the statement.
    XtVaSetValues(browser.source->find.text, XmNrows, 12, nullptr);
    Add_Notebook_Page("Source", browser.source->form);
    Add_Notebook_Page("Levels", Create_Statement_Level_Pane(app, pages));
    Add_Notebook_Page("Modules", Create_Statement_Called_Pane(app, pages));
    Add_Notebook_Page("Statements", Create_Substatement_Pane(app, pages));
    XtManageChild(Finish_Notebook(pages));

    // The parent is set first because Create_Io_Window is handed nothing but app and the IoWindow.
    browser.io.parent = browser.shell;
    Create_Io_Window(app, browser.io);
}

void setField(StatementBrowser& browser, const char* name, const std::string& text) {
    // The leading "*" lets the search go down through any number of forms below browser.form, so
    // moving a row to another form needs no change here. It also means a field's name must not be
    // used twice anywhere in the window.
    Set_Info_Field(XtNameToWidget(browser.form, (std::string("*") + name).c_str()), text);
}

template <class T>
std::vector<Obj*> objects(const std::vector<T*>& items) {
    // The panes hold items of every kind as Obj pointers; this converts each pointer and keeps the
    // order. The objects themselves are not copied and stay with the model.
    return std::vector<Obj*>(items.begin(), items.end());
}

}  // namespace

void Browse_Statement(Application& app, Ins* ins) {
    // With no program loaded or no statement given, an open window keeps what it shows.
    if (app.browse->model == nullptr || ins == nullptr) return;
    StatementBrowser& browser = browserOf(app);
    // The window has to exist before Show_Statement_Info, which returns at once without a shell.
    // The statement and the module for the locals are set before the filling starts, and the shell
    // is shown last, so that it comes up with its new contents.
    if (browser.shell == nullptr) createStatementBrowser(app);
    Model& model = *app.browse->model;
    browser.ins = ins;
    browser.module = Find_Statement_Module(model, ins);
    // Locals are named by the module whose lines hold the statement, else by
    // the statement's own.
    browser.io.module = browser.module != nullptr ? browser.module : DynStat_mod(model, ins);
    Show_Statement_Info(app, ins);
    Show_Browsed_Statement(app, true);
    Show_Browser(app, browser.shell);
}

void Hide_Statement_Browser(Application& app) {
    StatementBrowser& browser = browserOf(app);
    // These pointers and lists lead into the model, and Unload_Database calls this before it frees
    // the model. They are cleared even if the window was never made, so nothing here outlives what
    // it points to.
    browser.ins = nullptr;
    browser.module = nullptr;
    IoWindow& io = browser.io;
    io.ins = nullptr;
    io.module = nullptr;
    io.blockItems.clear();
    io.loopItems.clear();
    if (browser.shell == nullptr) return;
    // Filling from the lists just emptied clears the rows on the screen too, so that no row is
    // left that stands for a statement already gone.
    Fill_Block_List(app, io);
    Fill_Loop_List(app, io);
    Set_Info_Field(io.edit, "");
    Close_Browser(browser.shell);
}

void Show_Statement_Info(Application& app, Ins* ins) {
    StatementBrowser& browser = browserOf(app);
    BrowseState& b = *app.browse;
    if (browser.shell == nullptr || b.model == nullptr) return;
    Model& model = *b.model;
    const StatementInfo info = Statement_Info(model, ins);
    // The table pairs each widget name with a text inside info, held by pointer, so info must live
    // until the loop is done. Every field is written each time, also with an empty text, which
    // wipes what the last statement left there.
    const std::pair<const char*, const std::string*> fields[] = {
        {"insStart", &info.start},   {"insEnd", &info.end},         {"iType", &info.parallel},
        {"reps", &info.reps},        {"iEff", &info.efficiency},    {"wType", &info.scheduling},
        {"uType", &info.pragma},     {"sType", &info.split},        {"bType", &info.place},
        {"seqTime", &info.seqTime},  {"weightField", &info.weight}, {"parTime", &info.parTime},
        {"gainField", &info.gain},   {"gainWeight", &info.gainWeight},
    };
    for (const auto& [name, text] : fields) setField(browser, name, *text);
    XmTextSetString(browser.inhibitors, const_cast<char*>(info.inhibitors.c_str()));

    IoWindow& io = browser.io;
    // The items are stored in io before the two fills, which get only app and io to work from. The
    // edit field is cleared because its text may belong to an item of the previous statement.
    io.ins = ins;
    io.blockItems = DynStat_desItems(model, ins);
    io.loopItems = DynStat_transfer(model, ins);
    Fill_Block_List(app, io);
    Fill_Loop_List(app, io);
    Set_Info_Field(io.edit, "");

    b.statementCalled.items = objects(DynIns_calls(ins));
    Fill_Pane(app, b.statementCalled);
    b.statementLevels.items = objects(DynIns_levs(ins));
    Fill_Pane(app, b.statementLevels);
    // The Levels page lists the statement's own levels, and this page the statements collected
    // from those same levels. A statement without levels thus hands an empty list on.
    b.substatements.items = Collect_Statements(DynIns_levs(ins));
    Fill_Pane(app, b.substatements);
}

void Show_Browsed_Statement(Application& app, bool inPage) {
    StatementBrowser& browser = browserOf(app);
    if (browser.ins == nullptr || app.browse->model == nullptr) return;
    if (!inPage) {
        Show_Item(app, browser.ins);
        return;
    }
    Model& model = *app.browse->model;
    // The model's line number and the one in the source file are different things: the file name
    // is looked up by start, while the marking and the scrolling need the number from
    // DynPrj_oriLine. The file is loaded before the marking, which applies to the text in the
    // view.
    const int start = DynIns_start(browser.ins);
    const int first = DynPrj_oriLine(model, start);
    Load_Source_View(app, *browser.source, DynPrj_fileName(model, start));
    Highlight_Source_View(*browser.source, {LineRange{first, DynPrj_oriLine(model, DynIns_end(model, browser.ins))}});
    // After the marking, which puts the cursor on the statement.
    Show_View_Line(*browser.source, first >= 4 ? first - 3 : 0);
}

void Edit_Browsed_Statement(Application& app) { Edit_Item(app, browserOf(app).ins); }

}  // namespace zarn::xgui
