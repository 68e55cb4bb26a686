// Context help: the markup converter, the lookup of a widget's text, the one
// help dialog, and the pick of a widget with the question-arrow pointer.
#include "xgui/help/context_help.h"

#include <X11/cursorfont.h>
#include <Xm/MessageB.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "xgui/core/window_title.h"
#include "xgui/shell/application.h"
#include "xgui/shell/xm_text.h"

namespace zarn::xgui {
namespace {

// Longer texts are cut here: a help text is a few lines, and a runaway
// resource must not become a huge compound string.
constexpr std::size_t kMaxMarkupLength = 2047;

XmString concat(XmString head, XmString tail) {
    return head == nullptr ? tail : XmStringConcatAndFree(head, tail);
}

// Appends one run of text in one font tag, a separator at each newline.
XmString appendRun(XmString result, const std::string& text, const char* tag) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty())
            result = concat(result, XmStringCreate(const_cast<char*>(line.c_str()), const_cast<char*>(tag)));
        if (end == std::string::npos) return result;
        result = concat(result, XmStringSeparatorCreate());
        start = end + 1;
    }
}

Boolean convertHelpString(Display* display, XrmValue*, Cardinal* argCount, XrmValue* from, XrmValue* to,
                          XtPointer*) {
    if (argCount != nullptr && *argCount != 0) {
        XtDisplayStringConversionWarning(display, static_cast<char*>(from->addr), XmRXmString);
        return False;
    }
    const char* text = static_cast<const char*>(from->addr);
    XmStringPtr result = Markup_To_XmString(text != nullptr ? text : "");
    if (result == nullptr) {
        XtDisplayStringConversionWarning(display, text, XmRXmString);
        return False;
    }
    // The converter's result is an XmString by value, kept by the toolkit's
    // cache and freed by freeHelpString.
    if (to->addr != nullptr) {
        if (to->size < sizeof(XmString)) {
            to->size = sizeof(XmString);
            return False;
        }
        *static_cast<XmString*>(static_cast<void*>(to->addr)) = result.release();
    } else {
        // The toolkit's protocol for a caller without storage: a slot of the
        // converter's own, which the caller copies at once.
        static XmString slot;
        slot = result.release();
        to->addr = reinterpret_cast<XPointer>(&slot);
    }
    to->size = sizeof(XmString);
    return True;
}

void freeHelpString(XtAppContext, XrmValue* to, XtPointer, XrmValue*, Cardinal*) {
    XmStringFree(*reinterpret_cast<XmString*>(to->addr));
}

struct HelpResources {
    XmString text;
    Boolean showTitle;
};

// Also when its owner goes. The toolkit destroys late, at the end of the
// event's dispatch: by then a dialog that was moved may have a successor.
void dialogDestroyed(Widget dialog, XtPointer clientData, XtPointer) {
    ContextHelpState& state = static_cast<Application*>(clientData)->contextHelp;
    if (state.dialog != dialog) return;
    state.dialog = nullptr;
    state.owner = nullptr;
}

// Help on help: the help dialog's own text, with its Help button then off.
void showHelpOnHelp(Widget dialog, XtPointer clientData, XtPointer) {
    Application& app = *static_cast<Application*>(clientData);
    const XmStringPtr text = Get_Context_Help_Text(app, dialog);
    Show_Help_Dialog(app, dialog, text.get(), true);
}

}  // namespace

void Install_Help_Converter(Application& app) {
    if (app.contextHelp.converterInstalled) return;
    XtAppSetTypeConverter(app.appContext, XmRString, XmRXmString, convertHelpString, nullptr, 0, XtCacheAll,
                          freeHelpString);
    app.contextHelp.converterInstalled = true;
}

XmStringPtr Markup_To_XmString(const std::string& input) {
    const std::string text = input.substr(0, kMaxMarkupLength);
    XmString result = nullptr;
    std::size_t start = 0;
    bool first = true;
    for (;;) {
        const std::size_t at = text.find('@', start);
        const std::string piece = text.substr(start, at == std::string::npos ? std::string::npos : at - start);
        if (!piece.empty()) {
            if (first)
                result = appendRun(result, piece, XmFONTLIST_DEFAULT_TAG);
            else if (piece.size() < 3)
                result = appendRun(result, "@" + piece, XmFONTLIST_DEFAULT_TAG);
            else
                result = appendRun(result, piece.substr(3), piece.substr(0, 2).c_str());
        }
        if (at == std::string::npos) break;
        first = false;
        start = at + 1;
    }
    return XmStringPtr(result != nullptr ? result : XmStringCreateLocalized(const_cast<char*>("")));
}

std::string Widget_Path(Widget widget) {
    std::vector<const char*> names;
    for (Widget w = widget; w != nullptr; w = XtParent(w)) names.push_back(XtName(w));
    std::string path;
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        if (!path.empty()) path += '.';
        path += *name;
    }
    return path;
}

