// The log window and its configuration dialog.
#include "xgui/shell/log_window.h"

#include <X11/IntrinsicP.h>
#include <Xm/CascadeB.h>
#include <Xm/DialogS.h>
#include <Xm/FileSB.h>
#include <Xm/Form.h>
#include <Xm/MessageB.h>
#include <Xm/PushBG.h>
#include <Xm/RowColumn.h>
#include <Xm/SeparatoG.h>
#include <Xm/Text.h>
#include <Xm/ToggleBG.h>

#include <functional>

#include "core/safe_file.h"
#include "xgui/core/window_title.h"
#include "xgui/help/context_help.h"
#include "xgui/help/help_viewer.h"
#include "xgui/run/run.h"
#include "xgui/shell/application.h"
#include "xgui/shell/xm_text.h"

namespace zarn::xgui {
namespace {

// Runs the log window: Log_Append puts text into the Motif text widget when it exists and
// otherwise into `pending`, which Create_Log_Window passes to the new widget and then empties.
// Whether `log.text` is null decides between the two stores, for reading and clearing as well.
// Arriving text is matched against the flags in `popUp`, and a match brings the window up. The
// configuration dialog edits a second set, `working`, which replaces `popUp` on OK. The window and
// both dialogs are built on first use and afterwards only hidden and shown, so their state in
// `app.logWindow` lasts.
Widget pulldown(Widget menuBar, const char* cascadeName, const char* pulldownName) {
    Widget menu = XmCreatePulldownMenu(menuBar, const_cast<char*>(pulldownName), nullptr, 0);
    XtVaCreateManagedWidget(cascadeName, xmCascadeButtonWidgetClass, menuBar, XmNsubMenuId, menu, nullptr);
    return menu;
}

// The action gets the button itself, because context help needs to know which widget it was chosen
// from. It runs through Add_Action, so it is skipped while a daemon call waits.
Widget item(Application& app, Widget menu, const char* name, std::function<void(Widget)> action) {
    Widget button = XtVaCreateManagedWidget(name, xmPushButtonGadgetClass, menu, nullptr);
    Add_Action(app, button, XmNactivateCallback, [button, action = std::move(action)](XtPointer) { action(button); });
    return button;
}

// Raises every dialog below `widget` that is up: its children's and its pop-ups'.
void raiseOpenDialogs(Widget widget) {
    // A dialog shell stays realized after its dialog is closed, so being realized does not mean it
    // is on screen. Its managed first child tells that, while the realized test makes sure there
    // is a window to raise.
    if (XmIsDialogShell(widget) && XtIsRealized(widget)) {
        WidgetList children = nullptr;
        Cardinal count = 0;
        XtVaGetValues(widget, XmNchildren, &children, XmNnumChildren, &count, nullptr);
        if (count > 0 && XtIsManaged(children[0])) XRaiseWindow(XtDisplay(widget), XtWindow(widget));
    }
    if (XtIsComposite(widget)) {
        WidgetList children = nullptr;
        Cardinal count = 0;
        XtVaGetValues(widget, XmNchildren, &children, XmNnumChildren, &count, nullptr);
        for (Cardinal i = 0; i < count; ++i) raiseOpenDialogs(children[i]);
    }
    // Gadgets have no pop-ups (nor the fields that list them).
    if (!XtIsWidget(widget)) return;
    // Pop-up shells are not among a widget's XmNchildren; Xt lists them apart in the core part,
    // which is why the private header is included.
    for (Cardinal i = 0; i < widget->core.num_popups; ++i) raiseOpenDialogs(widget->core.popup_list[i]);
}

// Needs `log.shell` to exist. On a shell that is already up, XtPopup only raises the window and
// runs no pop-up callbacks, so calling this again is harmless to `poppedUp`.
void popUp(Application& app) {
    LogWindow& log = app.logWindow;
    XtPopup(log.shell, XtGrabNone);
    Register_Window(app, log.shell);
    // The LOG window comes up by itself while the user works in a dialog
    // (a stage's output arrives meanwhile): the dialogs open stay above it,
    // so the one being filled in is not hidden.
    raiseOpenDialogs(app.topLevel);
    // A question that waits for an answer stays in sight.
    Withdraw_Stop_Question(app);
}

void noteUp(Widget, XtPointer clientData, XtPointer) {
    static_cast<Application*>(clientData)->logWindow.poppedUp = true;
}

// The counterpart of noteUp and of the Register_Window in popUp. Hanging it on the popdown
// callback keeps `poppedUp` in step with the shell, so that Log_Append can bring the window up
// again later.
void noteDown(Widget shell, XtPointer clientData, XtPointer) {
    auto& app = *static_cast<Application*>(clientData);
    app.logWindow.poppedUp = false;
    Unregister_Window(app, shell);
}

// XmTextGetString hands out an allocated copy that the caller must release; XtFree accepts null,
// so the failure case needs no branch of its own.
std::string widgetText(Widget text) {
    char* value = XmTextGetString(text);
    std::string result = value != nullptr ? value : "";
    XtFree(value);
    return result;
}

}  // namespace

void Log_Append(Application& app, const std::string& output) {
    LogWindow& log = app.logWindow;
    if (output.empty()) return;
    const std::string text = logTextForWindow(output);
    if (log.text != nullptr) {
        const XmTextPosition end = XmTextGetLastPosition(log.text);
        XmTextInsert(log.text, end, const_cast<char*>(text.c_str()));
        // Moving the cursor to the new end scrolls the newest output into view. The position is
        // asked for again because the insertion has made the text longer.
        XmTextSetInsertionPosition(log.text, XmTextGetLastPosition(log.text));
        // Any row from 0 up counts as a match. A window already up is left where it stands, so a
        // burst of matching output does not raise it over the user's other windows each time.
        if (!log.poppedUp && logPopUpRow(log.popUp, text) >= 0) popUp(app);
        return;
    }
    // The text has to be in `pending` before the window is shown: Create_Log_Window takes
    // `pending` as the widget's first value, and anything added to it afterwards would not reach
    // the window.
    log.pending += text;
    if (logPopUpRow(log.popUp, text) >= 0) Show_Log_Window(app);
}

std::string Log_Text(Application& app) {
    const LogWindow& log = app.logWindow;
    return log.text != nullptr ? widgetText(log.text) : log.pending;
}

void Show_Log_Window(Application& app) {
    if (app.logWindow.shell == nullptr) Create_Log_Window(app, app.topLevel);
    popUp(app);
}

// To be called only while `log.shell` is null, as Show_Log_Window does; a second call would build
// another window and overwrite the widgets kept here.
void Create_Log_Window(Application& app, Widget parent) {
    LogWindow& log = app.logWindow;
    // Closing from the window manager hides the shell instead of destroying it, so the widget
    // pointers in `log` stay valid and the text is kept.
    log.shell = XtVaCreatePopupShell("logShell", topLevelShellWidgetClass, parent, XmNdeleteResponse, XmUNMAP,
                                     nullptr);
    XtAddCallback(log.shell, XtNpopupCallback, noteUp, &app);
    XtAddCallback(log.shell, XtNpopdownCallback, noteDown, &app);
    // Created unmanaged and managed only after its children are in place, so that the form lays
    // them out once.
    Widget form = XtVaCreateWidget("form", xmFormWidgetClass, log.shell, nullptr);
    Widget menuBar = XmCreateMenuBar(form, const_cast<char*>("menuBar"), nullptr, 0);
    XtVaSetValues(menuBar, XmNleftAttachment, XmATTACH_FORM, XmNtopAttachment, XmATTACH_FORM, XmNrightAttachment,
                  XmATTACH_FORM, nullptr);

    Widget file = pulldown(menuBar, "file", "filePullDown");
    item(app, file, "saveas", [&app](Widget) { Save_Log(app); });
    item(app, file, "clear", [&app](Widget) { Clear_Log(app); });
    XtVaCreateManagedWidget("separator", xmSeparatorGadgetClass, file, nullptr);
    item(app, file, "close", [&app](Widget) { Close_Log(app); });

    Widget search = pulldown(menuBar, "search", "searchPullDown");
    item(app, search, "search", [&app](Widget) { Show_Find_Dialog(app, app.logWindow.find); });
    log.find.againItem = item(app, search, "again", [&app](Widget) { Find_Again(app, app.logWindow.find); });
    // There is no earlier search to repeat yet.
    XtSetSensitive(log.find.againItem, False);

    Widget options = pulldown(menuBar, "options", "optionsPullDown");
    item(app, options, "config", [&app](Widget) { Show_Log_Config(app); });

    // Not built with pulldown(), which returns only the menu: the cascade button is needed as
    // well, for XmNmenuHelpWidget, which sets it apart at the end of the bar.
    Widget help = XmCreatePulldownMenu(menuBar, const_cast<char*>("helpPullDown"), nullptr, 0);
    Widget helpCascade =
        XtVaCreateManagedWidget("help", xmCascadeButtonWidgetClass, menuBar, XmNsubMenuId, help, nullptr);
    XtVaSetValues(menuBar, XmNmenuHelpWidget, helpCascade, nullptr);
    item(app, help, "context", [&app](Widget button) { Context_Help(app, button); });
    item(app, help, "help", [&app](Widget) { Help_Callback(app, "LOG Window"); });
    XtManageChild(menuBar);

    Arg args[8];
    Cardinal n = 0;
    XtSetArg(args[n], XmNeditMode, XmMULTI_LINE_EDIT); ++n;
    XtSetArg(args[n], XmNeditable, False); ++n;
    XtSetArg(args[n], XmNwordWrap, True); ++n;
    // Can be set only at creation, and word wrap takes effect only without horizontal scrolling.
    XtSetArg(args[n], XmNscrollHorizontal, False); ++n;
    XtSetArg(args[n], XmNvalue, log.pending.c_str()); ++n;
    log.text = XmCreateScrolledText(form, const_cast<char*>("logText"), args, n);
    // XmCreateScrolledText returns the text widget, but the form's child is the scrolled window
    // around it, so the attachments go on the parent.
    XtVaSetValues(XtParent(log.text), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, menuBar, XmNleftAttachment,
                  XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, nullptr);
    XtManageChild(log.text);
    XmTextSetInsertionPosition(log.text, XmTextGetLastPosition(log.text));
    // The widget holds its own copy of the value by now. Swapping with an empty string also gives
    // the buffer back, which clear() need not do.
    std::string().swap(log.pending);
    XtManageChild(form);

    log.find.owner = log.shell;
    log.find.text = log.text;
}

void Show_Log_Config(Application& app) {
    LogWindow& log = app.logWindow;
    if (log.configDialog == nullptr) {
        // A template dialog has only the buttons it is given labels or callbacks for, so all three
        // are named here. The strings must live until the dialog has been created.
        const XmText ok("OK");
        const XmText cancel("Cancel");
        const XmText help("Help");
        Arg args[4];
        Cardinal n = 0;
        XtSetArg(args[n], XmNokLabelString, static_cast<XmString>(ok)); ++n;
        XtSetArg(args[n], XmNcancelLabelString, static_cast<XmString>(cancel)); ++n;
        XtSetArg(args[n], XmNhelpLabelString, static_cast<XmString>(help)); ++n;
        // Blocks input to the dialog's ancestors, here `app.topLevel`, rather than to the whole
        // application.
        XtSetArg(args[n], XmNdialogStyle, XmDIALOG_PRIMARY_APPLICATION_MODAL); ++n;
        Widget dialog = XmCreateTemplateDialog(app.topLevel, const_cast<char*>("logConfigShell"), args, n);
        Add_Action(app, dialog, XmNokCallback, [&app, dialog](XtPointer) {
            Apply_Log_Config(app);
            XtUnmanageChild(dialog);
        });
        Add_Action(app, dialog, XmNcancelCallback, [dialog](XtPointer) { XtUnmanageChild(dialog); });
        Add_Action(app, dialog, XmNhelpCallback, [&app, dialog](XtPointer) { Show_Widget_Help(app, dialog); });
        Widget rc = XtVaCreateManagedWidget("rc", xmRowColumnWidgetClass, dialog, nullptr);
        // Must come before the loop, which sets each toggle from `working`: the boxes then show
        // the flags in force when the dialog is built.
        log.working = log.popUp;
        for (std::size_t row = 0; row < kLogMessageTypes.size(); ++row) {
            const XmText label(kLogMessageTypes[row].label);
            Widget toggle = XtVaCreateManagedWidget("button", xmToggleButtonGadgetClass, rc, XmNlabelString,
                                                    static_cast<XmString>(label), XmNset,
                                                    log.working[row] ? True : False, nullptr);
            // `row` is captured by value, as the loop variable is gone when the toggle is used.
            // Clearing the box of row 0 makes `working[0]` false but leaves `popUp[0]` as it was
            // until Apply_Log_Config copies the whole set.
            Add_Action(app, toggle, XmNvalueChangedCallback, [&log, row](XtPointer callData) {
                log.working[row] = static_cast<XmToggleButtonCallbackStruct*>(callData)->set != 0;
            });
        }
        log.configDialog = dialog;
    }
    XtManageChild(log.configDialog);
}

void Apply_Log_Config(Application& app) { app.logWindow.popUp = app.logWindow.working; }

void Read_Log_Settings(Application& app, const std::string& path) { readLogSettings(app.ini, path, app.logWindow.popUp); }

void Write_Log_Settings(Application& app, const std::string& path) {
    writeLogSettings(app.ini, path, app.logWindow.popUp);
}

void Save_Log(Application& app) {
    LogWindow& log = app.logWindow;
    if (log.saveDialog == nullptr) {
        const XmText pattern("*.log");
        const XmText title(Window_Title("Save LOG information"));
        Arg args[4];
        Cardinal n = 0;
        // Keeps Motif from taking the dialog down on OK, so that it is still there when writing
        // fails. In return, the cancel callback and Write_Log_File have to unmanage it themselves.
        XtSetArg(args[n], XmNautoUnmanage, False); ++n;
        XtSetArg(args[n], XmNpattern, static_cast<XmString>(pattern)); ++n;
        XtSetArg(args[n], XmNdialogTitle, static_cast<XmString>(title)); ++n;
        XtSetArg(args[n], XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL); ++n;
        // The parent is chosen once, on the first call, because the dialog is kept for later
        // saves.
        Widget dialog = XmCreateFileSelectionDialog(log.shell != nullptr ? log.shell : app.topLevel,
                                                    const_cast<char*>("saveLog"), args, n);
        Add_Action(app, dialog, XmNcancelCallback, [dialog](XtPointer) { XtUnmanageChild(dialog); });
        Add_Action(app, dialog, XmNhelpCallback, [&app, dialog](XtPointer) { Show_Widget_Help(app, dialog); });
        Add_Action(app, dialog, XmNokCallback, [&app](XtPointer callData) {
            Write_Log_File(app, textOf(static_cast<XmFileSelectionBoxCallbackStruct*>(callData)->value));
        });
        log.saveDialog = dialog;
    }
    // The dialog is reused, so its file list is read anew each time; null keeps the current
    // directory and pattern.
    XmFileSelectionDoSearch(log.saveDialog, nullptr);
    XtManageChild(log.saveDialog);
}

void Write_Log_File(Application& app, const std::string& path) {
    LogWindow& log = app.logWindow;
    // Saved as the editor saves a file of the user's: a full disk or a kill
    // on the way leaves a log saved there before whole, and the dialog stays
    // for another name.
    const SaveOutcome saved = Save_Text_File(path, Log_Text(app), false);
    if (!saved.saved) {
        (void)Show_Message_Because(app, saved.error, Msg::FileError, "saving log to", path.c_str());
        return;
    }
    // The dialog is missing if a log is written without Save_Log having been called.
    if (log.saveDialog != nullptr) XtUnmanageChild(log.saveDialog);
    Flush_Display(app);
}

void Clear_Log(Application& app) {
    LogWindow& log = app.logWindow;
    if (log.text != nullptr)
        XmTextSetString(log.text, const_cast<char*>(""));
    else
        log.pending.clear();
}

// The popdown callback runs noteDown, which resets `poppedUp`. The widgets remain, so output is
// still collected while the window is hidden.
void Close_Log(Application& app) {
    if (app.logWindow.shell != nullptr) XtPopdown(app.logWindow.shell);
}

}  // namespace zarn::xgui
