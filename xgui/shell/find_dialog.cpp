// The Find dialog of the read-only text windows and its not-found notice.
#include "xgui/shell/find_dialog.h"

#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Separator.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/ToggleBG.h>

#include <memory>
#include <string>

#include "xgui/core/text_search.h"
#include "xgui/core/window_title.h"
#include "xgui/help/context_help.h"
#include "xgui/shell/application.h"
#include "xgui/shell/xm_text.h"

namespace zarn::xgui {
namespace {

// A text handed out by the toolkit, freed with XtFree.
struct XtFreeDeleter {
    void operator()(char* text) const { XtFree(text); }
};
using ToolkitText = std::unique_ptr<char, XtFreeDeleter>;

// The label widget keeps its own copy of the compound string, so the local one may be released on
// return.
void setLabel(Widget widget, const char* text) {
    const XmText label(text);
    XtVaSetValues(widget, XmNlabelString, static_cast<XmString>(label), nullptr);
}

// False until the dialog has been built. Blanks count as text; only a missing or zero-length value
// does not.
bool fieldHasText(const FindContext& ctx) {
    if (ctx.field == nullptr) return false;
    const ToolkitText value(XmTextFieldGetString(ctx.field));
    return value != nullptr && value.get()[0] != '\0';
}

// Called from Hide_Find_Dialog alone, so the item follows the field when the dialog is hidden, not
// at each keystroke. A window without such an item leaves againItem null.
void updateAgainItem(const FindContext& ctx) {
    if (ctx.againItem != nullptr) XtSetSensitive(ctx.againItem, fieldHasText(ctx) ? True : False);
}

// The window manager's close hides the dialog like Cancel.
void hideOnClose(Widget, XtPointer clientData, XtPointer) { Hide_Find_Dialog(*static_cast<FindContext*>(clientData)); }

// The armed button is the one shown as the default.
void armDefault(Widget armed, XtPointer clientData, XtPointer) {
    // All three buttons are visited, so the mark moves rather than spreads. Entries are null until
    // buildFindDialog has filled them.
    for (Widget button : static_cast<FindContext*>(clientData)->buttons)
        if (button != nullptr) XtVaSetValues(button, XmNshowAsDefault, button == armed ? 1 : 0, nullptr);
}

// Builds one search option, placed below the widget above, or at the top of the form when that is
// null. The callback holds a reference to flag, so the FindContext must outlive the toggle.
Widget optionToggle(Application& app, Widget parent, const char* name, bool& flag, Widget above) {
    Widget toggle = XtVaCreateManagedWidget(
        name, xmToggleButtonGadgetClass, parent, XmNset, flag ? True : False, XmNleftAttachment, XmATTACH_FORM,
        XmNrightAttachment, XmATTACH_FORM, XmNtopAttachment, above ? XmATTACH_WIDGET : XmATTACH_FORM,
        XmNtopWidget, above, nullptr);
    // Flips the flag instead of reading the button's state. That is right only while both start
    // equal and change together: code that sets the flag after the dialog is built would leave the
    // two opposite.
    Add_Action(app, toggle, XmNvalueChangedCallback, [&flag](XtPointer) { flag = !flag; });
    return toggle;
}

// left and right are positions on the form's scale of 100, so 0 and 20 give a button one fifth of
// the width. An empty action adds no activate callback, which leaves the caller to add its own.
Widget pushButton(Application& app, FindContext& ctx, Widget form, const char* name, int left, int right,
                  Widget above, std::function<void()> action) {
    Widget button = XtVaCreateManagedWidget(
        name, xmPushButtonWidgetClass, form, XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, left,
        XmNrightAttachment, XmATTACH_POSITION, XmNrightPosition, right, XmNtopAttachment, XmATTACH_WIDGET,
        XmNtopWidget, above, XmNtopOffset, 10, XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, 10, nullptr);
    if (action) Add_Action(app, button, XmNactivateCallback, [action = std::move(action)](XtPointer) { action(); });
    XtAddCallback(button, XmNarmCallback, armDefault, &ctx);
    return button;
}

// Builds the dialog once and leaves it on screen. Its callbacks keep the address of ctx, and the
// widgets stay in ctx for reuse, which is how the field and options survive between searches.
void buildFindDialog(Application& app, FindContext& ctx) {
    // A close must not destroy this shell: ctx.shell would then point at a dead widget on the next
    // show. hideOnClose unmanages the form instead.
    ctx.shell = XtVaCreatePopupShell("findShell", xmDialogShellWidgetClass, ctx.owner, XmNdeleteResponse,
                                     XmDO_NOTHING, XmNallowShellResize, True, nullptr);
    Add_Delete_Window_Handler(ctx.shell, hideOnClose, &ctx);
    // Created unmanaged so that the shell does not appear half built. With XmNautoUnmanage at its
    // default the form would vanish on any button press, Help included; hiding is left to
    // Hide_Find_Dialog.
    ctx.form = XtVaCreateWidget("form", xmFormWidgetClass, ctx.shell, XmNfractionBase, 100, XmNmarginWidth, 10,
                                XmNmarginHeight, 10, XmNautoUnmanage, False, nullptr);

    Widget findLabel = XtVaCreateManagedWidget("label", xmLabelWidgetClass, ctx.form, XmNleftAttachment,
                                               XmATTACH_FORM, XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 10,
                                               nullptr);
    setLabel(findLabel, "Find:");
    ctx.field = XtVaCreateManagedWidget("text", xmTextFieldWidgetClass, ctx.form, XmNleftAttachment,
                                        XmATTACH_WIDGET, XmNleftWidget, findLabel, XmNleftOffset, 10,
                                        XmNrightAttachment, XmATTACH_FORM, XmNtopAttachment, XmATTACH_FORM, nullptr);
    // Set only now because the two refer to each other: the field is placed to the right of the
    // label, and the label's bottom edge is lined up with the field, which did not exist before.
    XtVaSetValues(findLabel, XmNbottomAttachment, XmATTACH_OPPOSITE_WIDGET, XmNbottomWidget, ctx.field, nullptr);

    Widget optionsLabel = XtVaCreateManagedWidget("label", xmLabelWidgetClass, ctx.form, XmNleftAttachment,
                                                  XmATTACH_FORM, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget,
                                                  ctx.field, XmNtopOffset, 10, nullptr);
    setLabel(optionsLabel, "Search Options");

    // Ends at 49 while the right frame starts at 51, which leaves a narrow gap in the middle.
    Widget leftFrame = XtVaCreateManagedWidget(
        "frame", xmFrameWidgetClass, ctx.form, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
        XmATTACH_POSITION, XmNrightPosition, 49, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, optionsLabel,
        nullptr);
    Widget options = XtVaCreateWidget("form", xmFormWidgetClass, leftFrame, nullptr);
    Widget caseToggle = optionToggle(app, options, "case", ctx.caseSensitive, nullptr);
    Widget wordsToggle = optionToggle(app, options, "words", ctx.wholeWords, caseToggle);
    optionToggle(app, options, "wrap", ctx.wrap, wordsToggle);
    XtManageChild(options);

    // Its bottom is tied to the left frame's, so both boxes have the same height although their
    // contents differ.
    Widget rightFrame = XtVaCreateManagedWidget(
        "frame", xmFrameWidgetClass, ctx.form, XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, 51,
        XmNrightAttachment, XmATTACH_FORM, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, optionsLabel,
        XmNbottomAttachment, XmATTACH_OPPOSITE_WIDGET, XmNbottomWidget, leftFrame, nullptr);
    Widget directions = XtVaCreateWidget("form", xmFormWidgetClass, rightFrame, nullptr);
    Widget radio = XmCreateRadioBox(directions, const_cast<char*>("radio"), nullptr, 0);
    XtVaSetValues(radio, XmNuserData, &ctx, XmNleftAttachment, XmATTACH_FORM, XmNtopAttachment, XmATTACH_FORM,
                  XmNrightAttachment, XmATTACH_FORM, nullptr);
    int index = 0;
    for (const char* label : {"Search Forward", "Search Backward"}) {
        const bool first = index++ == 0;
        // Exactly one item starts set. With forward false, the first item compares true with false
        // and is off, and the second compares false with false and is on.
        Widget item = XtVaCreateManagedWidget("radioButton", xmToggleButtonGadgetClass, radio, XmNset,
                                              (first == ctx.forward) ? True : False, nullptr);
        setLabel(item, label);
        // A change of direction calls back for the button switched off as well as for the one
        // switched on; acting only on set keeps the former from writing its direction. first is
        // copied because it ends with the loop pass.
        Add_Action(app, item, XmNvalueChangedCallback, [&ctx, first](XtPointer callData) {
            if (static_cast<XmToggleButtonCallbackStruct*>(callData)->set) ctx.forward = first;
        });
    }
    XtManageChild(radio);
    XtManageChild(directions);

    Widget separator = XtVaCreateManagedWidget("separator", xmSeparatorWidgetClass, ctx.form, XmNleftAttachment,
                                               XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, XmNtopAttachment,
                                               XmATTACH_WIDGET, XmNtopWidget, leftFrame, XmNtopOffset, 10, nullptr);
    ctx.buttons[0] = pushButton(app, ctx, ctx.form, "Find", 0, 20, separator, [&app, &ctx] { Find_Again(app, ctx); });
    // Return in the field searches, as the Find button shown as the default promises.
    Add_Action(app, ctx.field, XmNactivateCallback, [&app, &ctx](XtPointer) { Find_Again(app, ctx); });
    ctx.buttons[1] = pushButton(app, ctx, ctx.form, "Cancel", 53, 73, separator, [&ctx] { Hide_Find_Dialog(ctx); });
    // Passed without an action because the action needs the button itself, which exists only after
    // this call.
    Widget help = pushButton(app, ctx, ctx.form, "Help", 80, 100, separator, {});
    ctx.buttons[2] = help;
    Add_Action(app, help, XmNactivateCallback, [&app, help](XtPointer) { Show_Widget_Help(app, help); });
    // Find is the default until some button is armed; from then on armDefault moves the mark.
    XtVaSetValues(ctx.buttons[0], XmNshowAsDefault, 1, nullptr);

    // The dialog keeps its first size: the layout has nothing to gain from more.
    XtManageChild(ctx.form);
    // Read after the form has been managed, when the shell has taken the size its contents need.
    // Equal minimum and maximum then stop the user from resizing it.
    Dimension width = 0;
    Dimension height = 0;
    XtVaGetValues(ctx.shell, XmNwidth, &width, XmNheight, &height, nullptr);
    XtVaSetValues(ctx.shell, XmNminWidth, width, XmNmaxWidth, width, XmNminHeight, height, XmNmaxHeight, height,
                  nullptr);
}

// The pointer is cleared before the shell is destroyed, so a second call returns early and the
// next failed search builds a new notice. Xt puts off the actual destruction until the running
// callback has finished.
void dismissNotice(Widget, XtPointer clientData, XtPointer) {
    auto& ctx = *static_cast<FindContext*>(clientData);
    if (ctx.notFound == nullptr) return;
    Widget shell = ctx.notFound;
    ctx.notFound = nullptr;
    XtDestroyWidget(shell);
}

}  // namespace

void Show_Find_Dialog(Application& app, FindContext& ctx) {
    if (ctx.shell == nullptr) {
        // No popup call is needed here, since managing the form at the end of the build already
        // brings up the dialog shell.
        buildFindDialog(app, ctx);
        return;
    }
    XtManageChild(ctx.form);
    // Managing the form shows a hidden dialog; for one that is already up, XtPopup raises it above
    // other windows.
    XtPopup(ctx.shell, XtGrabNone);
}

// Unmanages the form but destroys nothing. It may be called before the dialog exists, in which
// case it only greys out the Search Again item.
void Hide_Find_Dialog(FindContext& ctx) {
    if (ctx.form != nullptr) XtUnmanageChild(ctx.form);
    updateAgainItem(ctx);
}

// Serves the Find button, Return in the field and a repeated search alike. The dialog is hidden
// first, so it goes away even when the pattern turns out to be empty and nothing is searched.
void Find_Again(Application& app, FindContext& ctx) {
    Hide_Find_Dialog(ctx);
    if (ctx.field == nullptr) return;  // Search Again before any Find: nothing to repeat
    const ToolkitText pattern(XmTextFieldGetString(ctx.field));
    if (pattern == nullptr) {
        (void)Show_Message(app, Msg::NoWidgetText, "Find");
        return;
    }
    if (pattern.get()[0] == '\0') return;
    const ToolkitText text(XmTextGetString(ctx.text));
    if (text == nullptr) {
        (void)Show_Message(app, Msg::NoWidgetText, "Editor");
        return;
    }
    // A view into the toolkit's copy, valid only while text is alive in this function.
    const std::string_view all(text.get());
    if (all.empty()) return;

    const std::string_view wanted(pattern.get());
    // The search starts at the cursor, so where the last match left the cursor decides what is
    // found next.
    ctx.startPosition = static_cast<std::int32_t>(XmTextGetInsertionPosition(ctx.text));
    const auto search = [&](int from, int to) {
        return Search_Text(wanted, all, from, to, ctx.forward, ctx.caseSensitive, ctx.wholeWords);
    };
    ctx.matchStart = search(ctx.startPosition, -1);
    // A negative matchStart means no match. The second pass covers what the first left out: with
    // the cursor at 40, a forward search tries from 40 on, then 0 to 40. It is skipped at 0 going
    // forward and at the end of the text going backward, where the first pass had the whole text
    // ahead of it.
    if (ctx.matchStart < 0 && ctx.wrap) {
        if (ctx.forward && ctx.startPosition > 0)
            ctx.matchStart = search(0, ctx.startPosition);
        else if (!ctx.forward && static_cast<std::size_t>(ctx.startPosition) != all.size())
            ctx.matchStart = search(-1, ctx.startPosition);
    }
    if (ctx.matchStart < 0) {
        Show_Not_Found(app, ctx);
        return;
    }
    // One past the last matched character: "loop" found at 12 gives 12 and 16.
    ctx.matchEnd = ctx.matchStart + static_cast<std::int32_t>(wanted.size());
    // Claiming the selection needs a server time, and no event is passed in, so the time of the
    // last one processed is used.
    const Time now = XtLastTimestampProcessed(XtDisplay(ctx.text));
    XmTextSetSelection(ctx.text, ctx.matchStart, ctx.matchEnd, now);
    // XmTextSetSelection leaves the cursor at the end of the match, which suits a forward search.
    // Going backward it is moved to the start, so for a match from 12 to 16 the next search begins
    // at 12.
    if (!ctx.forward) XmTextSetInsertionPosition(ctx.text, ctx.matchStart);
    XmTextShowPosition(ctx.text, ctx.matchStart);
}

void Show_Not_Found(Application& app, FindContext& ctx) {
    // At most one notice exists per window; a further failed search raises the one already there,
    // without calling dialogHook again.
    if (ctx.notFound != nullptr) {
        XtPopup(ctx.notFound, XtGrabNone);
        return;
    }
    // XmDO_NOTHING keeps the window manager's close from destroying the shell while ctx.notFound
    // still points to it.
    ctx.notFound = XtVaCreatePopupShell("Find & Replace", xmDialogShellWidgetClass, ctx.owner, XmNdeleteResponse,
                                        XmDO_NOTHING, nullptr);
    const XmText message("Search String Not Found");
    const XmText title(Window_Title("Not found"));
    // Full application modal: the program's other windows take no input until the notice is
    // answered, yet this function returns at once instead of waiting for the answer.
    Widget box = XtVaCreateWidget("dialog", xmMessageBoxWidgetClass, ctx.notFound, XmNdialogType,
                                  XmDIALOG_INFORMATION, XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL,
                                  XmNmessageString, static_cast<XmString>(message), XmNdialogTitle,
                                  static_cast<XmString>(title), nullptr);
    XtUnmanageChild(XmMessageBoxGetChild(box, XmDIALOG_CANCEL_BUTTON));
    XtUnmanageChild(XmMessageBoxGetChild(box, XmDIALOG_HELP_BUTTON));
    XtAddCallback(box, XmNokCallback, dismissNotice, &ctx);
    XtManageChild(box);
    // Comes last because the hook may press OK, upon which dismissNotice clears ctx.notFound and
    // destroys the shell; neither may be used after this call.
    if (app.dialogHook) app.dialogHook(box);
}

}  // namespace zarn::xgui
