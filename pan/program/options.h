// The settings record of zarn.pan: its command-line switches, read once at
// start-up, and the texts of its banner, usage and about requests.
#pragma once

#include <string>
#include <vector>

namespace zarn {

struct PanOptions {
    bool loops = true;        // DO loops may be parallel (-frm clears)
    bool blocks = true;       // statement groups may be parallel (-loop clears)
    bool infoLoops = true;    // list DO loops
    bool infoBlocks = true;   // list statement groups
    bool listing = false;     // -info or -full: write <basename>.PAR
    bool full = true;         // descriptions and pragma texts (always on)
    bool par = true;          // automatic parallelization (-par / -nopar)
    bool subrange = true;     // subscript ranges may be violated (-subrg / -nosubrg)
    bool rw = false;          // READ/WRITE statements may be reordered (-rw / -norw)
    bool text = false;        // statement texts in the listing (-text...)
    int workers = 1;          // processors of the estimates less one (-np<n>)
    bool progress = false;    // -ide
    bool plainFiles = false;  // -f
    std::string firstFileName;  // first argument that is not a switch
    bool haveFirstFileName = false;
    std::string targetDir;      // -tg
    std::string profilePath;    // -FS
    std::string databaseDir;    // -m, with a trailing '/'
};

// A warning found while the options were read: message 26 with two texts.
struct OptionConflict {
    std::string first;
    std::string second;
};

// Reads every switch from argv[1] on, in order; conflicts are returned for
// the caller to report. Step 6 of the start-up (info flags follow the
// parallelization switches) is applied too.
PanOptions Pan_parseOptions(int argc, const char* const* argv, std::vector<OptionConflict>& conflicts);

// The listing path of a run with -info: <-tg>/<base name>.PAR.
std::string Pan_listingPath(const PanOptions& options);

std::string Pan_bannerText();
std::string Pan_usageText();
std::string Pan_aboutText();

}  // namespace zarn
