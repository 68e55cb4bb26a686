// Command-line parsing of the driver and its fixed texts: usage, profile
// list and the options dump of debug level 3.
#include "driver/options.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "driver/directories.h"
#include "driver/messages.h"
#include "core/option_limits.h"

namespace zarn {
namespace {

// Does `name` end in `suffix`, compared without regard to case?
bool endsWithIgnoringCase(const std::string& name, const char* suffix) {
    const std::size_t length = std::strlen(suffix);
    // The length test must come first: for the name "f" and the suffix ".for" the pointer would
    // otherwise start before the text. For "A.FOR" the comparison begins at index 1 and matches.
    return name.size() >= length && strcasecmp(name.c_str() + name.size() - length, suffix) == 0;
}

// Tells a switch with a number from a longer switch or a bare one, as "-np8" from "-npm16". An
// index past the end gives false, so callers need not check the length.
bool isDigitAt(const std::string& text, std::size_t index) {
    // The cast is needed because std::isdigit is undefined for negative values, which a plain char
    // above 127 may have.
    return index < text.size() && std::isdigit(static_cast<unsigned char>(text[index]));
}

// The decimal number that makes up all of text[from..]; a missing number,
// trailing characters or a value beyond int give the coded "wrong number"
// message naming the whole argument.
int decimalOption(const std::string& argument, std::size_t from) {
    // Callers have matched the switch before, so from is at most the argument's length and substr
    // cannot throw; a bare "-cont" gives an empty string here.
    const std::string digits = argument.substr(from);
    // The emptiness test is separate because all_of is true for an empty range. Signs and blanks
    // are no digits, so "-cont-5" is refused here and value is never negative.
    bool valid = !digits.empty() &&
                 std::all_of(digits.begin(), digits.end(),
                             [](unsigned char c) { return std::isdigit(c) != 0; });
    long long value = 0;
    if (valid) {
        // strtoll reports overflow through errno and a clamped result, and it leaves errno alone
        // on success, so an old error would otherwise count against a good number.
        errno = 0;
        value = std::strtoll(digits.c_str(), nullptr, 10);
        // Covers numbers that fit long long but not int: 2147483647 passes where int has 32 bits,
        // 2147483648 does not.
        valid = errno == 0 && value <= std::numeric_limits<int>::max();
    }
    // The message ends the driver, so the cast below is reached only with a value that fits an
    // int.
    if (!valid) driverMessage(DriverMessage::WrongNumber, argument.c_str());
    return static_cast<int>(value);
}

// The value of a path or program option, which follows its switch in the
// same argument: "-Fc" alone would leave the Makefile without a compiler, and
// "-m" or "-tg" alone would name the working directory.
std::string textOption(const std::string& argument, std::size_t from) {
    if (argument.size() <= from) driverMessage(DriverMessage::OptionWithoutValue, argument.c_str());
    return argument.substr(from);
}

// Separates two mistakes: text that is no number gives WrongNumber, a number outside the range
// gives WrongPragmaPercent. "-Pp0.7" is read from index 3 and gives 0.7; "-Pp20x" stops at the x
// and is refused.
float percentOption(const std::string& argument) {
    const char* text = argument.c_str() + 3;
    char* end = nullptr;
    errno = 0;
    const float value = std::strtof(text, &end);
    // The first test catches a bare "-Pp", for which end also points at the terminator and would
    // look like a complete read. The last one is there because strtof skips leading white space
    // and would accept "-Pp 20" given as one argument.
    if (*text == '\0' || *end != '\0' || std::isspace(static_cast<unsigned char>(*text))) {
        driverMessage(DriverMessage::WrongNumber, argument.c_str());
    }
    // Written so that a NaN fails too.
    if (!(value > 0.0f && value <= 100.0f)) {
        // Overflow needs no test of its own: strtof then returns an infinity, which fails the
        // upper bound, so "-Pp1e99" ends here. The cast supplies the double that %f in the message
        // expects.
        driverMessage(DriverMessage::WrongPragmaPercent, static_cast<double>(value));
    }
    return value;
}

// Checks the file before its name: readable first, then a regular file, then the kind by its
// suffix. A missing file is thus reported as such even when its suffix is wrong too.
void addFileArgument(DriverState& state, const std::string& name) {
    if (access(name.c_str(), R_OK) != 0) cannotOpenFile(name, errno);
    // Sources and projects are read to their end: a device would never end.
    struct stat info {};
    // stat follows symbolic links, so a link to a regular file passes this test.
    if (stat(name.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        driverMessage(DriverMessage::FileUnusable, name.c_str(), "it is not a regular file");
    }
    // Fortran suffixes match in any case, but the project suffixes below only in lower case: "A.F"
    // is taken as a source, "P.XZP" ends as NotFortranOrProject.
    if (isFortranFileName(name)) {
        state.commandLineFiles.push_back(name);
    } else if (name.ends_with(".xzp")) {
        // There is room for one project: a later .xzp argument replaces an earlier one.
        state.xzpFile = name;
    } else if (name.ends_with(".prj")) {
        // Taken as a source it would be dropped without a word, and the run
        // would fail later with a message that does not name it.
        driverMessage(DriverMessage::ProjectListWithoutAmpersand, name.c_str(), name.c_str());
    } else {
        driverMessage(DriverMessage::NotFortranOrProject, name.c_str());
    }
}

// One option; returns false when the argument is not an option of the driver.
bool parseOption(DriverState& state, const std::string& arg) {
    // The tests run from top to bottom and the first match wins, so their order matters where one
    // is a prefix test. A new option that begins with -m, -op, -pio or -tm has to be placed above
    // that branch, or it is taken as that option with a value.
    DriverOptions& o = state.options;
    // The digit test keeps "-npm16" out of this branch, since its index 3 holds an m. A bare "-np"
    // matches no branch and is reported as unknown.
    if (arg.starts_with("-np") && isDigitAt(arg, 3)) {
        o.np = decimalOption(arg, 3);
        // Only the option's own range is checked here; whether np exceeds npm can be judged only
        // after the last argument, in parseDriverOptions.
        if (!numberOptionLimit("np").accepts(o.np)) driverMessage(DriverMessage::IllegalProcessors, o.np);
    } else if (arg.starts_with("-npm") && isDigitAt(arg, 4)) {
        o.npm = decimalOption(arg, 4);
        if (!numberOptionLimit("npm").accepts(o.npm)) driverMessage(DriverMessage::IllegalProcessors, o.npm);
    } else if (arg.starts_with("-m")) {
        o.databaseDir = textOption(arg, 2);
    } else if (arg.starts_with("-tg")) {
        o.targetDir = textOption(arg, 3);
    } else if (arg.starts_with("-FS")) {
        o.stdProf = textOption(arg, 3);
    } else if (arg.starts_with("-Fc")) {
        o.fc = textOption(arg, 3);
    } else if (arg.starts_with("-cont")) {
        // The syntax analysis takes 0 to 100 continuation lines.
        o.nCont = decimalOption(arg, 5);
        if (!numberOptionLimit("nCont").accepts(o.nCont)) driverMessage(DriverMessage::WrongNumber, arg.c_str());
    } else if (arg == "-f") {
        o.useDava = false;
    } else if (arg == "-an") {
        state.analyseOnly = true;
    } else if (arg == "-full") {
        // -full implies -info, so both flags are set; the report switches -ls and -lr stay
        // separate in state.
        o.info = o.full = true;
    } else if (arg == "-info") {
        o.info = true;
    } else if (arg == "-ls" || arg == "-lse") {
        // Stores the switch itself, so its spelling carries the extended form: "-lse" or "-ls".
        // The later of the two wins.
        state.scheduleReport = arg;
    } else if (arg == "-lr" || arg == "-lre") {
        state.resultReport = arg;
    } else if (arg == "-savetmp") {
        o.savetmp = true;
    } else if (arg == "-extend") {
        o.extend = true;
    } else if (arg == "-autosave") {
        o.autosave = true;
    } else if (arg == "-call") {
        o.call = true;
    } else if (arg == "-dbnd") {
        o.dbnd = true;
    } else if (arg == "-subrg" || arg == "-nosubrg") {
        // The usage offers -nosubrg; as an unknown option it would end the run.
        o.subrg = arg == "-subrg";
    } else if (arg == "-round") {
        o.round = true;
    } else if (arg == "-par" || arg == "-nopar") {
        o.autoPar = arg == "-par";
    } else if (arg == "-loop") {
        // -loop and -frm write different values to one field, so they exclude each other and the
        // last one given counts.
        o.parBlocks = 2;
    } else if (arg == "-frm") {
        o.parBlocks = 1;
    } else if (arg == "-rw" || arg == "-norw") {
        o.rw = arg == "-rw";
    } else if (arg == "-fs") {
        o.fs = true;
    } else if (arg.starts_with("-op")) {
        // No digit test guards this branch, unlike -ps or -Pn: "-op" or "-opx" comes here and is
        // reported as a wrong number, not as an unknown option.
        o.op = decimalOption(arg, 3);
        if (!numberOptionLimit("op").accepts(o.op)) driverMessage(DriverMessage::WrongNumber, arg.c_str());
    } else if (arg == "-cu") {
        o.cu = true;
    } else if (arg == "-cb") {
        o.cb = true;
    } else if (arg == "-vm") {
        o.vm = true;
    } else if (arg == "-vw") {
        o.vw = true;
    } else if (arg == "-ds-" || arg == "-ds") {
        o.ds = arg == "-ds";
    } else if (arg.starts_with("-ps") && isDigitAt(arg, 3)) {
        o.ps = decimalOption(arg, 3);
        // The limit table is asked by the option's settings name, and the refusal has a row of its
        // own that prints the number; decimalOption has already refused what is no int.
        if (!numberOptionLimit("ps").accepts(o.ps)) driverMessage(DriverMessage::WrongPacketSize, o.ps);
    } else if (arg.starts_with("-ios") && isDigitAt(arg, 4)) {
        o.ios = decimalOption(arg, 4);
        if (!numberOptionLimit("ios").accepts(o.ios)) driverMessage(DriverMessage::WrongIoBufferSize, o.ios);
    } else if (arg == "-1sf") {
        o.oneSf = 2;  // the settings number DYNAMIC (SPMD) 2
    } else if (arg == "-2sf") {
        o.oneSf = 1;
    } else if (arg.starts_with("-pio")) {
        o.pio = true;
        // The whole argument is searched, which works because "-pio" itself contains neither e nor
        // f. The letters may come in any order, and a letter that is absent leaves its flag as it
        // was.
        if (arg.find('e') != std::string::npos) o.pioe = true;
        if (arg.find('f') != std::string::npos) o.piof = true;
    } else if (arg.starts_with("-tm")) {
        o.tm = true;
        // The same search as for -pio: "-tm" contains no p, s or i, so "-tmps" sets tmp and tms
        // and leaves tmi alone.
        if (arg.find('p') != std::string::npos) o.tmp = true;
        if (arg.find('s') != std::string::npos) o.tms = true;
        if (arg.find('i') != std::string::npos) o.tmi = true;
    } else if (arg.starts_with("-Pn") && isDigitAt(arg, 3)) {
        o.Pn = decimalOption(arg, 3);
        if (!numberOptionLimit("pn").accepts(o.Pn)) driverMessage(DriverMessage::WrongPragmaCount, o.Pn);
    } else if (arg.starts_with("-Pp")) {
        o.Pp = percentOption(arg);
    } else if (arg == "-im") {
        o.im = true;
    } else if (arg == "-pvm") {
        o.pvm = true;
    } else if (arg == "-shmem") {
        o.shmem = true;
    } else if (arg == "-swap") {
        o.swap = true;
    } else if ((arg.starts_with("-debug") && isDigitAt(arg, 6)) ||
               (arg.starts_with("-profile") && isDigitAt(arg, 8))) {
        // Taken by the pre-scan before the defaults are read.
    } else if (arg == "-?") {
        // Ends the run from within the parser with status 0; answerInformationRequest gives the
        // same answer without ending the process.
        printProfileList();
        Msg_exit(0);
    } else if (arg == "-help") {
        printUsage();
        Msg_exit(0);
    } else {
        // The caller collects the argument instead of stopping at once, so one message can name
        // all unknown options.
        return false;
    }
    return true;
}

// One entry of the usage text. lines must hold at least one string, since printUsage takes the
// front without a test; groupEnd puts a blank line after the entry.
struct OptionLine {
    const char* option;
    std::vector<const char*> lines;
    bool groupEnd;
};

// Printed in this order and not consulted by parseOption, so a new option has to be entered in
// both places by hand. An option name may take up to 13 characters before it pushes its text out
// of the column.
const OptionLine kUsageOptions[] = {
    {"-m<path>", {"directory for ZARN 77 database files (./zarn.tmp by default);"}, false},
    {"-tg<path>", {"directory for generated files (./ZARN 77 by default);"}, false},
    {"-np<N>", {"number of processors used in network (8 by default);"}, false},
    {"-npmN", {"maximal number of processors in network (default 1024);"}, false},
    {"-Fc<comp>", {"FORTRAN compiler to be used for parallel program", "compilation (f77 by default);"}, true},
    {"-an", {"analyze only and generate full information;"}, true},
    {"-full", {"generate all possible information (three options below);"}, false},
    {"-info", {"generate information about parallel constructions in file", "<project>.PAR;"}, false},
    {"-ls[e]", {"generate scheduling information file in file <project>.SCH", "[extended];"}, false},
    {"-lr[e]", {"generate information about parallel program in file", "<project>.RES [extended];"}, false},
    {"-1[2]sf",
     {"causes make scheduling and text generation for",
      "DYNAMIC(SPMD)/DATAFLOW model (an automatic model choice", "by default);"},
     true},
    {"-pio[e][f]", {"generate a copy of the user's program with pragma patterns", "[extended][in frame];"}, false},
    {"-Pn<n>", {"generate user's program with pragmas for <n> heaviest levels;"}, false},
    {"-Pp<p>",
     {"generate user's program with pragmas for levels having",
      "weight at least <p> percentages ( -Pp20 or -Pp0.7 );"},
     true},
    {"-cont<N>", {"change the limit on continuation lines to N;"}, false},
    {"-extend", {"extend the length of statement fields to column 132;"}, true},
    {"-autosave", {"all arrays are SAVE;"}, false},
    {"-call", {"absent modules use and modify only arguments;"}, false},
    {"-dbnd", {"DO loops can have zero number of iterations;"}, false},
    {"-op<n>", {"optimization level (0 - 1, default=1);"}, false},
    {"-subrg", {"subscript ranges may be violated, but not array ranges;"}, false},
    {"-nosubrg", {"subscript ranges never violated (default);"}, false},
    {"-round", {"roundoff is important;"}, false},
    {"-frm", {"parallelize only blocks;"}, false},
    {"-loop", {"parallelize only DO loops;"}, false},
    {"-par", {"automatic parallelization on (default);"}, false},
    {"-nopar", {"automatic parallelization off;"}, false},
    {"-rw", {"read/write statement may be reordered;"}, false},
    {"-norw", {"read/write statement may not be reordered (default);"}, true},
    {"-fs", {"fast scheduling;"}, false},
    {"-tm[p][s][i]",
     {"insert time profiling statements in text of parallel", "programs;", "   p = for print on stdout;",
      "   s = save in file <project>.PRF;", "   i = print integral time. Set default for p and s;"},
     false},
    {"-cb", {"insert ZARN 77 comments in parallel programs;"}, false},
    {"-cu", {"save user comments parallel programs;"}, false},
    {"-vm", {"run-time visualisation of module processing;"}, false},
    {"-vw", {"run-time visualisation of workers processing;"}, false},
    {"-ds[-]", {"turn on [turn off] dynamic split of parallel loops", "(turn on by default);"}, false},
    {"-ps<size>", {"maximum packet size of transfered data in Kb", "(default is 8 Kbytes);"}, false},
    {"-ios<size>", {"size of I/O buffer for data transfer in Kb (default", "is 65 Kbytes);"}, false},
    {"-im", {"insert IMPLICIT NONE statement in each module of", "generated Fortran sources;"}, false},
    {"-shmem", {"generate FORTRAN sources for shared memory machine."}, false},
    {"-savetmp", {"save ZARN 77 database directory;"}, false},
    {"-profileN", {"setup time profile entry number N;"}, false},
    {"-?", {"show list of ZARN 77 profile triplets (entries)."}, true},
};

}  // namespace

// Builds a new list at each call in a fixed order: command line, then .xzp project, then project
// list. Duplicates are kept, and a list that has not been read yet simply adds nothing.
std::vector<std::string> DriverState::inputFiles() const {
    std::vector<std::string> files = commandLineFiles;
    files.insert(files.end(), xzpFiles.begin(), xzpFiles.end());
    files.insert(files.end(), projectListFiles.begin(), projectListFiles.end());
    return files;
}

// Accepts .f, .f77 and .for in any case, and nothing else: "x.F77" is a source, "x.f90" is not.
bool isFortranFileName(const std::string& name) {
    return endsWithIgnoringCase(name, ".f") || endsWithIgnoringCase(name, ".f77") ||
           endsWithIgnoringCase(name, ".for");
}

// Picks out the two options that must be known before the defaults are read and passes over
// everything else without complaint; parseOption later accepts the same two spellings and does
// nothing with them.
void preScanArguments(DriverState& state, int argc, const char* const* argv) {
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.starts_with("-debug") && isDigitAt(arg, 6)) {
            driverDebugLevel() = std::atoi(arg.c_str() + 6);
        } else if (arg.starts_with("-profile") && isDigitAt(arg, 8)) {
            // strtol clamps a number that is too large to the limit of long, so an absurdly long
            // one still fails the range test below.
            const long number = std::strtol(arg.c_str() + 8, nullptr, 10);
            if (number > kProfileCount || number < 1) {
                driverMessage(DriverMessage::ProfileOutOfRange, kProfileCount);
            }
            // Profiles are counted from 1, as printProfileList shows them; the range test above
            // guarantees that the cast to int loses nothing.
            selectProfile(state, static_cast<int>(number));
        }
    }
}

