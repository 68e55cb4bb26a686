// The summary panel of the work area: one statement at a time with its
// fields and explanation, stepped, sorted, filtered and opened elsewhere.
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>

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

// The read-only fields, each after its label, in two rows: where the
// statement is, then what it gains and where it runs.
struct FieldSpec {
    // Doubles as the label's widget name, which Motif displays unless a resource sets another
    // text.
    const char* label;  // none for a field without a label of its own
    // The widget name by which setField finds the field; Show_Summary uses the same strings, so a
    // rename has to be made in both places.
    const char* name;
    short columns;
    // The first entry must set this, since the fields that follow line up with the row's first
    // field.
    bool startsRow;
};
// The order is the order on screen, left to right within each row. Clear_Summary walks the same
// table, so a field added here is also blanked there.
constexpr FieldSpec kFields[] = {
    {nullptr, "numField", 4, true},     {"from", "maxField", 4, false},     {"module", "modField", 17, false},
    {"line", "startField", 5, false},   {"to", "endField", 5, false},       {"time", "timeField", 20, false},
    {"weight", "weightField", 7, true}, {"speedup", "gainField", 19, false}, {nullptr, "typeField", 5, false},
    {"block", "seqpar", 10, false},     {"executed", "placeField", 18, false},
};

// The leading "*" is a loose binding: it finds the widget at any depth below the panel, which is
// needed because the fields sit in a form of their own inside it. The result is null before the
// panel exists, and setField then does nothing.
Widget field(Application& app, const char* name) {
    Widget form = app.browse->summaryPanel.form;
    return form != nullptr ? XtNameToWidget(form, (std::string("*") + name).c_str()) : nullptr;
}

void setField(Application& app, const char* name, const std::string& text) {
    if (Widget w = field(app, name)) XmTextFieldSetString(w, const_cast<char*>(text.c_str()));
}

// The one place that decides whether there is a statement to act on: null without a model or with
// an empty list. A non-null result therefore assures its callers that both the model and the shown
// list are there.
Ins* currentStatement(Application& app) {
    const SummaryState& s = app.browse->summary;
    return s.shown.empty() || app.browse->model == nullptr ? nullptr : s.shown[std::min(s.current, s.shown.size() - 1)];
}

// Needs a loaded model; its callers pass a statement from currentStatement, which ensures that.
void showStatement(Application& app, Ins* ins) {
    Model& model = *app.browse->model;
    const int first = DynPrj_oriLine(model, DynIns_start(ins));
    const int last = DynPrj_oriLine(model, DynIns_end(model, ins));
    Show_Source(app, DynPrj_fileName(model, DynIns_start(ins)), first > 5 ? first - 5 : 0);
    Highlight_Source(app, {LineRange{first, last}});
}

}  // namespace

