// The editor's Find & Replace dialog with Replace All and its query, the goto
// prompts, the Tab Size dialog and the printer window.
#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Scale.h>
#include <Xm/SelectioB.h>
#include <Xm/Separator.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <cstdlib>

#include "xgui/core/text_search.h"
#include "xgui/core/window_title.h"
#include "xgui/editor/editor.h"
#include "xgui/editor/text_lines.h"
#include "xgui/shell/application.h"
#include "xgui/help/context_help.h"
#include "xgui/help/help_viewer.h"
#include "xgui/shell/standins.h"
#include "xgui/shell/xm_text.h"

// Runs the dialogs through which an editor window is searched, positioned, configured and printed.
// Callbacks are registered with the Application or with nothing, and those that need an editor
// look it up from the widget, or for printing from the shared table, when the event arrives.
// Search options, the current match and the state of a run live in the editor's FindReplace, which
// lets Replace_All stop at a question and be entered again by queryAnswered. The printer window
// belongs to the whole application, so it must be told which editor it serves and be made to
// forget one that goes.
extern char** environ;

namespace zarn::xgui {
namespace {

// The client data is the Application given to XtAddCallback or Add_Delete_Window_Handler.
// Callbacks registered with nullptr, such as tabArmed and hideOnClose, must not call this.
Application& appOf(XtPointer clientData) { return *static_cast<Application*>(clientData); }


// The X conventions want a selection claimed with the time of the event that caused it, so that a
// late claim cannot beat a newer one. Xt reports 0 until it has handled an event that carries a
// time.
Time eventTime(Widget w) {
    const Time time = XtLastTimestampProcessed(XtDisplay(w));
    return time != 0 ? time : CurrentTime;
}

// An unrealized shell has no window yet, and XRaiseWindow on window 0 would bring an X error.
void raise(Widget shell) {
    if (XtIsRealized(shell)) XRaiseWindow(XtDisplay(shell), XtWindow(shell));
}

// Setting the insertion position and scrolling to it are kept together, so a jump to a distant
// place is also visible.
void moveCursor(EditorWindow& editor, XmTextPosition position) {
    XmTextSetInsertionPosition(editor.text, position);
    XmTextShowPosition(editor.text, position);
}

// --- Find & Replace ---------------------------------------------------------------

bool replaceMode(const EditorWindow& editor) {
    // The sensitivity of the Replace label is itself the record of the mode: setMode writes it and
    // this reads it. Before the dialog is built there is no label, and the answer is false.
    return editor.find.replaceLabel != nullptr && XtIsSensitive(editor.find.replaceLabel);
}

// Also serves a dialog that was never built, because Replace_All calls it before checking for the
// Find field. The pattern stays in the hidden field, so Search Again is left enabled exactly when
// there is text to search for.
void hideFindReplace(EditorWindow& editor) {
    FindReplace& find = editor.find;
    if (find.shell != nullptr) XtPopdown(find.shell);
    Set_Item(editor.againItem, find.findField != nullptr && !Field_Text(find.findField).empty());
}

// Changes the four widgets as one group. Since replaceMode looks at the label alone, a widget left
// out here would disagree with the mode the rest of the code sees.
void setMode(EditorWindow& editor, bool replace) {
    FindReplace& find = editor.find;
    for (Widget w : {find.replaceLabel, find.replaceField, find.queryToggle, find.replaceAllButton})
        Set_Item(w, replace);
}

// Draws the default border on one button and takes it from the other three. It can run only when
// all four buttons exist, which is why buildFindReplace calls it after the last one is made.
void showAsDefault(FindReplace& find, Widget armed) {
    for (Widget button : {find.findButton, find.replaceAllButton, find.cancelButton, find.helpButton})
        XtVaSetValues(button, XmNshowAsDefault, button == armed ? 1 : 0, nullptr);
}

// Arming happens when the button is pressed, before it activates, so the border has already moved
// when the button's action runs.
void onArm(Widget button, XtPointer clientData, XtPointer) {
    Application& app = appOf(clientData);
    if (EditorWindow* editor = Find_Editor_Of_Widget(app, button)) showAsDefault(editor->find, button);
}

// Serves both the Find button and Return in the Find field; either widget leads to the same
// editor.
void onFind(Widget w, XtPointer clientData, XtPointer) {
    Application& app = appOf(clientData);
    if (EditorWindow* editor = Find_Editor_Of_Widget(app, w)) Find_Next(app, *editor);
}

void onReplaceAll(Widget w, XtPointer clientData, XtPointer) {
    Application& app = appOf(clientData);
    if (EditorWindow* editor = Find_Editor_Of_Widget(app, w)) Replace_All(app, *editor);
}

void onCancelFind(Widget w, XtPointer clientData, XtPointer) {
    Application& app = appOf(clientData);
    if (EditorWindow* editor = Find_Editor_Of_Widget(app, w)) hideFindReplace(*editor);
}

void onHelp(Widget w, XtPointer clientData, XtPointer) { Show_Widget_Help(appOf(clientData), w); }

void onFindClose(Widget shell, XtPointer clientData, XtPointer) {
    Application& app = appOf(clientData);
    if (EditorWindow* editor = Find_Editor_Of_Widget(app, shell)) hideFindReplace(*editor);
}

// Each option toggle flips its flag; the flag is found again through the
// editor, because the toggles live as long as the editor does.
bool* optionOf(EditorWindow& editor, const char* name) {
    // The names are those given to the toggles in buildFindReplace; a toggle renamed there and not
    // here gets nullptr, and its clicks are ignored.
    const std::string n = name;
    if (n == "case") return &editor.find.caseSensitive;
    if (n == "words") return &editor.find.wholeWords;
    if (n == "query") return &editor.find.queryOnReplace;
    if (n == "wrap") return &editor.find.wrap;
    return nullptr;
}

void onOptionToggle(Widget toggle, XtPointer clientData, XtPointer callData) {
    Application& app = appOf(clientData);
    EditorWindow* editor = Find_Editor_Of_Widget(app, toggle);
    if (editor == nullptr) return;
    if (bool* flag = optionOf(*editor, XtName(toggle)))
        *flag = static_cast<XmToggleButtonCallbackStruct*>(callData)->set != 0;
}

// A radio box reports the button that goes off as well as the one that comes on. Only the one
// coming on is used, otherwise the result would depend on the order of the two calls.
void onDirection(Widget item, XtPointer clientData, XtPointer callData) {
    Application& app = appOf(clientData);
    EditorWindow* editor = Find_Editor_Of_Widget(app, item);
    if (editor == nullptr || static_cast<XmToggleButtonCallbackStruct*>(callData)->set == 0) return;
    // The user data is only a mark: not null on the forward button, null on the backward one. Its
    // value is never followed as a pointer.
    XtPointer first = nullptr;
    XtVaGetValues(item, XmNuserData, &first, nullptr);
    editor->find.forward = first != nullptr;
}

// Without a widget above, the label hangs from the top of the form. The returned label is what
// fieldBeside and the next row attach to, so rows must be made from top to bottom.
Widget labelled(Widget form, const char* text, Widget above) {
    const XmText label(text);
    return XtVaCreateManagedWidget("label", xmLabelWidgetClass, form, XmNlabelString, static_cast<XmString>(label),
                                   XmNtopAttachment, above ? XmATTACH_WIDGET : XmATTACH_FORM, XmNtopWidget, above,
                                   XmNtopOffset, 10, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 10, nullptr);
}

// Lines its top up with the label's top and starts at 20 hundredths of the form's width, which
// relies on the XmNfractionBase of 100 set in buildFindReplace.
Widget fieldBeside(Widget form, Widget label) {
    return XtVaCreateManagedWidget("text", xmTextFieldWidgetClass, form, XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET,
                                   XmNtopWidget, label, XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, 20,
                                   XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 10, nullptr);
}

Widget optionToggleOf(Application& app, Widget parent, const char* name, const char* text, bool set, Widget above) {
    const XmText label(text);
    Widget toggle = XtVaCreateManagedWidget(name, xmToggleButtonWidgetClass, parent, XmNlabelString,
                                            static_cast<XmString>(label), XmNset, set ? True : False,
                                            XmNtopAttachment, above ? XmATTACH_WIDGET : XmATTACH_FORM, XmNtopWidget,
                                            above, XmNleftAttachment, XmATTACH_FORM, nullptr);
    XtAddCallback(toggle, XmNvalueChangedCallback, onOptionToggle, &app);
    return toggle;
}

// left and right are hundredths of the form's width. The button is also tied to the form's bottom,
// so the row of buttons closes the dialog.
Widget pushButton(Application& app, Widget form, const char* name, int left, int right, Widget above,
                  XtCallbackProc action) {
    Widget button = XtVaCreateManagedWidget(
        name, xmPushButtonWidgetClass, form, XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, left,
        XmNrightAttachment, XmATTACH_POSITION, XmNrightPosition, right, XmNtopAttachment, XmATTACH_WIDGET,
        XmNtopWidget, above, XmNtopOffset, 10, XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, 10, nullptr);
    XtAddCallback(button, XmNactivateCallback, action, &app);
    XtAddCallback(button, XmNarmCallback, onArm, &app);
    return button;
}

// Makes the dialog once per editor; Show_Find_Replace_Dialog calls it only while find.shell is
// null. The widgets take their first state from the option fields, and from then on the toggle
// callbacks keep the fields in step. The mode is not set here: the caller does that with setMode.
void buildFindReplace(Application& app, EditorWindow& editor) {
    FindReplace& find = editor.find;
    find.shell = XtVaCreatePopupShell("Find & Replace", xmDialogShellWidgetClass, editor.shell, XmNtitle,
                                      Window_Title("Find & replace").c_str(), XmNdeleteResponse, XmDO_NOTHING,
                                      XmNallowShellResize, True, nullptr);
    // XmDO_NOTHING leaves the window manager's close to this handler, which only hides the dialog.
    // Destroying it instead would leave the widget pointers in FindReplace dangling.
    Add_Delete_Window_Handler(find.shell, onFindClose, &app);
    // Without XmNautoUnmanage set to False the form would be taken down by a press on one of its
    // buttons, and Find could not be pressed repeatedly.
    find.form = XtVaCreateWidget("form", xmFormWidgetClass, find.shell, XmNfractionBase, 100, XmNautoUnmanage, False,
                                 nullptr);
    Widget findLabel = labelled(find.form, "Find:", nullptr);
    find.findField = fieldBeside(find.form, findLabel);
    find.replaceLabel = labelled(find.form, "Replace:", find.findField);
    find.replaceField = fieldBeside(find.form, find.replaceLabel);
    Widget options = labelled(find.form, "Search Options", find.replaceField);

    Widget leftFrame = XtVaCreateManagedWidget("frame", xmFrameWidgetClass, find.form, XmNtopAttachment,
                                               XmATTACH_WIDGET, XmNtopWidget, options, XmNleftAttachment, XmATTACH_FORM,
                                               XmNleftOffset, 10, XmNrightAttachment, XmATTACH_POSITION,
                                               XmNrightPosition, 49, nullptr);
    Widget leftForm = XtVaCreateManagedWidget("form", xmFormWidgetClass, leftFrame, nullptr);
    Widget toggle = optionToggleOf(app, leftForm, "case", "Match case", find.caseSensitive, nullptr);
    toggle = optionToggleOf(app, leftForm, "words", "Whole words only", find.wholeWords, toggle);
    find.queryToggle = optionToggleOf(app, leftForm, "query", "Query On Replace", find.queryOnReplace, toggle);
    optionToggleOf(app, leftForm, "wrap", "Search Wrap", find.wrap, find.queryToggle);

    Widget rightFrame = XtVaCreateManagedWidget("frame", xmFrameWidgetClass, find.form, XmNtopAttachment,
                                                XmATTACH_WIDGET, XmNtopWidget, options, XmNleftAttachment,
                                                XmATTACH_POSITION, XmNleftPosition, 51, XmNrightAttachment,
                                                XmATTACH_FORM, XmNrightOffset, 10, nullptr);
    Widget rightForm = XtVaCreateManagedWidget("form", xmFormWidgetClass, rightFrame, nullptr);
    Widget radio = XmCreateRadioBox(rightForm, const_cast<char*>("radio"), nullptr, 0);
    // Item 0 is forward and item 1 backward. With find.forward false, (0 == 0) == false leaves the
    // first unset and (1 == 0) == false sets the second, so exactly one starts set.
    for (int i = 0; i < 2; ++i) {
        const XmText label(i == 0 ? "Search Forward" : "Search Backward");
        Widget item = XtVaCreateManagedWidget("radioButton", xmToggleButtonWidgetClass, radio, XmNlabelString,
                                              static_cast<XmString>(label), XmNset,
                                              (i == 0) == find.forward ? True : False, XmNuserData,
                                              i == 0 ? static_cast<XtPointer>(&find) : nullptr, nullptr);
        XtAddCallback(item, XmNvalueChangedCallback, onDirection, &app);
    }
    XtManageChild(radio);

    Widget separator = XtVaCreateManagedWidget("separator", xmSeparatorWidgetClass, find.form, XmNtopAttachment,
                                               XmATTACH_WIDGET, XmNtopWidget, leftFrame, XmNtopOffset, 10,
                                               XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                                               nullptr);
    find.findButton = pushButton(app, find.form, "Find", 0, 20, separator, onFind);
    // Return in the Find field searches, as the Find button shown as the default promises.
    XtAddCallback(find.findField, XmNactivateCallback, onFind, &app);
    find.replaceAllButton = pushButton(app, find.form, "Replace All", 27, 47, separator, onReplaceAll);
    find.cancelButton = pushButton(app, find.form, "Cancel", 53, 73, separator, onCancelFind);
    find.helpButton = pushButton(app, find.form, "Help", 80, 100, separator, onHelp);
    XtVaSetValues(find.findButton, XmNleftOffset, 10, nullptr);
    XtVaSetValues(find.helpButton, XmNrightOffset, 10, nullptr);
    showAsDefault(find, find.findButton);
    // Managed last, so the form works out its layout once with all its children present. Managing
    // the child of an XmDialogShell also brings the dialog up.
    XtManageChild(find.form);
}

// Looks for the pattern from the cursor, and from the other end of the text
// up to where the search began when `wrap` is on.
int searchFrom(EditorWindow& editor, const std::string& pattern, const std::string& text, int start, bool wrap,
               bool* wrapped) {
    const FindReplace& find = editor.find;
    // The first pass goes from start in the chosen direction. A hit, or wrap being off, settles
    // the answer; a negative result means not found.
    int at = Search_Text(pattern, text, start, -1, find.forward, find.caseSensitive, find.wholeWords);
    if (at >= 0 || !wrap) return at;
    // The second pass stops where the search began. In a run that is the start of the run, not the
    // present cursor: with a run begun at 40 and the cursor now at 90, a forward search goes round
    // to 0 and is given 40 as its limit, so the stretch already covered is not offered again.
    const int runStart = find.inProgress ? find.runStart : start;
    const int length = static_cast<int>(text.size());
    // There is nothing to go round to when a forward search began at 0 or a backward one at the
    // end of the text, and then the first pass's result stands. *wrapped is set before the second
    // pass, so the caller learns of the turn even when that pass finds nothing.
    if (find.forward && runStart > 0) {
        if (wrapped) *wrapped = true;
        at = Search_Text(pattern, text, 0, runStart, true, find.caseSensitive, find.wholeWords);
    } else if (!find.forward && runStart != length) {
        if (wrapped) *wrapped = true;
        at = Search_Text(pattern, text, length, runStart, false, find.caseSensitive, find.wholeWords);
    }
    return at;
}

// The notice is shown without waiting and needs no action on its answer, so the caller carries on
// at once.
void showNotFound(Application& app, EditorWindow& editor) {
    // Titled by what it tells, not by the dialog it answers.
    Ask_Editor_Question(app, editor, "Find & Replace", "Not found", XmDIALOG_INFORMATION,
                        "Search String Not Found", "OK", "", "", nullptr);
}

void selectMatch(EditorWindow& editor) {
    // XmTextSetSelection also puts the insertion cursor at the right end of the selection. Forward
    // searches rely on that to go on behind the match; backward ones must move the cursor
    // themselves.
    XmTextSetSelection(editor.text, editor.find.matchStart, editor.find.matchEnd, eventTime(editor.text));
}

// Replaces the selected match; the cursor goes after the new text going
// forward, before it going backward, so the next search never finds the
// replacement itself. A match before the start of a run moves that start.
void replaceMatch(EditorWindow& editor, const std::string& replacement) {
    FindReplace& find = editor.find;
    XmTextReplace(editor.text, find.matchStart, find.matchEnd, const_cast<char*>(replacement.c_str()));
    // Must be worked out while matchEnd still describes the old match. For a match from 10 to 13
    // and a replacement of 5 characters, grown is 5 - 3 = 2 and matchEnd becomes 15; a run begun
    // at 20 now has its start at 22. Without the shift a run that has gone round would stop at the
    // wrong place.
    const auto grown = static_cast<std::int32_t>(replacement.size()) - (find.matchEnd - find.matchStart);
    if (find.inProgress && find.matchStart < find.runStart) find.runStart += grown;
    find.matchEnd = find.matchStart + static_cast<std::int32_t>(replacement.size());
    moveCursor(editor, find.forward ? find.matchEnd : find.matchStart);
}

// Clears only the flags of a run. The last match and the options stay, and the next Replace_All
// sets runStart afresh because inProgress is false.
void endRun(FindReplace& find) {
    find.inProgress = false;
    find.wrapped = false;
    find.foundOne = false;
}

// --- the Replace Query -------------------------------------------------------------

void queryAnswered(Widget box, XtPointer clientData, XtPointer callData) {
    Application& app = appOf(clientData);
    const int reason = static_cast<XmAnyCallbackStruct*>(callData)->reason;
    EditorWindow* editor = Find_Editor_Of_Widget(app, box);
    // The parent is the dialog shell made by askReplace, so the whole dialog goes. Xt completes
    // the destruction after the callback has returned, so box can still be compared below.
    XtDestroyWidget(XtParent(box));
    if (editor == nullptr) return;
    if (editor->pendingDialog == box) editor->pendingDialog = nullptr;
    FindReplace& find = editor->find;
    if (reason == XmCR_OK || reason == XmCR_APPLY) {
        replaceMatch(*editor, Field_Text(find.replaceField));
        if (reason == XmCR_APPLY && find.inProgress) {
            // Setting the toggle with False as its last argument does not call onOptionToggle, so
            // the flag is changed here as well. Both stay off after the run, until the user turns
            // the query on again.
            find.queryOnReplace = false;
            XmToggleButtonSetState(find.queryToggle, False, False);
        }
    }
    if (!find.inProgress) return;
    // The box's Help button carries the label Cancel, so XmCR_HELP is what ends the run; after any
    // other answer the search goes on.
    Replace_All(app, *editor, reason == XmCR_HELP);
}

// Asked only within a Replace All run: Find never replaces.
void askReplace(Application& app, EditorWindow& editor) {
    // An editor shows one question at a time, so an older one is removed before its pointer is
    // overwritten.
    if (editor.pendingDialog != nullptr) XtDestroyWidget(XtParent(editor.pendingDialog));
    Widget shell = XtVaCreatePopupShell("Replace Query", xmDialogShellWidgetClass, editor.shell, XmNtitle,
                                        Window_Title("Replace query").c_str(), XmNdeleteResponse, XmDO_NOTHING,
                                        nullptr);
    const XmText label("Replace this Occurrence?");
    const XmText yes("Yes");
    const XmText no("No");
    const XmText cancel("Cancel");
    const XmText all("All");
    // A selection box is used because it offers four buttons. Yes is its OK, No its Cancel, Cancel
    // its Help and All its Apply button, and queryAnswered tells them apart by these reasons.
    // Being modal for the whole application, it keeps the text from being edited by the user while
    // the match positions are waiting to be used.
    Widget box = XtVaCreateWidget("dialog", xmSelectionBoxWidgetClass, shell, XmNdialogType, XmDIALOG_PROMPT,
                                  XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL, XmNselectionLabelString,
                                  static_cast<XmString>(label), XmNokLabelString, static_cast<XmString>(yes),
                                  XmNcancelLabelString, static_cast<XmString>(no), XmNhelpLabelString,
                                  static_cast<XmString>(cancel), XmNapplyLabelString, static_cast<XmString>(all),
                                  XmNautoUnmanage, False, nullptr);
    // Only the question and the buttons are wanted, so the entry field is taken out. The Apply
    // button has to be managed explicitly, because a box of type XmDIALOG_PROMPT leaves it
    // unmanaged.
    XtUnmanageChild(XmSelectionBoxGetChild(box, XmDIALOG_TEXT));
    Widget apply = XmSelectionBoxGetChild(box, XmDIALOG_APPLY_BUTTON);
    XtManageChild(apply);
    for (const char* callback : {XmNokCallback, XmNcancelCallback, XmNhelpCallback, XmNapplyCallback})
        XtAddCallback(box, callback, queryAnswered, &app);
    editor.pendingDialog = box;
    XtManageChild(box);
}

// --- goto ---------------------------------------------------------------------------

void promptAnswered(Widget box, XtPointer clientData, XtPointer callData) {
    Application& app = appOf(clientData);
    EditorWindow* editor = Find_Editor_Of_Widget(app, box);
    XtUnmanageChild(box);
    if (editor == nullptr || editor->find.promptAction == nullptr) return;
    const std::string entry = textOf(static_cast<XmSelectionBoxCallbackStruct*>(callData)->value);
    editor->find.promptAction(app, *editor, entry);
}

// --- tab size --------------------------------------------------------------------------

void tabMoved(Widget, XtPointer clientData, XtPointer callData) {
    // The value is only remembered here. It reaches the editor in tabApplied, and tabCancelled
    // drops it.
    Editor_Table(appOf(clientData)).pendingTabSize = static_cast<XmScaleCallbackStruct*>(callData)->value;
}

void tabApplied(Widget w, XtPointer clientData, XtPointer) {
    Application& app = appOf(clientData);
    EditorTable& table = Editor_Table(app);
    EditorWindow* editor = Find_Editor_Of_Widget(app, w);
    if (editor == nullptr) return;
    // -1 means that the scale was not moved, and Apply then keeps the present size. The limits are
    // those of the scale, and they also ensure the value fits the 8-bit field.
    if (table.pendingTabSize >= 2 && table.pendingTabSize <= 20)
        editor->tabSize = static_cast<std::uint8_t>(table.pendingTabSize);
    table.pendingTabSize = -1;
    XtPopdown(editor->tabShell);
}

void tabCancelled(Widget w, XtPointer clientData, XtPointer) {
    Application& app = appOf(clientData);
    Editor_Table(app).pendingTabSize = -1;
    if (EditorWindow* editor = Find_Editor_Of_Widget(app, w)) XtPopdown(editor->tabShell);
}

// Works from the button's siblings and so needs no editor. The form also holds the scale and the
// separator, hence the test for push buttons. The array of children belongs to the form and must
// not be freed.
void tabArmed(Widget armed, XtPointer, XtPointer) {
    Widget form = XtParent(armed);
    WidgetList children = nullptr;
    Cardinal count = 0;
    XtVaGetValues(form, XmNchildren, &children, XmNnumChildren, &count, nullptr);
    for (Cardinal i = 0; i < count; ++i)
        if (XmIsPushButton(children[i])) XtVaSetValues(children[i], XmNshowAsDefault, children[i] == armed, nullptr);
}

// --- printing --------------------------------------------------------------------------

void printChosen(Widget box, XtPointer clientData, XtPointer callData) {
    Application& app = appOf(clientData);
    EditorTable& table = Editor_Table(app);
    auto* call = static_cast<XmSelectionBoxCallbackStruct*>(callData);
    XtPopdown(table.printShell);
    (void)box;
    EditorWindow* editor = table.printEditor;
    if (editor == nullptr) return;
    const std::string entered = textOf(call->value);
    if (call->reason == XmCR_OK) {
        Print_Text(app, Text_Of(editor->text), entered);
        return;
    }
    // XmTextGetSelection returns null when nothing is selected any more, which is treated as empty
    // text. Otherwise it returns a copy that the caller frees, and XtFree accepts null.
    char* selection = XmTextGetSelection(editor->text);
    const std::string text = selection ? selection : "";
    XtFree(selection);
    Print_Text(app, text, entered);
}

void printCancelled(Widget, XtPointer clientData, XtPointer) { XtPopdown(Editor_Table(appOf(clientData)).printShell); }

void hideOnClose(Widget shell, XtPointer, XtPointer) { XtPopdown(shell); }

// Runs on the popdown itself, so the window is unregistered whether a print button, Cancel or the
// window manager's close took it down.
void unregisterOnPopdown(Widget shell, XtPointer clientData, XtPointer) { Unregister_Window(appOf(clientData), shell); }

// The words of a command, split at blanks and tabs; no shell reads it.
std::vector<std::string> commandWords(const std::string& command) {
    std::vector<std::string> words;
    std::size_t at = 0;
    // Runs of blanks count as one separator: "lpr  -P x" gives lpr, -P and x. Quotes have no
    // special meaning and stay in the words. After the last word at is npos, from which
    // find_first_not_of finds nothing, and the loop ends. A blank command gives an empty list,
    // which Print_Text checks for.
    while ((at = command.find_first_not_of(" \t", at)) != std::string::npos) {
        const std::size_t end = command.find_first_of(" \t", at);
        words.push_back(command.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end;
    }
    return words;
}

}  // namespace

// Builds the dialog at the first call and shows the same one later, so the pattern, the
// replacement and the options survive between uses. The mode is set at each call, because Find and
// Replace share the dialog.
void Show_Find_Replace_Dialog(Application& app, EditorWindow& editor, bool replace) {
    FindReplace& find = editor.find;
    if (find.shell == nullptr) {
        buildFindReplace(app, editor);
        setMode(editor, replace);
        XtPopup(find.shell, XtGrabNone);
        Dimension width = 0;
        Dimension height = 0;
        // The natural size is known only after the dialog has been laid out and popped up. Making
        // it both minimum and maximum fixes the window at that size.
        XtVaGetValues(find.shell, XmNwidth, &width, XmNheight, &height, nullptr);
        XtVaSetValues(find.shell, XmNminWidth, width, XmNmaxWidth, width, XmNminHeight, height, XmNmaxHeight, height,
                      nullptr);
        return;
    }
    XtPopup(find.shell, XtGrabNone);
    raise(find.shell);
    setMode(editor, replace);
    // XmNshowAsDefault is a Dimension, and XtVaGetValues writes exactly that type through the
    // pointer. If Replace All was pressed last it still has the border, which goes back to Find so
    // that it is not left on a button the find mode makes insensitive.
    Dimension replaceAllIsDefault = 0;
    XtVaGetValues(find.replaceAllButton, XmNshowAsDefault, &replaceAllIsDefault, nullptr);
    if (replaceAllIsDefault != 0) showAsDefault(find, find.findButton);
}

// Uses the pattern in the dialog's field even when the dialog is hidden. It does nothing before
// the dialog has been built, for an empty pattern or for an empty text. When nothing is found, the
// cursor and the selection stay as they were.
void Find_Next(Application& app, EditorWindow& editor) {
    FindReplace& find = editor.find;
    if (find.findField == nullptr) return;
    const std::string pattern = Field_Text(find.findField);
    // The dialog stays up for the next Find, or a Replace All; Search Again
    // now has a pattern.
    Set_Item(editor.againItem, !pattern.empty());
    if (pattern.empty()) return;
    const std::string text = Text_Of(editor.text);
    if (text.empty()) return;
    find.runStart = find.matchStart = static_cast<std::int32_t>(XmTextGetInsertionPosition(editor.text));
    const int at = searchFrom(editor, pattern, text, find.runStart, find.wrap, nullptr);
    if (at < 0) {
        showNotFound(app, editor);
        return;
    }
    find.matchStart = at;
    find.matchEnd = at + static_cast<std::int32_t>(pattern.size());
    selectMatch(editor);
    // Selecting left the cursor behind the match. Going backward it has to be in front, so the
    // next Find starts from there.
    if (!find.forward) XmTextSetInsertionPosition(editor.text, find.matchStart);
}

// Works as a loop that can be interrupted: with the query on, it selects one match, asks and
// returns with inProgress still true, and queryAnswered calls it again to continue from the
// cursor. Without the query it runs to the end in one call. The ways out of the loop that finish a
// run all pass through endRun.
void Replace_All(Application& app, EditorWindow& editor, bool endRunNow) {
    FindReplace& find = editor.find;
    if (endRunNow) {
        endRun(find);
        return;
    }
    // Only the first step hides the dialog; a step continued from an answer finds inProgress set.
    if (!find.inProgress) hideFindReplace(editor);
    if (find.findField == nullptr) return;
    const std::string pattern = Field_Text(find.findField);
    if (pattern.empty()) return;
    const bool replacing = replaceMode(editor);
    for (;;) {
        // Read again on each turn, because a replacement shifts what lies behind it and old
        // positions would no longer fit.
        const std::string text = Text_Of(editor.text);
        if (text.empty()) break;
        // After No the cursor is still at the right end of the match that was selected for the
        // question. Going backward, it is put in front of that match so the search moves on.
        if (find.queryOnReplace && !find.forward && find.inProgress)
            XmTextSetInsertionPosition(editor.text, find.matchStart);
        const auto cursor = static_cast<std::int32_t>(XmTextGetInsertionPosition(editor.text));
        if (!find.inProgress) {
            find.runStart = cursor;
            find.inProgress = true;
        }
        // All means every match in the text: the run goes round from the
        // cursor to where it began, whatever Search Wrap says of a Find.
        bool wrappedNow = false;
        // Until the run has gone round, searchFrom may take it past the end of the text.
        // Afterwards a plain search is used, since a second turn would never finish when, for
        // example, the replacement contains the pattern.
        const int at = find.wrapped ? Search_Text(pattern, text, cursor, -1, find.forward, find.caseSensitive,
                                                  find.wholeWords)
                                    : searchFrom(editor, pattern, text, cursor, true, &wrappedNow);
        if (wrappedNow) find.wrapped = true;
        // After the turn, reaching the start of the run means the whole text has been covered.
        // Forward from 40, a match at 25 after the turn is still handled, while one at 55 was
        // already met in the first part and ends the run.
        if (at >= 0 && find.wrapped && (find.forward ? at >= find.runStart : at <= find.runStart)) break;
        if (at < 0) {
            // foundOne covers the whole run, so the notice appears only when there was no match at
            // all, not when the matches have simply run out.
            if (!find.foundOne) showNotFound(app, editor);
            break;
        }
        find.foundOne = true;
        find.matchStart = at;
        find.matchEnd = at + static_cast<std::int32_t>(pattern.size());
        selectMatch(editor);
        // Without replace mode the matches are only stepped over; the cursor must still move, or
        // the same match would come up again.
        if (!replacing) {
            moveCursor(editor, find.forward ? find.matchEnd : find.matchStart);
            continue;
        }
        if (find.queryOnReplace) {
            askReplace(app, editor);
            return;  // the answer goes on with the run
        }
        replaceMatch(editor, Field_Text(find.replaceField));
    }
    endRun(find);
}

void Ask_Editor_Value(Application& app, EditorWindow& editor, const std::string& title, const std::string& label,
                      const std::string& initial, void (*action)(Application&, EditorWindow&, const std::string&)) {
    FindReplace& find = editor.find;
    // Made once per editor and reused, with the title, label and text set anew each time. Cancel
    // needs no callback, because the box unmanages itself by default.
    if (find.prompt == nullptr) {
        find.prompt = XmCreatePromptDialog(editor.shell, const_cast<char*>("prompt"), nullptr, 0);
        XtAddCallback(find.prompt, XmNokCallback, promptAnswered, &app);
        XtAddCallback(find.prompt, XmNhelpCallback, onHelp, &app);
    }
    const XmText dialogTitle(Window_Title(title.empty() ? "Selection" : title));
    const XmText dialogLabel(label);
    const XmText text(initial);
    XtVaSetValues(find.prompt, XmNdialogTitle, static_cast<XmString>(dialogTitle), XmNselectionLabelString,
                  static_cast<XmString>(dialogLabel), XmNtextString, static_cast<XmString>(text), nullptr);
    // Stored before the prompt is shown, so an answer always meets the action that belongs to the
    // question on screen.
    find.promptAction = action;
    XtManageChild(find.prompt);
    // XmCreatePromptDialog returns the box inside the shell it makes; the window to raise is the
    // parent.
    raise(XtParent(find.prompt));
}

void Goto_Line(Application& app, EditorWindow& editor, const std::string& entry) {
    if (entry.empty()) return;
    const long line = Leading_Number(entry);
    if (line <= 0) {
        (void)Show_Message(app, Msg::Invalid, "Line Number");
        return;
    }
    const std::string text = Text_Of(editor.text);
    long current = 1;
    for (std::size_t at = 0; at < text.size() || (text.empty() && at == 0); ++at) {
        if (current == line) {
            moveCursor(editor, static_cast<XmTextPosition>(at));
            raise(editor.shell);
            return;
        }
        if (at < text.size() && text[at] == '\n') ++current;
        if (text.empty()) break;
    }
    raise(editor.shell);
    (void)Show_Message(app, Msg::Invalid, "Line Number");
}

void Goto_Offset(Application& app, EditorWindow& editor, const std::string& entry) {
    if (entry.empty()) return;
    const long offset = Leading_Number(entry);
    const std::string text = Text_Of(editor.text);
    // Offsets count from 0, and one equal to the length is accepted: it is the place after the
    // last character. The test for a negative value must come first, because the cast would turn
    // it into a huge number.
    if (offset < 0 || static_cast<std::size_t>(offset) > text.size()) {
        (void)Show_Message(app, Msg::Invalid, "File Offset");
        return;
    }
    moveCursor(editor, static_cast<XmTextPosition>(offset));
}

void Show_Tab_Size_Dialog(Application& app, EditorWindow& editor) {
    if (editor.tabShell != nullptr) {
        XtPopup(editor.tabShell, XtGrabNone);
        raise(editor.shell);
        return;
    }
    // XmUNMAP makes the window manager's close hide the shell instead of destroying it, so
    // tabShell stays valid for the next showing.
    editor.tabShell = XtVaCreatePopupShell("Tab Size", xmDialogShellWidgetClass, editor.shell, XmNtitle,
                                           Window_Title("Tab size").c_str(), XmNdeleteResponse, XmUNMAP, nullptr);
    // A fraction base of 3 gives each of the three buttons one third of the width: button i
    // reaches from position i to i + 1.
    editor.tabForm = XtVaCreateWidget("form", xmFormWidgetClass, editor.tabShell, XmNwidth, 250, XmNfractionBase, 3,
                                      XmNautoUnmanage, False, nullptr);
    Widget buttons[3] = {};
    const char* names[3] = {"Apply", "Cancel", "Help"};
    const XtCallbackProc actions[3] = {tabApplied, tabCancelled, onHelp};
    for (int i = 0; i < 3; ++i) {
        buttons[i] = XtVaCreateManagedWidget(names[i], xmPushButtonWidgetClass, editor.tabForm, XmNbottomAttachment,
                                             XmATTACH_FORM, XmNbottomOffset, 10, XmNleftAttachment, XmATTACH_POSITION,
                                             XmNleftPosition, i, XmNleftOffset, 10, XmNrightAttachment,
                                             XmATTACH_POSITION, XmNrightPosition, i + 1, XmNrightOffset, 10,
                                             XmNshowAsDefault, i == 0 ? 1 : 0, nullptr);
        XtAddCallback(buttons[i], XmNactivateCallback, actions[i], &app);
        XtAddCallback(buttons[i], XmNarmCallback, tabArmed, nullptr);
    }
    // The layout is built from the bottom up: the buttons, then the separator above them, then the
    // scale, which fills the space left to the top.
    Widget separator = XtVaCreateManagedWidget("separator", xmSeparatorWidgetClass, editor.tabForm,
                                               XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, buttons[0],
                                               XmNbottomOffset, 10, XmNleftAttachment, XmATTACH_FORM,
                                               XmNrightAttachment, XmATTACH_FORM, nullptr);
    const XmText title("Tab Size");
    Widget scale = XtVaCreateManagedWidget(
        "tab", xmScaleWidgetClass, editor.tabForm, XmNorientation, XmHORIZONTAL, XmNtitleString,
        static_cast<XmString>(title), XmNminimum, 2, XmNmaximum, 20, XmNshowValue, True, XmNvalue,
        static_cast<int>(editor.tabSize), XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 10, XmNleftAttachment,
        XmATTACH_FORM, XmNleftOffset, 10, XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 10,
        XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, separator, XmNbottomOffset, 10, nullptr);
    // The drag callback reports the value while the slider is moving and the value-changed
    // callback reports where it ends, including moves made without dragging. Both store the same
    // thing.
    XtAddCallback(scale, XmNvalueChangedCallback, tabMoved, &app);
    XtAddCallback(scale, XmNdragCallback, tabMoved, &app);
    XtManageChild(editor.tabForm);
    Dimension height = 0;
    XtVaGetValues(editor.tabShell, XmNheight, &height, nullptr);
    // Only the height is fixed; the window can still be widened, which gives the scale finer
    // steps.
    XtVaSetValues(editor.tabShell, XmNminHeight, height, XmNmaxHeight, height, nullptr);
}

void Show_Print_Dialog(Application& app, EditorWindow& editor, const std::string& title) {
    EditorTable& table = Editor_Table(app);
    raise(editor.shell);
    // The window is shared by all editors, so the one to print from is noted at each showing,
    // before the window can be used.
    table.printEditor = &editor;
    const std::string shown = Window_Title(title.empty() ? "Printer selection" : title);
    if (table.printShell != nullptr) {
        // A later showing changes only the title and the place, 50 pixels right of and below the
        // asking editor. The command entered earlier stays in the field.
        Position x = 0;
        Position y = 0;
        XtVaGetValues(editor.shell, XmNx, &x, XmNy, &y, nullptr);
        XtVaSetValues(table.printShell, XmNtitle, shown.c_str(), XmNx, x + 50, XmNy, y + 50, nullptr);
    } else {
        table.printShell = XtVaCreatePopupShell("printbox", topLevelShellWidgetClass, app.topLevel, XmNtitle,
                                                shown.c_str(), XmNiconName, "Print Select", XmNdeleteResponse,
                                                XmDO_NOTHING, nullptr);
        Add_Delete_Window_Handler(table.printShell, hideOnClose, nullptr);
        // Tied to the shell's popdown rather than to the buttons, as there are several ways to
        // hide the window.
        XtAddCallback(table.printShell, XmNpopdownCallback, unregisterOnPopdown, &app);
        const XmText label("Destination Printer:");
        const XmText command(app.printer);
        const XmText all("All Text");
        const XmText selected("Selected Text");
        table.printBox = XtVaCreateManagedWidget(
            "selection", xmSelectionBoxWidgetClass, table.printShell, XmNdialogType, XmDIALOG_PROMPT,
            XmNselectionLabelString, static_cast<XmString>(label), XmNtextString, static_cast<XmString>(command),
            XmNokLabelString, static_cast<XmString>(all), XmNapplyLabelString, static_cast<XmString>(selected),
            nullptr);
        // This button is unmanaged by default in a prompt box; its pointer is kept because its
        // sensitivity is set at each showing.
        table.printSelectedButton = XmSelectionBoxGetChild(table.printBox, XmDIALOG_APPLY_BUTTON);
        XtManageChild(table.printSelectedButton);
        XtAddCallback(table.printBox, XmNokCallback, printChosen, &app);
        XtAddCallback(table.printBox, XmNapplyCallback, printChosen, &app);
        XtAddCallback(table.printBox, XmNcancelCallback, printCancelled, &app);
        XtAddCallback(table.printBox, XmNhelpCallback, onHelp, &app);
    }
    XmTextPosition left = 0;
    XmTextPosition right = 0;
    // Selected Text is offered only for a selection of at least one character; equal ends count as
    // none. This is decided at the moment the window is shown.
    const bool selection = XmTextGetSelectionPosition(editor.text, &left, &right) && right > left;
    XtSetSensitive(table.printSelectedButton, selection ? True : False);
    XtPopup(table.printShell, XtGrabNone);
    raise(table.printShell);
    Register_Window(app, table.printShell);
}

void Print_Text(Application& app, const std::string& text, const std::string& entered) {
    // The entered command is kept in the application and so also serves later prints. An empty
    // entry keeps the one already there.
    if (!entered.empty()) app.printer = entered;
    const std::vector<std::string> words = commandWords(app.printer);
    const char* directory = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp. mkstemp replaces the six X's in place, which is
    // why path is not const; from then on it holds the real name.
    std::string path = std::string(directory != nullptr && *directory != '\0' ? directory : "/tmp") +
                       "/zarn-print-XXXXXX";
    if (words.empty()) {
        (void)Show_Message_Because(app, "No print command was given.", Msg::PrintingFailed);
        return;
    }
    const int fd = mkstemp(path.data());
    if (fd < 0) {
        (void)Show_Message_Because(app, path + ": " + std::strerror(errno), Msg::PrintingFailed);
        return;
    }
    const std::string data = text + "\n";
    bool written = true;
    int error = 0;
    // write may take fewer bytes than offered: if 4096 of 10000 go out, the next turn offers the
    // remaining 5904. An interrupted call is simply repeated. A result of 0 sets no errno, so EIO
    // stands in for it.
    for (std::size_t done = 0; written && done < data.size();) {
        const ssize_t put = write(fd, data.data() + done, data.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            written = false;
            error = put == 0 ? EIO : errno;
        } else {
            done += static_cast<std::size_t>(put);
        }
    }
    // Some file systems report a failed write only at close, so its result counts too. The
    // descriptor is closed in any case, and an earlier write error is not overwritten by a later
    // one.
    if (close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written) {
        unlink(path.c_str());
        (void)Show_Message_Because(app, path + ": " + std::strerror(error), Msg::PrintingFailed);
        return;
    }
    std::vector<std::string> arguments = words;
    // The file name becomes the last argument. It has to be added before the pointers are
    // collected, because a growing vector may move its strings.
    arguments.push_back(path);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    // argv holds pointers into arguments and ends with a null pointer, as exec requires. For "lpr
    // -P x" it is lpr, -P, x, the file and null.
    argv.push_back(nullptr);
    pid_t child = -1;
    // posix_spawnp looks the command up in PATH and returns the error number instead of setting
    // errno. When no child was started, the file has to be removed here.
    if (const int spawned = posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ); spawned != 0) {
        unlink(path.c_str());
        (void)Show_Message_Because(app, words.front() + ": " + std::strerror(spawned), Msg::PrintingFailed);
        return;
    }
    int status = 0;
    pid_t waited = -1;
    // Waits for the command to end, since the file it reads is removed right afterwards. A signal
    // that interrupts the wait only starts it again.
    do {
        waited = waitpid(child, &status, 0);
    } while (waited < 0 && errno == EINTR);
    unlink(path.c_str());
    // A command that ran but failed is reported: the user would otherwise
    // wait for a page that never comes.
    if (waited == child && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
        // A command ended by a signal has no exit status of its own, so it is reported the way
        // shells do it: signal 9 gives 128 + 9 = 137.
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        (void)Show_Message(app, Msg::CommandFailed, app.printer.c_str(), code);
    }
}

// Must run before the editor is freed, as printEditor would otherwise dangle. With the pointer
// null, printChosen hides the window and prints nothing.
void Forget_Editor_Search(Application& app, EditorWindow& editor) {
    EditorTable& table = Editor_Table(app);
    if (table.printEditor == &editor) table.printEditor = nullptr;
}

}  // namespace zarn::xgui
