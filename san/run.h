// The spine of zarn.san: the settings of one run, filled by the option scan,
// and the run itself from the first source file to 0.ver.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace zarn {

struct SanSettings {
    std::string databaseDirectory = ".";
    bool databaseDirectoryGiven = false;  // -m was given
    std::string programDirectory = ".";
    std::string profilePath;          // -FS; empty = fun.std of the installation
    bool virtualFiles = true;         // -f turns them off
    bool pagedStore = false;          // -fp- keeps the working store in COMMON.ZRN
    int continuationLimit = 19;       // -cont<N>
    int fieldWidth = 66;              // -extend: 126
    bool progress = false;            // -ide
    std::vector<std::pair<int, int>> typeSizes;  // -t switches: (type code, size) in order
    enum class Request { run, usage, about } request = Request::run;
};

// The option scan over all arguments, left to right.
SanSettings scanOptions(int argc, const char* const* argv);

// The usage text (-?), the about text (-about) and the banner shown when
// the program is started without arguments.
std::string sanUsageText();
std::string sanAboutText();
std::string sanBannerText();

// Parses every input of the command line and writes the syntax database;
// returns the exit status (0, or -6 when an error was counted). Fatal
// messages end the process through the stage message system.
int runSyntaxAnalysis(int argc, const char* const* argv, const SanSettings& settings);

}  // namespace zarn