// Works through the arguments from left to right on top of the settings already in state. A bad
// value or file ends the run where it stands, while unknown options are gathered and reported
// after the last argument.
void parseDriverOptions(DriverState& state, int argc, const char* const* argv) {
    if (argc <= 1) {
        printUsage();
        Msg_exit(-1);
    }
    std::string unknown;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-MessageList") {
            Msg_list();
            Msg_exit(0);
        }
        // An empty argument counts as a file name; access then fails on it and the run ends with
        // the message for an unopened file.
        if (arg.empty() || (arg[0] != '-' && arg[0] != '&')) {
            addFileArgument(state, arg);
        } else if (arg[0] == '&') {
            // Only a .prj list is read: any other name would drop the
            // argument, sources and all, without a word.
            if (!arg.ends_with(".prj")) driverMessage(DriverMessage::NotFortranOrProject, arg.c_str());
            // The leading & is only a marker and is cut off: "&list.prj" is stored as "list.prj".
            // The file itself is not opened here, and a later list replaces an earlier one.
            state.projectListName = arg.substr(1);
        } else if (!parseOption(state, arg)) {
            unknown += arg + " ";
        }
    }
    // A count above the maximal count, whichever of the two came first (or
    // from the defaults): the scheduler would refuse it only after the analyses.
    if (state.options.np > state.options.npm) driverMessage(DriverMessage::IllegalProcessors, state.options.np);
    // Reported last, so a bad value elsewhere in the line is named first. For -foo and -bar the
    // text is "-foo -bar ", each with its trailing blank.
    if (!unknown.empty()) driverMessage(DriverMessage::UnknownOptions, unknown.c_str());
}

