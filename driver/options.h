// The settings of one driver run: the options record with its built-in
// defaults, the command-line parser, and the usage, profile list and options
// dump texts.
#pragma once

#include <string>
#include <vector>

namespace zarn {

// Every setting a stage's argument list is built from. Filled in layers: the
// built-in defaults, the Options sections of the INI files, the command line.
struct DriverOptions {
    std::string databaseDir = "./zarn.tmp/";
    std::string targetDir = "./ZARN/";
    std::string makePath = "./";
    std::string libPath = "libZARN.a";
    std::string stdProf = "$ZARN/fun.std/Generic/f77";
    std::string userProf = "user.std";
    std::string fc = "f77";
    std::string ff;
    std::string cc = "cc";
    std::string cf;
    std::string cpp = "g++";
    std::string cppf;
    std::string ld = "f77";
    std::string ldf;
    bool useDava = false;
    bool ldopt = false;
    std::string ar = "ar";
    std::string arf = "rv";
    bool ranlib = true;
    std::string name = "Makefile";
    std::string def;
    bool savetmp = false;
    bool info = true;
    bool ls = true;
    bool lse = true;
    bool lr = true;
    bool lre = true;
    int nCont = 26;
    bool extend = false;
    bool full = false;
    bool autosave = false;
    bool call = true;
    bool dbnd = false;
    bool subrg = false;
    bool round = false;
    int parBlocks = 0;  // 0 blocks and DO loops, 1 only blocks, 2 only DO loops
    bool autoPar = true;
    bool rw = false;
    bool fs = true;
    int op = 1;
    bool pio = false;
    bool pioe = false;
    bool piof = false;
    bool tm = false;
    bool tmp = false;
    bool tms = false;
    bool tmi = false;
    bool cb = false;
    bool cu = true;
    bool vm = false;
    bool vw = false;
    bool ds = true;
    int model = 0;  // execution model: 0 automatic, 1 DYNAMIC (SPMD), 2 DATAFLOW
    int ps = 4;
    int ios = 65;
    bool im = false;
    bool inc = true;
    bool lib = false;
    int np = 8;
    int npm = 1024;
    int Pn = 10;
    float Pp = 50.0f;
    bool pvm = false;
    bool shmem = false;
    bool swap = false;
};

// One driver run: the options record and what lives beside it.
struct DriverState {
    DriverOptions options;
    bool analyseOnly = false;
    // The scheduler's reports the user asked for on the command line, as
    // given ("-ls" or "-lse", "-lr" or "-lre"; the last one wins): the
    // flags above start set, so they cannot tell a request from a default.
    std::string scheduleReport;
    std::string resultReport;
    int profileNumber = 0;  // from -profile<N>; 0 = none given
    std::string installDir;  // $ZARN with "/" appended
    std::string defaultsPath;
    bool defaultsFoundElsewhere = false;  // found in $HOME or the installation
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
