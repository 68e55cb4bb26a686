// The Find dialog of the read-only text windows (the source viewer and the log
// window): the window's search record, the dialog over Search_Text, the
// Search Again item and the "Search String Not Found" notice.
#pragma once

#include <X11/Intrinsic.h>

#include <cstdint>

namespace zarn::xgui {

class Application;

// The search state of one text window; it lives in the window's own record,
// which must stay where it is while the window exists (the dialog's callbacks
// point to it).
struct FindContext {
    Widget owner = nullptr;  // the window's top-level shell, parent of the dialogs
    Widget text = nullptr;   // the text widget searched

    Widget shell = nullptr;  // the Find dialog, built on first show
    Widget form = nullptr;
    Widget field = nullptr;      // the Find field
    Widget notFound = nullptr;   // the notice's shell while it is shown
    Widget againItem = nullptr;  // the window's Search Again item, sensitive while the field holds text

    bool caseSensitive = false;
    bool wholeWords = false;
    bool wrap = false;
    bool forward = true;

    // Find, Cancel and Help; the armed one is shown as the default.
    Widget buttons[3] = {};

    std::int32_t matchStart = 0;
    std::int32_t matchEnd = 0;
    std::int32_t startPosition = 0;
};

// Shows the dialog, building it on first use; afterwards it comes back with
// its field and options as the user left them.
void Show_Find_Dialog(Application& app, FindContext& ctx);
// Searches the window's text for the field's text from the cursor, selects the
// match, and shows the notice when there is none.
void Find_Again(Application& app, FindContext& ctx);
void Hide_Find_Dialog(FindContext& ctx);
void Show_Not_Found(Application& app, FindContext& ctx);

}  // namespace zarn::xgui
