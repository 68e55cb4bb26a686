// The main window's menu bar: file, view, make, project, options and help,
// the title, and the list of recently used projects.
#include <Xm/CascadeB.h>
#include <Xm/PushBG.h>
#include <Xm/RowColumn.h>
#include <Xm/SeparatoG.h>
#include <Xm/ToggleBG.h>

#include "xgui/core/window_title.h"
#include "xgui/help/help_viewer.h"
#include "xgui/shell/application.h"
#include "xgui/shell/standins.h"

namespace zarn::xgui {
namespace {

void runAction(Widget, XtPointer clientData, XtPointer callData) {
    (*static_cast<std::function<void(XtPointer)>*>(clientData))(callData);
}

// The menu is made first because the cascade button has to be given it as its XmNsubMenuId.
Widget pulldown(Widget menuBar, const char* cascadeName, const char* pulldownName) {
    Widget menu = XmCreatePulldownMenu(menuBar, const_cast<char*>(pulldownName), nullptr, 0);
    XtVaCreateManagedWidget(cascadeName, xmCascadeButtonWidgetClass, menuBar, XmNsubMenuId, menu, nullptr);
    return menu;
}

// No label is set, so Motif takes it from the resources for `name`, or shows the name itself.
// Renaming an item therefore cuts it off from its resource entries.
Widget item(Application& app, Widget menu, const char* name, std::function<void()> action) {
    Widget button = XtVaCreateManagedWidget(name, xmPushButtonGadgetClass, menu, nullptr);
    Add_Action(app, button, XmNactivateCallback, [action = std::move(action)](XtPointer) { action(); });
    return button;
}

void separator(Widget menu) { XtVaCreateManagedWidget("separator", xmSeparatorGadgetClass, menu, nullptr); }

// A check item whose box shows also when it is off: a menu's toggle is
// otherwise drawn as a plain item until set, its state unseen.
Widget toggle(Application& app, Widget menu, const char* name, bool& flag, std::function<void()> after = {}) {
    // `flag` is read only here, for the first state of the box, and is captured by reference
    // below, so it must outlive the button.
    Widget button = XtVaCreateManagedWidget(name, xmToggleButtonGadgetClass, menu, XmNset, flag ? True : False,
                                            XmNvisibleWhenOff, True, nullptr);
    Add_Action(app, button, XmNvalueChangedCallback, [&flag, after = std::move(after)](XtPointer callData) {
        // Stored before `after` runs, so that the follow-up already sees the new state.
        flag = static_cast<XmToggleButtonCallbackStruct*>(callData)->set != 0;
        if (after) after();
    });
    return button;
}

// The make items do nothing while a stage runs.
void makeWith(Application& app, bool infoOnly, bool pragma) {
    if (Count_Processes(app) > 0) return;
    app.infoOnly = infoOnly;
    app.pragma = pragma;
    Make_Project(app);
}

}  // namespace

void Add_Action(Application& app, Widget widget, const char* callbackName, std::function<void(XtPointer)> action) {
    // No command runs while a daemon call waits: it could start a second
    // call, or change the project or the run the waiting one works for.
    app.actions.push_back([&app, action = std::move(action)](XtPointer callData) {
        if (!Daemon_Call_Waiting(app)) action(callData);
    });
    // Xt keeps this bare address for as long as the callback is registered, so the stored function
    // must not move or be removed while the widget can still call it.
    XtAddCallback(widget, callbackName, runAction, &app.actions.back());
}

// The order of these calls is the order of the menus in the bar. The bar itself is not managed
// here; that is left to the caller.
Widget Create_Menu_Bar(Application& app, Widget mainWindow) {
    Widget menuBar = XmCreateMenuBar(mainWindow, const_cast<char*>("menuBar"), nullptr, 0);
    Create_File_Menu(app, menuBar);
    Create_View_Menu(app, menuBar);
    Create_Make_Menu(app, menuBar);
    Create_Project_Menu(app, menuBar);
    Create_Options_Menu(app, menuBar);
    Create_Help_Menu(app, menuBar);
    return menuBar;
}

void Create_File_Menu(Application& app, Widget menuBar) {
    Widget menu = pulldown(menuBar, "file", "filePullDown");
    item(app, menu, "open", [&app] { Open_File_To_Edit(app); });
    separator(menu);
    item(app, menu, "quit", [&app] { Quit_Command(app); });
}

void Create_Make_Menu(Application& app, Widget menuBar) {
    Widget menu = pulldown(menuBar, "make", "makePullDown");
    item(app, menu, "info", [&app] { Make_Info(app); });
    item(app, menu, "pragma", [&app] { Make_Pragma(app); });
    item(app, menu, "parallel", [&app] { Make_Parallel(app); });
}

void Create_Project_Menu(Application& app, Widget menuBar) {
    Widget menu = pulldown(menuBar, "project", "projectPullDown");
    // Each name is both the widget's name and the command passed to Project_Command. Capturing the
    // pointer is sound because string literals last as long as the program.
    for (const char* name : {"new", "open", "import", "save", "saveas", "remove"})
        item(app, menu, name, [&app, name] { Project_Command(app, name); });
    separator(menu);
    Widget files = XmCreatePulldownMenu(menu, const_cast<char*>("filePullRight"), nullptr, 0);
    XtVaCreateManagedWidget("files", xmCascadeButtonWidgetClass, menu, XmNsubMenuId, files, nullptr);
    for (const char* name : {"add", "addmany", "edit", "delete"})
        item(app, files, name, [&app, name] { Project_Command(app, name); });
    separator(menu);
    item(app, menu, "options", [&app] { Open_Options(app); });
    separator(menu);
    // The buttons are created unmanaged, so an empty slot does not show. Slot 0 is named "1.
    // history" and gets the mnemonic '1'; the sum '1' + slot gives a digit only up to slot 8, so
    // more than nine slots would need another scheme.
    for (std::size_t slot = 0; slot < History::kSlots; ++slot) {
        const std::string name = std::to_string(slot + 1) + ". history";
        Widget button = XtVaCreateWidget(name.c_str(), xmPushButtonGadgetClass, menu, XmNmnemonic,
                                         static_cast<KeySym>('1' + slot), nullptr);
        Add_Action(app, button, XmNactivateCallback, [&app, slot](XtPointer) { Open_History_Item(app, slot); });
        app.historyItems[slot] = button;
    }
}

void Create_Options_Menu(Application& app, Widget menuBar) {
    Widget menu = pulldown(menuBar, "options", "optionsPullDown");
    item(app, menu, "logrise", [&app] { Show_Log_Config(app); });
    // Both toggles are kept in `app`, since a flag changed elsewhere does not redraw its box by
    // itself.
    app.autoloadToggle = toggle(app, menu, "autoload", app.autoload);
    item(app, menu, "sortandfilter", [&app] { Save_View_Defaults(app); });
    app.ideToggle = toggle(app, menu, "ide", app.ide, [&app] { Show_Info_Bar(app); });
}

void Update_Title(Application& app) {
    const std::string title = Window_Title(app.project.file.empty() ? std::string("<Unnamed>") : app.project.file);
    XtVaSetValues(app.topLevel, XmNtitle, title.c_str(), nullptr);
}

void Update_History_Menu(Application& app) {
    const auto& entries = app.history.entries();
    for (std::size_t slot = 0; slot < History::kSlots; ++slot) {
        Widget button = app.historyItems[slot];
        // The menu may not have been built yet.
        if (button == nullptr) continue;
        // With two entries, slots 0 and 1 are labelled and shown, and any slot from 2 on is
        // hidden, including one that was in use before.
        if (slot >= entries.size()) {
            XtUnmanageChild(button);
            continue;
        }
        const std::string label = std::to_string(slot + 1) + ". " + entries[slot];
        XmString text = XmStringCreateLocalized(const_cast<char*>(label.c_str()));
        XtVaSetValues(button, XmNlabelString, text, XmNmnemonic, static_cast<KeySym>('1' + slot), nullptr);
        // The button has made its own copy of the label, so this one is released here.
        XmStringFree(text);
        XtManageChild(button);
    }
}

void Add_To_History(Application& app, const std::string& path) {
    app.history.add(path);
    Update_History_Menu(app);
}

void Open_History_Item(Application& app, std::size_t slot) {
    // A button's slot is fixed when the menu is made, while the list may be shorter by the time it
    // is chosen.
    if (slot >= app.history.entries().size()) return;
    // A copy: opening the project may change the history it came from.
    const std::string path = app.history.entries()[slot];
    // Only a project that did open is entered in the history again.
    if (Open_Project(app, path)) Add_To_History(app, path);
}

void Make_Info(Application& app) { makeWith(app, true, false); }
void Make_Pragma(Application& app) { makeWith(app, false, true); }
void Make_Parallel(Application& app) { makeWith(app, false, false); }

}  // namespace zarn::xgui
