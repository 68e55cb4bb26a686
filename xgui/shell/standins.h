// What the shell calls of the windows and layers that are still to come: the
// work area and information bar, the project commands, the stage processes,
// the log window and the view settings. Each does the least
// that keeps the shell whole until its own window replaces it.
#pragma once

#include <X11/Intrinsic.h>

#include <string>

namespace zarn::xgui {

class Application;

// Work area and information bar.
void Create_Work_Area(Application& app, Widget parent);
void Create_View_Menu(Application& app, Widget menuBar);
void Show_Info_Bar(Application& app);
void Show_Stage_Name(Application& app, int index);
void Show_Ready(Application& app, bool keepLogLine);

// Stage pipeline and processes.
void Make_Project(Application& app);
[[nodiscard]] bool Connect_Daemon(Application& app, const std::string& host, const std::string& user);
int Count_Processes(Application& app);
void Kill_All_Processes(Application& app);

// Project commands.
void Open_Project(Application& app, const std::string& path);
void Close_Project(Application& app);
void Ask_Save_Project(Application& app, bool forced);
void Project_Command(Application& app, const std::string& item);
void Open_File_To_Edit(Application& app);

// Profiles, options, log window and view settings.
[[nodiscard]] bool Select_Profile(Application& app, const std::string& expandedProfile);
void Show_Options_Dialog(Application& app);
void Show_Log_Config(Application& app);
void Read_View_Settings(Application& app, const std::string& path);
void Write_View_Settings(Application& app, const std::string& path);
void Read_Log_Settings(Application& app, const std::string& path);
void Write_Log_Settings(Application& app, const std::string& path);

}  // namespace zarn::xgui
