// zarn.mak, the Makefile generator: its records (settings, compilers,
// project lists and their files), the option handler with Makefile.cfg, the
// project-list reader with the include scan, and the Makefile writer.
// Everything a test needs is reachable here without starting the program.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace zarn::nmaker {

// Codes of this program's error set (module digit 7).
enum NmakerCode : int {
    NmUnknownOption = 23,
    NmUnknownExtension = 24,
    NmNoFileForCommand = 25,
    NmNoEnvironmentVariable = 26,
    NmNoEnd = 27,
    NmIllegalCommand = 28,
    NmDollarInFlags = 29,
    NmNoIncludeDirectory = 30,
    NmSameDestinations = 31,
    NmInformation = 32,
    NmSameTargets = 33,
    NmUnsafeName = 34,
    NmUsersMakefile = 35,
};

// Registers the standard set and this program's set.
void registerMessages();

enum SrcType : int { SrcType_unknown = 0, SrcType_F = 1, SrcType_C = 2, SrcType_CPP = 3 };
enum FileType : int { FileType_unknown = 0, FileType_lib = 1, FileType_inc = 2, FileType_src = 3 };

struct NmProject;

// A file listed in a project, or an include file found by the scan.
struct File {
    int type = FileType_unknown;
    int srcType = SrcType_unknown;
    std::string path;     // absolute path the file is read from
    std::string oriPath;  // the path as the Makefile writes it, relative to the Makefile's directory
    std::string name;     // file name and extension (of an include: as the include line writes it)
    std::string destDir;  // destination directory of its object or library
    std::string flags;    // its own compiler flags, each part preceded by one blank
    NmProject* prj = nullptr;
    std::vector<File*> incFiles;  // the include files it reads directly
    std::vector<std::string> commandsBefore, commandsAfter, commandsInstead;
};

// One source kind with its compiler, flags and include search.
struct Compiler {
    int srcType = SrcType_unknown;
    std::string prefix;  // of the Makefile variables: F, C, CPP
    std::string name;
    std::string flags;
    std::string linkFlags;
    std::vector<std::string> incDirs;     // absolute, each ending with '/'
    std::vector<std::string> oriIncDirs;  // as written in the flags ("." for the first)
    std::vector<bool> incDirMissing;      // could not be opened when set up
    std::vector<std::string> exts;
    std::vector<std::unique_ptr<File>> incFiles;  // the include files found for this kind

    bool hasExt(const std::string& ext) const;
};

// One project list: the files of one Makefile target.
struct NmProject {
    std::string path;    // of the project file
    std::string target;  // its file name without ".prj"
    std::string dir;     // its directory relative to the Makefile's directory ("" there)
    std::vector<std::unique_ptr<File>> files;
    std::vector<std::string> commandsBefore, commandsAfter, commandsInstead;
    bool standalone = false;
    bool library = false;
    int srcTypeMax = SrcType_unknown;
};

// One step of an include chain.
struct Trace {
    std::string file;
    long line = 0;
};

struct NmSettings {
    std::string programName = "zarn.mak";
    std::string version = "1.04";
    std::string system = "UNIX";
    std::string notice;
    std::string currentDir;  // ends with '/'
    std::string homeDir;
    bool includeDeps = true;   // -inc+ / -inc-
    bool libraryDeps = false;  // -lib+ / -lib-
    bool linkWithoutObjects = false;  // -ld:opt
    bool ranlib = false;              // -ar:ranlib
};

struct NmEnv {
    std::string makefileName = "Makefile";
    std::string cfgPath;
    std::string linker;
    std::string linkerFlags;
    std::string archiver = "ar";
    std::string archiverFlags = "rv";
    std::string defaultPath;  // where the Makefile goes and projects are looked for; ends with '/'
    std::vector<std::unique_ptr<NmProject>> projects;
    std::vector<std::string> text;         // pass-through lines of Makefile.cfg
    std::vector<std::string> definitions;  // -D values
};

// The whole state of one run.
struct Nmaker {
    NmSettings settings;
    std::vector<Compiler> compilers;  // FORTRAN, C, C++
    NmEnv env;

    // Option state.
    std::string* lastFlags = nullptr;  // flags that a continuation word is added to
    int replacements[5] = {};          // replacing settings per flags kind
    bool pathTaken = false;
    bool warnings = false;
    std::string location = "options";
    long locationLine = 1;

    Nmaker();
    Compiler& compiler(int srcType);
    const Compiler& compiler(int srcType) const;
};

// Options (Makefile.cfg and command line).
enum class Request { run, usage, messageList };
// The words after the program name: the help pass, Makefile.cfg, the command
// line, the include directories and, without -t, the projects of -p.
Request readOptions(Nmaker& nm, const std::vector<std::string>& words);
// One option with its argument attached, as a Makefile.cfg line holds it.
void handleConfigLine(Nmaker& nm, const std::string& line);
void readConfigFile(Nmaker& nm, const std::string& path, bool quiet);
void setupIncludeDirs(Nmaker& nm, Compiler& compiler);
std::string usageText(const Nmaker& nm);
// The words of a line, separated by blanks and tabs.
std::vector<std::string> wordsOf(const std::string& line);

// Project lists and include scan.
void addProject(Nmaker& nm, const std::string& argument);
void findProjects(Nmaker& nm);
void readProject(Nmaker& nm, NmProject& project);
bool isIncludeLine(const Compiler& compiler, const std::string& line, std::string* name = nullptr);
void scanIncludes(Nmaker& nm, Compiler& compiler, File& file, std::vector<Trace>& traces);

// Texts written into the Makefile. Names come from directories and files of
// the user's, so none may reach make or the shell as anything but a name.
// A variable's value: '$' doubled and '#' escaped.
std::string makeVariableValue(const std::string& text);
// One shell word of a recipe: single-quoted, '$' doubled.
std::string recipeShellWord(const std::string& text);
// A file name in a rule (target, prerequisite, command word): returned as it
// is when it holds only letters, digits, "._+,/@-" and make variable
// references $(NAME); anything else is refused (fatal NmUnsafeName).
const std::string& makeWord(const std::string& text);
// Fatal NmUnsafeName when the text holds a line break, which no part of a
// Makefile can carry.
const std::string& singleLine(const std::string& text);

// The Makefile.
std::string objectName(const File& file);
void writeMakefile(const Nmaker& nm);

// The whole program; returns the exit status of a normal end.
int runNmaker(int argc, char** argv);

}  // namespace zarn::nmaker
