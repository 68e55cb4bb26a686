// The help viewer: the topics of xzarn.hlp found through xzarn.ndx, the one
// help window with its history, links and related topics, the Help menu,
// and small callbacks that the dialogs share.
#include "xgui/help/help_viewer.h"

#include <Xm/CascadeB.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/PanedW.h>
#include <Xm/PushB.h>
#include <Xm/PushBG.h>
#include <Xm/RowColumn.h>
#include <Xm/SashP.h>
#include <Xm/ScrolledW.h>
#include <Xm/Separator.h>

#include <algorithm>

#include "xgui/core/window_title.h"
#include "xgui/help/context_help.h"
#include "xgui/help/help_file.h"
#include "xgui/help/hyper.h"
#include "xgui/shell/application.h"
#include "xgui/shell/xm_text.h"

namespace zarn::xgui {
namespace {

// Runs a single help window whose widgets, history and current links live in the Application's
// HelpViewerState. Menu items and outside callers enter through Show_Help, which looks the key up
// in the index; the window's own buttons, list and links call Get_Help directly. Get_Help turns a
// request into a byte offset, reads the topic, has Show_Help_Window fill the widgets and only then
// updates the history. The window is built when there is first something to show, and a null shell
// is the sign that it must be built. Done and the window manager's Close only pop it down.
enum class HelpHow { Related = 0, Top = 1, Previous = 2, KeyOffset = 3, Link = 4 };

// What a request carries: the related topic's 1-based position, or the text
// of an activated link. fresh: the window is about to be made.
struct HelpRequest {
    HelpHow how;
    int position = 0;
    std::string link{};
    bool fresh = false;
};

// Motif copies the label string it is given, so the local one need only last through the call.
void setLabel(Widget label, const std::string& text) {
    const XmText string(text);
    XtVaSetValues(label, XmNlabelString, static_cast<XmString>(string), nullptr);
}

bool isDefaultLooking(Widget button) {
    // The resource is a Dimension, and XtVaGetValues writes exactly that size through the pointer,
    // so the variable must have this type.
    Dimension shown = 0;
    XtVaGetValues(button, XmNshowAsDefault, &shown, nullptr);
    return shown != 0;
}

void Get_Help(Application& app, const HelpRequest& request);

// Runs on each popdown of the shell, so Done and the window manager's Close both unregister the
// window without doing so themselves.
void unregisterOnPopdown(Widget shell, XtPointer clientData, XtPointer) {
    Unregister_Window(*static_cast<Application*>(clientData), shell);
}

void closeByWindowManager(Widget, XtPointer clientData, XtPointer) {
    XtPopdown(static_cast<Application*>(clientData)->helpViewer.shell);
}

// Stretches the widget across the form and hangs it under above, or at the form's top edge when
// above is null. Returns the widget so that a creation call can be wrapped.
Widget attachedBelow(Widget widget, Widget above) {
    XtVaSetValues(widget, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
    if (above == nullptr)
        XtVaSetValues(widget, XmNtopAttachment, XmATTACH_FORM, nullptr);
    else
        XtVaSetValues(widget, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, above, nullptr);
    return widget;
}

void buildWindow(Application& app) {
    HelpViewerState& viewer = app.helpViewer;
    const std::string name = viewer.windowTitle.empty() ? "Help" : viewer.windowTitle;
    // XmDO_NOTHING matters: by default Motif would destroy the shell on Close, and the widget
    // pointers kept in the viewer state would dangle.
    viewer.shell = XtVaCreatePopupShell(name.c_str(), topLevelShellWidgetClass, app.topLevel, XmNtitle,
                                        Window_Title(name).c_str(), XmNdeleteResponse, XmDO_NOTHING,
                                        XmNallowShellResize, True, nullptr);
    // The window manager's Close is Done: the window hides and keeps its
    // history, so the next topic opens it again.
    Add_Delete_Window_Handler(viewer.shell, closeByWindowManager, &app);
    XtAddCallback(viewer.shell, XtNpopdownCallback, unregisterOnPopdown, &app);
    // The containers are created unmanaged and managed once their children are in place, so the
    // geometry is not worked out anew for each child.
    Widget pane = XtVaCreateWidget("pane", xmPanedWindowWidgetClass, viewer.shell, nullptr);

    Widget form = XtVaCreateWidget("form", xmFormWidgetClass, pane, XmNpaneMinimum, 400, nullptr);
    viewer.title = attachedBelow(XtVaCreateManagedWidget("label", xmLabelWidgetClass, form, nullptr), nullptr);
    Widget topSeparator =
        attachedBelow(XtVaCreateManagedWidget("separator", xmSeparatorWidgetClass, form, nullptr), viewer.title);
    // From the bottom up: the related list, its label between separators.
    Arg listArgs[1];
    XtSetArg(listArgs[0], XmNvisibleItemCount, 5);
    viewer.list = XmCreateScrolledList(form, const_cast<char*>("list"), listArgs, 1);
    XtManageChild(viewer.list);
    // XmCreateScrolledList returns the list, but the form's child is the scrolled window around
    // it, so the attachments go on the parent.
    Widget listWindow = XtParent(viewer.list);
    XtVaSetValues(listWindow, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                  XmNbottomAttachment, XmATTACH_FORM, nullptr);
    Widget listSeparator = XtVaCreateManagedWidget("separator", xmSeparatorWidgetClass, form, XmNleftAttachment,
                                                   XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                                                   XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget,
                                                   listWindow, nullptr);
    Widget relatedLabel = XtVaCreateManagedWidget("relatedLabel", xmLabelWidgetClass, form, XmNleftAttachment,
                                                  XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                                                  XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget,
                                                  listSeparator, nullptr);
    Widget textSeparator = XtVaCreateManagedWidget("separator", xmSeparatorWidgetClass, form, XmNleftAttachment,
                                                   XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                                                   XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget,
                                                   relatedLabel, nullptr);
    // Attached on all four sides between the separators above and below, so the text area takes up
    // the height gained when the window grows.
    Widget scrolled = XtVaCreateManagedWidget(
        "scrollw", xmScrolledWindowWidgetClass, form, XmNscrollingPolicy, XmAUTOMATIC, XmNwidth, 500, XmNheight,
        300, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, topSeparator, XmNleftAttachment, XmATTACH_FORM,
        XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, textSeparator,
        nullptr);
    Arg textArgs[2];
    // These must be the characters readTopic puts around link names, or the widget would not
    // recognize the links.
    XtSetArg(textArgs[0], const_cast<char*>(kHyperStartHighlight), helpfile::kLinkStart);
    XtSetArg(textArgs[1], const_cast<char*>(kHyperEndHighlight), helpfile::kLinkEnd);
    viewer.text = Create_Hyper_Widget(scrolled, "help_text", textArgs, 2);
    XtManageChild(viewer.text);
    XtManageChild(form);

    // With five fractions the buttons take the first, third and fifth, which leaves a gap of one
    // button's width between them.
    Widget actions = XtVaCreateWidget("action_form", xmFormWidgetClass, pane, XmNfractionBase, 5, nullptr);
    auto button = [&](const char* buttonName, int left, int right) {
        return XtVaCreateManagedWidget(buttonName, xmPushButtonWidgetClass, actions, XmNtopAttachment,
                                       XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, XmNleftAttachment,
                                       XmATTACH_POSITION, XmNleftPosition, left, XmNrightAttachment,
                                       XmATTACH_POSITION, XmNrightPosition, right, nullptr);
    };
    viewer.top = button("Top", 0, 1);
    viewer.previous = button("Previous", 2, 3);
    viewer.done = button("Done", 4, 5);
    XtVaSetValues(actions, XmNdefaultButton, viewer.done, nullptr);
    XtManageChild(actions);
    Dimension height = 0;
    XtVaGetValues(viewer.done, XmNheight, &height, nullptr);
    // Equal minimum and maximum fix the height of the button pane, so extra height goes to the
    // pane above.
    XtVaSetValues(actions, XmNpaneMinimum, height, XmNpaneMaximum, height, nullptr);
    XtManageChild(pane);

    // The sashes are for the pointer; the keyboard moves between the buttons and the list.
    WidgetList children = nullptr;
    Cardinal count = 0;
    // The array belongs to the paned window and must not be freed. It holds the sashes beside the
    // two forms, hence the test on each child.
    XtVaGetValues(pane, XmNchildren, &children, XmNnumChildren, &count, nullptr);
    for (Cardinal i = 0; i < count; ++i)
        if (XmIsSash(children[i])) XtVaSetValues(children[i], XmNtraversalOn, False, nullptr);

    // The actions hold a reference to the Application, which must therefore outlive the window;
    // the viewer state is looked up when the action runs.
    Add_Action(app, viewer.top, XmNactivateCallback, [&app](XtPointer) { Get_Help(app, {HelpHow::Top}); });
    Add_Action(app, viewer.previous, XmNactivateCallback,
               [&app](XtPointer) { Get_Help(app, {HelpHow::Previous}); });
    Add_Action(app, viewer.done, XmNactivateCallback, [&app](XtPointer) { XtPopdown(app.helpViewer.shell); });
    // Moves the default look to the button being armed; the button is captured by value because
    // the loop variable is gone when the action runs.
    for (Widget armed : {viewer.top, viewer.previous, viewer.done})
        Add_Action(app, armed, XmNarmCallback, [&app, armed](XtPointer) {
            const HelpViewerState& v = app.helpViewer;
            Arm_Default_Button(armed, {v.top, v.previous, v.done});
        });
    Add_Action(app, viewer.list, XmNdefaultActionCallback, [&app](XtPointer callData) {
        // Motif counts list positions from 1, as HelpRequest does; Get_Help subtracts the 1.
        Get_Help(app, {HelpHow::Related, static_cast<XmListCallbackStruct*>(callData)->item_position});
    });
    Add_Action(app, viewer.text, kHyperActivateCallback, [&app](XtPointer callData) {
        const auto* call = static_cast<HyperCallbackStruct*>(callData);
        // The length comes with the text, so it is used in place of a search for a terminator. The
        // copy also keeps the link's name independent of the widget, whose text is replaced while
        // the request is served.
        Get_Help(app, {HelpHow::Link, 0, std::string(call->text, static_cast<std::size_t>(call->length))});
    });
}

// Fills the window, making it on first use.
void Show_Help_Window(Application& app, const std::string& title, const std::string* text,
                      const std::vector<std::string>& related, bool topEnabled, bool previousEnabled) {
    HelpViewerState& viewer = app.helpViewer;
    if (viewer.shell == nullptr) {
        buildWindow(app);
        // Only a new window is popped up here. One that exists but is hidden stays hidden until
        // Show_Help pops it up.
        XtPopup(viewer.shell, XtGrabNone);
        Register_Window(app, viewer.shell);
    }
    for (auto [button, enabled] : {std::pair{viewer.top, topEnabled}, std::pair{viewer.previous, previousEnabled}}) {
        // Must come before the button is made insensitive: otherwise the default look would stay
        // on a button that cannot be pressed. It passes to Done, which is not disabled here.
        if (!enabled && isDefaultLooking(button)) Arm_Default_Button(viewer.done, {viewer.top, viewer.previous, viewer.done});
        XtSetSensitive(button, enabled ? True : False);
    }
    setLabel(viewer.title, title);
    if (text != nullptr) Set_Hyper_Text(viewer.text, *text);
    XmListDeleteAllItems(viewer.list);
    for (const std::string& name : related) {
        const XmText item(name);
        // Position 0 appends at the end, so list positions follow the order of viewer.related, on
        // which the Related request relies.
        XmListAddItemUnselected(viewer.list, item, 0);
    }
    // False keeps the list from calling its selection callbacks for a selection the program makes.
    if (!related.empty()) XmListSelectPos(viewer.list, 1, False);
    XmProcessTraversal(viewer.list, XmTRAVERSE_CURRENT);
}

long linkOffset(const HelpViewerState& viewer, const std::string& text) {
    // The link of exactly this text; else, as the index does, the first
    // whose name begins with it.
    for (const auto& link : viewer.links)
        if (link.name == text) return link.offset;
    for (const auto& link : viewer.links)
        if (link.name.compare(0, text.size(), text) == 0) return link.offset;
    // No offset in use is negative, so -1 can mean that no link matches; Get_Help then leaves the
    // window as it is.
    return -1;
}

// Requests that cannot be served return before the state is touched. An offset out of range or a
// corrupted topic gives a message and keeps the current topic and history; a missing file still
// shows the window, with a notice as title and no text.
void Get_Help(Application& app, const HelpRequest& request) {
    HelpViewerState& viewer = app.helpViewer;
    long offset = helpfile::kTopOffset;
    std::size_t dropFromHistory = 0;
    if (request.fresh) {
        // A window dropped by Drop_Help_Window leaves its history, links and related topics
        // behind; they must not carry over into the new one.
        if (viewer.shell == nullptr) {
            viewer.history.clear();
            viewer.links.clear();
            viewer.related.clear();
        }
        if (request.how == HelpHow::KeyOffset && viewer.keyOffset > 1) offset = viewer.keyOffset;
    } else {
        switch (request.how) {
            case HelpHow::Related:
                if (request.position < 1 || static_cast<std::size_t>(request.position) > viewer.related.size())
                    return;
                // The list shows viewer.related in the same order, so the position is an index
                // into it once the range has been checked.
                offset = viewer.related[static_cast<std::size_t>(request.position) - 1].second;
                break;
            case HelpHow::Top: break;
            case HelpHow::Previous:
                if (viewer.history.size() < 2) {
                    (void)Show_Message(app, Msg::HelpOffsetOutOfRange);
                    return;
                }
                // The topic shown and the one before it go; the one before
                // comes back as the topic shown.
                offset = viewer.history[1];
                // With a history of 900, 2, Previous takes offset 2 and drops both entries; the
                // push at the end puts 2 back, so the history is just 2.
                dropFromHistory = 2;
                break;
            case HelpHow::KeyOffset:
                // Topics start at 2, so a smaller value, such as the initial -1 or the 0 of a
                // field without digits, falls back to the contents.
                if (viewer.keyOffset > 1) offset = viewer.keyOffset;
                break;
            case HelpHow::Link:
                offset = linkOffset(viewer, request.link);
                if (offset < 0) return;
                break;
        }
    }
    const bool topEnabled = offset != helpfile::kTopOffset;
    // Looks ahead to the history after this request: what remains after the drop lies behind the
    // new topic. For the first topic nothing remains, and Previous is disabled.
    const bool previousEnabled = viewer.history.size() > dropFromHistory;

    helpfile::Topic topic;
    switch (helpfile::readTopic(viewer.helpPath, offset, topic)) {
        case helpfile::ReadStatus::NoFile: {
            const std::string none;
            viewer.links.clear();
            viewer.related.clear();
            Show_Help_Window(app, "Help File Not Found!", &none, {}, false, false);
            return;
        }
        case helpfile::ReadStatus::OffsetOutOfRange: (void)Show_Message(app, Msg::HelpOffsetOutOfRange); return;
        case helpfile::ReadStatus::Corrupted: (void)Show_Message(app, Msg::CorruptedHelpFile); return;
        case helpfile::ReadStatus::Ok: break;
    }
    // Replaced only after a successful read, so that the links and related topics always belong to
    // the text on display.
    viewer.links.clear();
    for (auto& link : topic.links) viewer.links.push_back({std::move(link.name), link.offset});
    viewer.related = std::move(topic.related);
    std::vector<std::string> names;
    for (const auto& entry : viewer.related) names.push_back(entry.first);
    Show_Help_Window(app, topic.title, &topic.text, names, topEnabled, previousEnabled);

    // The history changes last, so a failed Previous loses no entry. min keeps the erase within
    // the deque.
    viewer.history.erase(viewer.history.begin(),
                         viewer.history.begin() + static_cast<long>(std::min(dropFromHistory, viewer.history.size())));
    viewer.history.push_front(offset);
    // One entry is added per request, so removing one is enough to keep the limit: the topic shown
    // and up to ten before it.
    if (viewer.history.size() > HelpViewerState::kHistory) viewer.history.pop_back();
}

}  // namespace

void Help_Callback(Application& app, const std::string& key) {
    Show_Help(app, "Help", "xzarn.hlp", "xzarn.ndx", key);
}

void Show_Help(Application& app, const std::string& title, const std::string& helpName, const std::string& indexName,
               const std::string& key) {
    HelpViewerState& viewer = app.helpViewer;
    // The names are joined to installDir as they stand, with no separator added.
    viewer.helpPath = app.installDir + helpName;
    bool tried = false;
    if (!indexName.empty() && !key.empty()) {
        // When the key is not found, an existing window keeps its topic and is only raised;
        // without a window, the contents are opened further down.
        if (const auto offset = helpfile::findIndexOffset(app.installDir + indexName, key)) {
            viewer.keyOffset = *offset;
            if (viewer.shell != nullptr) {
                Get_Help(app, {HelpHow::KeyOffset});
            } else {
                viewer.windowTitle = title;
                // Opens the contents first, which makes the history 2; a key at 900 then makes it
                // 900, 2. A key that leads to the contents itself is not requested again, which
                // would enter it twice.
                Get_Help(app, {HelpHow::Top, 0, {}, true});
                viewer.windowTitle.clear();
                tried = true;
                // Shown after the top topic, so that Previous leads there.
                if (viewer.shell != nullptr && *offset != helpfile::kTopOffset) Get_Help(app, {HelpHow::KeyOffset});
            }
        }
    }
    // tried stops a second attempt, and with it a second message, when the contents have just
    // failed to open.
    if (viewer.shell == nullptr && !tried) {
        viewer.windowTitle = title;
        Get_Help(app, {HelpHow::Top, 0, {}, true});
        viewer.windowTitle.clear();
    }
    // Still null when the contents could not be read and only a message was shown.
    if (viewer.shell == nullptr) return;
    // Brings back a window hidden by Done, and must precede XRaiseWindow, which needs a realized
    // window. Registration is repeated because the popdown removed it.
    XtPopup(viewer.shell, XtGrabNone);
    Register_Window(app, viewer.shell);
    XRaiseWindow(XtDisplay(viewer.shell), XtWindow(viewer.shell));
    // The window outlives the request it was made for, so its title is set for each new caller.
    XtVaSetValues(viewer.shell, XmNtitle, Window_Title(title.empty() ? "Help" : title).c_str(), nullptr);
    int items = 0;
    XtVaGetValues(viewer.list, XmNitemCount, &items, nullptr);
    if (items > 0) XmProcessTraversal(viewer.list, XmTRAVERSE_CURRENT);
}

// Destroys the window unless the Motif window manager is running. The pointers are cleared because
// a null shell is what makes the next request build a new window.
void Drop_Help_Window(Application& app) {
    HelpViewerState& viewer = app.helpViewer;
    if (viewer.shell == nullptr || XmIsMotifWMRunning(viewer.shell)) return;
    XtDestroyWidget(viewer.shell);
    viewer.shell = viewer.title = viewer.text = viewer.list = nullptr;
    viewer.top = viewer.previous = viewer.done = nullptr;
}

void Create_Help_Menu(Application& app, Widget menuBar) {
    Widget pulldown = XmCreatePulldownMenu(menuBar, const_cast<char*>("helpPullDown"), nullptr, 0);
    // The pulldown has to exist before its cascade button, which takes it as submenu;
    // XmNmenuHelpWidget then sets the button apart at the end of the menu bar.
    Widget cascade =
        XtVaCreateManagedWidget("help", xmCascadeButtonWidgetClass, menuBar, XmNsubMenuId, pulldown, nullptr);
    XtVaSetValues(menuBar, XmNmenuHelpWidget, cascade, nullptr);
    Widget context = XtVaCreateManagedWidget("context", xmPushButtonGadgetClass, pulldown, nullptr);
    // The item passes itself, because Context_Help finds the window to pick from by way of the
    // widget it is given.
    Add_Action(app, context, XmNactivateCallback, [&app, context](XtPointer) { Context_Help(app, context); });
    Widget contents = XtVaCreateManagedWidget("contents", xmPushButtonGadgetClass, pulldown, nullptr);
    // The key must match the beginning of an index line exactly, including case; a topic's title
    // serves, since titles are indexed as keys.
    Add_Action(app, contents, XmNactivateCallback, [&app](XtPointer) { Help_Callback(app, "ZARN Help Contents"); });
    Widget index = XtVaCreateManagedWidget("index", xmPushButtonGadgetClass, pulldown, nullptr);
    Add_Action(app, index, XmNactivateCallback, [&app](XtPointer) { Help_Callback(app, "ZARN Index"); });
}

// The widget to hide comes as client data and need not be the one that calls.
void Unmanage_Callback(Widget, XtPointer clientData, XtPointer) { XtUnmanageChild(static_cast<Widget>(clientData)); }

// Sets the look on the whole group, so at most the armed button shows as default; if armed is not
// in the group, none does.
void Arm_Default_Button(Widget armed, const std::vector<Widget>& buttons) {
    for (Widget button : buttons)
        XtVaSetValues(button, XmNshowAsDefault, static_cast<Dimension>(button == armed ? 1 : 0), nullptr);
}

// Case matters. An empty text holds nothing, not even the empty pattern, which is found in a text
// of one character or more.
bool Contains_Text(const std::string& text, const std::string& pattern) {
    return !text.empty() && text.find(pattern) != std::string::npos;
}

}  // namespace zarn::xgui
