// Switches of zarn.pan in the order they are tested (the first test that
// matches decides), and the texts of its information requests.
#include "pan/program/options.h"

#include <string_view>

namespace zarn {

namespace {

// Turns the command line into a PanOptions record and builds the fixed texts and the listing path.
// Pan_parseOptions goes through the arguments once from the left, so the later of -par and -nopar
// decides, and it returns conflicts to the caller instead of printing them. Pan_listingPath needs
// the finished record, while the banner, usage and about texts need no options and share the name
// and version constants.
constexpr const char* programName = "zarn.pan";
constexpr const char* programVersion = "1.11";

std::string versionLine() {
    return std::string(programName) + ". Version " + programVersion + ".ZRN.SVR3.F77.00V\n\n\n";
}

// The decimal number at the start of a text, 0 when there is none; large
// values saturate instead of overflowing.
int leadingNumber(std::string_view text) {
    long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        value = value * 10 + (c - '0');
        // Clamping after each digit keeps the next step small: at most 1000000 * 10 + 9 =
        // 10000009, which fits even a 32-bit long. The text "99999999" ends as 1000000.
        if (value > 1000000) value = 1000000;
    }
    return static_cast<int>(value);
}

}  // namespace

PanOptions Pan_parseOptions(int argc, const char* const* argv, std::vector<OptionConflict>& conflicts) {
    PanOptions o;
    for (int i = 1; i < argc; ++i) {
        std::string_view a(argv[i]);
        if (a == "-loop") {
            // Of -loop and -frm the first one wins, so loops and blocks are never both off. With
            // -frm -loop, loops is already false here; the pair is recorded and blocks stays true.
            if (!o.loops) conflicts.push_back({"-frm", "-loop"});
            else o.blocks = false;
        } else if (a == "-ide") {
            o.progress = true;
        } else if (a == "-f") {
            o.plainFiles = true;
        } else if (a == "-frm") {
            if (!o.blocks) conflicts.push_back({"-loop", "-frm"});
            else o.loops = false;
        } else if (a.starts_with("-tg")) {
            o.targetDir = std::string(a.substr(3));
        } else if (a == "-info" || a == "-full") {
            o.listing = o.infoLoops = o.infoBlocks = true;
            if (a == "-full") o.full = true;
        } else if (a.starts_with("-np")) {
            // One processor is taken off, so -np8 gives 7. A result below 1, as from -np1 or from
            // -np without digits, becomes 2; a run without the switch keeps the default of 1, the
            // same as -np2.
            o.workers = leadingNumber(a.substr(3)) - 1;
            if (o.workers < 1) o.workers = 2;
        } else if (a == "-nosubrg") {
            o.subrange = false;
        } else if (a == "-subrg") {
            o.subrange = true;
        } else if (a == "-rw") {
            o.rw = true;
        } else if (a == "-norw") {
            o.rw = false;
        } else if (a == "-nopar") {
            o.par = false;
        } else if (a == "-par") {
            o.par = true;
        } else if (a.starts_with("-text")) {
            o.text = true;
        } else if (a.starts_with("-echo") || a == "-1sf" || a == "-2sf") {
            // accepted; no effect
        } else if (a.starts_with("-FS")) {
            o.profilePath = std::string(a.substr(3));
        } else if (a.starts_with("-m")) {
            o.databaseDir = std::string(a.substr(2));
            // An empty path must stay empty: a lone slash would mean the root directory.
            if (!o.databaseDir.empty() && o.databaseDir.back() != '/') o.databaseDir += '/';
        } else if (a.starts_with("-")) {
            // switches of other programs and the type lengths: ignored here
        } else if (!o.haveFirstFileName) {
            o.firstFileName = std::string(a);
            o.haveFirstFileName = true;
        } else {
            conflicts.push_back({o.firstFileName, std::string(a)});
        }
    }
    // Done after the loop because the switches may come in either order: with -frm -info, the
    // later -info sets infoLoops although loops is already off, and this step clears it.
    if (o.text || o.listing) {
        if (!o.loops) o.infoLoops = false;
        if (!o.blocks) o.infoBlocks = false;
    }
    return o;
}

// The suffix is added, not swapped for an old one: "src/&calc.f" with -tgout loses its directory
// and the leading ampersand and becomes "out/calc.f.PAR". Without -tg the file goes to the current
// directory.
std::string Pan_listingPath(const PanOptions& o) {
    std::string name = o.firstFileName;
    std::size_t slash = name.rfind('/');
    if (slash != std::string::npos) name = name.substr(slash + 1);
    if (!name.empty() && name[0] == '&') name.erase(0, 1);
    name += ".PAR";
    if (o.targetDir.empty()) return name;
    return o.targetDir + "/" + name;
}

std::string Pan_bannerText() { return std::string(programName) + ". Version " + programVersion + "\n\n\n"; }

std::string Pan_usageText() {
    std::string t = versionLine();
    t += "Usage:  " + std::string(programName) + " file_name [ {-|/}option]...\n";
    static const char* const lines[] = {
        "Available options:",
        "",
        "f        - DAVA turned off",
        "frm      - Parallelizing only blocks",
        "full     - Print all possible information",
        "info     - Print information on parallel constructions",
        "loop     - Parallelizing only DO loops",
        "m<path>  - Directory for temporary files",
        "np<n>    - Number of processors",
        "op<n>    - Optimization level (default=1)",
        "par      - Automatic parallelization on (default)",
        "nopar    - Automatic parallelization off",
        "pio[e][f]   - Generate pragmas",
        "rw       - Read/Write statement may be reordered with other",
        "norw     - Read/Write statement may not be reordered (default)",
        "subrg    - Subsript ranges may be viloated, but not array ranges",
        "nosubrg  - Subscript ranges never violated (default)",
        "tg<path> - Directory for file *.par",
        "FS<name> - Non-standard fun.std name",
        "?        - Print options (single option, without file_name)",
        "about    - Print module information (single option, without file_name)",
    };
    for (const char* line : lines) {
        t += line;
        t += '\n';
    }
    return t;
}

std::string Pan_aboutText() {
    std::string t = versionLine();
    t += "FACILITY         : Parallelism ANalysis\n";
    t += "PURPOSE          : Detection of pseudolinear segments\n";
    t += "                   and parallelization.\n";
    t += "CREATION DATE    : 04/11/1992\n";
    t += "REVISION DATE    : 10/19/1998\n";
    // __DATE__ is the day this source file was compiled, so rebuilding other files leaves it
    // unchanged.
    t += "COMPILATION DATE : " + std::string(__DATE__) + "\n";
    t += "USAGE            : " + std::string(programName) + " <source_file> [ {-|/}option]...\n";
    return t;
}

}  // namespace zarn
