// Services every window of the GUI uses: the registry of top-level windows
// with the nested busy cursor, the display flush, list panes over the Xbae
// matrix, notebooks of tab toggles over a stack of pages, option menus.
#pragma once

#include <X11/Intrinsic.h>

#include <memory>
#include <string>
#include <vector>

namespace zarn::xgui {

class Application;

// The realized top-level windows, in registration order, and the busy state.
struct WindowRegistry {
    std::vector<Window> windows;
    int busy = 0;  // nesting of Set_Busy_Cursor(true)
    Cursor watch = 0;
};

// Adds a realized shell's window (once); removed again when it is destroyed.
std::size_t Register_Window(Application& app, Widget shell);
void Unregister_Window(Application& app, Widget shell);
// Nested: only the outermost on shows the watch cursor on every registered
// window, and only the matching off takes it away again.
void Set_Busy_Cursor(Application& app, bool on);
// The same watch cursor, counted with the busy one, but its last off only
// takes the cursor away: the status line keeps what it says, and the input
// queued meanwhile stays for the caller to judge.
void Set_Watch_Cursor(Application& app, bool on);
void Flush_Display(Application& app);

// A list pane: an Xbae matrix whose rows are walked by keyboard and pointer
// through the actions its translations name (SelectCell(U), (D), (P), (S)).
struct ListPane {
    Widget matrix = nullptr;
    int currentRow = 0;
    int newRow = 0;
    // The first column takes the width the others leave (Fill_First_Column).
    bool firstColumnFills = false;
};

Widget Create_Matrix(Application& app, const char* name, Widget parent);
// The pane record of a matrix made by Create_Matrix.
ListPane* paneOf(Widget matrix);
// The first row whose first cell is highlighted, or -1; message 19 naming the
// list when the matrix keeps no highlight table.
int Get_Selected_Row(Application& app, Widget matrix, const std::string& listName);
// Column widths in characters, "48,8,8"; a pane whose first column fills
// gives it the width left over once the others are set.
void Set_Column_Widths(Widget matrix, const std::string& text);
// Makes the first column of a pane take whatever width the matrix has
// beyond its other columns, now and whenever the matrix is resized, so
// that the table spans its window however wide it is made.
void Fill_First_Column(Widget matrix);
// "10,20,5 " for three columns: a comma after each width but the last, a blank after it.
std::string Get_Column_Widths(Widget matrix);

// Notebooks: Create_Notebook gives the page holder, whose children are the
// pages; Add_Notebook_Page adds the tab of one; Finish_Notebook sizes the
// holder to the largest page and shows the first.
enum class TabOrientation { Vertical = 1, Horizontal = 2 };
Widget Create_Notebook(Widget parent, TabOrientation orientation, bool inForm, ArgList args = nullptr,
                       Cardinal argCount = 0);
void Add_Notebook_Page(const char* name, Widget page);
void Show_Notebook_Page(Widget page);
Widget Finish_Notebook(Widget pageHolder);
void Fit_Pages(Widget widget);

// Makes the n-th push button of the option menu's pulldown current and gives
// 0; with fewer buttons it changes nothing and gives the pulldown's child count.
int Set_Option_Menu(Widget optionMenu, int n);

}  // namespace zarn::xgui
