// Reading the text back out of a Motif compound string.
#include "xgui/shell/xm_text.h"

#include <Xm/TextF.h>

namespace zarn::xgui {

// Walks the string's components in order, so "ab", separator, "cd" gives "ab\ncd"; tags,
// directions and other components add nothing.
std::string textOf(XmString string) {
    std::string result;
    _XmStringContext context = nullptr;
    if (string == nullptr || !XmStringInitContext(&context, string)) return result;
    for (;;) {
        unsigned int length = 0;
        XtPointer value = nullptr;
        const XmStringComponentType type = XmStringGetNextTriple(context, &length, &value);
        if (type == XmSTRING_COMPONENT_END) break;
        if (type == XmSTRING_COMPONENT_TEXT || type == XmSTRING_COMPONENT_LOCALE_TEXT)
            result.append(static_cast<const char*>(value), length);
        else if (type == XmSTRING_COMPONENT_SEPARATOR)
            result += '\n';
        // Each triple hands over its own allocated value, freed here whatever its type; XtFree
        // accepts the null of a component without one.
        XtFree(static_cast<char*>(value));
    }
    XmStringFreeContext(context);
    return result;
}

std::string Field_Text(Widget field) {
    if (field == nullptr) return {};
    char* text = XmTextFieldGetString(field);
    // Copied first, because the widget's returned buffer belongs to the caller and is freed next.
    std::string result = text ? text : "";
    XtFree(text);
    return result;
}

}  // namespace zarn::xgui
