// The parts every browser window is built from: its shell, menu bar,
// information rows and notebook, and showing and hiding it.
#include "xgui/browse/browser_window.h"

#include <Xm/CascadeB.h>
#include <Xm/DrawingA.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Separator.h>
#include <Xm/TextF.h>

#include "xgui/help/context_help.h"
#include "xgui/help/help_viewer.h"
#include "xgui/shell/application.h"
#include "xgui/shell/windows.h"

namespace zarn::xgui {
namespace {

// Builds the widgets the browser windows share and moves each window between shown and hidden. A
// caller makes the shell first and hands the form it gets back to the menu, row and notebook
// builders, stacking each part by passing the widget above it. The window registry follows
// visibility: showing a browser registers its shell, and the popdown callback takes it out again.
// The menu's "close" and the window manager's close therefore both only pop the shell down and
// leave the rest to that callback.
void hideOnClose(Widget shell, XtPointer, XtPointer) { XtPopdown(shell); }

// The client data is the address of the Application given when the shell was made, so that object
// must outlive the shell.
void unregisterOnPopdown(Widget shell, XtPointer clientData, XtPointer) {
    Unregister_Window(*static_cast<Application*>(clientData), shell);
}

void fitPages(Widget holder, XtPointer, XtPointer) { Fit_Pages(holder); }

Widget menuItem(Application& app, Widget pulldown, const char* name, std::function<void()> action) {
    Widget item = XtVaCreateManagedWidget(name, xmPushButtonWidgetClass, pulldown, nullptr);
    // The callback owns the moved action, so whatever the action captured by reference must live
    // as long as the menu item.
    Add_Action(app, item, XmNactivateCallback, [action = std::move(action)](XtPointer) { action(); });
    return item;
}

Widget cascadeOf(Widget menuBar, const char* name, const char* pulldownName) {
    // The pulldown stays unmanaged here; the cascade button posts it through XmNsubMenuId. The
    // pulldown is returned, not the button, because the items are added to it.
    Widget pulldown = XmCreatePulldownMenu(menuBar, const_cast<char*>(pulldownName), nullptr, 0);
    XtVaCreateManagedWidget(name, xmCascadeButtonWidgetClass, menuBar, XmNsubMenuId, pulldown, nullptr);
    return pulldown;
}

}  // namespace

Widget Create_Browser_Shell(Application& app, const char* shellName) {
    // Closed by the window manager the window is popped down, not just
    // unmapped, so that it leaves the registry as "close" makes it.
    Widget shell = XtVaCreatePopupShell(shellName, topLevelShellWidgetClass, app.topLevel, XmNdeleteResponse,
                                        XmDO_NOTHING, nullptr);
    // With XmDO_NOTHING set above, Motif takes no action on a close request, so without this
    // handler the window manager's close would have no effect.
    Add_Delete_Window_Handler(shell, hideOnClose, nullptr);
    XtAddCallback(shell, XmNpopdownCallback, unregisterOnPopdown, &app);
    return XtVaCreateManagedWidget("form", xmFormWidgetClass, shell, nullptr);
}

Widget Create_Browser_Menu(Application& app, Widget form, const char* cascade, const char* helpTopic,
                           std::function<void()> edit, std::function<void()> show) {
    Widget menuBar = XmCreateMenuBar(form, const_cast<char*>("menuBar"), nullptr, 0);
    XtVaSetValues(menuBar, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                  XmATTACH_FORM, nullptr);
    Widget file = cascadeOf(menuBar, cascade, "filePullDown");
    menuItem(app, file, "edit", std::move(edit));
    menuItem(app, file, "show", std::move(show));
    XtVaCreateManagedWidget("separator", xmSeparatorWidgetClass, file, nullptr);
    // The form must be a direct child of the shell, as Create_Browser_Shell makes it, or "close"
    // and the context help would get the wrong widget.
    Widget shell = XtParent(form);
    menuItem(app, file, "close", [shell] { Close_Browser(shell); });
    Widget help = cascadeOf(menuBar, "help", "helpPullDown");
    // cascadeOf returns the pulldown, so the help button is looked up by name; the name here must
    // match the one passed above.
    XtVaSetValues(menuBar, XmNmenuHelpWidget, XtNameToWidget(menuBar, "help"), nullptr);
    menuItem(app, help, "context", [&app, shell] { Context_Help(app, shell); });
    // The topic is copied into the callback, so the caller's string need not outlive this call.
    menuItem(app, help, "help", [&app, topic = std::string(helpTopic)] { Help_Callback(app, topic); });
    XtManageChild(menuBar);
    return menuBar;
}

Widget Create_Info_Row(Widget form, Widget above, std::initializer_list<InfoCell> cells, std::vector<Widget>& fields) {
    std::vector<Widget> row;
    for (const InfoCell& cell : cells) {
        // The field is made before its label because the label takes its top and bottom from it;
        // the field's left side is tied to the label afterwards.
        Widget field = XtVaCreateManagedWidget(cell.field, xmTextFieldWidgetClass, form, XmNeditable, False,
                                               XmNcursorPositionVisible, False, XmNtraversalOn, False, nullptr);
        if (cell.columns > 0) XtVaSetValues(field, XmNcolumns, cell.columns, nullptr);
        if (above != nullptr) XtVaSetValues(field, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, above, nullptr);
        else XtVaSetValues(field, XmNtopAttachment, XmATTACH_FORM, nullptr);
        Widget label = XtVaCreateManagedWidget(cell.label, xmLabelWidgetClass, form, XmNtopAttachment,
                                               XmATTACH_OPPOSITE_WIDGET, XmNtopWidget, field, XmNbottomAttachment,
                                               XmATTACH_OPPOSITE_WIDGET, XmNbottomWidget, field, nullptr);
        // Starting at the middle wins over the cell's place in the row. Otherwise the first label
        // sits at the form's left edge and later ones follow the previous field.
        if (cell.fromMiddle)
            XtVaSetValues(label, XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, 50, nullptr);
        else if (row.empty())
            XtVaSetValues(label, XmNleftAttachment, XmATTACH_FORM, nullptr);
        else
            XtVaSetValues(label, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, row.back(), nullptr);
        XtVaSetValues(field, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, label, nullptr);
        // CellEnd::Columns gets no right attachment, which leaves the width to the column count.
        if (cell.end == CellEnd::Middle)
            XtVaSetValues(field, XmNrightAttachment, XmATTACH_POSITION, XmNrightPosition, 50, nullptr);
        else if (cell.end == CellEnd::Edge)
            XtVaSetValues(field, XmNrightAttachment, XmATTACH_FORM, nullptr);
        row.push_back(field);
    }
    fields.insert(fields.end(), row.begin(), row.end());
    // The fields share one top attachment, so the first stands for the row. An empty row hands
    // back `above`, and the next row closes up to it.
    return row.empty() ? above : row.front();
}

Widget Create_Browser_Notebook(Widget form, Widget above) {
    // The array has room for exactly the five settings below; another one needs a larger array.
    Arg args[5];
    Cardinal n = 0;
    XtSetArg(args[n], XmNtopAttachment, XmATTACH_WIDGET); ++n;
    XtSetArg(args[n], XmNtopWidget, above); ++n;
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_FORM); ++n;
    XtSetArg(args[n], XmNrightAttachment, XmATTACH_FORM); ++n;
    XtSetArg(args[n], XmNbottomAttachment, XmATTACH_FORM); ++n;
    Widget holder = Create_Notebook(form, TabOrientation::Horizontal, true, args, n);
    XtAddCallback(holder, XmNresizeCallback, fitPages, nullptr);
    return holder;
}

void Show_Browser(Application& app, Widget shell) {
    // XtPopup realizes the shell if needed, so it must come before XtWindow is used for raising.
    XtPopup(shell, XtGrabNone);
    Register_Window(app, shell);
    XRaiseWindow(XtDisplay(shell), XtWindow(shell));
}

void Close_Browser(Widget shell) {
    // A browser that was never built has a null shell and is passed over.
    if (shell != nullptr) XtPopdown(shell);
}

void Set_Info_Field(Widget field, const std::string& text) {
    if (field != nullptr) XmTextFieldSetString(field, const_cast<char*>(text.c_str()));
}

}  // namespace zarn::xgui
