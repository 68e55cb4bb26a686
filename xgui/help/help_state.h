// What the help of xzarn keeps between requests: the one context-help dialog
// and the help viewer's window and history. It lives in the Application, so
// that every window reaches it through the object its callbacks receive.
#pragma once

#include <X11/Intrinsic.h>

namespace zarn::xgui {

// The one context-help dialog and the shell it belongs to; the converter of
// marked-up texts is installed once per application context.
struct ContextHelpState {
    Widget dialog = nullptr;
    Widget owner = nullptr;
    bool converterInstalled = false;
};

}  // namespace zarn::xgui
