// The driver's readers of the settings files, through the INI store and the
// settings record it shares with the GUI, and of project lists.
#include "driver/ini.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "driver/directories.h"
#include "driver/messages.h"
#include "stage/project_list.h"

namespace zarn {
namespace {

// What a settings file that leaves a tool key out means: the chosen
// profile's tools.cfg, which names tools this installation has; the built-in
// names (f77, cc) only when the installation has no such file.
Settings profileTools(const DriverState& state, const Settings& builtIn) {
    Settings tools = builtIn;
    tools.ld = builtIn.cc;
    const std::string path = toolsConfigPath(state.installDir, chosenTriplet(state).name);
    if (!state.installDir.empty()) {
        IniStore ini;
        ini.Trust_Installation(state.installDir);
        if (ini.Load_Ini_File(path) != nullptr) readToolsKeys(ini, path, tools, builtIn);
    }
    return tools;
}

}  // namespace

void findDefaultsFile(DriverState& state) {
    const std::string fileName = "/default.xzarn";
    state.defaultsFoundElsewhere = false;
    auto tryCandidate = [&](const std::string& path, bool elsewhere) {
        state.defaultsPath = path;
        // Only tried here: a file that is not there, or not one to trust,
        // sends the search on. A refused one is named, as the user may
        // wonder why its settings do not hold.
        const TrustedFile file = readTrustedFile(
            path, TrustRules{iniFileOwner(state.installDir, path), kIniSizeLimit, kIniLineLimit, false});
        if (file.refusal == TrustRefusal::absent) return false;
        if (!file) {
            driverMessage(DriverMessage::DefaultsRefused, path.c_str(), file.why().c_str());
            return false;
        }
        driverMessage(DriverMessage::ReadDefaults, path.c_str());
        state.defaultsFoundElsewhere = elsewhere;
        return true;
    };
    if (tryCandidate("." + fileName, false)) return;
    if (const char* home = std::getenv("HOME")) {
        if (tryCandidate(home + fileName, true)) return;
    } else {
        driverMessage(DriverMessage::HomeNotDefined);
    }
    const char* zarn = std::getenv("ZARN");
    tryCandidate((zarn != nullptr ? zarn : "") + fileName, true);
}

void readOptionsSection(DriverState& state, const std::string& path) {
    const DriverOptions builtIn;
    Settings fallback = builtIn;
    copyToolKeys(profileTools(state, builtIn), fallback);
    DriverOptions& o = state.options;
    // The directories come from the command line only, and a -profile
    // number chose the profile.
    const std::string databaseDir = o.databaseDir;
    const std::string targetDir = o.targetDir;
    const std::string stdProf = o.stdProf;
    IniStore ini;
    ini.Trust_Installation(state.installDir);
    (void)ini.Load_Ini_File(path);
    if (const TrustedFile* refusal = ini.Refusal_Of(path); refusal != nullptr && path == state.xzpFile)
        driverMessage(DriverMessage::FileUnusable, path.c_str(), refusal->why().c_str());
    readSettingsKeys(ini, path, o, fallback);
    o.databaseDir = databaseDir;
    o.targetDir = targetDir;
    if (state.profileNumber != 0) o.stdProf = stdProf;
}

void readProjectFiles(DriverState& state, const std::string& path) {
    IniStore ini;
    ini.Trust_Installation(state.installDir);
    if (ini.Load_Ini_File(path) == nullptr) {
        const TrustedFile* refusal = ini.Refusal_Of(path);
        driverMessage(DriverMessage::FileUnusable, path.c_str(),
                      refusal != nullptr ? refusal->why().c_str() : std::strerror(ENOENT));
    }
    state.xzpFiles = ini.Get_Ini_List(path, "Files", "unknown.f");
    if (state.xzpFiles.empty()) driverMessage(DriverMessage::ProjectWithoutFiles, path.c_str());
}

void readToolsConfig(DriverState& state) {
    // The installation directory ends in "/".
    const std::string path = toolsConfigPath(state.installDir, chosenTriplet(state).name);
    const int index = state.profileNumber > 0 ? state.profileNumber - 1 : 0;
    debugPrint(3, "Config file file = %s, index = %d\n", path.c_str(), index);
    if (!absolutePath(path)) driverMessage(DriverMessage::InstallationFileMissing, path.c_str());
    IniStore ini;
    ini.Trust_Installation(state.installDir);
    readToolsKeys(ini, path, state.options, DriverOptions());
}

std::vector<std::string> readProjectList(const std::string& path) {
    std::vector<std::string> lines;
    if (access(path.c_str(), R_OK) != 0) driverMessage(DriverMessage::CannotOpenFile, path.c_str());
    if (const std::string refusal = Prj_readLines(path, lines); !refusal.empty()) {
        driverMessage(DriverMessage::FileUnusable, path.c_str(), refusal.c_str());
    }
    std::vector<std::string> files;
    auto readable = [](const std::string& name) { return access(name.c_str(), R_OK) == 0; };
    for (const std::string& line : lines) {
        const auto name = Prj_lineName(line, readable);
        if (!name) continue;
        // A listed source that is not there would be left out of the run
        // without a word: the user must hear of it.
        if (!readable(*name)) driverMessage(DriverMessage::CannotOpenFile, name->c_str());
        files.push_back(*name);
    }
    return files;
}

}  // namespace zarn
