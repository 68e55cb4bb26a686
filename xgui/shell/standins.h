// What the shell calls of the windows and layers that are still to come: the
// project commands, the log window, the editor, the loaded program model and
// its panels, and the view settings. Each does the least
// that keeps the shell whole until its own window replaces it.
#pragma once

#include <X11/Intrinsic.h>

#include <string>
#include <vector>

#include "xgui/core/catalogue.h"
// The work area, stage processes and pipeline that the shell calls.
#include "xgui/run/run.h"

namespace zarn::xgui {

class Application;

// Project commands.
void Open_Project(Application& app, const std::string& path);
void Close_Project(Application& app);
void Ask_Save_Project(Application& app, bool forced);
void Project_Command(Application& app, const std::string& item);
void Open_File_To_Edit(Application& app);
void Add_Source_File_Dialog(Application& app);
void Add_Extra_File_Dialog(Application& app);
void Edit_Selected_File(Application& app);
void Delete_Selected_File(Application& app);
Widget Create_Source_Switch(Application& app, Widget parent);
// Sets the project time to now and shows it in the date field.
void Stamp_Project_Time(Application& app);
// Makes the With pragmas variant available (1) or not (0).
void Enable_Pragma_Source(Application& app, bool on);

// Log window: text a stage wrote that is no progress token; Log_Text gives
// everything appended so far.
void Log_Append(Application& app, const std::string& text);
std::string Log_Text(Application& app);
void Show_Log_Window(Application& app);

// The loaded program model and the panels that show it.
void Read_Database(Application& app, const std::vector<std::string>& arguments);
void Unload_Database(Application& app);
bool Is_Program_Loaded(Application& app);
Widget Create_Summary_Panel(Application& app, Widget parent);
void Create_Module_Panes(Application& app, Widget moduleView);
void Show_Call_Tree(Application& app);
void Show_Profile_Browser(Application& app);

// Profiles, options, log window and view settings.
[[nodiscard]] bool Select_Profile(Application& app, const std::string& expandedProfile);
void Show_Options_Dialog(Application& app);
void Show_Log_Config(Application& app);
void Read_View_Settings(Application& app, const std::string& path);
void Write_View_Settings(Application& app, const std::string& path);
void Read_Log_Settings(Application& app, const std::string& path);
void Write_Log_Settings(Application& app, const std::string& path);

}  // namespace zarn::xgui
