// The work area with its information bar, the stage processes through the
// daemon, and the stage pipeline: what the rest of the GUI calls of them.
#pragma once

#include <X11/Intrinsic.h>

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/settings.h"
#include "xgui/run/progress.h"
#include "xgui/shell/xm_text.h"

namespace zarn::xgui {

class Application;

// ---- work area ---------------------------------------------------------
void Create_Work_Area(Application& app, Widget parent);
Widget Create_Info_Bar(Application& app, Widget parent);
Widget Create_File_Panel(Application& app, Widget parent);
Widget Create_Module_View_Panel(Application& app, Widget parent);
void Create_View_Menu(Application& app, Widget menuBar);
void Toggle_Panel(Application& app, Widget panel, bool set);
void Show_Info_Bar(Application& app);
// The method and processor count of the project panel set again from the
// settings, after they were read or applied.
void Show_Project_Settings(Application& app);
// The activity names of the status line, by index.
enum StageName {
    kSyntaxAnalysis = 0,
    kSetsEstimation = 1,
    kParallelAnalysis = 2,
    kLoadBalancing = 3,
    kSourceGeneration = 4,
    kMakefileGeneration = 5,
    kLoadingInformation = 6,
    kLoadingDefaults = 7,
    kSavingDefaults = 8,
    kClosingProject = 9,
    kLoadingProject = 10,
    kSavingProject = 11,
};
const char* Stage_Name_Text(int index);
void Show_Stage_Name(Application& app, int index);
void Reset_Info_Bar(Application& app, bool loading);
void Parse_Progress(Application& app, std::string_view chunk);
void Show_Progress_Token(Application& app, std::string_view token);
void Show_Progress(Application& app, int kind, const std::string& value);
void Show_Progress(Application& app, int kind, long line);
void Method_Changed(Application& app, int index);
// Takes the processor count the field shows (on Return, when the field
// loses the focus, and when a make starts). False when the field holds no
// count the stages take: message 24, and the field shows the project's
// count again.
bool Processors_Changed(Application& app);
// The count field lost the focus. Left by the keyboard (Tab), the count is
// taken as by Return. Left by a click (on Make, the start button, anywhere
// else), no dialog may come in the middle of the click: a count the stages
// take is taken at once without a word, and what there is to say (that
// the database shown is of the old count, or the refusal of a count) is
// said once the click is over, unless a make it started took the count.
void Processors_Left(Application& app);
void Database_Type_Changed(Application& app, int which, bool set);
void Stop_Processing(Application& app);
// Takes the stop question down when no stage is left to stop, before the
// build's last message asks for the user's attention; otherwise raises it
// over a window that just came up (the LOG window), since it waits for an
// answer.
void Withdraw_Stop_Question(Application& app);
int Get_Text_Int(Widget textField);
void Start_File_Info(Application& app, Widget matrix, std::vector<std::string> paths);
// Counts the files of the list again (lines and size as they are now): after
// a file was saved, and when a build ends or is asked for, since a source
// may have been edited or moved away meanwhile.
void Refresh_File_Info(Application& app);
// The text of a read-only field of the work area.
void Set_Field_Text(Widget field, const std::string& text);
// A processor count in its field, which widens beyond its `columns` when the
// count is longer: a count is never shown cut.
void Set_Count_Field(Widget field, const std::string& count, short columns);
// The columns of the work area's two count fields as they are made.
inline constexpr short kCountColumns = 5;      // opNumField, the count to build
inline constexpr short kBuiltCountColumns = 4;  // numField, the count built

// ---- stage processes ---------------------------------------------------
[[nodiscard]] bool Connect_Daemon(Application& app, const std::string& host, const std::string& user);
// Starts stage program `code` with `arguments` through the daemon; standard
// output goes to the progress reader, standard error to the log. When both
// have ended the exit code is fetched and `completion` called with it (a
// code that cannot be had is kNoExitCode, never 0). False when the daemon
// refused or could not be asked; `launchFailed` is called when the stage
// started but its streams never came back.
[[nodiscard]] bool Launch_Stage(Application& app, int key, int code, const std::vector<std::string>& arguments,
                                std::function<void(int)> completion, std::function<void()> launchFailed);
// Whether the daemon answers the empty call within a few seconds, without
// starting anything; when it does not, the client's words go to the log and
// the table notes whether no daemon ran or which one did not answer.
[[nodiscard]] bool Daemon_Answers(Application& app);
int Remove_Process(Application& app, int key, bool kill);
// Runs `call`, a call of the daemon's client, on a worker thread and keeps
// the windows turning until it returns: they are redrawn and follow the
// window manager, while keys, clicks and commands are refused (a Stop or a
// Quit is remembered and acted on after the call). The call is handed only
// copies and objects that nothing else touches until it returns; it must
// not touch X or the application.
void Wait_For_Daemon(Application& app, const std::function<void()>& call);
// Whether a daemon call waits now: nothing may start another one or change
// what it works for.
[[nodiscard]] bool Daemon_Call_Waiting(const Application& app);
void Kill_All_Processes(Application& app);
int Count_Processes(Application& app);

// ---- stage pipeline ----------------------------------------------------
void Make_Project(Application& app);
// After the project's settings changed from `before` (the count, the method,
// the options, the profile): the next make of either variant goes on at
// most after the last stage whose switches stayed alike (Stages_Kept), so
// that the database, the program and the project file hold the settings
// shown.
void Settings_Changed(Application& app, const Settings& before);
// Shows why a build or a removal was refused (a directory not the user's
// alone, a name with a line break) in the error dialog, folded so that a
// long path and the advice after it fit the screen.
void Show_Refusal(Application& app, const std::string& text);
void Show_Ready(Application& app, bool keepLogLine);
void After_Syntax_Analysis(Application& app, int code);
void After_Data_Analysis(Application& app, int code);
void After_Parallel_Analysis(Application& app, int code);
void After_Scheduling(Application& app, int code);
void After_Generation(Application& app, int code);
void After_Last_Stage(Application& app, int code);
void After_Makefile_Generation(Application& app, int code);
// Records `level` in the stage file and, once it is there, as the
// variant's readyLevel; false, after saying why, when it cannot be written
// (both then keep what they held).
[[nodiscard]] bool Write_Stage_File(Application& app, int level);
// Lets go of the build's directories: at every end of the chain, and when
// the user stops the build.
void Release_Build_Directories(Application& app);
// Writes the current variant's sources as its database's project list and
// remembers it for the stages; false, after naming the list and the
// system's reason, when it cannot be written (the list and what is
// remembered then stay as they were).
[[nodiscard]] bool Write_Project_List(Application& app);
// Names the current variant's database directory (databaseDir) and its
// project list, where a build of it writes them and the model is loaded
// from, and touches nothing on disk: only a build makes the directory, by
// the claim that marks it, and writes the list, holding its lock. Opening a
// project and switching its sources call this.
void Set_Database_Directory(Application& app);
// Sets databaseDir to the current variant's database directory, which the
// build has claimed; with `clear`, empties it in place. False, after saying
// why, when it holds what the pipeline did not write.
bool Prepare_Database_Directory(Application& app, bool clear);
// Sets targetDir to the target directory, which the build has claimed; with
// `clear`, before the generator runs there (not for information only),
// empties it of what the pipeline wrote, keeping the user's files. False, after saying why, when a file of
// the user's stands where the generator writes: the make stops.
[[nodiscard]] bool Prepare_Target_Directory(Application& app, bool clear);
// Before a make that will empty the target directory of a parallel program
// that was built there (master, worker): asks whether it may go. False when
// the user keeps it: the make stops before anything changed.
[[nodiscard]] bool Confirm_Program_Removal(Application& app);
// When the program in the project's parallel target was built
// (Program_Built_Time of work_files.h), or nothing when it holds none of a
// build's: what "Built:" shows.
std::optional<std::time_t> Program_Built_Time(const Application& app);
// "Built:" as the target tells it: the time of its program, or empty when
// it holds none (never built, or removed since).
void Show_Built_Time(Application& app);
// The model load command of the current variant: "database", the
// generator's switches and the project list.
std::vector<std::string> Model_Load_Arguments(Application& app);

}  // namespace zarn::xgui
