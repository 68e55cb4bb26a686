// The settings of one driver run: the options record with its built-in
// defaults, the command-line parser, and the usage, profile list and options
// dump texts.
#pragma once

#include <string>
#include <vector>

#include "core/settings.h"

namespace zarn {

// Every setting a stage's argument list is built from: the settings record
// that the GUI keeps too, from the driver's built-in defaults, and what only
// the command line asks for. Filled in layers: the built-in defaults, the
// Options sections of the INI files, the command line.
struct DriverOptions : Settings {
    DriverOptions() : Settings(builtInSettings(FrontDoor::driver)) {}

    bool info = true;
    bool full = false;
    bool pio = false;
    bool pioe = false;
    bool piof = false;
    bool pvm = false;
    bool shmem = false;
    bool swap = false;
};

// One driver run: the options record and what lives beside it.
struct DriverState {
    DriverOptions options;
    bool analyseOnly = false;
    // The scheduler's reports the user asked for on the command line, as
    // given ("-ls" or "-lse", "-lr" or "-lre"; the last one wins); none
    // given, the scheduler's own default.
    std::string scheduleReport;
    std::string resultReport;
    int profileNumber = 0;  // from -profile<N>; 0 = none given
    std::string installDir;  // $ZARN with "/" appended
    std::string defaultsPath;
    bool defaultsFoundElsewhere = false;  // found in $HOME or the installation
    // The built-in defaults, the defaults file and the profile's tools: what
    // a key an .xzp project lacks takes.
    Settings defaults = builtInSettings(FrontDoor::driver);
    std::vector<std::string> commandLineFiles;
    std::string xzpFile;
    std::string projectListName;  // the text after "&"
    std::vector<std::string> xzpFiles;
    std::vector<std::string> projectListFiles;

    // The source files of the run: command line, .xzp Files section, .prj list.
    std::vector<std::string> inputFiles() const;
};

// Takes -debug<N> and -profile<N> from every argument, argv[0] included,
// before anything else is read: the profile decides which defaults apply.
void preScanArguments(DriverState& state, int argc, const char* const* argv);

// Parses argv[1] .. argv[argc-1] into `state`. Ends the driver after the
// usage text, the profile list or the message listing, and on any error.
void parseDriverOptions(DriverState& state, int argc, const char* const* argv);

// The argument texts that an information request answers without an
// installation: -MessageList, -help and -?, and the usage for no argument.
// Returns true (after printing, with the exit status in `status`) when one of
// them comes before any other argument that would need the installation.
bool answerInformationRequest(int argc, const char* const* argv, int& status);

void printUsage();
void printProfileList();
void dumpOptions(const DriverState& state);

// Is `name` a Fortran source by its extension (.f, .f77, .for, any case)?
bool isFortranFileName(const std::string& name);

}  // namespace zarn
