// The defaults file search of both programs and the layers of a run's
// settings, in one place.
#include "core/resolution.h"

#include "core/runtime_copy.h"

#include "zivid/trusted_file.h"

namespace zarn {
namespace {

constexpr const char* kDefaultsName = "default.xzarn";

struct Candidate {
    std::string path;
    bool startDir = false;
    bool installation = false;  // taken when nothing before it is readable
};

std::vector<Candidate> candidatesOf(const SettingsPlaces& places) {
    std::vector<Candidate> candidates{{places.startDir + kDefaultsName, true, false}};
    const std::string installed = "/" + std::string(kDefaultsName);
    if (places.frontDoor == FrontDoor::driver) {
        if (places.home)
            candidates.push_back({*places.home + installed});
        else
            // No place to look: an empty one, noted in the order of the
            // search.
            candidates.push_back({});
        candidates.push_back({places.zarn.value_or("") + installed, false, true});
        return candidates;
    }
    if (const std::size_t slash = places.programPath.rfind('/'); slash != std::string::npos)
        candidates.push_back({places.programPath.substr(0, slash + 1) + kDefaultsName});
    if (places.zarn) candidates.push_back({*places.zarn + installed, false, true});
    return candidates;
}

}  // namespace

ResolvedDefaults resolveDefaults(IniStore& ini, const SettingsPlaces& places) {
    ResolvedDefaults resolved;
    const std::vector<Candidate> candidates = candidatesOf(places);
    const Candidate* chosen = nullptr;
    for (const Candidate& candidate : candidates) {
        if (candidate.path.empty()) {
            resolved.notes.push_back({SearchNote::Kind::homeUnset, {}, {}});
            continue;
        }
        // Only tried here: a file that is not there, or not one to trust,
        // sends the search on. A refused one is noted, as the user may
        // wonder why its settings do not hold.
        const TrustedFile file = readTrustedFile(
            candidate.path,
            TrustRules{iniFileOwner(places.installDir, candidate.path), kIniSizeLimit, kIniLineLimit, false});
        if (file) {
            chosen = &candidate;
            resolved.read = true;
            break;
        }
        if (file.refusal != TrustRefusal::absent)
            resolved.notes.push_back({SearchNote::Kind::refused, candidate.path, file.why()});
    }
    // With nothing readable, the installation's file stands for the
    // defaults, so that they are the built-in ones and the GUI has a place
    // to name; without one there is nothing to stand for them.
    if (chosen == nullptr && !candidates.empty() && candidates.back().installation) chosen = &candidates.back();
    if (chosen != nullptr) {
        resolved.path = chosen->path;
        resolved.inStartDir = chosen->startDir;
    }

    Settings builtIn = builtInSettings(places.frontDoor);
    if (places.frontDoor == FrontDoor::gui) builtIn.userProf = places.installDir + builtIn.userProf;
    auto readFile = [&](Settings& record, const Settings& fallback) {
        record = fallback;
        if (resolved.path) readSettingsKeys(ini, *resolved.path, record, fallback);
        if (places.chosenStdProf) record.stdProf = *places.chosenStdProf;
    };

    // The profile is the one the file names, so the file is read once to
    // learn it and again over that profile's tools.
    Settings read;
    readFile(read, builtIn);
    Settings fallback = builtIn;
    const std::string triplet = places.toolsProfile ? places.toolsProfile(read) : std::string();
    if (!triplet.empty() && !places.installDir.empty()) {
        resolved.toolsPath = toolsConfigPath(places.installDir, triplet);
        if (ini.Load_Ini_File(resolved.toolsPath) != nullptr) {
            Settings tools = builtIn;
            readToolsKeys(ini, resolved.toolsPath, tools, builtIn);
            copyToolKeys(tools, fallback);
        }
    }
    readFile(resolved.settings, fallback);
    Settings& settings = resolved.settings;
    // A defaults file in the start directory is often not the user's
    // choice (a project directory unpacked from elsewhere, a shared one):
    // it never chooses the commands a run starts.
    if (resolved.inStartDir) copyToolKeys(fallback, settings);
    // The runtime library linked into every generated program is the
    // installation's, whichever file is read.
    settings.libPath = builtIn.libPath;
    // Nor does a start directory's file choose the program that prints.
    const std::string builtInPrinter = "/usr/bin/lpr";
    if (resolved.path && !resolved.inStartDir)
        resolved.printer = ini.Get_Ini_String(*resolved.path, "Config", "printer", builtInPrinter);
    else if (!places.installDir.empty())
        resolved.printer = ini.Get_Ini_String(places.installDir + kDefaultsName, "Config", "printer", builtInPrinter);
    else
        resolved.printer = builtInPrinter;
    // The driver takes its directories from its command line only.
    if (places.frontDoor == FrontDoor::driver) {
        settings.databaseDir = builtIn.databaseDir;
        settings.targetDir = builtIn.targetDir;
    }
    return resolved;
}

void applyProfileTools(IniStore& ini, const std::string& installDir, const std::string& triplet, Settings& record,
                       const Settings& fallback) {
    if (!isSafeTriplet(triplet)) return;
    readToolsKeys(ini, toolsConfigPath(installDir, triplet), record, fallback);
}

void readProjectSettings(IniStore& ini, const std::string& path, const Settings& defaults, Settings& record) {
    readSettingsKeys(ini, path, record, defaults);
    record.libPath = defaults.libPath;
}

}  // namespace zarn
