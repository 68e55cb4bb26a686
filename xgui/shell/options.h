// The two dialogs that edit a project's settings: the profile browser, which
// walks the tree of machine profiles and chooses one (with the profile line
// of the work area), and the options dialog with its five pages.
#pragma once

#include <X11/Intrinsic.h>

#include <string>
#include <vector>

#include "xgui/core/profile_tree.h"
#include "core/settings.h"

namespace zarn::xgui {

class Application;

// A template dialog with the buttons OK, `cancelLabel` and Help, which stays
// up until its owner takes it down.
Widget Create_Button_Dialog(Widget parent, const char* name, unsigned char modality, const char* cancelLabel);
// Fixes a managed dialog's shell at the size it has; the shell.
Widget Fix_Dialog_Size(Widget dialog);

struct ProfileBrowserState {
    ProfileTree tree;
    Widget dialog = nullptr;  // the template dialog funBrowser
    Widget list = nullptr;
    Widget currentPath = nullptr;
    Widget comment = nullptr;
    Widget up = nullptr;
    Widget down = nullptr;
    ProfileNode* level = nullptr;  // the group whose children the list shows
    int index = 0;                 // the selected entry of that level
    bool chosen = false;           // one choice per opening
};

// The profile line of the work area.
inline constexpr const char* kSelectProfilePrompt = "Please select profile ----------------->";

// Resolves the expanded profile path, shows its version (or the prompt) in
// the work area's profile line and makes the browse button sensitive while the
// path names a node of a tree database; reports what is wrong. True when the
// version was read or the path names a tree node.
[[nodiscard]] bool Set_Profile(Application& app, const std::string& expandedPath);
// The browse button's action: the modal browser, opened at the project's profile.
void Open_Profile_Browser(Application& app);
// The browser's buttons and list.
void Choose_Profile(Application& app);
void Close_Profile_Browser(Application& app);
void Profile_Up(Application& app);
void Profile_Down(Application& app);
void Profile_Selected(Application& app, int index);

// The fields of the options dialog, each bound to one field of the edit copy.
struct OptionsTextField {
    Widget widget;
    std::string Settings::*field;
};
struct OptionsNumberField {
    Widget widget;
    const char* key;  // its check (option_checks.h)
};
struct OptionsToggle {
    Widget widget;
    bool Settings::*field;
};
struct OptionsMenu {
    Widget widget;
    int Settings::*field;
};

struct OptionsDialogState {
    Settings edit;  // the copy the dialog works on; applied by OK when it passes the checks
    Widget dialog = nullptr;
    Widget errorDialog = nullptr;
    std::vector<OptionsTextField> texts;      // read into the edit copy on OK
    std::vector<OptionsNumberField> numbers;  // read and checked on OK
    std::vector<OptionsToggle> toggles;       // write the edit copy when changed
    std::vector<OptionsMenu> menus;           // optimization level, scheduling model, parallelize
    Widget percentage = nullptr;              // the scale of pp: writes the edit copy when moved
    Widget timing[3] = {};                    // tmp, tms, tmi: sensitive while tm is set
};

// The project's options changed: it is modified, and the next make runs every
// stage of both source variants.
void Mark_Project_Changed(Application& app);

// The Project menu's options item.
void Open_Options(Application& app);
void Apply_Options(Application& app);
void Cancel_Options(Application& app);
// The up/down arrows of an integer field: `up` adds the click count; down
// subtracts it while the value stays above it, else rings the bell.
void Step_Field(Widget field, bool up, int clickCount);

}  // namespace zarn::xgui