// Builds the panel from both ends: title, message and fields hang from the top, the button row
// sits at the bottom, and the explanation takes the space left between them. That is why the
// explanation is created last, when both neighbours exist. The callbacks keep a reference to the
// application, which must outlive the widgets.
Widget Create_Summary_Panel(Application& app, Widget parent) {
    BrowseState& b = *app.browse;
    // Made unmanaged: the work area shows one of its panels at a time.
    Widget form = XtVaCreateWidget("viewSummary", xmFormWidgetClass, parent, nullptr);
    b.summaryPanel.form = form;
    Widget title = XtVaCreateManagedWidget("textTitle", xmLabelWidgetClass, form, XmNtopAttachment, XmATTACH_FORM,
                                           XmNleftAttachment, XmATTACH_FORM, nullptr);
    Widget message = XtVaCreateManagedWidget("message", xmLabelWidgetClass, form, XmNtopAttachment, XmATTACH_WIDGET,
                                             XmNtopWidget, title, XmNleftAttachment, XmATTACH_FORM, nullptr);
    // The fields sit in a form of fixed rows: a row column would wrap them
    // at the window's width and stretch its last row over the whole panel,
    // hiding the explanation and the buttons.
    Widget line = XtVaCreateWidget("fields", xmFormWidgetClass, form, XmNtopAttachment, XmATTACH_WIDGET,
                                   XmNtopWidget, message, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                                   XmATTACH_FORM, nullptr);
    Widget rowStart = nullptr;  // the first field of the current row
    Widget previous = nullptr;  // the widget left of the next one
    for (const FieldSpec& spec : kFields) {
        // Forgetting the left neighbour makes the row's first widget attach to the form's edge
        // instead of to the end of the row above.
        if (spec.startsRow) previous = nullptr;
        // Each call attaches a widget to the one placed before it and then makes it the new
        // neighbour, so the calls must run in screen order, label before field.
        auto leftOf = [&](Widget w) {
            XtVaSetValues(w, XmNleftAttachment, previous ? XmATTACH_WIDGET : XmATTACH_FORM, XmNleftWidget, previous,
                          XmNleftOffset, 4, nullptr);
            previous = w;
        };
        Widget label = nullptr;
        if (spec.label != nullptr) {
            label = XtVaCreateManagedWidget(spec.label, xmLabelWidgetClass, line, nullptr);
            leftOf(label);
        }
        Widget w = XtVaCreateManagedWidget(spec.name, xmTextFieldWidgetClass, line, XmNcolumns, spec.columns,
                                           XmNeditable, False, XmNtraversalOn, False, XmNcursorPositionVisible,
                                           False, nullptr);
        leftOf(w);
        // A row's first field hangs below the row above; the others line up
        // with it, and each label takes its field's height.
        if (!spec.startsRow)
            XtVaSetValues(w, XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET, XmNtopWidget, rowStart, nullptr);
        else if (rowStart != nullptr)
            XtVaSetValues(w, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, rowStart, XmNtopOffset, 2, nullptr);
        else
            XtVaSetValues(w, XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 2, nullptr);
        // Updated only after the attachments above, which still need the first field of the
        // previous row.
        if (spec.startsRow) rowStart = w;
        // The label is created before its field to stand left of it, but its vertical attachments
        // have to wait until the field exists.
        if (label != nullptr)
            XtVaSetValues(label, XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET, XmNtopWidget, w, XmNbottomAttachment,
                          XmATTACH_OPPOSITE_WIDGET, XmNbottomWidget, w, nullptr);
    }
    // Managed only now, so the form lays out its fields once, with all attachments set.
    XtManageChild(line);
    Widget row = XtVaCreateManagedWidget("rowcol", xmRowColumnWidgetClass, form, XmNorientation, XmHORIZONTAL,
                                         XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                                         XmNbottomAttachment, XmATTACH_FORM, nullptr);
    // Each name is both the button's widget name and the command Step_Summary compares against.
    // The lambda copies the pointer, which stays valid because it points to a string literal.
    for (const char* name : {"first", "previous", "next", "last", "edit", "show", "browse", "filter"}) {
        Widget button = XtVaCreateManagedWidget(name, xmPushButtonWidgetClass, row, nullptr);
        Add_Action(app, button, XmNactivateCallback, [&app, name](XtPointer) { Step_Summary(app, name); });
    }
    b.summaryPanel.sortMenu = Create_Statement_Sort_Menu(
        app, row,
        [&app](int mode) {
            // The mode is stored even without a model, so it applies once a program is loaded.
            app.browse->summary.sortMode = mode;
            if (app.browse->model) Resort_Summary(*app.browse->model, app.browse->summary);
            Show_Summary(app);
        },
        b.summary.sortMode);
    Widget help = XtVaCreateManagedWidget("help", xmPushButtonWidgetClass, row, nullptr);
    Add_Action(app, help, XmNactivateCallback, [&app](XtPointer) { Help_Callback(app, "ZARN: Summary on project"); });
    XtVaSetValues(row, XmNmenuHelpWidget, help, nullptr);
    Arg args[6];
    int n = 0;
    XtSetArg(args[n], XmNeditable, False), ++n;
    XtSetArg(args[n], XmNeditMode, XmMULTI_LINE_EDIT), ++n;
    XtSetArg(args[n], XmNwordWrap, True), ++n;
    XtSetArg(args[n], XmNscrollHorizontal, False), ++n;
    XtSetArg(args[n], XmNcursorPositionVisible, False), ++n;
    // Motif wraps the text in a scrolled window and returns the text itself. The form's child is
    // that window, so the attachments below go to the text's parent.
    Widget text = XmCreateScrolledText(form, const_cast<char*>("text"), args, static_cast<Cardinal>(n));
    XtVaSetValues(XtParent(text), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, line, XmNleftAttachment,
                  XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_WIDGET,
                  XmNbottomWidget, row, nullptr);
    XtManageChild(text);
    b.summaryPanel.explanation = text;
    // Gives the filter a way to renew the panel: the list is rebuilt under the changed filter
    // first, then the current statement is shown.
    b.summary.filter.refresh = [&app] {
        if (app.browse->model) Resort_Summary(*app.browse->model, app.browse->summary);
        Show_Summary(app);
    };
    return form;
}

