// Command line, installation directory, defaults file search and history.
#include "xgui/core/startup.h"

#include <algorithm>

#include "xgui/core/switches.h"
#include "xgui/run/work_files.h"

namespace zarn::xgui {

// Works out the start conditions of the GUI from its arguments and the environment, and keeps the
// list of recent projects. The scan consumes leading "-h host" pairs and hands the rest to the
// toolkit: "xzarn -h box -x f" gives host "box" and the toolkit "xzarn -x f". The installation
// directory then feeds the search for the defaults.
CommandLine scanCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    std::size_t at = 1;
    while (at < arguments.size() && !arguments[at].empty() && arguments[at][0] == '-') {
        if (arguments[at] == "-MessageList") {
            line.listMessages = true;
            return line;
        }
        if (arguments[at] != "-h") break;
        if (at + 1 >= arguments.size()) {
            line.usageError = true;
            return line;
        }
        // A repeated -h replaces the earlier host.
        line.host = arguments[at + 1];
        at += 2;
    }
    // The toolkit always gets the program name first: it names the
    // application's resources, which a host name must not change.
    line.toolkitArguments.push_back(arguments.empty() ? std::string() : arguments[0]);
    // The start is 1 even when there are no arguments at all; min keeps the iterator inside the
    // empty vector.
    line.toolkitArguments.insert(line.toolkitArguments.end(), arguments.begin() + static_cast<long>(std::min(at, arguments.size())),
                                 arguments.end());
    return line;
}

std::string installationDirectory(const char* zarnVariable, const std::string& programName) {
    if (zarnVariable != nullptr) {
        std::string dir = zarnVariable;
        // A variable that is set but empty gives "/".
        if (dir.empty() || dir.back() != '/') dir += '/';
        return dir;
    }
    const std::size_t slash = programName.rfind('/');
    return slash == std::string::npos ? std::string() : programName.substr(0, slash + 1);
}

ResolvedDefaults resolveGuiDefaults(IniStore& ini, const std::string& startDir, const std::string& programName,
                                    const char* zarnVariable) {
    SettingsPlaces places;
    places.frontDoor = FrontDoor::gui;
    places.startDir = startDir;
    if (zarnVariable != nullptr) places.zarn = zarnVariable;
    places.programPath = programName;
    places.installDir = installationDirectory(zarnVariable, programName);
    // A triplet that Is_Safe_Triplet refuses is handed on as an empty string.
    places.toolsProfile = [](const Settings& settings) {
        const std::string triplet = Profile_Triplet(settings.stdProf);
        return Is_Safe_Triplet(triplet) ? triplet : std::string();
    };
    return resolveDefaults(ini, places);
}

void History::add(const std::string& path) {
    // The argument may refer to an element of entries_, which the erase and insert below would
    // change under it.
    const std::string copy = path;
    const auto found = std::find(entries_.begin(), entries_.end(), copy);
    // Erasing first keeps the path from standing twice: adding c to a, b, c, d gives c, a, b, d,
    // and adding e gives e, a, b, c.
    if (found != entries_.end()) entries_.erase(found);
    entries_.insert(entries_.begin(), copy);
    if (entries_.size() > kSlots) entries_.resize(kSlots);
}

void History::remove(const std::string& path) {
    entries_.erase(std::remove(entries_.begin(), entries_.end(), path), entries_.end());
}

void History::assign(std::vector<std::string> entries) {
    // The list runs from the newest, so the cut drops the oldest.
    if (entries.size() > kSlots) entries.resize(kSlots);
    entries_ = std::move(entries);
}

}  // namespace zarn::xgui
