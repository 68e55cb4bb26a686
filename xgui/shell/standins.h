// What the shell calls of the windows and layers that are still to come: the
// the editor, the loaded program model and its panels, and the
// view settings. Each does the least
// that keeps the shell whole until its own window replaces it.
#pragma once

#include <X11/Intrinsic.h>

#include <string>
#include <utility>
#include <vector>

#include "xgui/browse/browse.h"
#include "xgui/core/catalogue.h"
// The work area, stage processes and pipeline that the shell calls.
#include "xgui/run/run.h"
#include "xgui/shell/log_window.h"
#include "xgui/shell/project_commands.h"

namespace zarn {
struct Mod;
struct Lev;
struct Ins;
}  // namespace zarn

namespace zarn::xgui {

class Application;


// The loaded program model and its panels are the browsers' own
// (xgui/browse/browse.h); the call-tree graph is still to come.
void Show_Call_Tree(Application& app);

// The view settings are the browsers' own (xgui/browse/module_view.cpp).
void Read_View_Settings(Application& app, const std::string& path);
void Write_View_Settings(Application& app, const std::string& path);

// What the browsers call of the windows still to come: the call-tree graph.
void Read_Graph_Settings(Application& app, const std::string& path);
void Write_Graph_Settings(Application& app, const std::string& path);
void Rebuild_Call_Tree(Application& app);

}  // namespace zarn::xgui
