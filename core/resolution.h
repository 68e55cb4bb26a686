// The one resolution of a run's settings that both front doors call: which
// default.xzarn is read, which files are passed over and why, which files
// may choose the tools that make runs, and the order in which the built-in
// defaults, the defaults file, the profile's tools.cfg and a project's own
// settings are laid over each other. The programs say what it found in
// their own messages.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/ini_store.h"
#include "core/settings.h"

namespace zarn {

// What a program knows at its start that decides where its settings come
// from.
struct SettingsPlaces {
    FrontDoor frontDoor = FrontDoor::gui;
    // The start directory as the program names the files in it: "./" for
    // the driver, "" for the GUI (which writes its defaults back to the
    // name it read them by); any directory ending in "/".
    std::string startDir;
    std::optional<std::string> home;  // $HOME; none when it is not set
    std::optional<std::string> zarn;  // $ZARN as set; none when it is not set
    std::string programPath;          // the program's name as started (argv[0])
    std::string installDir;           // ends in "/" when not empty
    // The profile whose tools.cfg gives the tool keys that no file the run
    // may take them from gives, from the settings read so far: a triplet
    // below the installation's config/, or "" for none.
    std::function<std::string(const Settings&)> toolsProfile;
    // The standard profile the user chose on the command line, which no
    // settings file replaces.
    std::optional<std::string> chosenStdProf;
};

// Something the search met on its way, in the order met.
struct SearchNote {
    enum class Kind {
        refused,    // a file at `path` passed over, `why` says why
        homeUnset,  // the driver's $HOME candidate could not be formed
    };
    Kind kind = Kind::refused;
    std::string path;
    std::string why;
};

struct ResolvedDefaults {
    // The built-in defaults, the defaults file and the profile's tools.
    Settings settings;
    // The defaults file taken: the first readable candidate, else the
    // installation's whether it is there or not (so that its settings are
    // the built-in ones); none when there is no candidate left (the GUI
    // with ZARN unset), which the GUI takes for a fatal start.
    std::optional<std::string> path;
    bool read = false;  // a file was there to read at `path`
    // The file was the start directory's: its tool keys were not taken.
    bool inStartDir = false;
    std::vector<SearchNote> notes;
    // The profile's tools.cfg consulted ("" when no profile was named).
    std::string toolsPath;
    // The command the GUI prints with: the defaults file's, unless the file
    // is the start directory's (which must not choose a program to start):
    // then the installation's file's; else the built-in one.
    std::string printer;
};

// The defaults file candidates of each program, in order:
//   driver: the start directory, $HOME, $ZARN (formed even when unset);
//   GUI:    the start directory, the program's directory when its name
//           holds a "/", $ZARN when set.
// The first candidate that is a file to trust (zivid/trusted_file.h) is
// read; one that is there but refused is noted and passed over. The
// record then holds:
//   - every key the file gives, except libPath, which is always the
//     built-in runtime library, the driver's directories (taken from its
//     command line only) and a standard profile chosen on the command line;
//   - for the tool keys (compilers, linker, archiver, their flags, the
//     Makefile's settings): the file's only when it is not the start
//     directory's; a key it does not give, or may not give, comes from the
//     profile's tools.cfg, else the built-in one.
// `ini` keeps the files read, so a program that writes the file back keeps
// what it does not know.
ResolvedDefaults resolveDefaults(IniStore& ini, const SettingsPlaces& places);

// The tools of the profile `triplet` over `record`, when the user chooses
// that profile for a project: each tool key its tools.cfg gives replaces the
// record's, a key it lacks takes `fallback`'s. A triplet that could lead out
// of the installation's config tree names no tools.cfg and changes nothing.
void applyProfileTools(IniStore& ini, const std::string& installDir, const std::string& triplet, Settings& record,
                       const Settings& fallback);

// A project's own settings (the Options section of an .xzp) over
// `defaults`: every key the project gives replaces the record's, a key it
// lacks takes the defaults' value, and libPath is always the defaults'.
void readProjectSettings(IniStore& ini, const std::string& path, const Settings& defaults, Settings& record);

}  // namespace zarn
