// The switches every stage program is started with, built from the settings
// record and what the run asks for, by the driver and the GUI alike. Each
// switch is one word of an argument vector: a path or a compiler flag with
// blanks stays one word, and no shell ever splits it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/settings.h"

namespace zarn {

using Switches = std::vector<std::string>;

// What a run asks of a stage beyond the settings: the front door's own
// choices (the GUI's progress display, its make actions; the driver's
// command-line requests). A word a stage is not given is left off.
struct StageRequest {
    std::string installDir;   // replaces $ZARN and $(ZARN) in paths; ends in "/"
    std::string projectList;  // project.prj of the database; "&" + it leads the stage's switches
    bool plainFiles = true;   // -f: the database is plain files, not containers
    bool ide = false;         // -ide: progress tokens on stdout
    bool draft = false;       // -draft (the generator)
    bool analyseOnly = false;  // -an (the scheduler and the generator)
    bool full = false;        // -full (the analyses), -lse -lre (the scheduler)
    bool info = false;        // -info: the .PAR listing (the parallel analysis)
    // "-pio", "-pioe", "-piof" or "-pioef": the pragma copies this stage
    // prepares or writes; the generator is given it only without -an.
    std::string pragmaCopy;
    // The scheduler's reports asked for ("-ls" or "-lse", "-lr" or "-lre"),
    // given when -full is not.
    std::vector<std::string> reports;
    bool pvm = false;    // -pvm (the generator)
    bool shmem = false;  // -shmem (the generator)
    bool swap = false;   // -swap (the scheduler and the generator)
};

Switches syntaxAnalysisSwitches(const Settings& settings, const StageRequest& request);
Switches dataAnalysisSwitches(const Settings& settings, const StageRequest& request);
Switches parallelAnalysisSwitches(const Settings& settings, const StageRequest& request);
Switches schedulingSwitches(const Settings& settings, const StageRequest& request);
Switches collectingInformationSwitches(const Settings& settings, const StageRequest& request);
Switches sourcesGenerationSwitches(const Settings& settings, const StageRequest& request);
Switches makefileGenerationSwitches(const Settings& settings, const StageRequest& request);

// The text with its first "$ZARN", or when there is none its first
// "$(ZARN)", replaced by the installation directory.
std::string Expand_Install_Variable(std::string_view text, std::string_view installDir);
// True for none, the empty text, or blanks and tabs only.
bool Is_Blank(const char* text);
bool Is_Blank(std::string_view text);

}  // namespace zarn
