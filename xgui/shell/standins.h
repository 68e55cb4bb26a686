// What the shell calls of the windows and layers that are still to come: the
// the editor, the loaded program model and its panels, and the
// view settings. Each does the least
// that keeps the shell whole until its own window replaces it.
#pragma once

#include <X11/Intrinsic.h>

#include <string>
#include <vector>

#include "xgui/core/catalogue.h"
// The work area, stage processes and pipeline that the shell calls.
#include "xgui/run/run.h"
#include "xgui/shell/log_window.h"
#include "xgui/shell/project_commands.h"

namespace zarn::xgui {

class Application;


// The loaded program model and the panels that show it.
void Read_Database(Application& app, const std::vector<std::string>& arguments);
void Unload_Database(Application& app);
bool Is_Program_Loaded(Application& app);
Widget Create_Summary_Panel(Application& app, Widget parent);
void Create_Module_Panes(Application& app, Widget moduleView);
void Show_Call_Tree(Application& app);

// View settings.
void Read_View_Settings(Application& app, const std::string& path);
void Write_View_Settings(Application& app, const std::string& path);

}  // namespace zarn::xgui
