// The files and directories a build of the GUI keeps for a project: the work
// directory <dir>/ZARN/<name> beside the project file, its database and
// target directories, the stage file, the project list and the runtime
// files copied from the profile. No shell anywhere: directories are made and
// removed, and files copied, with the library's file operations.
#pragma once

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/resume.h"
#include "xgui/core/project.h"

namespace zarn::xgui {

// The part of a path before its last "/", or "." when it has none.
std::string Get_Directory_Part(const std::string& path);

// <dir>/ZARN/<name> for a project file <dir>/<name>.<ext>.
std::string Work_Directory_Of(const std::string& projectFile);

// Creates <dir>/ZARN and <dir>/ZARN/<name> as Create_Directory does, each
// only once the way to it is judged the user's alone (checkUsersAlone), so
// that nothing of the user's is made through another account's link or in
// a directory another account may rename; an existing directory is fine.
// Sets `work` to the work directory; false with the refusal or the system's
// reason in `error` when nothing more could be made.
[[nodiscard]] bool Make_Work_Directory(const std::string& projectFile, std::string& work, std::string& error);
// The same, writing a failure to stderr; returns the work directory.
std::string Make_Work_Directory(const std::string& projectFile);

// What removing the work directory of a project file would keep: the
// user's own files in its target directories and beside its build
// directories (names below the work directory), as Remove_Work_Directory
// keeps them. Nothing is changed.
std::vector<std::string> Work_Directory_Kept(const std::string& projectFile, const std::string& makefileName);

// Removes what the pipeline wrote into the work directory of a project file
// (its Makefile named `makefileName`): each of its database and target
// directories is first taken as a build takes it, so that a driver run or a
// GUI building there refuses the removal with the lock's words before
// anything goes; then the databases go whole and the targets lose the
// pipeline's files, and the work directory itself goes when nothing is left
// in it. The user's own files stay, named in `kept`. Only the project's own
// ZARN/<name> tree is touched, never through a link; a work directory that
// is not there is no failure. False with `error` set when it refused or
// failed. `progress`, when given, hears the count of database files removed
// so far every few hundred: a large database takes seconds to remove.
// `onceHeld`, when given, is called when nothing can refuse the removal any
// more (every directory held, or no work directory there) and before
// anything goes: the open project closes there, and not for a removal that
// is refused. When it returns false nothing is removed, and the result is
// false with `error` empty.
[[nodiscard]] bool Remove_Work_Directory(const std::string& projectFile, const std::string& makefileName,
                                         std::string& error, std::vector<std::string>& kept,
                                         const std::function<void(std::size_t)>& progress = {},
                                         const std::function<bool()>& onceHeld = {});

// The programs (master, worker) that the user built in a target directory
// (parallel or pragmas) from what the stages wrote, sorted; a build removes
// them. A link at a program's name is no program: it is the generator's
// conflict to report.
std::vector<std::string> Built_Programs(const std::string& dir);

// Makes `dir` ready for the generator: created when missing, then cleared
// by the driver's own function (clearTarget), which marks it as the
// pipeline's, renames aside what the user changed since a build wrote it
// (listed in `keptAside` as name and new name) and removes the pipeline's
// files, keeping everything else. Refused, with nothing touched, when `dir`
// is not a real directory or holds what the build would write over; `error`
// then says so in the words the driver uses for the same directory.
[[nodiscard]] bool Clear_Target_Directory(const std::string& dir, const std::string& makefileName, std::string& error,
                                          std::vector<std::pair<std::string, std::string>>* keptAside = nullptr);

// Creates the directory without group or other write whatever the umask
// (makeOwnDirectory; a stricter umask is kept); an existing one is fine.
[[nodiscard]] bool Create_Directory(const std::string& path, std::string& error);

// Writes "<level>\n" as <database>/stage; false when it cannot be written.
// It, Write_Lines and Copy_File replace a file of a database or target
// directory whole, through a temporary named as the driver knows the
// pipeline's (zivid/temporary_names), so that what a killed GUI leaves there
// is removed by the next run instead of refusing it.
bool Write_Stage_Number(const std::string& databaseDir, int level);
// The same with the file that could not be written in `failed` (the
// database's record, the stage file, or the database directory whose files
// could not be made durable: recordCompletedStages) and the system's
// reason in `error`.
[[nodiscard]] bool Write_Stage_Number(const std::string& databaseDir, int level, std::string& failed,
                                      std::string& error);
// The stage file's number (readCompletedStages, the driver's reader), or 0
// when there is none or it holds no number.
int Read_Stage_Number(const std::string& databaseDir);

// Where a build of `variant` starts, by the rule the driver resumes by
// (decideResume) over its database directory and its stage file: after its
// last completed stage, numbered as the stage table numbers it (5 after the
// information action, 6 after the generator, 7 a complete build, on which
// the user is asked whether to rebuild), or afresh (0).
ResumeDecision Build_Start(const std::string& databaseDir, const SourceVariant& variant);

// What a project being opened finds of `variant` in its database directory,
// by the same rule (Build_Start): the stages a build would start after, and
// whether the database holds an analysis finished far enough to load its
// model (the information action's end or later). A database the driver
// built reads so as well as one of the GUI's; sources changed since, a
// different list of them or a container a killed stage left open read as
// not built, and the next build starts afresh.
struct OpenedVariant {
    int readyLevel = 0;
    bool built = false;
};
OpenedVariant Opened_Variant(const std::string& databaseDir, const SourceVariant& variant);

// The question a make asks of a database that holds a finished analysis
// (the stage file at 5, 6 or kCompletedBuild): what Yes rebuilds and why a
// user would want it, and what No does in this action (`infoOnly`, `pragma`,
// else the parallel build). A database does not follow a change of options,
// so the question is the user's one way to have them take effect.
std::string Rebuild_Question(int stage, bool infoOnly, bool pragma);

// What a make does when the user answers No to that question: the database
// stays, and so does what was built from it, unless the step asked for has
// not been made from it yet.
enum class KeptDatabaseStep {
    show,      // nothing runs: the analysis is shown, and the program or the
               // copies with pragmas made from it are kept as they are
    generate,  // the generator runs from it, in its target cleared for it
    finish,    // the generator's files are there: the target is completed
               // (extra files, runtime files) and the Makefile generated
};
// `completed` is the stage file's number (5, 6 or kCompletedBuild);
// `copiesThere` whether every copy with pragmas is in the pragma target.
KeptDatabaseStep Kept_Database_Step(int completed, bool infoOnly, bool pragma, bool copiesThere);

// When the program in the target directory `targetDir` was built: the
// modification time of its Makefile (named `makefileName`), the last file
// of a build that completes, when the target's record lists it as the
// pipeline wrote it and it is unchanged since. Nothing otherwise: no
// Makefile, one the user edited, or one no build of ours recorded.
std::optional<std::time_t> Program_Built_Time(const std::string& targetDir, const std::string& makefileName);

// Writes each path and a newline as `listPath` (a database's project.prj);
// false with the system's reason in `error` when it cannot (a full disk).
[[nodiscard]] bool Write_Lines(const std::string& listPath, const std::vector<std::string>& lines,
                               std::string& error);
// Appends each line and a newline to an existing list, replacing it whole,
// unless the list holds that line already: whatever step of a build adds
// them, each is listed once. False with the reason in `error` (nothing
// written) when the list is not there, is no regular file at its name, or
// cannot be read or written (a full disk).
[[nodiscard]] bool Append_Lines(const std::string& listPath, const std::vector<std::string>& lines,
                                std::string& error);

// Copies a file over any older copy (the runtime files into a target);
// false with `error` set on failure.
[[nodiscard]] bool Copy_File(const std::string& from, const std::string& to, std::string& error);

// True when the profile triplet names a directory below config/ and nothing
// outside it: relative, no "." or ".." part, not empty.
bool Is_Safe_Triplet(const std::string& triplet);

}  // namespace zarn::xgui
