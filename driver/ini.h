// The driver's readers of the configuration files it shares with the GUI:
// INI sections of default.xzarn, .xzp projects and a profile's tools.cfg
// (read with the GUI's own INI store and settings record), and plain .prj
// project lists.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "driver/options.h"
#include "core/ini_store.h"

namespace zarn {

// Where the driver was started: what decides which settings files it reads.
struct DriverEnvironment {
    std::string startDir = "./";      // the start directory, as the messages name it
    std::optional<std::string> home;  // $HOME
    std::optional<std::string> zarn;  // $ZARN
};

// The environment of this process.
DriverEnvironment processEnvironment();

// Resolves the defaults of a run (core/resolution.h) into
// state.options and state.defaults: the defaults file found in the start
// directory, $HOME or $ZARN (message 6 names it; a file passed over is
// named in a warning with why, an unset HOME in message 7), its tool keys
// when it is not the start directory's, and the chosen profile's tools.cfg
// for the rest (at debug level 3 its path; message 17 when it is missing,
// as the tools then are the built-in ones). Sets state.defaultsPath and
// state.defaultsFoundElsewhere.
void readDefaults(DriverState& state, const DriverEnvironment& environment);

// Reads the Options section of an .xzp project `path` over the run's
// settings: every key it gives replaces the option (one given on the
// command line too), every key it lacks takes the defaults' value; the
// directories keep the command line's, stdProf a -profile choice. A
// project that is refused ends the driver with message 37 naming it.
void readOptionsSection(DriverState& state, const std::string& path);

// Reads the Files section of an .xzp project into state.xzpFiles; a
// project that cannot be read or is refused ends the driver with driver
// message 37 naming it.
void readProjectFiles(DriverState& state, const std::string& path);

// The files named by a project list, one per line (the line rule of
// stage/project_list.h); a listed file that cannot be read ends the driver
// with driver message 3 naming it.
std::vector<std::string> readProjectList(const std::string& path);

}  // namespace zarn
