// The driver's message tables. The line format, counters and listing are the
// stage message system's; the driver differs in its tables, its listing
// header, and in ending the run at every error.
#include "driver/messages.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "zivid/formatted.h"

namespace zarn {
namespace {

// Supplies the wording of the driver's diagnostics and hands it to the stage message system.
// registerDriverMessages passes both tables over in one MsgProgram; driverMessage then selects a
// row by its index, so registration has to come before the first message. The cannotOpenFile
// overloads print the system's reason on stderr and then raise the coded error, which ends the
// run. formatText does the printf work for debugPrint, which compares its level with the one
// static integer behind driverDebugLevel.
const MsgEntry kModuleFatalTable[] = {
    {"Disk %c: full", "Not enough disk space"},
    {"Incompatible version of ZARN 77", "Check ZARN 77 distributive"},
    {"Database error %s", "Wrong data in database"},
    {"Cannot open listing file.", "Unable to open file <name>.PAR"},
};

// A row's position is its number: driverMessage casts the DriverMessage value to the index, so row
// 3 must stay CannotOpenFile and row 40 DatabaseFileDamaged. New rows go at the end together with
// their enumerator, since one inserted in the middle shifts the messages after it. The letter
// before the colon is the severity: e ends the driver, w warns, i informs. The conversions in the
// first string must agree in number, order and type with the arguments of the calls; the second
// string is the longer explanation.
const MsgEntry kModuleMessageTable[] = {
    {"e:Unknown ZARN 77 option(s): %s",
     "Unknown ZARN 77 option(s) was found in command line string; nothing was run,\nsince a misspelt option would "
     "otherwise be dropped (zarn -help lists the options)"},
    {"e:$ZARN environment variable must be set.", "ZARN 77 environment variable $ZARN was not set"},
    {"e:ZARN 77/MOLVA installation directory %s is not accessible.",
     "Failed to access to ZARN 77 installation directory, defined by\n$ZARN environment variable"},
    {"e:Unable to open file: %s", "Unable to open file for creation"},
    {"e:file %s is not Fortran or project filename", "Wrong format of input ZARN project file"},
    {"e:Illegal processor's number: %d - for parallel system",
     "Illegal number of processors was taken. N must be >= 2, and -np<N> no more than\nthe maximal number -npm<N> (1024 by default)"},
    {"i:Read file: %s for setting defaults", "Show information message about reading <path>/default.xzarn file"},
    {"w:$HOME environment variable was not defined", "$HOME environment variable was not found or set"},
    {"e:Project %s seems contains no real files!",
     "Seems project file contains no files, or such files\nwas not found as regular files"},
    {"e:Can't clear directory: %s, errno=%d", "Failed to remove all files from directory"},
    {"e:Can't create directory: %s", "Failed to create directory"},
    {"e:Failed to unlink %s, errno=%d", "Failed to unlink file"},
    {"w:Can't remove file: %s, errno=%d", "Failed to remove file"},
    {"e:Failed fork process: %s, errno=%d", "Failed to fork ZARN 77 module."},
    {"e:Forked process failed: %s, errno=%d", "System 'fork()' for one of the ZARN 77 module failed."},
    {"e:File: %s, was modified - database is obsolete ",
     "Initial source files was modified during/after ZARN 77 processing -\nZARN 77 project database is obsolete"},
    {"e:Maximum number of profile entries = %d. Try zarn -? for help ",
     "Wrong digit for number of ZARN 77 triplet was taken"},
    {"w:Installation problem: File: %s not found ",
     "Installation problem:\nFailed to detect LOAD, libZARN.a or tools.cfg file(s) in ZARN 77 installation\n"
     "directory"},
    {"e:Can't copy file: %s, to %s directory",
     "Failed to copy LOAD or libZARN.a file(s) from ZARN 77 installation directory\nto target directory"},
    {"w:Previous ZARN 77 processing are incomplete. Run stage %d from %d",
     "Previous ZARN 77 processing was incompleted. File \"./<database_dir>/stage\"\ncontains last ZARN 77 "
     "completed stage. "},
    {"e:No any input file(s) specified",
     "There was no any input files given: nor from commandline,\nnor from *.xzp files, nor from *.prj ZARN 77 "
     "files"},
    {"e:Wrong number of pragmas: -Pn<(int)N> = %d. N must be N >= 1 .",
     "Wrong number for ZARN 77 number of generated pragmas was taken\nfrom command line arguments. In option "
     "\"-Pn<N>\" N must be >= 1"},
    {"e:Wrong number of pragmas: -Pp<(float)N> = %f. N must be <= 100. or > 0 .",
     "Wrong number for user's program with pragmas for levels having\nweight at least <N> percentages from "
     "command line arguments was taken.\nIn option \"-Pp<N>\" N must be >0.0 <= 100.0 .  "},
    {"e:Installation problem: ZARN 77 module: \"%s\" not found",
     "Installation problem:\nFailed to detect on of the ZARN 77 module in ZARN 77 installation\ndirectory"},
    {"e:Wrong number of maximal packet size: -ps<(int)N> = %d. N must be >= 1.",
     "Wrong number of maximal packet size from command line arguments was taken.\nIn option \"-ps<N>\" N must "
     "be >= 1.  "},
    {"e:Wrong number for I/O buffer size: -ios<(int)N> = %d. N must be >= 1.",
     "Wrong number for size of I/O buffer from command line arguments was taken.\nIn option \"-ios<N>\" N must "
     "be >= 1.  "},
    {"e:Directory %s is not used for ZARN 77 files: %s",
     "The database directory is emptied and removed and the regular files of the target\ndirectory are deleted, "
     "so neither may be the working or home directory, a parent\nof either, the directory of an input file, or "
     "the other one of the two; the\ndatabase directory must be a directory, not a symbolic link, and both may "
     "hold\nnothing but the files that ZARN 77 writes there"},
    {"w:Database directory %s is kept: %s",
     "The database directory holds files that ZARN 77 did not write,\nso it is not removed"},
    {"e:Wrong number in option: %s",
     "A numeric option needs a decimal number within its range:\n-np<N> and -npm<N> N >= 2, -cont<N> 0 to 100, "
     "-op<n> n 0 or 1,\n-Pn<N>, -ps<N> and -ios<N> N >= 1, -Pp<p> above 0 up to 100"},
    {"e:Database directory %s is in use by another ZARN 77 run",
     "Another run of zarn, or a stage program that it started, works on this database\ndirectory; wait until it "
     "has ended, or give another directory with -m"},
    {"w:ZARN 77 module %s was ended by signal %d (%s)",
     "The stage program did not end by itself: it was killed, or it crashed"},
    {"e:Can't write file: %s, errno=%d", "Failed to write a file of the database directory"},
    {"w:Database %s was left unfinished: %s; processing starts afresh",
     "A stage of an earlier run ended before it had closed a container of the database\ndirectory, so the "
     "database cannot be resumed and is built again"},
    {"e:Project list %s must be named with a leading &: '&%s'",
     "A project list is given as &<name>.prj; quote it, since an unquoted & makes the\nshell run the command in "
     "the background"},
    {"e:Target directory %s is in use by another ZARN 77 run",
     "Another run of zarn, or a stage program that it started, writes into this target\ndirectory; wait until it "
     "has ended, or give another directory with -tg"},
    {"e:File name %s holds a line break",
     "The input files are listed one per line in the project list of the database\ndirectory, so no name of "
     "theirs, nor of a directory above them, may hold a line break"},
    {"e:Option %s must be followed by its value",
     "The options -m<path>, -tg<path>, -FS<path> and -Fc<comp> take their value in the\nsame argument, with no blank "
     "between: -Fcgfortran"},
    {"e:File %s cannot be used: %s",
     "Sources, project lists and .xzp projects are read whole: each must be a regular\nfile (not a device, a pipe or a "
     "directory), and a project list holds one name per\nline, no line longer than a path may be, within 16 MB; an "
     ".xzp project steers\nthe run, so it must also be the user's own file, not a symbolic link"},
    {"w:File %s is not as ZARN 77 wrote it: kept as %s",
     "The target directory's mark lists the files ZARN 77 wrote there; one that was\nchanged since, or that a run "
     "writes but that the mark does not list, is renamed\nbefore the run writes its own, so that no edit is lost"},
    {"w:Defaults file %s is not used: %s",
     "A defaults file chooses the tools a run starts, so it is read only when it is the\nuser's own regular file "
     "(or root's, in the installation directory), not a symbolic\nlink, within 16 MB; the next place of the search, "
     "else the built-in defaults, is\nused instead"},
    {"w:Database file %s %s: processing starts again from %s",
     "A stage ended, but a file it wrote into the database directory is not as the\ndatabase's record stages.zarn "
     "vouches for it (a crash before the file reached the\ndisk, a change by hand, a later stage that did not "
     "complete), or the record\nitself is missing or damaged, so the stage that writes the file runs again\n"
     "instead of the stages after it reading it"},
};

}  // namespace

// Fills a local MsgProgram and installs it with a single call, so the message system does not see
// a half-filled description. The option parser reports through these tables, which is why this has
// to run before the arguments are looked at.
void registerDriverMessages() {
    MsgProgram program;
    program.moduleDigit = '1';
    program.versionText = "1.04";
    program.defaultModuleName = "zarn";
    program.listHeader = "\n\tCOMMAND LINE ZARN 77 ERROR LIST:\n";
    // Both tables are arrays with static storage, so they outlive this function and the local that
    // refers to them.
    program.fatalTable = kModuleFatalTable;
    program.messageTable = kModuleMessageTable;
    program.environmentText = "w:Environment variable $ZARN was not set";
    // Callers depend on this: decimalOption, for example, goes on to convert its value after
    // reporting a wrong number, and only the end of the run keeps that value from being used. With
    // false here, each call of driverMessage with an error row would need its own way out.
    program.errorsEndRun = true;
    Msg_setProgram(program);
}

// Turns an errno value into words and leaves the rest to the overload below: for "a.f" and ENOENT
// the line reads "a.f: No such file or directory" on a typical Unix system. The error comes in as
// a parameter, so the caller has to pass errno before another library call can change it.
void cannotOpenFile(const std::string& name, int error) {
    cannotOpenFile(name, name + ": " + std::strerror(error));
}

// Prints the reason first and the coded message second, because the message's own text has room
// for the file name only. The reason line is printed as given, so it must name the file itself.
void cannotOpenFile(const std::string& name, const std::string& reasonLine) {
    // The line goes through "%s" and not as the format, since a file name may contain a percent
    // sign.
    std::fprintf(stderr, "%s\n", reasonLine.c_str());
    driverMessage(DriverMessage::CannotOpenFile, name.c_str());
    // driverMessage is not declared [[noreturn]], although an error row does not come back from
    // it. Without this call the compiler would see a path that returns from a [[noreturn]]
    // function, which is undefined behaviour.
    std::abort();  // not reached: an error ends the driver
}

// The arguments pass through C varargs, so nothing checks them against the format: a std::string
// has to be given as its c_str(), and each argument must have the type its conversion expects.
std::string formatText(const char* format, ...) {
    va_list args;
    // va_start needs the last named parameter, and that parameter may not be a reference; format
    // must therefore stay a plain pointer and not become a const std::string&.
    va_start(args, format);
    // The result is kept in a local so that va_end can close the argument list before the function
    // returns.
    std::string out = formattedV(format, args);
    va_end(args);
    return out;
}

// Returns a reference so that preScanArguments can assign the level through the call while
// debugPrint reads the same variable.
int& driverDebugLevel() {
    // A static inside the function is initialised at the first call, so it is ready even for code
    // that runs before main. As debugPrint tests for equality, the starting value 0 lets through
    // prints of level 0 and no others until -debug<N> changes it.
    static int level = 0;
    return level;
}

}  // namespace zarn
