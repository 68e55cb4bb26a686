// Numbered messages of the programs built on the foundation library.
// Messages are grouped into error sets (a range of codes with a lookup
// function and an exit hook); the library's own standard set covers codes
// 0 to 20. A message prints as one line on stderr: "LMCC : **Prefix**: text".
#pragma once

#include <cstdarg>
#include <cstdint>
#include <source_location>

namespace zarn {

// One message record, as a set's lookup function returns it.
struct ErrInfo {
    std::int32_t code = 0;
    std::int32_t level = 0;   // 0 and 1 are fatal, 2 error, 3 warning, 4 information
    std::int32_t module = 0;  // module digit of the owner (0 for the standard set)
    const char* format = nullptr;  // printf format of the text; never null in a valid record
    const char* comment = nullptr; // arguments described for the listing; empty or null when none
};

using ErrLookup = ErrInfo (*)(int code);
using ErrExitHook = void (*)();

// Codes of the standard set that the library itself reports.
enum StdErrCode : int {
    ErrCode_first = -1,
    ErrOutOfMemory = 0,
    ErrWriteDatabase = 3,
    ErrInternal = 10,
    ErrUserBreak = 11,
    ErrSystem = 15,
    ErrOpenFile = 17,
    ErrReadFile = 18,
    ErrWriteFile = 19,
    ErrCloseFile = 20,
    ErrCode_last = 21,
};

// Switches read by Err_prn, and the exit mode read by every report.
extern int Err_ignore;    // non-zero: Err_prn reports only codes 0, 9 and 11
extern int Err_notExit;   // non-zero: Err_prn reports with the exit mode off
extern int Err_exitCond;  // the exit mode: non-zero ends the program on levels 0 and 1

// Registers a set covering the codes c with low < c < high (both exclusive);
// the newest set that covers a code wins.
void Err_addSet(int low, int high, ErrLookup lookup, ErrExitHook exitHook);
// 1 when a registered set's range encloses [low, high] in the sense of its bounds.
int Err_isSetAdded(int low, int high);
// Lookup function of the standard set.
ErrInfo Err_info(int code);
// Sets the exit mode (1 when flag is non-zero); returns the previous mode.
int Err_setExit(int flag);

// Report under the current exit mode. Result: 0 when the exit mode is off or
// the covering set has no lookup function, else the message's level; a
// fatal message with the exit mode on does not return.
int berror(int code, ...);
int vberror(int code, std::va_list args);
// The report of ordinary failures: honours Err_ignore and Err_notExit and
// returns the exit mode used for the report.
int Err_prn(int code, ...);
// The listing for the option -MessageList, on stdout.
void berrorMessageList();
// The normal end of a program: closes the file layer, then exits. A status
// of 0 whose database files cannot be written out (0.ext, a container, a
// file left open) becomes -6, reported as code 3 after a line naming the
// file and the system's reason.
[[noreturn]] void normalExitWithCode(int status);
// A program's whole run: `body`, then normalExitWithCode with its status.
// Running out of memory anywhere in it is reported as code 0 (fatal) and
// ends the program with the status of every fatal message, never an abort.
[[noreturn]] void runToNormalExit(int (*body)(int, char**), int argc, char** argv);

// Internal error (code 10) with the reporting site and a reason. Returns 0
// when the report returns (exit mode off); otherwise the program ends.
int internalError(const char* reason, std::source_location where = std::source_location::current());

// Drops every registered set, so that a test starts from an empty registry.
void Err_resetSets();

}  // namespace zarn
