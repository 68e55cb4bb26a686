// The driver's main flow: settings, directories, and the stage table shared
// with the GUI (core/stage_table.h) run one stage at a time in child
// processes.
#pragma once

#include <string>

#include "driver/ini.h"
#include "driver/options.h"
#include "driver/stage_args.h"

namespace zarn {

// The settings of a run, gathered in their layers before any stage starts:
// the built-in defaults, the defaults file, the chosen profile's tools, the
// command line, an .xzp file and a project list; the first three as the GUI
// resolves them (core/resolution.h). Every stage's argument
// vector is built from them; tests build the vectors the driver would.
DriverState readRunSettings(const std::string& installDir, const DriverEnvironment& environment, int argc,
                            const char* const* argv);
// The same in the environment of this process, started in its directory.
DriverState readRunSettings(const std::string& installDir, int argc, const char* const* argv);

// One whole driver run; returns the exit status of a run that went through
// the stage loop (0, or -1 after a failed stage). Errors, information requests
// and the usage end the process on their own through Msg_exit.
int runDriver(int argc, const char* const* argv);

}  // namespace zarn
