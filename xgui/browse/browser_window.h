// What the browser windows have in common: a top-level shell made once and
// then only shown and hidden, its menu bar with the item's edit and show and
// the help, the rows of read-only fields of its information form, and the
// notebook of its pages. The module and level browsers are built from them.
#pragma once

#include <X11/Intrinsic.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace zarn {
struct Mod;
struct Lev;
}  // namespace zarn

namespace zarn::xgui {

class Application;
struct SourceView;

// Made on first use, kept to the end of the run; shown and hidden.
struct ModuleBrowser {
    Widget shell = nullptr;
    Widget name = nullptr, file = nullptr, seqTime = nullptr, parTime = nullptr, prize = nullptr;
    SourceView* source = nullptr;  // the "Source" page; its form owns it
    Mod* browsed = nullptr;        // none once the model is unloaded
};

struct LevelBrowser {
    Widget shell = nullptr;
    Widget start = nullptr, end = nullptr, parts = nullptr, seqTime = nullptr, parTime = nullptr, prize = nullptr;
    SourceView* source = nullptr;
    Lev* browsed = nullptr;
};

// A top-level popup shell of the application holding a form, which is
// returned. The window manager's close hides it as "close" does, and a
// hidden window leaves the window registry.
Widget Create_Browser_Shell(Application& app, const char* shellName);

// The menu bar across the top of the form: the cascade `cascade` with
// "edit", "show", a separator and "close", and "help" with "context" and
// "help", the latter opening `helpTopic`.
Widget Create_Browser_Menu(Application& app, Widget form, const char* cascade, const char* helpTopic,
                           std::function<void()> edit, std::function<void()> show);

// Where a cell of an information row ends on the right.
enum class CellEnd {
    Columns,  // where its field's columns end
    Middle,   // at the middle of the form
    Edge,     // at the form's right edge
};

// One label and its read-only field; a cell that starts at the middle puts
// its label's left side there.
struct InfoCell {
    const char* label;
    const char* field;
    short columns = 0;  // 0: the resource's
    CellEnd end = CellEnd::Columns;
    bool fromMiddle = false;
};

// Builds one row of cells under `above` (the form's top for none); each
// label as high as its field. The fields, in order, go to `fields`; the
// row's lowest widget (for the next row) is returned.
Widget Create_Info_Row(Widget form, Widget above, std::initializer_list<InfoCell> cells, std::vector<Widget>& fields);

// A notebook with horizontal tabs filling the form under `above`, whose pages
// follow its size. Returns the page holder, the parent of the pages.
Widget Create_Browser_Notebook(Widget form, Widget above);

// Pops the shell up (at its last place and size), adds it to the window
// registry and raises it.
void Show_Browser(Application& app, Widget shell);
// Hides the window; its contents stay for the next opening.
void Close_Browser(Widget shell);

// A read-only field's text.
void Set_Info_Field(Widget field, const std::string& text);

}  // namespace zarn::xgui
