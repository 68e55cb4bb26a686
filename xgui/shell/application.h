// xzarn's one application object: the toolkit, the main window and every
// piece of program state the windows share. Callbacks get it as their client
// data, so nothing of the GUI lives in process-wide variables.
#pragma once

#include <X11/Intrinsic.h>

#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "xgui/core/catalogue.h"
#include "core/ini_store.h"
#include "xgui/core/project.h"
#include "core/settings.h"
#include "xgui/core/startup.h"
#include "xgui/help/help_state.h"
#include "xgui/run/run_state.h"
#include "xgui/shell/log_window.h"
#include "xgui/shell/project_commands.h"
#include "xgui/shell/options.h"
#include "xgui/shell/windows.h"

namespace zarn::xgui {

struct BrowseState;
struct EditorTable;  // xgui/editor/editor.h: the open editors and the windows they share
struct ShowWindows;  // xgui/editor/source_view.h: the Show sources windows

// The message dialog, created on first use and reused.
struct MessageDialogState {
    Widget dialog = nullptr;
    Answer answer = Answer::Waiting;
    // What a close by the window manager answers for the type shown.
    Answer closeAnswer = Answer::Ok;
};

class Application {
public:
    // Start-up before the display: the program name, the installation
    // directory, the execution host and the user.
    Application(std::string programName, const char* zarnVariable);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Opens the display and builds the main window; reads the defaults,
    // connects to the daemon and opens the project given. `arguments` are the
    // toolkit's (the program name first). Ends the program on a usage error
    // or a fatal message.
    void open(std::vector<std::string> arguments);
    [[noreturn]] void run();

    // --- program state -----------------------------------------------
    std::string programName;
    std::string installDir;  // empty or ending in "/"
    std::string executionHost;
    std::string userName;

    XtAppContext appContext = nullptr;
    Widget topLevel = nullptr;
    Widget mainWindow = nullptr;
    Widget menuBar = nullptr;

    // Make-action flags: set by the make menu before each build.
    bool infoOnly = true;
    bool pragma = false;
    bool draft = false;
    bool ide = true;  // progress display, -ide
    bool autoload = false;
    bool quitting = false;

    History history;
    Widget historyItems[History::kSlots] = {};
    Widget autoloadToggle = nullptr;
    Widget ideToggle = nullptr;

    IniStore ini;
    Settings defaults;  // built in, overwritten by default.xzarn's Options at start
    ProjectState project;
    ProjectDialogs projectDialogs;
    LogWindow logWindow;
    std::string printer = "/usr/bin/lpr";
    std::string defaultsPath;  // where the defaults were read from

    MessageDialogState messageDialog;
    ContextHelpState contextHelp;
    HelpViewerState helpViewer;
    std::unique_ptr<EditorTable> editors;  // made by the first editor
    std::unique_ptr<ShowWindows> showWindows;  // made by the first Show_Source
    ProfileBrowserState profileBrowser;
    OptionsDialogState optionsDialog;
    WindowRegistry windows;
    RunState stages;
    // Tests answer modal dialogs here: called once each time a modal dialog
    // starts to wait, with the dialog's widget; the hook presses a button.
    std::function<void(Widget dialog)> dialogHook;

    // The loaded program model and the views over it.
    std::unique_ptr<BrowseState> browse;

    // The signal that SIGINT and SIGQUIT notice; the event loop acts on it.
    XtSignalId quitSignal = 0;

    // The actions of menu items and buttons; a list, so that each stays where
    // its callback's client data points.
    std::list<std::function<void(XtPointer callData)>> actions;

private:
    std::vector<std::string> toolkitArguments_;
    std::vector<char*> toolkitArgv_;
};

// Runs action when widget's callback named callbackName is called.
void Add_Action(Application& app, Widget widget, const char* callbackName, std::function<void(XtPointer)> action);

// Writes the usage line to stderr and ends the program with status 1.
[[noreturn]] void Print_Usage(const std::string& programName);

// The quit steps: ask to save the project, write the defaults, close the
// project; then exit with status. Returns, quitting nothing, when the user
// cancels the save question (or the save fails): the work stays open.
void Quit_Application(Application& app, int status);
void Quit_Command(Application& app);

// Registers callback for the window manager's close request of shell; with
// none, the request is ignored.
void Add_Delete_Window_Handler(Widget shell, XtCallbackProc callback, XtPointer clientData);

// Main window and menus.
Widget Create_Menu_Bar(Application& app, Widget mainWindow);
void Create_File_Menu(Application& app, Widget menuBar);
void Create_Make_Menu(Application& app, Widget menuBar);
void Create_Project_Menu(Application& app, Widget menuBar);
void Create_Options_Menu(Application& app, Widget menuBar);
void Update_Title(Application& app);
void Update_History_Menu(Application& app);
void Add_To_History(Application& app, const std::string& path);
void Open_History_Item(Application& app, std::size_t slot);
void Make_Info(Application& app);
void Make_Pragma(Application& app);
void Make_Parallel(Application& app);

// Reporting: a catalogue message, or any text in a dialog of a type.
Answer Show_Message_Dialog(Application& app, DialogType type, const std::string& text);
template <typename... Args>
Answer Show_Message(Application& app, Msg message, Args... args) {
    const int number = static_cast<int>(message);
    return Show_Message_Dialog(app, static_cast<DialogType>(catalogueEntry(number).severity),
                               messageText(number, args...));
}
// A catalogue message with why on a line of its own after it: the
// system's reason, or the name the failure concerns.
template <typename... Args>
Answer Show_Message_Because(Application& app, const std::string& reason, Msg message, Args... args) {
    const int number = static_cast<int>(message);
    return Show_Message_Dialog(app, static_cast<DialogType>(catalogueEntry(number).severity),
                               messageText(number, args...) + "\n" + reason);
}
// A file that cannot be read: message 35 when it is not there at all (the
// usual case, a file moved or deleted since it was chosen), else message 5.
void Show_Unreadable_File(Application& app, const std::string& path);

// Defaults and settings.
[[nodiscard]] bool Read_Defaults(Application& app);
void Write_Defaults(Application& app);
void Read_Settings(Application& app, const std::string& path, Settings& record);
void Read_Tools_Config(Application& app, const std::string& triplet);
void Fill_Options_Dialog(Application& app);
void Save_View_Defaults(Application& app);

// Signals: SIGINT and SIGQUIT quit through the event loop, SIGPIPE is ignored.
void Install_Signal_Handlers(Application& app);

}  // namespace zarn::xgui
