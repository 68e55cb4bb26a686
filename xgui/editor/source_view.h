// The read-only source views: the "Show sources" window that the browsers,
// the statement summary and the call-tree graph show a module or statement
// in, and the source panes the browsers embed. Each view keeps the offset at
// which every line starts, so that lines are shown, highlighted and reached
// by number. One show window is current; a detached one stays open while the
// next request opens another.
#pragma once

#include <X11/Intrinsic.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "xgui/shell/find_dialog.h"

namespace zarn::xgui {

class Application;

struct SourceView {
    FindContext find;  // owner: the show window's shell or the pane's form
    Widget shell = nullptr;  // the show window; none for a pane
    Widget form = nullptr;
    Widget status = nullptr;
    Widget detachItem = nullptr;
    Widget prompt = nullptr;  // the goto prompt, made on first use
    std::string path;
    // lineStarts[L] is the offset of line L's first byte (entry 0 is 0 too);
    // the last entry, the text's length + 1, marks the end. Empty when the
    // view holds no file.
    std::vector<std::int32_t> lineStarts;
    std::int32_t cursor = 0;  // the last known cursor position
    bool shown = false;       // the show window is popped up
};

// The highest index stored in the line table; 0 when there is none.
[[nodiscard]] std::int32_t Last_Line_Index(const SourceView& view);

// The show windows of the application: the current one and the detached ones.
struct ShowWindows {
    std::unique_ptr<SourceView> current;
    std::vector<std::unique_ptr<SourceView>> detached;
};

// Lines first to last, inclusive.
struct LineRange {
    std::int32_t first = 0;
    std::int32_t last = 0;
};

// Shows path in the current show window (made on first use, loaded only when
// it holds another file) with line at the top and the cursor at its start;
// line 0 is the start of the file.
void Show_Source(Application& app, const std::string& path, std::int32_t line);
// Removes all highlighting, puts the cursor at the first range's first line
// and highlights every range from the start of its first line through the
// newline that ends its last. No ranges: only the highlighting goes.
void Highlight_Source(Application& app, const std::vector<LineRange>& ranges);
void Highlight_Source_View(SourceView& view, const std::vector<LineRange>& ranges);

// A pane for a browser under parent: form, status line and text, not yet
// managed. It belongs to its form and goes with it.
SourceView& Create_Source_View(Application& app, Widget parent);
// Loads a file into a view and rebuilds its line table; a file that cannot
// be read gives message 5 and an empty view.
void Load_Source_View(Application& app, SourceView& view, const std::string& path);
// Puts the top of the text and the cursor at the start of a line of the
// view (0 is the start of the text).
void Show_View_Line(SourceView& view, std::int32_t line);
// Stores one entry of the line table.
void Set_Line_Start(SourceView& view, std::int32_t index, std::int32_t offset);

[[nodiscard]] bool Is_Show_Window_Open(Application& app);
void Hide_Show_Window(Application& app);
SourceView& Create_Show_Window(Application& app);
// File > detach: the window stays, and the next Show_Source makes another.
void Detach_Show_Window(Application& app, SourceView& view);
// File > close: hides the current window; a detached one goes for good.
void Close_Source_Window(Application& app, SourceView& view);
// Search > goto: the prompt for a line number.
void Ask_View_Line(Application& app, SourceView& view);
// What the prompt's OK does with the entry.
void Goto_View_Line(Application& app, SourceView& view, const std::string& entry);

}  // namespace zarn::xgui
