// The one modal message dialog of the GUI: errors, warnings, information and
// the yes/no and save/discard/cancel questions. Fatal types end the program.
#include <Xm/MessageB.h>
#include <Xm/Xm.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "xgui/core/window_title.h"
#include "xgui/run/progress.h"
#include "xgui/run/run.h"
#include "xgui/shell/application.h"
#include "xgui/shell/standins.h"
#include "xgui/shell/xm_text.h"

namespace zarn::xgui {
namespace {

struct TypeLook {
    const char* what;  // the title after "ZARN: "
    unsigned char motifType;
    const char* ok;
    const char* cancel;  // null: no Cancel button
    bool third;          // the help button serves as the third answer
};

TypeLook lookOf(int type) {
    switch (type) {
        case 1: return {"Fatal error", XmDIALOG_ERROR, "OK", nullptr, false};
        case 2: return {"Error", XmDIALOG_ERROR, "OK", nullptr, false};
        case 3: return {"Warning", XmDIALOG_WARNING, "OK", nullptr, false};
        case 4: return {"Information", XmDIALOG_INFORMATION, "OK", nullptr, false};
        case 5: return {"Question", XmDIALOG_QUESTION, "Yes", "No", false};
        case 6: return {"Question", XmDIALOG_QUESTION, "Save", "Discard", true};
        default: return {"Message", XmDIALOG_MESSAGE, "OK", nullptr, false};
    }
}

// OK, Cancel and the help button's activation answer; other reasons do not.
void Dialog_Answer(Widget, XtPointer clientData, XtPointer callData) {
    auto& app = *static_cast<Application*>(clientData);
    switch (static_cast<XmAnyCallbackStruct*>(callData)->reason) {
        case XmCR_OK: app.messageDialog.answer = Answer::Ok; break;
        case XmCR_CANCEL: app.messageDialog.answer = Answer::Cancel; break;
        case XmCR_HELP: app.messageDialog.answer = Answer::Third; break;
        default: break;
    }
}

// A close by the window manager is the answer that does least: No, Cancel,
// or for a dialog with OK only, OK. The caller must never wait on.
void Dialog_Closed(Widget, XtPointer clientData, XtPointer) {
    auto& app = *static_cast<Application*>(clientData);
    app.messageDialog.answer = app.messageDialog.closeAnswer;
}

void showButton(Widget dialog, unsigned char child, bool shown) {
    Widget button = XmMessageBoxGetChild(dialog, child);
    if (shown)
        XtManageChild(button);
    else
        XtUnmanageChild(button);
}

}  // namespace

Answer Show_Message_Dialog(Application& app, DialogType dialogType, const std::string& text) {
    const int type = static_cast<int>(dialogType);
    // A build's last message: the stop question it would hide goes first.
    Withdraw_Stop_Question(app);
    MessageDialogState& state = app.messageDialog;
    const XmText message(Fold_Message(text, kDialogLineWidth));
    if (state.dialog == nullptr) {
        const XmText cancel("Cancel");
        Arg args[3];
        Cardinal n = 0;
        XtSetArg(args[n], XmNmessageString, static_cast<XmString>(message)); ++n;
        XtSetArg(args[n], XmNdialogStyle, XmDIALOG_SYSTEM_MODAL); ++n;
        XtSetArg(args[n], XmNhelpLabelString, static_cast<XmString>(cancel)); ++n;
        state.dialog = XmCreateErrorDialog(app.topLevel, const_cast<char*>("ErrorDialog"), args, n);
        XtAddCallback(state.dialog, XmNokCallback, Dialog_Answer, &app);
        XtAddCallback(state.dialog, XmNcancelCallback, Dialog_Answer, &app);
        XtAddCallback(state.dialog, XmNhelpCallback, Dialog_Answer, &app);
        XtVaSetValues(XtParent(state.dialog), XmNdeleteResponse, XmDO_NOTHING, nullptr);
        Add_Delete_Window_Handler(XtParent(state.dialog), Dialog_Closed, &app);
    } else {
        XtVaSetValues(state.dialog, XmNmessageString, static_cast<XmString>(message), nullptr);
    }
    const TypeLook look = lookOf(type);
    const XmText title(Window_Title(look.what));
    const XmText ok(look.ok);
    XtVaSetValues(state.dialog, XmNdialogTitle, static_cast<XmString>(title), XmNdialogType, look.motifType,
                  XmNokLabelString, static_cast<XmString>(ok), nullptr);
    if (look.cancel != nullptr) {
        const XmText cancel(look.cancel);
        XtVaSetValues(state.dialog, XmNcancelLabelString, static_cast<XmString>(cancel), nullptr);
    }
    showButton(state.dialog, XmDIALOG_CANCEL_BUTTON, look.cancel != nullptr);
    showButton(state.dialog, XmDIALOG_HELP_BUTTON, look.third);
    state.closeAnswer = look.third ? Answer::Third : look.cancel != nullptr ? Answer::Cancel : Answer::Ok;

    XtManageChild(state.dialog);
    state.answer = Answer::Waiting;
    if (app.dialogHook) app.dialogHook(state.dialog);
    // X events only: stage output and timers wait until the user has answered.
    while (state.answer == Answer::Waiting) XtAppProcessEvent(app.appContext, XtIMXEvent);
    XtUnmanageChild(state.dialog);

    if (type >= 2 && type <= 6) {
        Flush_Display(app);
        return state.answer;
    }
    if (type > 6) return state.answer;
    Kill_All_Processes(app);
    std::exit(2);
}

void Show_Unreadable_File(Application& app, const std::string& path) {
    // "Error accessing" for a file that is simply gone sends the user after
    // permissions; a missing file is said to be missing.
    struct stat status {};
    if (stat(path.c_str(), &status) != 0 && (errno == ENOENT || errno == ENOTDIR))
        (void)Show_Message(app, Msg::FileMissing, path.c_str());
    else
        (void)Show_Message(app, Msg::FileError, "accessing", path.c_str());
}

}  // namespace zarn::xgui
