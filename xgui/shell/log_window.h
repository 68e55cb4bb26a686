// The log window: everything the stages write that is no progress token,
// collected from the start of the program (before the window exists, in a
// pending text), popping up by itself on the message types the user chose,
// with saving, clearing, search and the pop-up configuration.
#pragma once

#include <X11/Intrinsic.h>

#include <string>

#include "xgui/core/log_messages.h"
#include "xgui/shell/find_dialog.h"

namespace zarn::xgui {

class Application;

struct LogWindow {
    std::string pending;  // appended while the window does not exist yet
    LogPopUpFlags popUp = kDefaultLogPopUp;

    Widget shell = nullptr;  // logShell, made on first show
    Widget text = nullptr;   // logText
    Widget saveDialog = nullptr;
    bool poppedUp = false;
    FindContext find;

    Widget configDialog = nullptr;
    LogPopUpFlags working = kDefaultLogPopUp;  // the configuration toggles' flags
};

void Log_Append(Application& app, const std::string& text);
// Everything appended so far (and not cleared).
std::string Log_Text(Application& app);
void Show_Log_Window(Application& app);
void Create_Log_Window(Application& app, Widget parent);
void Show_Log_Config(Application& app);
void Apply_Log_Config(Application& app);
void Read_Log_Settings(Application& app, const std::string& path);
void Write_Log_Settings(Application& app, const std::string& path);
void Save_Log(Application& app);
void Write_Log_File(Application& app, const std::string& path);
void Clear_Log(Application& app);
void Close_Log(Application& app);

}  // namespace zarn::xgui