// Answers a request for information without Msg_exit: the result says whether the run is over, and
// status then holds the exit code. The first such request in the line decides, and status is left
// untouched when the result is false.
bool answerInformationRequest(int argc, const char* const* argv, int& status) {
    if (argc <= 1) {
        printUsage();
        status = -1;
        return true;
    }
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-MessageList") {
            Msg_list();
        } else if (arg == "-help") {
            printUsage();
        } else if (arg == "-?") {
            printProfileList();
        } else {
            // Other arguments are skipped unchecked, so "-foo -help" still prints the usage.
            continue;
        }
        status = 0;
        return true;
    }
    return false;
}

void printUsage() {
    std::printf("\nUsage : zarn <input_file(s)>|<project> [ <options> ]\n");
    std::printf("\n <input_file(s)> = <name(s)_of_FORTRAN_file(s)>.");
    std::printf("\n                   List of input FORTRAN file(s) selected spaces");
    std::printf("\n    <project>    = \\&<name_of_project_file.prj> or <name_of_xproject_file.xzp>.");
    std::printf("\n                   Project file contains names of FORTRAN files (one");
    std::printf("\n                   per line);");
    std::printf("\nAvailable options:\n");
    for (const OptionLine& option : kUsageOptions) {
        // Four blanks, the 13 columns of the option and "= " make 19 columns, which is the indent
        // of the continuation lines below; change them together.
        std::printf("\n    %-13s= %s", option.option, option.lines.front());
        for (std::size_t i = 1; i < option.lines.size(); ++i) {
            std::printf("\n                   %s", option.lines[i]);
        }
        // Each line begins with its line break instead of ending in one, so the break after the
        // last line comes from the last entry's groupEnd.
        if (option.groupEnd) std::printf("\n");
    }
    // stdout may be buffered while messages go to stderr; flushing keeps the two in order when
    // both reach the same terminal.
    std::fflush(stdout);
}

