// Machine-profile values the analysis stages estimate times with: storage
// lengths of the Fortran types, operation costs, the clock rate and the
// network cost table, read from an entry of fun.std and from the type-length
// switches of the command line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zarn {

struct NFILE;

struct NetEntry {
    int startSize;  // messages of at least this many bytes ...
    double a;       // ... cost a + b * bytes
    double b;
};

inline constexpr int dtypeCount = 39;

// The clock rate assumed when no profile gives one, so that seconds agree in
// every report of a run.
inline constexpr double defaultTicksPerSecond = 20000000;
// The message cost assumed when a profile has no $NET table, in the entries'
// form: 10000 + b * n ticks below 1024 bytes, b the double just above 100,
// and 98000 + 16 * n from 1024 bytes on. Communication is never free.
inline constexpr NetEntry defaultNetTable[] = {{0, 10000, 100.00000000000001}, {1024, 98000, 16}};

struct ProfileParams {
    // Byte length per Dtype code 0..38; entries 2..7 come from the profile
    // and the -t switches.
    int lenDtype[dtypeCount] = {
        0, 1, 4, 4, 4, 8, 8, 16,     // none, byte, logical, integer, real, double, complex, double complex
        1, 2, 4, 8, 16, 32, 64,      // logical*1 .. *64
        1, 2, 4, 8, 16, 32, 64,      // integer*1 .. *64
        4, 8, 16, 32, 64,            // real*4 .. *64
        8, 16, 32, 64,               // 27-30
        8, 16, 32, 64,               // 31-34
        16, 32, 64,                  // 35-37
        0};
    // Operation costs in clock ticks.
    double CONVERT = 1;
    double ADD_LOAD = 7;
    double FIRST_INDEX = 27;
    double INDEXATION = 20;
    double LOOP_ORG = 45;
    double LOOP_ITER = 41;
    double MED_PAR = 20;
    double CALL_TIME = 44;
    double FUNC_TIME = 60;
    double ASG_CON = 14;
    double SLOW_DOWN = 1;
    // The front end's cost of a DOUBLE PRECISION addition (its `r8+:` line);
    // 0 when the entry has none. A sum carried from one iteration to the
    // next waits for that addition's latency, which the analysis derives
    // from it.
    double R8_ADD = 0;
    double TICKS_PER_SECOND = defaultTicksPerSecond;
    std::vector<NetEntry> net;  // in increasing start size
    std::string version;        // text of the $VERSION line
};

ProfileParams& Profile_params();

// The -FS value of the program; empty means <installation>/fun.std.
void Profile_setPath(std::string_view path);
// Installation directory: $ZARN with a trailing "/", else the directory of
// the program's own path, else empty.
std::string Profile_installDir(std::string_view programPath);
// Reads the profile entry and applies every line. The profile must give a
// positive $TICKS_PER_SECOND.
void Profile_read(std::string_view programPath);
// One line of the entry, blanks and tabs dropped; 1 after a newline, 0 at
// the end (the characters before the end still form the line).
int Profile_readLine(NFILE* file, std::string& line);
void Profile_readAll(NFILE* file);
void Profile_parseLine(std::string_view line);
double Profile_netTime(long bytes);
// Apply only the $CONVERT: key.
void Profile_parseConvert(std::string_view line);
void Profile_readConvert(NFILE* file);

// Type-length switches: -tl, -ti, -tr, -td, -tc, -tdc followed by a length.
void Opt_typeLengths(int argc, char** argv);
void Opt_typeLength(std::string_view arg);
// Storage size of a database type code: 1..32765 CHARACTER*n, -1..-38 a Dtype.
int Type_size(int code);

}  // namespace zarn
