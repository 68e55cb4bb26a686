// Context help: a short text about one widget, taken from the X resources by
// the widget's name path, shown in a small information dialog. Dialogs show
// their own text from their Help buttons; the `context` item of a Help menu
// lets the user pick any widget of the window with a question-arrow pointer.
#pragma once

#include <X11/Intrinsic.h>
#include <Xm/Xm.h>

#include <memory>
#include <string>
#include <type_traits>

namespace zarn::xgui {

class Application;

// A compound string that frees itself.
struct XmStringDeleter {
    void operator()(XmString string) const { XmStringFree(string); }
};
using XmStringPtr = std::unique_ptr<std::remove_pointer_t<XmString>, XmStringDeleter>;

// Makes the converter of marked-up texts the application's converter from
// text to compound string (once; later calls do nothing).
void Install_Help_Converter(Application& app);

// The compound string of a marked-up text: "@xy rest" draws "rest" in the
// font of tag "xy"; the text before the first "@" is in the default font;
// newlines start new lines; empty pieces ("@@") are skipped. A piece too
// short for a tag is shown as written. At most 2047 characters are read.
XmStringPtr Markup_To_XmString(const std::string& text);

// "xzarn.mainWindow.menuBar": the names from the top down to the widget.
std::string Widget_Path(Widget widget);
std::string No_Help_Text(Widget widget);

// The widget's contextHelpString, or the no-help text; with
// contextHelpShowTitle, "Help for <path>:" and an empty line first.
XmStringPtr Get_Context_Help_Text(Application& app, Widget widget);

// Shows the widget's own context help: what a dialog's Help button does.
void Show_Widget_Help(Application& app, Widget widget);
// The same as an Xt callback: client data is the Application, and the widget
// whose help is shown is the one calling (a dialog's help callback comes from
// the dialog itself).
void Widget_Help_Callback(Widget widget, XtPointer clientData, XtPointer callData);

// The `context` menu item: the user picks a widget of the window that holds
// `widget`; its help is shown, or the window's own when the pick lands on
// nothing of this application.
void Context_Help(Application& app, Widget widget);
// What Context_Help shows once the pick is made (picked may be null).
void Show_Picked_Help(Application& app, Widget shell, Widget picked);

// The one help dialog: moved to the top-level shell of `widget` (made anew
// there when it belonged to another), its message set to text. Help on help
// leaves the dialog's Help button insensitive.
void Show_Help_Dialog(Application& app, Widget widget, XmString text, bool helpOnHelp);

// The nearest realized top-level shell at or above widget, or null.
Widget Find_Top_Shell(Widget widget);
// The outermost realized top-level shell at or above widget, or null.
Widget Find_Outer_Shell(Widget widget);

}  // namespace zarn::xgui
