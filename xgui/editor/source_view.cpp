// The "Show sources" window and the source panes of the browsers: loading a
// file with its line table, showing and highlighting lines, the status line,
// goto, detach and close.
#include "xgui/editor/source_view.h"

#include <Xm/CascadeB.h>
#include <Xm/Form.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/SelectioB.h>
#include <Xm/Separator.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "xgui/core/window_title.h"
#include "xgui/editor/text_lines.h"
#include "xgui/help/context_help.h"
#include "xgui/help/help_viewer.h"
#include "xgui/shell/application.h"
#include "xgui/shell/xm_text.h"
#include "zivid/formatted.h"
#include "zivid/trusted_open.h"

namespace zarn::xgui {
namespace {

// Callbacks receive the application as their client data, so each registration that relies on this
// must pass &app and nothing else.
Application& appOf(XtPointer clientData) { return *static_cast<Application*>(clientData); }

// The holder is made on first use, so callers may ask for it before a window was ever opened; they
// then find an empty current and no detached windows.
ShowWindows& showWindows(Application& app) {
    if (!app.showWindows) app.showWindows = std::make_unique<ShowWindows>();
    return *app.showWindows;
}

// XmTextGetString returns a copy that the caller must release with XtFree. The text is therefore
// copied into a std::string first, and a null result becomes an empty string.
std::string textOfView(const SourceView& view) {
    char* value = XmTextGetString(view.find.text);
    std::string text = value ? value : "";
    XtFree(value);
    return text;
}

void writeStatus(SourceView& view) {
    const std::string text = textOfView(view);
    const LineColumn place = Count_Line_Column(text, view.cursor);
    const std::string status = formatted("File: %s   Line: %ld/%ld   Char: %ld   %4.1f%%", view.path.c_str(),
                                         static_cast<long>(place.line), static_cast<long>(Last_Line_Index(view)),
                                         static_cast<long>(place.column), Percent_Of(view.cursor, text.size()));
    XmTextFieldSetString(view.status, const_cast<char*>(status.c_str()));
}

// Motif calls this before the cursor moves. The widget would still report the old position, so the
// new one is taken from newInsert in the call data.
void onMotion(Widget, XtPointer clientData, XtPointer callData) {
    auto& view = *static_cast<SourceView*>(clientData);
    view.cursor = static_cast<std::int32_t>(static_cast<XmTextVerifyCallbackStruct*>(callData)->newInsert);
    writeStatus(view);
}

// Here the change has already happened, so the widget itself can be asked for the insertion
// position. Replacing the whole text with XmTextSetString comes through here too.
void onChanged(Widget text, XtPointer clientData, XtPointer) {
    auto& view = *static_cast<SourceView*>(clientData);
    view.cursor = static_cast<std::int32_t>(XmTextGetInsertionPosition(text));
    writeStatus(view);
}

void onModify(Widget, XtPointer clientData, XtPointer) { writeStatus(*static_cast<SourceView*>(clientData)); }

// The status line and the text of a view, under its form.
void buildBody(SourceView& view, Widget above) {
    // The status line is made before the text because the text's bottom edge is attached to it. It
    // is neither editable nor reachable by keyboard traversal, which leaves the focus to the text.
    view.status = XtVaCreateManagedWidget("status", xmTextFieldWidgetClass, view.form, XmNeditable, False,
                                          XmNcursorPositionVisible, False, XmNtraversalOn, False, XmNbottomAttachment,
                                          XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                                          XmATTACH_FORM, nullptr);
    Arg args[4];
    Cardinal n = 0;
    XtSetArg(args[n], XmNeditMode, XmMULTI_LINE_EDIT); ++n;
    XtSetArg(args[n], XmNeditable, False); ++n;
    XtSetArg(args[n], XmNrows, 24); ++n;
    XtSetArg(args[n], XmNcolumns, 80); ++n;
    // XmCreateScrolledText returns the text widget, but the child of the form is the scrolled
    // window around it. That is why the attachments below are set on XtParent of the text; on the
    // text itself they would not place it in the form.
    view.find.text = XmCreateScrolledText(view.form, const_cast<char*>("showText"), args, n);
    // Without a widget above, as in a browser's pane, the text reaches the top of the form; in the
    // show window it starts below the menu bar.
    XtVaSetValues(XtParent(view.find.text), XmNtopAttachment, above ? XmATTACH_WIDGET : XmATTACH_FORM, XmNtopWidget,
                  above, XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, view.status, XmNleftAttachment,
                  XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
    XtManageChild(view.find.text);
    // All three callbacks hold the address of the view, so the view must stay at one place in
    // memory for as long as the text widget lives.
    XtAddCallback(view.find.text, XmNmodifyVerifyCallback, onModify, &view);
    XtAddCallback(view.find.text, XmNvalueChangedCallback, onChanged, &view);
    XtAddCallback(view.find.text, XmNmotionVerifyCallback, onMotion, &view);
    writeStatus(view);
}

// The text offset of a line of the table: line 0 and lines before the first
// are the start, lines past the table and the end entry the end of the text.
XmTextPosition offsetOfLine(const SourceView& view, std::int32_t line) {
    if (view.lineStarts.empty()) return 0;
    const std::int32_t last = Last_Line_Index(view);
    const std::int32_t index = std::clamp(line, 0, last);
    // The table's end entry is the text's length + 1, one more than the widget accepts as a
    // position, so the result is limited to the widget's last position. For "a\nb" the end entry
    // is 4 and the result is 3. The limit also holds when the widget's text ends early, at a NUL
    // byte in the file.
    const XmTextPosition length = XmTextGetLastPosition(view.find.text);
    return std::min<XmTextPosition>(view.lineStarts[static_cast<std::size_t>(index)], length);
}

// The parent of a menu item is its pulldown, where pulldownOf left the view as user data. Items
// placed in a pulldown without that data yield null, and menuActivated then does nothing.
SourceView* viewOfMenu(Widget item) {
    XtPointer data = nullptr;
    XtVaGetValues(XtParent(item), XmNuserData, &data, nullptr);
    return static_cast<SourceView*>(data);
}

// An Xt callback carries only one client pointer, so the application and the action travel
// together in this record. The view is not in it; it is found through the menu when the item is
// activated.
struct MenuAction {
    Application* app;
    void (*action)(Application&, SourceView&, Widget item);
};

// The view is looked up at each activation, and a detached window's menus still find their own
// view, since detaching moves the owning pointer and not the view itself.
void menuActivated(Widget item, XtPointer clientData, XtPointer) {
    auto* action = static_cast<MenuAction*>(clientData);
    if (SourceView* view = viewOfMenu(item)) action->action(*action->app, *view, item);
}

// The record belongs to its menu item. Being freed in the destroy callback, it outlives every
// activation of that item, including the one that closes the window.
void freeMenuAction(Widget, XtPointer clientData, XtPointer) { delete static_cast<MenuAction*>(clientData); }

// The action is a plain function pointer, so only lambdas without captures fit; whatever they need
// must come in through their parameters.
Widget menuItem(Application& app, Widget pulldown, const char* name,
                void (*action)(Application&, SourceView&, Widget item)) {
    Widget item = XtVaCreateManagedWidget(name, xmPushButtonWidgetClass, pulldown, nullptr);
    auto* record = new MenuAction{&app, action};
    XtAddCallback(item, XmNactivateCallback, menuActivated, record);
    XtAddCallback(item, XmNdestroyCallback, freeMenuAction, record);
    return item;
}

Widget pulldownOf(SourceView& view, Widget menuBar, const char* cascadeName, const char* name) {
    Widget pulldown = XmCreatePulldownMenu(menuBar, const_cast<char*>(name), nullptr, 0);
    // Each pulldown needs its own copy of the view pointer, because viewOfMenu looks no further up
    // than the item's direct parent.
    XtVaSetValues(pulldown, XmNuserData, &view, nullptr);
    Widget cascade =
        XtVaCreateManagedWidget(cascadeName, xmCascadeButtonWidgetClass, menuBar, XmNsubMenuId, pulldown, nullptr);
    // Motif sets the cascade named as the menu help widget apart at the end of the menu bar.
    if (std::string(cascadeName) == "help") XtVaSetValues(menuBar, XmNmenuHelpWidget, cascade, nullptr);
    return pulldown;
}

// Popping down leaves the widgets and the loaded text in place, so the window can be shown again
// without being rebuilt.
void hideShell(Widget shell, XtPointer, XtPointer) { XtPopdown(shell); }

// The counterpart of Register_Window in Show_Source. Hanging it on the popdown covers every way of
// hiding the window: the window manager, the close item and Hide_Show_Window.
void unregisterOnPopdown(Widget shell, XtPointer clientData, XtPointer) { Unregister_Window(appOf(clientData), shell); }

// A detached window's record goes with its window.
void forgetDetached(Widget shell, XtPointer clientData, XtPointer) {
    // The client data is the application, so the record is found by its shell. Erasing it frees
    // the view; Xt runs the destroy callbacks of children before those of their parent, so the
    // menu items and the text are already past theirs.
    auto& detached = showWindows(appOf(clientData)).detached;
    detached.erase(std::remove_if(detached.begin(), detached.end(),
                                  [&](const auto& view) { return view->shell == shell; }),
                   detached.end());
}

// The flag follows the shell's own popup and popdown callbacks, so no caller has to set it by hand
// and it stays right whichever path shows or hides the window.
void markShown(Widget, XtPointer clientData, XtPointer) { static_cast<SourceView*>(clientData)->shown = true; }
void markHidden(Widget, XtPointer clientData, XtPointer) { static_cast<SourceView*>(clientData)->shown = false; }

void promptAnswered(Widget box, XtPointer clientData, XtPointer callData) {
    Application& app = appOf(clientData);
    // The prompt goes away before the entry is judged, so a message about a wrong number does not
    // compete with it. The widget is kept for the next request.
    XtUnmanageChild(box);
    XtPointer data = nullptr;
    // The view comes from the prompt's user data, as the client data is already taken by the
    // application.
    XtVaGetValues(box, XmNuserData, &data, nullptr);
    if (data == nullptr) return;
    const std::string entry = textOf(static_cast<XmSelectionBoxCallbackStruct*>(callData)->value);
    Goto_View_Line(app, *static_cast<SourceView*>(data), entry);
}

// For panes only: their view is owned by the form widget, whereas show windows are owned by the
// unique pointers in ShowWindows and must not get this callback.
void freeView(Widget, XtPointer clientData, XtPointer) { delete static_cast<SourceView*>(clientData); }

}  // namespace

// Yields 0 for an empty table as well, which lets Goto_View_Line refuse every number when no text
// is loaded.
std::int32_t Last_Line_Index(const SourceView& view) {
    return view.lineStarts.empty() ? 0 : static_cast<std::int32_t>(view.lineStarts.size() - 1);
}

// Setting the insertion position triggers onMotion, which refreshes the cursor field and the
// status line, so neither is touched here. An empty table leaves the view as it is.
void Show_View_Line(SourceView& view, std::int32_t line) {
    if (view.lineStarts.empty()) return;
    const XmTextPosition at = offsetOfLine(view, line);
    XmTextSetTopCharacter(view.find.text, at);
    XmTextSetInsertionPosition(view.find.text, at);
}

// The table grows on demand and entries skipped on the way are filled with 0. Setting index 1 in
// an empty table thus also creates entry 0 with the value 0, which Load_Source_View relies on.
// Negative indexes are ignored.
void Set_Line_Start(SourceView& view, std::int32_t index, std::int32_t offset) {
    if (index < 0) return;
    const auto at = static_cast<std::size_t>(index);
    if (at >= view.lineStarts.size()) view.lineStarts.resize(at + 1, 0);
    view.lineStarts[at] = offset;
}

void Load_Source_View(Application& app, SourceView& view, const std::string& path) {
    // The table is emptied before anything can fail, so after an early return no offsets of the
    // previous file remain to be applied to the new text.
    view.lineStarts.clear();
    view.path = path;
    std::string text;
    // The one open-and-check step: a FIFO at the name is refused on the
    // descriptor, never waited on.
    const CheckedFile file = openCheckedFile(path, OpenRules{TrustedOwner::anyone, true, false});
    // A name that is not a regular file passes this test and is reported below as a reading error;
    // the other refusals are reported here as opening errors.
    if (!file && file.refusal != TrustRefusal::notRegular) {
        XmTextSetString(view.find.text, const_cast<char*>(""));
        (void)Show_Message(app, Msg::FileError, "opening", path.c_str());
        return;
    }
    bool readAll = static_cast<bool>(file);
    if (readAll) {
        // The buffer takes the size found when the file was opened. Bytes appended later are not
        // read, and a file that has become shorter ends the loop as a failure.
        text.resize(static_cast<std::size_t>(file.info.st_size));
        std::size_t done = 0;
        while (readAll && done < text.size()) {
            // One read may deliver fewer bytes than asked for, so the loop goes on from the count
            // done so far. An interrupted call is repeated; end of file before the expected size,
            // or any other error, clears readAll.
            const ssize_t got = read(file.fd.get(), text.data() + done, text.size() - done);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) readAll = false;
            else done += static_cast<std::size_t>(got);
        }
    }
    if (!readAll) {
        XmTextSetString(view.find.text, const_cast<char*>(""));
        (void)Show_Message(app, Msg::FileError, "reading", path.c_str());
        return;
    }
    // An empty file keeps an empty table, so showing a line or highlighting does nothing in it.
    // Otherwise the copy starts at entry 1, since Set_Line_Start supplies entry 0.
    if (!text.empty()) {
        const std::vector<std::int32_t> starts = Line_Starts(text);
        for (std::size_t i = 1; i < starts.size(); ++i)
            Set_Line_Start(view, static_cast<std::int32_t>(i), starts[i]);
    }
    // The table is complete before the text is set, because setting it runs onChanged, and the
    // status line written there reads the table.
    XmTextSetString(view.find.text, const_cast<char*>(text.c_str()));
    // The cursor field is set back explicitly and the status written once more, so that the line
    // shown belongs to the start of the new file.
    view.cursor = 0;
    writeStatus(view);
}

// The unique pointer guards the view only until the destroy callback is registered; from then on
// the form owns it. The caller gets a reference that is valid until the form is destroyed and must
// not delete it.
SourceView& Create_Source_View(Application&, Widget parent) {
    auto view = std::make_unique<SourceView>();
    view->form = XtVaCreateWidget("form", xmFormWidgetClass, parent, nullptr);
    view->find.owner = view->form;
    buildBody(*view, nullptr);
    XtAddCallback(view->form, XmNdestroyCallback, freeView, view.get());
    return *view.release();
}

// Replaces the current record, which frees the old one while its shell's callbacks would still
// point to it. Call it only when there is no current window, as Show_Source does.
SourceView& Create_Show_Window(Application& app) {
    ShowWindows& windows = showWindows(app);
    windows.current = std::make_unique<SourceView>();
    SourceView& view = *windows.current;
    // XmDO_NOTHING keeps Motif from destroying the shell when the window manager closes it. The
    // handler added next pops it down instead, so the record in ShowWindows keeps valid widgets.
    view.shell = XtVaCreatePopupShell("showShell", topLevelShellWidgetClass, app.topLevel, XmNiconName,
                                      "ZARN: Show sources", XmNdeleteResponse, XmDO_NOTHING, nullptr);
    Add_Delete_Window_Handler(view.shell, hideShell, nullptr);
    XtAddCallback(view.shell, XmNpopdownCallback, unregisterOnPopdown, &app);
    XtAddCallback(view.shell, XmNpopupCallback, markShown, &view);
    XtAddCallback(view.shell, XmNpopdownCallback, markHidden, &view);
    view.form = XtVaCreateManagedWidget("form", xmFormWidgetClass, view.shell, nullptr);
    view.find.owner = view.shell;

    Widget menuBar = XmCreateMenuBar(view.form, const_cast<char*>("menuBar"), nullptr, 0);
    XtVaSetValues(menuBar, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                  XmATTACH_FORM, nullptr);
    Widget file = pulldownOf(view, menuBar, "file", "filePullDown");
    view.detachItem = menuItem(app, file, "detach", [](Application& a, SourceView& v, Widget) {
        Detach_Show_Window(a, v);
    });
    XtVaCreateManagedWidget("separator", xmSeparatorWidgetClass, file, nullptr);
    menuItem(app, file, "close", [](Application& a, SourceView& v, Widget) { Close_Source_Window(a, v); });
    Widget search = pulldownOf(view, menuBar, "search", "searchPullDown");
    menuItem(app, search, "search", [](Application& a, SourceView& v, Widget) { Show_Find_Dialog(a, v.find); });
    view.find.againItem =
        menuItem(app, search, "again", [](Application& a, SourceView& v, Widget) { Find_Again(a, v.find); });
    // A new window has no earlier search to repeat, so the item starts insensitive.
    XtSetSensitive(view.find.againItem, False);
    menuItem(app, search, "goto", [](Application& a, SourceView& v, Widget) { Ask_View_Line(a, v); });
    Widget help = pulldownOf(view, menuBar, "help", "helpPullDown");
    menuItem(app, help, "context", [](Application& a, SourceView& v, Widget) { Context_Help(a, v.shell); });
    menuItem(app, help, "help", [](Application& a, SourceView&, Widget) { Help_Callback(a, "ZARN Show sources"); });
    XtManageChild(menuBar);
    // The body comes after the menu bar because the text is attached below it.
    buildBody(view, menuBar);
    return view;
}

// The line is set before the window is popped up, so it appears at the right place. Raising must
// come after XtPopup, which realizes the shell; before that there is no X window to raise. When
// the path is unchanged, the loaded text is used again without looking at the file.
void Show_Source(Application& app, const std::string& path, std::int32_t line) {
    ShowWindows& windows = showWindows(app);
    if (!windows.current) Create_Show_Window(app);
    SourceView& view = *windows.current;
    if (path != view.path) Load_Source_View(app, view, path);
    Show_View_Line(view, line);
    XtPopup(view.shell, XtGrabNone);
    Register_Window(app, view.shell);
    XRaiseWindow(XtDisplay(view.shell), XtWindow(view.shell));
}

void Highlight_Source_View(SourceView& view, const std::vector<LineRange>& ranges) {
    if (view.lineStarts.empty()) return;
    const XmTextPosition length = XmTextGetLastPosition(view.find.text);
    // The old highlighting is cleared across the whole text first, since the new ranges need not
    // cover it.
    XmTextSetHighlight(view.find.text, 0, length, XmHIGHLIGHT_NORMAL);
    if (ranges.empty()) return;
    XmTextSetInsertionPosition(view.find.text, offsetOfLine(view, ranges.front().first));
    for (const LineRange& range : ranges) {
        const XmTextPosition from = offsetOfLine(view, range.first);
        const XmTextPosition to = offsetOfLine(view, range.last + 1);
        if (to > from) XmTextSetHighlight(view.find.text, from, to, XmHIGHLIGHT_SELECTED);
    }
}

// Works on a hidden current window too, but does not create one; detached windows keep their
// highlighting.
void Highlight_Source(Application& app, const std::vector<LineRange>& ranges) {
    ShowWindows& windows = showWindows(app);
    if (windows.current) Highlight_Source_View(*windows.current, ranges);
}

bool Is_Show_Window_Open(Application& app) {
    ShowWindows& windows = showWindows(app);
    return windows.current && windows.current->shown;
}

void Hide_Show_Window(Application& app) {
    if (Is_Show_Window_Open(app)) XtPopdown(showWindows(app).current->shell);
}

// Only the current window can be detached. The destroy callback is added at this point because
// only detached windows are destroyed on closing. Moving the pointer leaves current empty, which
// makes the next Show_Source build a new window, and the view keeps its address for the callbacks
// that hold it.
void Detach_Show_Window(Application& app, SourceView& view) {
    ShowWindows& windows = showWindows(app);
    if (windows.current.get() != &view) return;
    XtSetSensitive(view.detachItem, False);
    XtAddCallback(view.shell, XmNdestroyCallback, forgetDetached, &app);
    windows.detached.push_back(std::move(windows.current));
}

void Close_Source_Window(Application& app, SourceView& view) {
    // Popping down first runs the popdown callbacks, which take the window off the register before
    // it may be destroyed. As this is called from a menu item, Xt puts off the actual destruction
    // until the event has been dispatched, so the view stays valid until the action returns.
    XtPopdown(view.shell);
    // A detached window goes for good; its record with it (forgetDetached).
    if (showWindows(app).current.get() != &view) XtDestroyWidget(view.shell);
}

// Needs a view with a shell, as the prompt is created under it. The prompt is built once and then
// reused, so the callbacks are added only once, while title, label and the emptied entry are set
// on every call.
void Ask_View_Line(Application& app, SourceView& view) {
    if (view.prompt == nullptr) {
        view.prompt = XmCreatePromptDialog(view.shell, const_cast<char*>("prompt"), nullptr, 0);
        XtVaSetValues(view.prompt, XmNuserData, &view, nullptr);
        XtAddCallback(view.prompt, XmNokCallback, promptAnswered, &app);
        XtAddCallback(view.prompt, XmNhelpCallback, Widget_Help_Callback, &app);
    }
    const XmText title(Window_Title("Goto line number"));
    const XmText label("Enter Line Number:");
    const XmText empty("");
    XtVaSetValues(view.prompt, XmNdialogTitle, static_cast<XmString>(title), XmNselectionLabelString,
                  static_cast<XmString>(label), XmNtextString, static_cast<XmString>(empty), nullptr);
    XtManageChild(view.prompt);
    // The prompt widget sits inside a dialog shell of its own, and that parent's window is the one
    // to raise.
    XRaiseWindow(XtDisplay(view.prompt), XtWindow(XtParent(view.prompt)));
}

void Goto_View_Line(Application& app, SourceView& view, const std::string& entry) {
    const long line = Leading_Number(entry);
    if (line < 1 || line > Last_Line_Index(view)) {
        (void)Show_Message(app, Msg::Invalid, "Line Number");
        return;
    }
    Show_View_Line(view, static_cast<std::int32_t>(line));
}

}  // namespace zarn::xgui