// Collects the statements afresh from the loaded model and shows the first one; without a model
// nothing is touched.
void Fill_Summary(Application& app) {
    BrowseState& b = *app.browse;
    if (!b.model) return;
    Collect_Summary(*b.model, b.summary);
    Show_Summary(app);
}

// Drops the lists, which hold plain pointers to the model's instructions, and blanks the texts.
// The sort mode and the filter are left as the user set them.
void Clear_Summary(Application& app) {
    BrowseState& b = *app.browse;
    b.summary.all.clear();
    b.summary.shown.clear();
    b.summary.current = 0;
    if (b.summaryPanel.explanation != nullptr) XmTextSetString(b.summaryPanel.explanation, const_cast<char*>(""));
    for (const FieldSpec& spec : kFields) setField(app, spec.name, "");
}

// Writes the current statement's texts into the widgets; it neither sorts nor moves, so callers
// change the state first. Without a model the counters read 1 and 0, the same as Summary_Fields
// gives for an empty list.
void Show_Summary(Application& app) {
    BrowseState& b = *app.browse;
    if (b.summaryPanel.form == nullptr) return;
    SummaryFields f;
    if (b.model) f = Summary_Fields(*b.model, b.summary);
    else f.num = "1", f.max = "0";
    XmTextSetString(b.summaryPanel.explanation, const_cast<char*>(""));
    setField(app, "maxField", f.max);
    setField(app, "numField", f.num);
    // The counters are already written at this point, so an empty selection still shows its size
    // of 0.
    if (currentStatement(app) == nullptr) return;
    setField(app, "typeField", f.type);
    if (f.seqparWritten) setField(app, "seqpar", f.seqpar);
    setField(app, "modField", f.module);
    setField(app, "startField", f.start);
    setField(app, "endField", f.end);
    setField(app, "weightField", f.weight);
    setField(app, "gainField", f.gain);
    setField(app, "timeField", f.time);
    setField(app, "placeField", f.place);
    XmTextSetString(b.summaryPanel.explanation, const_cast<char*>(f.explanation.c_str()));
    // The source window follows the statement only if it is already open; stepping does not open
    // it.
    if (Is_Show_Window_Open(app)) showStatement(app, currentStatement(app));
}

// Carries out a button by its name. The four stepping commands change the index and fall through
// to Show_Summary at the end, while edit, show, browse and filter return on their own because they
// leave the current statement as it is.
void Step_Summary(Application& app, const char* button) {
    BrowseState& b = *app.browse;
    SummaryState& s = b.summary;
    const std::string which = button;
    // The filter opens even when it hides every statement: else nothing
    // could show them again.
    if (which == "filter") {
        Open_Statement_Filter(app, field(app, "numField"), s.filter);
        return;
    }
    Ins* ins = currentStatement(app);
    if (ins == nullptr) return;
    // Cannot wrap around below zero, since a current statement implies a shown list that is not
    // empty.
    const std::size_t last = s.shown.size() - 1;
    // Steps stop at the ends instead of going round: with 12 statements, "next" at index 11 stays
    // at 11 and "previous" at 0 stays at 0.
    if (which == "first") s.current = 0;
    else if (which == "previous") s.current = s.current > 0 ? s.current - 1 : 0;
    else if (which == "next") s.current = s.current < last ? s.current + 1 : last;
    else if (which == "last") s.current = last;
    else if (which == "edit") {
        Model& model = *b.model;
        const std::string path = DynPrj_fileName(model, DynIns_start(ins));
        // A negative offset means the line has no position to open, and the editor is then not
        // started.
        const long offset = Line_Offset(app, path, DynPrj_oriLine(model, DynIns_start(ins)));
        if (offset >= 0) Open_Editor(app, path, offset);
        return;
    } else if (which == "show") {
        showStatement(app, ins);
        return;
    } else if (which == "browse") {
        Browse_Statement(app, ins);
        return;
    }
    Show_Summary(app);
}

}  // namespace zarn::xgui
