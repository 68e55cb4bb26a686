// zarn.inf, the information collector: reads every schedule report <name>.SCH
// of a directory with its parallelism listing <name>.PAR and writes <name>.INF,
// the report of the heaviest program levels. It only cuts and copies text, so
// the records below hold stream positions into the two reports.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace zarn::informer {

// Codes of this program's error set (module digit 8).
enum InformerCode : int {
    InfUnknownOption = 23,
    InfIllegalOptionFormat = 24,
    InfNoInstruction = 25,
};

// Registers the standard set and this program's set.
void registerMessages();

struct InformerSettings {
    enum class Request { run, usage, messageList };
    Request request = Request::run;
    std::string tpath = ".";  // directory of the reports and of the .INF files
    long numOfLevs = 20;      // levels to report
};

// The words after the program name. Option errors are fatal messages.
InformerSettings parseOptions(const std::vector<std::string>& words);
std::string usageText();

struct File;
struct Mod;

// One block of a level: an instruction row of the schedule report.
struct Ins {
    long start = 0;  // the block's number: its line in the source file
    File* file = nullptr;
    Mod* mod = nullptr;
    long parStartPos = 0;  // its block in the .PAR listing; 0 until found
    long parEndPos = 0;
};

struct Mod {
    long num = 0;
    std::string name;
};

struct File {
    long num = 0;
    std::string name;
    std::vector<Ins*> inss;  // the blocks of this source file, owned by their levels
};

// One level of the schedule report with the span of its lines.
struct Lev {
    long start = 0;  // number of its first block
    double time = 0;
    Mod* mod = nullptr;
    std::vector<std::unique_ptr<Ins>> inss;  // in report order
    long schStartPos = 0;
    long schEndPos = 0;
};

// One schedule report and what was read of it.
struct Prj {
    long num = 0;
    std::string name;     // from the report's "project:" line; names .PAR and .INF
    std::string schFile;  // the .SCH file of the directory listing, read and copied
    double time = 0;      // sequential time of the program
    std::vector<std::unique_ptr<Lev>> levs;  // heaviest first
    std::vector<std::unique_ptr<Mod>> mods;
    std::vector<std::unique_ptr<File>> files;
    long schTitleStartPos = 0;
    long schTitleEndPos = 0;
    long schSchaleStartPos = 0;
    long schSchaleEndPos = 0;
};

// Puts a level among the levels, heaviest first: after every heavier one and
// before those of equal time, except that the second level of a project
// follows the first when their times are equal.
void insertLevel(std::vector<std::unique_ptr<Lev>>& levs, std::unique_ptr<Lev> lev);

// Every <name>.SCH of the directory (in name order), read with its listing.
std::vector<std::unique_ptr<Prj>> readInfo(const InformerSettings& settings);
void readSch(Prj& prj);
void readPar(Prj& prj, const std::string& tpath);
void writeInfo(const std::vector<std::unique_ptr<Prj>>& prjs, const InformerSettings& settings);

// The whole program; returns the exit status of a normal end.
int runInformer(int argc, char** argv);

}  // namespace zarn::informer
