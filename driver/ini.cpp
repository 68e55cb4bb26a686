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
#include "core/resolution.h"
#include "stage/project_list.h"

namespace zarn {

DriverEnvironment processEnvironment() {
    DriverEnvironment environment;
    auto variable = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (value == nullptr) return std::nullopt;
        return value;
    };
    environment.home = variable("HOME");
    environment.zarn = variable("ZARN");
    return environment;
}

void readDefaults(DriverState& state, const DriverEnvironment& environment) {
    SettingsPlaces places;
    places.frontDoor = FrontDoor::driver;
    places.startDir = environment.startDir;
    places.home = environment.home;
    places.zarn = environment.zarn;
    places.installDir = state.installDir;
    // The profile of -profile<N>, else the first: the one whose runtime
    // files the run copies.
    const std::string triplet = chosenTriplet(state).name;
    places.toolsProfile = [&triplet](const Settings&) { return triplet; };
    if (state.profileNumber != 0) places.chosenStdProf = state.options.stdProf;

    IniStore ini;
    ini.Trust_Installation(state.installDir);
    const ResolvedDefaults resolved = resolveDefaults(ini, places);
    for (const SearchNote& note : resolved.notes) {
        if (note.kind == SearchNote::Kind::homeUnset)
            driverMessage(DriverMessage::HomeNotDefined);
        else
            driverMessage(DriverMessage::DefaultsRefused, note.path.c_str(), note.why.c_str());
    }
    state.defaultsPath = resolved.path.value_or("");
    if (resolved.read) driverMessage(DriverMessage::ReadDefaults, state.defaultsPath.c_str());
    state.defaultsFoundElsewhere = resolved.read && !resolved.inStartDir;
    if (!state.defaultsFoundElsewhere) {
        // The tools then are the profile's: the user hears of a profile
        // without them, which leaves the built-in names.
        const int index = state.profileNumber > 0 ? state.profileNumber - 1 : 0;
        debugPrint(3, "Config file file = %s, index = %d\n", resolved.toolsPath.c_str(), index);
        if (!absolutePath(resolved.toolsPath))
            driverMessage(DriverMessage::InstallationFileMissing, resolved.toolsPath.c_str());
    }
    state.defaults = resolved.settings;
    static_cast<Settings&>(state.options) = resolved.settings;
}

void readOptionsSection(DriverState& state, const std::string& path) {
    DriverOptions& o = state.options;
    // The directories come from the command line only, and a -profile
    // number chose the profile.
    const std::string databaseDir = o.databaseDir;
    const std::string targetDir = o.targetDir;
    const std::string stdProf = o.stdProf;
    IniStore ini;
    ini.Trust_Installation(state.installDir);
    (void)ini.Load_Ini_File(path);
    if (const TrustedFile* refusal = ini.Refusal_Of(path))
        driverMessage(DriverMessage::FileUnusable, path.c_str(), refusal->why().c_str());
    readProjectSettings(ini, path, state.defaults, o);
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

std::vector<std::string> readProjectList(const std::string& path) {
    std::vector<std::string> lines;
    if (access(path.c_str(), R_OK) != 0) cannotOpenFile(path, errno);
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
        if (!readable(*name)) cannotOpenFile(*name, errno);
        files.push_back(*name);
    }
    return files;
}

}  // namespace zarn