std::string No_Help_Text(Widget widget) { return "No help available for \"" + Widget_Path(widget) + "\""; }

XmStringPtr Get_Context_Help_Text(Application& app, Widget widget) {
    Install_Help_Converter(app);
    XtResource resources[] = {
        {const_cast<char*>("contextHelpString"), const_cast<char*>("ContextHelpString"),
         const_cast<char*>(XmRXmString), sizeof(XmString), XtOffsetOf(HelpResources, text),
         const_cast<char*>(XmRImmediate), nullptr},
        {const_cast<char*>("contextHelpShowTitle"), const_cast<char*>("ContextHelpShowTitle"),
         const_cast<char*>(XmRBoolean), sizeof(Boolean), XtOffsetOf(HelpResources, showTitle),
         const_cast<char*>(XmRImmediate), reinterpret_cast<XtPointer>(False)},
    };
    HelpResources values{nullptr, False};
    XtGetApplicationResources(widget, &values, resources, XtNumber(resources), nullptr, 0);
    // The fetched string belongs to the toolkit's cache: copy before use.
    XmStringPtr text;
    if (values.text != nullptr && !XmStringEmpty(values.text))
        text.reset(XmStringCopy(values.text));
    else
        text = Markup_To_XmString(No_Help_Text(widget));
    if (!values.showTitle) return text;
    XmStringPtr titled = Markup_To_XmString("Help for " + Widget_Path(widget) + ":\n\n");
    return XmStringPtr(XmStringConcatAndFree(titled.release(), text.release()));
}

void Show_Widget_Help(Application& app, Widget widget) {
    const XmStringPtr text = Get_Context_Help_Text(app, widget);
    Show_Help_Dialog(app, widget, text.get(), false);
}

void Widget_Help_Callback(Widget widget, XtPointer clientData, XtPointer) {
    Show_Widget_Help(*static_cast<Application*>(clientData), widget);
}

void Context_Help(Application& app, Widget widget) {
    Widget shell = Find_Outer_Shell(widget);
    if (shell == nullptr) return;
    Display* display = XtDisplay(shell);
    const Cursor arrow = XCreateFontCursor(display, XC_question_arrow);
    Widget picked = XmTrackingLocate(shell, arrow, False);
    XUngrabKeyboard(display, CurrentTime);
    XFreeCursor(display, arrow);
    Show_Picked_Help(app, shell, picked);
}

void Show_Picked_Help(Application& app, Widget shell, Widget picked) {
    Show_Widget_Help(app, picked != nullptr ? picked : shell);
}

void Show_Help_Dialog(Application& app, Widget widget, XmString text, bool helpOnHelp) {
    ContextHelpState& state = app.contextHelp;
    Widget owner = Find_Top_Shell(widget);
    if (owner == nullptr) owner = widget;
    if (state.dialog != nullptr && state.owner != owner) {
        XtDestroyWidget(XtParent(state.dialog));
        state.dialog = nullptr;
    }
    if (state.dialog != nullptr && state.owner == owner) {
        XtVaSetValues(state.dialog, XmNmessageString, text, nullptr);
    } else {
        // Titled as the help it is, not by the dialog's widget name.
        const XmText title(Window_Title("Help"));
        Arg args[4];
        Cardinal n = 0;
        XtSetArg(args[n], XmNmessageString, text); ++n;
        XtSetArg(args[n], XmNdialogTitle, static_cast<XmString>(title)); ++n;
        XtSetArg(args[n], XmNdeleteResponse, XmUNMAP); ++n;
        XtSetArg(args[n], XmNdialogStyle, XmDIALOG_PRIMARY_APPLICATION_MODAL); ++n;
        state.dialog = XmCreateInformationDialog(owner, const_cast<char*>("help"), args, n);
        state.owner = owner;
        XtUnmanageChild(XmMessageBoxGetChild(state.dialog, XmDIALOG_CANCEL_BUTTON));
        XtAddCallback(state.dialog, XmNhelpCallback, showHelpOnHelp, &app);
        XtAddCallback(state.dialog, XmNdestroyCallback, dialogDestroyed, &app);
    }
    XtSetSensitive(XmMessageBoxGetChild(state.dialog, XmDIALOG_HELP_BUTTON), helpOnHelp ? False : True);
    XtManageChild(state.dialog);
}

Widget Find_Top_Shell(Widget widget) {
    for (Widget w = widget; w != nullptr; w = XtParent(w))
        if (XtIsTopLevelShell(w) && XtIsRealized(w)) return w;
    return nullptr;
}

Widget Find_Outer_Shell(Widget widget) {
    Widget outer = nullptr;
    for (Widget w = widget; w != nullptr; w = XtParent(w))
        if (XtIsTopLevelShell(w) && XtIsRealized(w)) outer = w;
    return outer;
}

}  // namespace zarn::xgui
