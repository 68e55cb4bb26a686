// What the help of xzarn keeps between requests: the one context-help dialog
// and the help viewer's window and history. It lives in the Application, so
// that every window reaches it through the object its callbacks receive.
#pragma once

#include <X11/Intrinsic.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace zarn::xgui {

// The one context-help dialog and the shell it belongs to; the converter of
// marked-up texts is installed once per application context.
struct ContextHelpState {
    Widget dialog = nullptr;
    Widget owner = nullptr;
    bool converterInstalled = false;
};

// The help window, made on the first request and then only shown and hidden,
// and what the viewer knows of the topic shown.
struct HelpViewerState {
    Widget shell = nullptr;
    Widget title = nullptr;  // the topic's title label
    Widget text = nullptr;   // the hypertext widget
    Widget list = nullptr;   // related topics
    Widget top = nullptr;
    Widget previous = nullptr;
    Widget done = nullptr;
    std::string helpPath;        // the help text file
    std::string windowTitle;     // the caller's title for a window about to be made
    long keyOffset = -1;         // the topic a key asked for
    std::deque<long> history;    // the topic shown first, then those before it; at most kHistory
    struct Link {
        std::string name;
        long offset;
    };
    std::vector<Link> links;     // of the topic shown
    std::vector<std::pair<std::string, long>> related;  // of the topic shown, by name
    static constexpr std::size_t kHistory = 11;
};

}  // namespace zarn::xgui