void printProfileList() {
    std::printf("\nZARN 77. Version 1.05");
    std::printf("\nUsage of option: zarn -profileN");
    std::printf("\nwhere N - number from set of available profile triplets:");
    // The number shown is the index plus one, which is what -profileN expects: the entry at index
    // 0 is chosen with -profile1.
    for (int i = 0; i < kProfileCount; ++i) std::printf("\n\t%d - %s", i + 1, kProfileTriplets[i].description);
    std::printf("\n");
    std::fflush(stdout);
}

// Prints a selection of the settings as they stand at the call, so the file counts depend on
// whether the project and the project list have been read by then.
void dumpOptions(const DriverState& state) {
    const DriverOptions& o = state.options;
    const auto files = state.inputFiles();
    std::printf("\nCurrent options:");
    std::printf("\n    X-project   = %s", state.xzpFile.c_str());
    std::printf("\n      project   = %s", state.projectListName.c_str());
    std::printf("\n  commandlines  = %d", static_cast<int>(state.commandLineFiles.size()));
    std::printf("\n X-projectfiles = %d", static_cast<int>(state.xzpFiles.size()));
    std::printf("\n  projectfiles  = %d", static_cast<int>(state.projectListFiles.size()));
    std::printf("\n overall files  = %d\n", static_cast<int>(files.size()));
    std::printf("\nArray of input files::");
    for (const std::string& file : files) {
        std::string error;
        // A path that cannot be resolved prints its error text in place of the name, so one bad
        // file does not cut the dump short.
        const auto path = absolutePath(file, &error);
        std::printf("\n%s", path ? path->c_str() : error.c_str());
    }
    std::printf("\n    defaultrc   = %s", state.defaultsPath.c_str());
    auto text = [](const char* option, const std::string& value) {
        std::printf("\n    %-12s = %s", option, value.c_str());
    };
    // Flags go through this helper too: a bool converts to int and shows as 0 or 1.
    auto number = [](const char* option, int value) { std::printf("\n    %-12s = %d", option, value); };
    text("-m", o.databaseDir);
    text("-tg", o.targetDir);
    number("-pindex", state.profileNumber);
    text("-FS", o.stdProf);
    number("-np", o.np);
    number("-npm", o.npm);
    number("-cont", o.nCont);
    number("-full", o.full);
    number("-info", o.info);
    text("-ls/-lse", state.scheduleReport);
    text("-lr/-lre", state.resultReport);
    number("-extend", o.extend);
    number("-op", o.op);
    number("-call", o.call);
    number("-fs", o.fs);
    number("-autosave", o.autosave);
    number("-savetmp", o.savetmp);
    // Pp is the one float among the values shown, so it fits neither helper and is printed
    // directly.
    std::printf("\n    %-12s = %f", "-Pp", static_cast<double>(o.Pp));
    number("-Pn", o.Pn);
    text("-fc", o.fc);
    text("-ff", o.ff);
    text("-cc", o.cc);
    text("-cf", o.cf);
    text("-cpp", o.cpp);
    text("-cppf", o.cppf);
    text("-ld", o.ld);
    text("-ldf", o.ldf);
    number("-ldopt", o.ldopt);
    text("-ar", o.ar);
    text("-arf", o.arf);
    number("-ranlib", o.ranlib);
    text("-name", o.name);
    text("-def", o.def);
    number("-inc", o.inc);
    number("-lib", o.lib);
    std::printf("\n");
    std::fflush(stdout);
}

}  // namespace zarn
