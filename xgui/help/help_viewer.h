// The help viewer: topics of the hypertext help file `xzarn.hlp` in the
// installation directory, found by byte offset through the index file
// `xzarn.ndx`, shown in one help window with links, related topics, Top,
// Previous and Done. Every window with a Help button passes its topic key
// here. Also the main window's Help menu and a few small shared callbacks.
#pragma once

#include <X11/Intrinsic.h>

#include <string>
#include <vector>

namespace zarn::xgui {

class Application;

// Shows the topic of key ("LOG Window", "ZARN Options dialog" ...) in the
// help window titled "ZARN: Help", from xzarn.hlp through xzarn.ndx.
void Help_Callback(Application& app, const std::string& key);
// The same with a title (what follows "ZARN: " in the window's title) and
// help and index file names of the installation directory. An empty key or index name shows (or keeps) the current topic.
void Show_Help(Application& app, const std::string& title, const std::string& helpName, const std::string& indexName,
               const std::string& key);
// Destroys the help window when no Motif window manager runs, so that it is
// built and popped up anew next time.
void Drop_Help_Window(Application& app);

// The Help menu of a menu bar: `context`, `contents` and `index`.
void Create_Help_Menu(Application& app, Widget menuBar);

// Small callbacks shared by dialogs. Unmanage_Callback hides the widget given
// as client data.
void Unmanage_Callback(Widget widget, XtPointer clientData, XtPointer callData);
// Makes `armed` the default-looking one of buttons, the others not.
void Arm_Default_Button(Widget armed, const std::vector<Widget>& buttons);
// True when pattern occurs in text; false for an empty text, and an empty
// pattern occurs in every other text.
[[nodiscard]] bool Contains_Text(const std::string& text, const std::string& pattern);

}  // namespace zarn::xgui
