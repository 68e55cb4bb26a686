// The graph window: the loaded program drawn as a tree on the Athena Tree
// widget, with its filters, markers, node menus and the warning of a raised
// threshold. What it keeps lives in the GraphWindow of the BrowseState.
#pragma once

#include <X11/Intrinsic.h>

#include <array>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>

#include "xgui/browse/call_graph.h"
#include "core/hash_table.h"

namespace zarn {
struct Mod;
struct Lev;
struct Ins;
}  // namespace zarn

namespace zarn::xgui {

class Application;
struct GraphTree;  // the node records of one tree widget

struct GraphWindow {
    GraphWindow();
    ~GraphWindow();
    GraphWindow(const GraphWindow&) = delete;
    GraphWindow& operator=(const GraphWindow&) = delete;

    // Kept with the view settings; the threshold search raises their times.
    GraphFilters filters;

    // Made once by the first Open_Graph_Window and kept; the tree is made
    // anew at every rebuild.
    Widget shell = nullptr;
    Widget form = nullptr;
    Widget typeLabel = nullptr;
    Widget scrolled = nullptr;
    Widget tree = nullptr;
    Widget warningDialog = nullptr;
    // Popped up now: a closed window keeps its widgets (and stays realized),
    // and a warning waits until it is up again.
    bool up = false;
    // The warning of the last threshold search, until it is shown.
    std::optional<std::string> pendingWarning;

    // Lines 1 to 11 pixels wide, and the green one; the ball and arrow
    // markers in red and blue.
    std::array<GC, kEdgeContexts + 1> edges{};
    Pixmap redBall = 0, blueBall = 0, redLeft = 0, blueLeft = 0, redRight = 0, blueRight = 0;

    // The node menu last posted, destroyed on the next turn of the event
    // loop after it pops down.
    Widget menuShell = nullptr;
    XtIntervalId menuDisposal = 0;

    // The root node of each module drawn, by module name.
    HashTab<Widget> roots{31};
    // The node records of each tree until its widgets are gone: a tree
    // replaced inside a callback is destroyed only when the callback returns.
    std::list<std::unique_ptr<GraphTree>> trees;

    // What Browse in a node's menu calls: the three browser windows. Tests
    // put their own here to see which browser is asked for which item.
    std::function<void(Application&, Mod*)> browseModule;
    std::function<void(Application&, Lev*)> browseLevel;
    std::function<void(Application&, Ins*)> browseStatement;
};

// The view menu's "graph": builds the window and its tree on first use,
// pops it up and shows a pending warning.
void Open_Graph_Window(Application& app);
// After every load and unload: the threshold search, the tree rebuilt and,
// while the window is up, the warning.
void Refresh_Graph(Application& app);
// Rebuilds the tree from the current filters; nothing before the window exists.
void Build_Graph(Application& app);
// While a program is loaded: raises the graph's time filters for a large
// program and leaves the warning pending.
void Choose_Graph_Threshold(Application& app);
void Show_Graph_Warning(Application& app);
// The three filter sections of the graph in the INI file at path.
void Read_Graph_Settings(Application& app, const std::string& path);
void Write_Graph_Settings(Application& app, const std::string& path);

}  // namespace zarn::xgui
