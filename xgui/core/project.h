// The open project of the GUI and its project file `<name>.xzp`: the record,
// the keys it keeps in the INI store, the name a chosen file gets and the
// `.prj` list an import reads. No X here.
#pragma once

#include <string>
#include <vector>

#include "core/ini_store.h"
#include "core/settings.h"
#include "core/stage_table.h"

namespace zarn::xgui {

// One source variant of a project: the sources themselves (0) or their
// pragma copies (1), with how far its build got.
struct SourceVariant {
    bool wasCompiled = false;     // a model of this variant has been built
    int readyLevel = 0;           // stages completed, as in the stage file
    // The stage file's number of the last stage whose results the settings
    // changed in this session still give (Stages_Kept): a make goes on
    // after it at most, so that what is built is what the settings say.
    int settingsKept = kCompletedBuild;
    std::vector<std::string> files;
};

struct ProjectState {
    Settings settings;
    std::string file;  // the .xzp path as the user or the history named it; empty: unnamed
    std::string title = "Empty project";
    std::string time;  // of the last build, shown in the work area
    SourceVariant variants[2];
    int current = 0;  // the variant built and shown
    std::vector<std::string> extraFiles;  // added to the generated project lists
    bool pragmaReady = false;             // variant 1 exists and may be chosen
    bool modified = false;
    bool skipDava = true;

    SourceVariant& variant() { return variants[current]; }
};

inline constexpr const char* kProjectSection = "Project";
inline constexpr const char* kNewProjectTitle = "Enter here name of Your new project";

// What a project file holds besides its settings, as read.
struct ProjectFileContents {
    std::string title;
    std::string time;
    bool skipDava = false;
    bool pragmaReady = false;
    int pragmaActive = 0;
    SourceVariant variants[2];  // wasCompiled, readyLevel from the keys, the lists
    std::vector<std::string> extraFiles;
};

// Reads the Project, Files, EFiles and PFiles sections (PFiles only when
// pragmaReady); a file that cannot be read gives the defaults.
ProjectFileContents readProjectFile(IniStore& ini, const std::string& path);

// Sets what Save_Project keeps in the cached file: the title and time, the
// lists (PFiles only when pragmaReady), the build state and the settings.
void storeProject(IniStore& ini, const std::string& path, const ProjectState& project);

// Sets what Close_Project keeps: the build flags of each variant.
void storeBuildFlags(IniStore& ini, const std::string& path, const ProjectState& project);

// The name a project gets from a save dialog: ".xzp" appended unless it has
// at least five characters and ends in ".xzp".
std::string projectFileName(const std::string& chosen);

// Why a name chosen in a save dialog cannot be a project file, or empty when
// it can: no name, a folder (a name ending in "/", or an existing
// directory), or a file with no name before ".xzp" (or "." or ".."), which
// would be saved hidden and would name no work directory of its own.
std::string projectNameProblem(const std::string& chosen);

// The paths of a `.prj` list as an import takes them: absolute lines as they
// are, others joined to the list's directory when that path is readable.
// False when the list cannot be opened.
[[nodiscard]] bool readProjectList(const std::string& listPath, std::vector<std::string>& files);

// The same file, by name or by identity: a dialog hands out full paths where
// the project may have been opened by a relative one, or through a link.
bool sameProjectFile(const std::string& a, const std::string& b);

// Whether a project file can be opened. A missing one, or a link that leads
// nowhere, is refused (and its history entry dropped by its caller): opened
// as an empty project it would say it has no files and be written anew at
// its close.
bool projectFileExists(const std::string& path);

// The history entries that name the project file `path`, by name or by
// identity, in history order: those its removal takes out of the history.
std::vector<std::string> historyNamesOf(const std::vector<std::string>& entries, const std::string& path);

// Whether closing a project writes its cached project file back: by the
// rule that opens one, only while a file is still reached by its name. A
// project file removed while the project was open (from another window, by
// hand), or replaced by a link that leads nowhere, is not written anew
// behind the user's back.
bool rewriteOnClose(const std::string& path);

}  // namespace zarn::xgui
