// The three filter dialogs (module, level, statement): type, efficiency and
// time boxes, and for statements the kind box, editing a working copy that
// OK writes back into the record the dialog was opened on.
#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/MessageB.h>
#include <Xm/RowColumn.h>
#include <Xm/Scale.h>
#include <Xm/ToggleB.h>

#include "xgui/browse/browse.h"
#include "xgui/shell/application.h"
#include "xgui/help/context_help.h"
#include "xgui/help/help_viewer.h"
#include "xgui/shell/standins.h"

namespace zarn::xgui {
namespace {

// Picks the slot, the name and the boxes of a dialog, so that one create and one open serve all
// three.
enum class DialogKind { Module, Level, Statement };

// Returns the slot itself and not a copy, because open stores the new dialog through it and sets
// it to null when the dialog is destroyed.
Widget& dialogOf(FilterDialogs& d, DialogKind kind) {
    return kind == DialogKind::Module ? d.module : kind == DialogKind::Level ? d.level : d.statement;
}
// The shell a dialog was created under, meaning the window it belongs to. The dialog's own shell
// is a different one, XtParent(dialog).
Widget& shellOf(FilterDialogs& d, DialogKind kind) {
    return kind == DialogKind::Module ? d.moduleShell : kind == DialogKind::Level ? d.levelShell : d.statementShell;
}
const char* dialogName(DialogKind kind) {
    return kind == DialogKind::Module ? "filterModule" : kind == DialogKind::Level ? "filterLevel" : "filterStatement";
}

// The time, efficiency and type boxes are what the module and level filters
// share with the working copy: copied in when a dialog opens, back on OK.
template <class From, class To>
void copySharedBoxes(const From& from, To& to) {
    // The refresh hook is deliberately not among the copied fields, so the record keeps its own
    // when the boxes are copied back.
    to.time = from.time;
    to.efficiency = from.efficiency;
    to.type = from.type;
}

// The paths start with "*", which lets XtNameToWidget skip the levels in between. The result is
// null when the dialog has no such widget, and the callers rely on that for boxes that exist in
// one kind only.
Widget child(Widget root, const char* path) { return root != nullptr ? XtNameToWidget(root, path) : nullptr; }

void setLabel(Widget w, const std::string& text) {
    if (w == nullptr) return;
    XmString s = XmStringCreateLocalized(const_cast<char*>(text.c_str()));
    XtVaSetValues(w, XmNlabelString, s, nullptr);
    XmStringFree(s);
}

void setEfficiencyLabels(Application& app, Widget dialog) {
    const Model* model = app.browse->model.get();
    const int n = model ? DynProg_numProcs(*model) : 0;
    // With no program loaded the labels are asked for with a null pointer, which keeps "no
    // processor count" apart from a count of zero.
    const int* procs = model ? &n : nullptr;
    setLabel(child(dialog, "*efficiency*extra"), Efficiency_Label(Efficiency::Extra, procs));
    setLabel(child(dialog, "*efficiency*high"), Efficiency_Label(Efficiency::High, procs));
    setLabel(child(dialog, "*efficiency*medium"), Efficiency_Label(Efficiency::Medium, procs));
    setLabel(child(dialog, "*efficiency*low"), Efficiency_Label(Efficiency::Low, procs));
}

// A labelled box: "label" over a frame holding a row-column "rowcol".
Widget box(Widget parent, const char* name, bool radio, Arg* attach, Cardinal attachCount) {
    Widget form = XtCreateManagedWidget(name, xmFormWidgetClass, parent, attach, attachCount);
    Widget label = XtVaCreateManagedWidget("label", xmLabelWidgetClass, form, XmNtopAttachment, XmATTACH_FORM,
                                           XmNleftAttachment, XmATTACH_FORM, nullptr);
    Widget frame = XtVaCreateManagedWidget("frame", xmFrameWidgetClass, form, XmNtopAttachment, XmATTACH_WIDGET,
                                           XmNtopWidget, label, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                                           XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, nullptr);
    return XtVaCreateManagedWidget("rowcol", xmRowColumnWidgetClass, frame, XmNradioBehavior, radio ? True : False,
                                   nullptr);
}

// The function receives the new state. In a radio box it runs for the toggle going off as well as
// for the one coming on.
Widget toggle(Application& app, Widget parent, const char* name, std::function<void(bool)> changed) {
    Widget t = XtVaCreateManagedWidget(name, xmToggleButtonWidgetClass, parent, nullptr);
    Add_Action(app, t, XmNvalueChangedCallback, [changed](XtPointer call) {
        changed(static_cast<XmToggleButtonCallbackStruct*>(call)->set != 0);
    });
    return t;
}

// Hung on the dialog's own shell, so OK and Cancel need not unregister the window themselves:
// unmanaging the dialog pops the shell down and leads here.
void popdown(Widget shell, XtPointer clientData, XtPointer) {
    Unregister_Window(*static_cast<Application*>(clientData), shell);
}

// The dialog's toggles and scale from the working copy.
void loadWidgets(Application& app, Widget dialog) {
    StatementFilter& w = app.browse->dialogs.working;
    // The final False sets a toggle without running its callback; otherwise loading the widgets
    // would write into the working copy they are being loaded from.
    for (int type = 0; type < 4; ++type)
        if (Widget t = child(dialog, ("*typeForm*toggle" + std::to_string(type)).c_str()))
            XmToggleButtonSetState(t, w.type == type, False);
    // The sTypeForm paths exist only in the statement dialog. In the other two the lookup gives
    // null and the entry is passed over.
    const std::pair<const char*, bool> flags[] = {{"*efficiency*extra", w.efficiency.extra},
                                                  {"*efficiency*high", w.efficiency.high},
                                                  {"*efficiency*medium", w.efficiency.medium},
                                                  {"*efficiency*low", w.efficiency.low},
                                                  {"*sTypeForm*pardo", w.parDO},
                                                  {"*sTypeForm*seqdo", w.seqDO},
                                                  {"*sTypeForm*block", w.block},
                                                  {"*time*enable", w.time.enable}};
    for (const auto& [path, set] : flags)
        if (Widget t = child(dialog, path)) XmToggleButtonSetState(t, set, False);
    // A minimum above zero locks the time filter's switch, so the user can move the scale above
    // that minimum but not change whether it applies.
    if (Widget enable = child(dialog, "*time*enable")) XtSetSensitive(enable, w.time.minimum == 0);
    if (Widget scale = child(dialog, "*time*scale")) {
        // The value is lifted to the minimum so that the scale is never given one outside its
        // range: with a percent of 50 and a minimum of 120 it stands at 120, shown as 12.0.
        XtVaSetValues(scale, XmNminimum, w.time.minimum, XmNvalue, std::max(w.time.percent, w.time.minimum), nullptr);
        XtSetSensitive(scale, w.time.enable);
    }
}

Widget create(Application& app, DialogKind kind, Widget parent) {
    // A template dialog makes only the buttons whose labels it is given when
    // it is made; the texts themselves come from the resource file.
    XmString ok = XmStringCreateLocalized(const_cast<char*>("OK"));
    XmString cancel = XmStringCreateLocalized(const_cast<char*>("Cancel"));
    XmString help = XmStringCreateLocalized(const_cast<char*>("Help"));
    Arg args[4];
    // Application modal, so one filter dialog is in use at a time; that is what lets all three
    // share a single working copy.
    XtSetArg(args[0], XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL);
    XtSetArg(args[1], XmNokLabelString, ok);
    XtSetArg(args[2], XmNcancelLabelString, cancel);
    XtSetArg(args[3], XmNhelpLabelString, help);
    Widget dialog = XmCreateTemplateDialog(parent, const_cast<char*>(dialogName(kind)), args, 4);
    XmStringFree(ok);
    XmStringFree(cancel);
    XmStringFree(help);
    FilterDialogs& d = app.browse->dialogs;
    // The callbacks below keep this reference for the life of the dialog. They edit the shared
    // working copy, and the caller's record stays untouched until OK.
    StatementFilter& w = d.working;
    // A template dialog lays out one work area. The statement dialog has two parts to show, so it
    // wraps them in a form, while the others put tetForm straight into the dialog.
    Widget outer = kind == DialogKind::Statement ? XtVaCreateManagedWidget("form", xmFormWidgetClass, dialog, nullptr)
                                                 : dialog;
    Widget tet = XtVaCreateManagedWidget("tetForm", xmFormWidgetClass, outer, XmNtopAttachment, XmATTACH_FORM,
                                         XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
    Arg at[2];
    XtSetArg(at[0], XmNtopAttachment, XmATTACH_FORM);
    XtSetArg(at[1], XmNleftAttachment, XmATTACH_FORM);
    Widget types = box(tet, "typeForm", true, at, 2);
    for (int type = 0; type < 4; ++type)
        toggle(app, types, ("toggle" + std::to_string(type)).c_str(), [&w, type](bool set) {
            // The toggle being switched off reports too. Without the test its call could overwrite
            // the type just chosen, depending on which of the two came last.
            if (set) w.type = type;
        });
    // Up from the row-column over the frame to the named form, which is the widget its neighbours
    // have to be attached to.
    Widget typeForm = XtParent(XtParent(types));
    Arg beside[3];
    XtSetArg(beside[0], XmNtopAttachment, XmATTACH_FORM);
    XtSetArg(beside[1], XmNleftAttachment, XmATTACH_WIDGET);
    XtSetArg(beside[2], XmNleftWidget, typeForm);
    Widget efficiency = box(tet, "efficiency", false, beside, 3);
    toggle(app, efficiency, "extra", [&w](bool set) { w.efficiency.extra = set; });
    toggle(app, efficiency, "high", [&w](bool set) { w.efficiency.high = set; });
    toggle(app, efficiency, "medium", [&w](bool set) { w.efficiency.medium = set; });
    toggle(app, efficiency, "low", [&w](bool set) { w.efficiency.low = set; });

    Widget timeFrame = XtVaCreateManagedWidget("time", xmFrameWidgetClass, tet, XmNtopAttachment, XmATTACH_WIDGET,
                                               XmNtopWidget, typeForm, XmNleftAttachment, XmATTACH_FORM,
                                               XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM,
                                               nullptr);
    Widget timeRow = XtVaCreateManagedWidget("rowcol", xmRowColumnWidgetClass, timeFrame, nullptr);
    toggle(app, timeRow, "enable", [&w, &app, kind](bool set) {
        w.time.enable = set;
        // The scale is looked up when the toggle is used, because it does not exist yet when this
        // function is stored; by then open has put the dialog into its slot.
        if (Widget s = child(dialogOf(app.browse->dialogs, kind), "*time*scale")) XtSetSensitive(s, set);
    });
    // Counts in tenths of a percent: 1000 is shown as 100.0 and 125 as 12.5. The time filter's
    // percent and minimum use the same unit.
    Widget scale = XtVaCreateManagedWidget("scale", xmScaleWidgetClass, timeRow, XmNorientation, XmHORIZONTAL, XmNmaximum,
                                    1000, XmNdecimalPoints, 1, XmNshowValue, True, nullptr);
    Add_Action(app, scale, XmNvalueChangedCallback,
               [&w](XtPointer call) { w.time.percent = static_cast<XmScaleCallbackStruct*>(call)->value; });
    if (kind == DialogKind::Statement) {
        Arg below[3];
        XtSetArg(below[0], XmNtopAttachment, XmATTACH_WIDGET);
        XtSetArg(below[1], XmNtopWidget, tet);
        XtSetArg(below[2], XmNleftAttachment, XmATTACH_FORM);
        Widget kinds = box(outer, "sTypeForm", false, below, 3);
        toggle(app, kinds, "pardo", [&w](bool set) { w.parDO = set; });
        toggle(app, kinds, "seqdo", [&w](bool set) { w.seqDO = set; });
        toggle(app, kinds, "block", [&w](bool set) { w.block = set; });
    }
    if (kind != DialogKind::Statement) setEfficiencyLabels(app, dialog);

    // The values go back into the record first, then the dialog comes down, and the refresh runs
    // last, so a redraw sees the new filter and does not hold the dialog on the screen.
    Add_Action(app, dialog, XmNokCallback, [&app, kind](XtPointer) {
        FilterDialogs& d = app.browse->dialogs;
        const StatementFilter& copy = d.working;
        std::function<void()> refresh;
        if (kind == DialogKind::Module && d.moduleRecord) {
            copySharedBoxes(copy, *d.moduleRecord);
            refresh = d.moduleRecord->refresh;
        }
        if (kind == DialogKind::Level && d.levelRecord) {
            copySharedBoxes(copy, *d.levelRecord);
            refresh = d.levelRecord->refresh;
        }
        if (kind == DialogKind::Statement && d.statementRecord) {
            // The whole record is replaced, and the working copy's hook is null since
            // Open_Statement_Filter cleared it. The record's own hook is saved before the
            // assignment and put back after it.
            const auto keep = d.statementRecord->refresh;
            *d.statementRecord = copy;
            d.statementRecord->refresh = keep;
            refresh = keep;
        }
        XtUnmanageChild(dialogOf(d, kind));
        if (refresh) refresh();
    });
    // Nothing has to be undone: the edits are in the working copy alone, and the next opening
    // overwrites what it shows.
    Add_Action(app, dialog, XmNcancelCallback,
               [&app, kind](XtPointer) { XtUnmanageChild(dialogOf(app.browse->dialogs, kind)); });
    Add_Action(app, dialog, XmNhelpCallback, [&app, kind](XtPointer) {
        Show_Widget_Help(app, dialogOf(app.browse->dialogs, kind));
    });
    XtAddCallback(XtParent(dialog), XmNpopdownCallback, popdown, &app);
    return dialog;
}

// Expects the record pointer and the working copy to be set already, as the three Open functions
// do. It then finds or makes the dialog, fills its widgets and shows it.
void open(Application& app, DialogKind kind, Widget invoker) {
    FilterDialogs& d = app.browse->dialogs;
    // The dialog is made under the window it was asked for from, so it belongs to that window; the
    // application's top level stands in when no shell is found.
    Widget parent = Find_Top_Shell(invoker);
    if (parent == nullptr) parent = app.topLevel;
    Widget& dialog = dialogOf(d, kind);
    Widget& shell = shellOf(d, kind);
    // A dialog cannot change its parent. Asked for from another window than last time, it is
    // destroyed with its shell and made again there; from the same window it is reused.
    if (dialog != nullptr && shell != parent) {
        // Taken off the window list while its shell still exists, so the list does not keep a
        // destroyed widget.
        Unregister_Window(app, XtParent(dialog));
        XtDestroyWidget(XtParent(dialog));
        dialog = nullptr;
    }
    if (dialog == nullptr) {
        dialog = create(app, kind, parent);
        shell = parent;
    }
    // The label texts depend on the loaded program's processor count, which may have changed since
    // the dialog was last shown.
    if (kind == DialogKind::Statement) setEfficiencyLabels(app, dialog);
    // Loaded before the dialog is managed, since managing it pops it up and the user should not
    // see the previous values.
    loadWidgets(app, dialog);
    XtManageChild(dialog);
    Register_Window(app, XtParent(dialog));
}

}  // namespace

void Open_Module_Filter(Application& app, Widget invoker, ModuleFilter& record) {
    FilterDialogs& d = app.browse->dialogs;
    // The address is kept until OK is pressed, so the record has to outlive the dialog; the graph
    // window passes filters it owns itself.
    d.moduleRecord = &record;
    // The statement kinds in the working copy may be left over from an earlier statement dialog.
    // That does no harm, as this dialog neither shows them nor copies them back.
    copySharedBoxes(record, d.working);
    open(app, DialogKind::Module, invoker);
}

void Open_Level_Filter(Application& app, Widget invoker, LevelFilter& record) {
    FilterDialogs& d = app.browse->dialogs;
    d.levelRecord = &record;
    // Must come before open, which fills the widgets from the working copy.
    copySharedBoxes(record, d.working);
    open(app, DialogKind::Level, invoker);
}

void Open_Statement_Filter(Application& app, Widget invoker, StatementFilter& record) {
    FilterDialogs& d = app.browse->dialogs;
    d.statementRecord = &record;
    d.working = record;
    // The copy is there for its values only. OK takes the hook from the record itself, so a second
    // one here would have no use.
    d.working.refresh = nullptr;
    open(app, DialogKind::Statement, invoker);
}

}  // namespace zarn::xgui
