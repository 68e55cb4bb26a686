// A Motif compound string that frees itself: built from a text whose "\n"
// starts a new line, in the default font.
#pragma once

#include <Xm/Xm.h>

#include <string>

namespace zarn::xgui {

class XmText {
public:
    explicit XmText(const std::string& text)
        : string_(XmStringCreateLtoR(const_cast<char*>(text.c_str()), const_cast<char*>(XmFONTLIST_DEFAULT_TAG))) {}
    ~XmText() { XmStringFree(string_); }
    XmText(const XmText&) = delete;
    XmText& operator=(const XmText&) = delete;
    operator XmString() const { return string_; }

private:
    XmString string_;
};

// The text of a compound string, one "\n" between its lines.
std::string textOf(XmString string);
// The text of a single-line text field; empty for none.
std::string Field_Text(Widget field);

}  // namespace zarn::xgui
