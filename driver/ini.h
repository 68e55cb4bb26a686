// The driver's readers of the configuration files it shares with the GUI:
// INI sections of default.xzarn, .xzp projects and a profile's tools.cfg
// (read with the GUI's own INI store and settings record), and plain .prj
// project lists.
#pragma once

#include <string>
#include <vector>

#include "driver/options.h"
#include "driver/settings/ini_store.h"

namespace zarn {

// Finds default.xzarn in the current directory, $HOME or $ZARN; sets
// state.defaultsPath and state.defaultsFoundElsewhere. A file there that is
// not to be trusted (a link, a pipe, a device, another account's, too
// large) is named in a warning and the search goes on.
void findDefaultsFile(DriverState& state);

// Reads the Options section of `path` into state.options; every key missing
// from the file resets its field to its default: for the tool keys, the
// chosen profile's tools.cfg when the installation has it, else the built-in
// one.
void readOptionsSection(DriverState& state, const std::string& path);

// Reads the Files section of an .xzp project into state.xzpFiles; a
// project that cannot be read or is refused ends the driver with driver
// message 37 naming it.
void readProjectFiles(DriverState& state, const std::string& path);

// Reads the compiler and Makefile keys of the chosen profile's tools.cfg.
void readToolsConfig(DriverState& state);

// The files named by a project list, one per line (the line rule of
// stage/project_list.h); a listed file that cannot be read ends the driver
// with driver message 3 naming it.
std::vector<std::string> readProjectList(const std::string& path);

}  // namespace zarn
