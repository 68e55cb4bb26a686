// The profile line of the work area and the profile browser: a modal dialog
// that walks the GUI's copy of the profile tree level by level and chooses a
// profile for the project, with its tools.
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/TextF.h>

#include "xgui/core/switches.h"
#include "xgui/help/context_help.h"
#include "xgui/shell/application.h"
#include "xgui/shell/xm_text.h"
#include "xgui/shell/standins.h"
#include "zivid/funstd.h"

namespace zarn::xgui {
namespace {

// The work area's profile line and browse button, when the work area has them.
Widget workAreaWidget(Application& app, const char* name) {
    // The leading "*" is a loose binding, so the widget is found at any depth below the main
    // window. The result is null before the main window exists and when it holds no such widget,
    // so callers test it.
    return app.mainWindow == nullptr ? nullptr : XtNameToWidget(app.mainWindow, (std::string("*") + name).c_str());
}

void showProfileLine(Application& app, const std::string& text) {
    if (Widget line = workAreaWidget(app, "projFun")) XmTextFieldSetString(line, const_cast<char*>(text.c_str()));
}

void setBrowseSensitive(Application& app, bool sensitive) {
    if (Widget browse = workAreaWidget(app, "funBrowse")) XtSetSensitive(browse, sensitive ? True : False);
}

void setLabel(Widget label, const std::string& text) {
    const XmText string(text);
    XtVaSetValues(label, XmNlabelString, static_cast<XmString>(string), nullptr);
}

// The pointer leads into the level's own children, so it must not be used once the tree is closed.
// An empty level gives null even for index 0, since 0 >= 0 holds.
ProfileNode* selectedNode(ProfileBrowserState& browser) {
    if (browser.level == nullptr || browser.index < 0 ||
        static_cast<std::size_t>(browser.index) >= browser.level->children.size())
        return nullptr;
    return &browser.level->children[static_cast<std::size_t>(browser.index)];
}

// The font tag each kind of entry is drawn with (the fonts are resources).
const char* fontTagOf(ProfileKind kind) {
    switch (kind) {
        case ProfileKind::Unavailable: return "dis";
        case ProfileKind::Group: return "charset";
        case ProfileKind::Profile: return "ena";
    }
    return "charset";
}

// Rebuilds the list from the level and index already stored in the browser state; the level must
// not be null. Rows keep the order of the children, so a row's position maps straight back to an
// index.
void Fill_Profile_List(Application& app) {
    ProfileBrowserState& browser = app.profileBrowser;
    XmListDeleteAllItems(browser.list);
    for (const ProfileNode& child : browser.level->children) {
        XmString item = XmStringCreate(const_cast<char*>(child.name.c_str()), const_cast<char*>(fontTagOf(child.kind)));
        // Position 0 appends at the end, which keeps the rows in the order of the children.
        XmListAddItemUnselected(browser.list, item, 0);
        // The list keeps its own copy of the item, so this one is freed on each pass.
        XmStringFree(item);
    }
    XtSetSensitive(browser.up, browser.level->parent != nullptr ? True : False);
    // Motif counts list positions from 1, so index 2 is position 3. False suppresses the selection
    // callback, which is why Profile_Selected is called directly below to bring labels and buttons
    // up to date.
    XmListSelectPos(browser.list, browser.index + 1, False);
    XmListSetKbdItemPos(browser.list, browser.index + 1);
    Profile_Selected(app, browser.index);
}

// Shows `level` with its entry at `index` selected.
void showLevel(Application& app, ProfileNode* level, int index) {
    // Both fields are set before the fill, which reads them rather than taking arguments.
    app.profileBrowser.level = level;
    app.profileBrowser.index = index;
    Fill_Profile_List(app);
}

// Pointer subtraction gives the index, so the node must be the very element stored in its parent's
// children, never a copy. The third child gives 2; a root gives 0.
int indexInParent(const ProfileNode& node) {
    if (node.parent == nullptr) return 0;
    return static_cast<int>(&node - node.parent->children.data());
}

// Runs once, on the first opening; later openings reuse the widgets. The callbacks hold the
// application by reference, so it must outlive the dialog, which is left unmanaged here.
void createBrowser(Application& app) {
    ProfileBrowserState& browser = app.profileBrowser;
    browser.dialog = Create_Button_Dialog(app.topLevel, "funBrowser", XmDIALOG_FULL_APPLICATION_MODAL, "Close");
    browser.up = XtVaCreateManagedWidget("up", xmPushButtonWidgetClass, browser.dialog, nullptr);
    browser.down = XtVaCreateManagedWidget("down", xmPushButtonWidgetClass, browser.dialog, nullptr);
    Widget rc = XtVaCreateManagedWidget("rc", xmRowColumnWidgetClass, browser.dialog, XmNorientation, XmVERTICAL,
                                        nullptr);
    browser.currentPath = XtVaCreateManagedWidget("currentPath", xmLabelWidgetClass, rc, XmNalignment,
                                                  XmALIGNMENT_BEGINNING, nullptr);
    browser.comment = XtVaCreateManagedWidget("comment", xmLabelWidgetClass, rc, XmNalignment,
                                              XmALIGNMENT_BEGINNING, nullptr);
    Arg listArgs[2];
    XtSetArg(listArgs[0], XmNvisibleItemCount, 5);
    XtSetArg(listArgs[1], XmNselectionPolicy, XmBROWSE_SELECT);
    browser.list = XmCreateScrolledList(rc, const_cast<char*>("list"), listArgs, 2);
    XtManageChild(browser.list);

    Add_Action(app, browser.dialog, XmNokCallback, [&app](XtPointer) { Choose_Profile(app); });
    Add_Action(app, browser.dialog, XmNcancelCallback, [&app](XtPointer) { Close_Profile_Browser(app); });
    Add_Action(app, browser.dialog, XmNhelpCallback,
               [&app](XtPointer) { Show_Widget_Help(app, app.profileBrowser.dialog); });
    Add_Action(app, browser.up, XmNactivateCallback, [&app](XtPointer) { Profile_Up(app); });
    Add_Action(app, browser.down, XmNactivateCallback, [&app](XtPointer) { Profile_Down(app); });
    Add_Action(app, browser.list, XmNbrowseSelectionCallback, [&app](XtPointer callData) {
        // Motif's position starts at 1 and the children at 0, so the first row arrives as 1 and
        // becomes 0.
        Profile_Selected(app, static_cast<XmListCallbackStruct*>(callData)->item_position - 1);
    });
    Add_Action(app, browser.list, XmNdefaultActionCallback, [&app](XtPointer callData) {
        // The double-clicked row is made the selection first, because Profile_Down takes its node
        // from the stored index.
        Profile_Selected(app, static_cast<XmListCallbackStruct*>(callData)->item_position - 1);
        Profile_Down(app);
    });
}

}  // namespace

// A template dialog makes only the buttons it is given labels or callbacks for, so the three
// labels are what create OK, Cancel and Help. The caller adds the callbacks and manages the
// dialog.
Widget Create_Button_Dialog(Widget parent, const char* name, unsigned char modality, const char* cancelLabel) {
    const XmText ok("OK");
    const XmText cancel(cancelLabel);
    const XmText help("Help");
    Arg args[5];
    Cardinal n = 0;
    XtSetArg(args[n], XmNdialogStyle, modality); ++n;
    // Pressing a button does not hide the dialog by itself; the callbacks must unmanage it.
    XtSetArg(args[n], XmNautoUnmanage, False); ++n;
    XtSetArg(args[n], XmNokLabelString, static_cast<XmString>(ok)); ++n;
    XtSetArg(args[n], XmNcancelLabelString, static_cast<XmString>(cancel)); ++n;
    XtSetArg(args[n], XmNhelpLabelString, static_cast<XmString>(help)); ++n;
    return XmCreateTemplateDialog(parent, const_cast<char*>(name), args, n);
}

// Pins the shell by making its minimum and maximum equal to its present size: 400 by 300 stays 400
// by 300. The dialog must be managed before the call, so that the shell has its real size.
Widget Fix_Dialog_Size(Widget dialog) {
    Widget shell = XtParent(dialog);
    Dimension width = 0;
    Dimension height = 0;
    XtVaGetValues(shell, XmNwidth, &width, XmNheight, &height, nullptr);
    XtVaSetValues(shell, XmNminWidth, width, XmNmaxWidth, width, XmNminHeight, height, XmNmaxHeight, height,
                  nullptr);
    return shell;
}

void Mark_Project_Changed(Application& app) {
    app.project.modified = true;
    for (SourceVariant& variant : app.project.variants) variant.readyLevel = 0;
}

// Reopens the tree at the path and shows the profile's version. True means that the version was
// read, or that the path at least names a node; in the latter case the line shows a prompt and the
// failure is still reported.
bool Set_Profile(Application& app, const std::string& expandedPath) {
    ProfileTree& tree = app.profileBrowser.tree;
    // The level points into the tree closed on the next line, so it is dropped first.
    app.profileBrowser.level = nullptr;
    FunStd_close_tree(tree);
    setBrowseSensitive(app, false);
    ProfileNode* node = FunStd_open_tree(tree, expandedPath);
    if (node != nullptr) setBrowseSensitive(app, true);
    // A null node without an error code is not reported here; the version read below then decides
    // the result.
    if (node == nullptr && funstd_errno != 0) {
        const int code = funstd_errno;
        const std::string text = funstd_errstring;
        funstd_errno = 0;
        // A database that cannot be read shows the reader's whole text; a
        // path that names nothing in it only the reason. Neither is fatal:
        // a project may name the profile of another installation, and the
        // user must be able to choose another one and keep the work.
        std::string reason = text;
        // At any level but 1 the text is cut after its first colon: "name: not found" leaves " not
        // found". Text without a colon is shown whole.
        if (funstd_errlevel(code) != 1) {
            const std::size_t colon = text.find(':');
            if (colon != std::string::npos) reason = text.substr(colon + 1);
        }
        (void)Show_Message(app, Msg::ProfileError, reason.c_str());
        return false;
    }
    std::string version;
    const int result = Get_Profile_Version(expandedPath, version);
    if (result == kVersionRead) {
        showProfileLine(app, version);
        return true;
    }
    if (node != nullptr) showProfileLine(app, kSelectProfilePrompt);
    (void)Show_Message(app, Msg::ProfileError, versionFailureText(result));
    return node != nullptr;
}

void Open_Profile_Browser(Application& app) {
    ProfileBrowserState& browser = app.profileBrowser;
    browser.chosen = false;
    if (browser.dialog == nullptr) createBrowser(app);
    browser.level = nullptr;
    ProfileNode* node =
        FunStd_open_tree(browser.tree, Expand_Install_Variable(app.project.settings.stdProf, app.installDir));
    if (node == nullptr) {
        // The profile line has said what is wrong with this path already.
        funstd_errno = 0;
        setBrowseSensitive(app, false);
        return;
    }
    // A group opens on its own entries with the first one selected; any other node opens the level
    // that holds it, with the node itself selected.
    if (node->kind == ProfileKind::Group)
        showLevel(app, node, 0);
    else
        showLevel(app, node->parent, indexInParent(*node));
    // Managing comes before Fix_Dialog_Size, which reads the shell's size.
    XtManageChild(browser.dialog);
    Register_Window(app, Fix_Dialog_Size(browser.dialog));
}

// Stores the index, then matches labels and buttons to the entry. With no such entry it returns
// early and leaves them as they were.
void Profile_Selected(Application& app, int index) {
    ProfileBrowserState& browser = app.profileBrowser;
    browser.index = index;
    const ProfileNode* node = selectedNode(browser);
    if (node == nullptr) return;
    setLabel(browser.currentPath, Profile_Path(*node));
    setLabel(browser.comment, node->comment);
    Widget ok = XmMessageBoxGetChild(browser.dialog, XmDIALOG_OK_BUTTON);
    const bool group = node->kind == ProfileKind::Group;
    const bool choosable = node->kind == ProfileKind::Profile;
    // Down serves groups and OK serves profiles, so at most one is active. An unavailable entry
    // disables both and leaves the default button unchanged.
    XtSetSensitive(browser.down, group ? True : False);
    XtSetSensitive(ok, choosable ? True : False);
    if (group) XtVaSetValues(browser.dialog, XmNdefaultButton, browser.down, nullptr);
    if (choosable) XtVaSetValues(browser.dialog, XmNdefaultButton, ok, nullptr);
}

void Profile_Down(Application& app) {
    ProfileBrowserState& browser = app.profileBrowser;
    ProfileNode* node = selectedNode(browser);
    if (node == nullptr) return;
    switch (node->kind) {
        case ProfileKind::Profile: Choose_Profile(app); break;
        case ProfileKind::Unavailable: break;
        case ProfileKind::Group: showLevel(app, node, 0); break;
    }
}

// Selects the group just left, so going down again returns to it. At the root nothing happens.
void Profile_Up(Application& app) {
    ProfileBrowserState& browser = app.profileBrowser;
    if (browser.level == nullptr || browser.level->parent == nullptr) return;
    ProfileNode* left = browser.level;
    showLevel(app, left->parent, indexInParent(*left));
}

void Choose_Profile(Application& app) {
    ProfileBrowserState& browser = app.profileBrowser;
    const ProfileNode* node = selectedNode(browser);
    // The flag lets one opening of the browser choose only once; Open_Profile_Browser clears it.
    if (browser.chosen || node == nullptr || node->kind != ProfileKind::Profile) return;
    browser.chosen = true;
    Settings& settings = app.project.settings;
    // Copied before the path changes, so that Settings_Changed receives the settings as they were.
    const Settings before = settings;
    // The path is taken from the node now, because Set_Profile below closes the tree the node
    // belongs to.
    settings.stdProf = Profile_Path(*node);
    Mark_Project_Changed(app);
    if (Is_Program_Loaded(app)) (void)Show_Message(app, Msg::OptionsChanged);
    (void)Set_Profile(app, Expand_Install_Variable(settings.stdProf, app.installDir));
    Read_Tools_Config(app, Profile_Triplet(settings.stdProf));
    Settings_Changed(app, before);
    XtUnmanageChild(browser.dialog);
}

// Only hides the dialog: the settings stay untouched and the widgets are kept for the next
// opening.
void Close_Profile_Browser(Application& app) { XtUnmanageChild(app.profileBrowser.dialog); }

}  // namespace zarn::xgui
