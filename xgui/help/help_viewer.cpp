// The help viewer and the Help menu.
#include "xgui/help/help_viewer.h"

#include <Xm/CascadeB.h>
#include <Xm/PushB.h>
#include <Xm/PushBG.h>
#include <Xm/RowColumn.h>

#include "xgui/help/context_help.h"
#include "xgui/shell/application.h"

namespace zarn::xgui {

void Help_Callback(Application& app, const std::string& key) {
    Show_Help(app, "ZARN Help", "xzarn.hlp", "xzarn.ndx", key);
}

// The window comes with the hypertext widget; until then a request shows nothing.
void Show_Help(Application&, const std::string&, const std::string&, const std::string&, const std::string&) {}

void Drop_Help_Window(Application&) {}

void Create_Help_Menu(Application& app, Widget menuBar) {
    Widget pulldown = XmCreatePulldownMenu(menuBar, const_cast<char*>("helpPullDown"), nullptr, 0);
    Widget cascade =
        XtVaCreateManagedWidget("help", xmCascadeButtonWidgetClass, menuBar, XmNsubMenuId, pulldown, nullptr);
    XtVaSetValues(menuBar, XmNmenuHelpWidget, cascade, nullptr);
    Widget context = XtVaCreateManagedWidget("context", xmPushButtonGadgetClass, pulldown, nullptr);
    Add_Action(app, context, XmNactivateCallback, [&app, context](XtPointer) { Context_Help(app, context); });
    Widget contents = XtVaCreateManagedWidget("contents", xmPushButtonGadgetClass, pulldown, nullptr);
    Add_Action(app, contents, XmNactivateCallback, [&app](XtPointer) { Help_Callback(app, "ZARN Help Contents"); });
    Widget index = XtVaCreateManagedWidget("index", xmPushButtonGadgetClass, pulldown, nullptr);
    Add_Action(app, index, XmNactivateCallback, [&app](XtPointer) { Help_Callback(app, "ZARN Index"); });
}

void Unmanage_Callback(Widget, XtPointer clientData, XtPointer) { XtUnmanageChild(static_cast<Widget>(clientData)); }

void Arm_Default_Button(Widget armed, const std::vector<Widget>& buttons) {
    for (Widget button : buttons)
        XtVaSetValues(button, XmNshowAsDefault, static_cast<Dimension>(button == armed ? 1 : 0), nullptr);
}

bool Contains_Text(const std::string& text, const std::string& pattern) {
    return !text.empty() && text.find(pattern) != std::string::npos;
}

}  // namespace zarn::xgui
