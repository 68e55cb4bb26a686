// The error-set registry, the report operations and the message listing.
// Every failure of the programs built on this library ends up here, so this
// file must never depend on anything that could itself report an error.
#include "base/berror.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "zivid/nfile.h"

namespace zarn {

int Err_ignore = 0;
int Err_notExit = 0;
int Err_exitCond = 1;

namespace {

struct ErrSet {
    int low;
    int high;
    ErrLookup lookup;
    ErrExitHook exitHook;
};

// Oldest first; lookups walk it backwards so that the newest set wins.
std::vector<ErrSet>& registry() {
    static std::vector<ErrSet> sets;
    return sets;
}

const char* const levelPrefix[] = {"Error", "Error", "Error", "Warning", "Information"};

const ErrInfo standardSet[] = {
    {0, 0, 0, "Out of memory", ""},
    {1, 0, 0, "Unable to open database file", ""},
    {2, 0, 0, "Unable to read database file", ""},
    {3, 0, 0, "Unable to write database file", ""},
    {4, 0, 0, "Unable to close database file", ""},
    {5, 0, 0, "Unable to erase database file", ""},
    {6, 0, 0, "Unable to remove directory", ""},
    {7, 0, 0, "Unable to create directory", ""},
    {8, 0, 0, "Invalid directory: %s", ""},
    {9, 0, 0, "Memory allocation fault", ""},
    {10, 0, 0, "Internal: %s (%ld): %s", "Args: 1) file, 2) line, 3) reason."},
    {11, 0, 0, "User break", ""},
    {12, 0, 0, "Illegal media", ""},
    {13, 0, 0, "Incompatible version", ""},
    {14, 0, 0, "Too long character constant", ""},
    {15, 1, 0, "%s: %s", "System error. Args: 1) name of system function,  2) sys_errlist[errno]."},
    {16, 1, 0, "Unrealized", ""},
    {17, 1, 0, "Unable to open file %s", "Args: 1) file name."},
    {18, 1, 0, "Unable to read file %s", "Args: 1) file name."},
    {19, 1, 0, "Unable to write file %s", "Args: 1) file name."},
    {20, 1, 0, "Unable to close file %s", "Args: 1) file name."},
};

// The reports below use the file name without its directories, so that a
// message does not depend on where the sources were built.
const char* baseName(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

const ErrSet* findErrSetOf(int code, bool report) {
    const auto& sets = registry();
    for (auto it = sets.rbegin(); it != sets.rend(); ++it)
        if (it->low < code && code < it->high) return &*it;
    if (report) {
        std::fprintf(stderr, "**Error**: code `%d' doesn't belong any error set.\n", code);
        internalError("");
    }
    return nullptr;
}

void addStdSet() {
    if (!findErrSetOf(0, false)) Err_addSet(ErrCode_first, ErrCode_last, Err_info, nullptr);
}

bool checkErrLev(const ErrInfo& info) {
    if (info.level >= 0 && info.level <= 4) return true;
    std::fprintf(stderr, "**Error**: illegal error level `%d'.\n", info.level);
    internalError("");
    return false;
}

bool checkErrMess(const ErrInfo& info, int code) {
    if (info.format) return true;
    std::fprintf(stderr, "**Error**: NULL error message for code `%d'.\n", code);
    internalError("");
    return false;
}

}  // namespace

void Err_addSet(int low, int high, ErrLookup lookup, ErrExitHook exitHook) {
    try {
        registry().push_back({low, high, lookup, exitHook});
    } catch (const std::bad_alloc&) {
        std::fputs("Out of memory", stderr);
        if (exitHook) exitHook();
        std::exit(-6);
    }
}

int Err_isSetAdded(int low, int high) {
    for (const auto& set : registry())
        if (set.low <= low && set.high >= high) return 1;
    return 0;
}

ErrInfo Err_info(int code) {
    if (!(ErrCode_first < code && code < ErrCode_last)) {
        internalError("ErrCode__first < code && code < ErrCode__last");
        // Reached only with the exit mode off: a record that prints nothing useful
        // but keeps the report well formed.
        return {code, 0, 0, "", ""};
    }
    return standardSet[code];
}

int Err_setExit(int flag) {
    int previous = Err_exitCond;
    Err_exitCond = flag ? 1 : 0;
    return previous;
}

int vberror(int code, std::va_list args) {
    // The system error describes errno as it was when the caller failed; the
    // writes below may change it.
    int savedErrno = errno;
    addStdSet();
    const ErrSet* found = findErrSetOf(code, true);
    if (!found) return 0;
    ErrSet set = *found;  // a hook or lookup may register further sets
    if (!set.lookup) return 0;
    ErrInfo info = set.lookup(code);
    if (!checkErrLev(info)) return 0;
    std::fprintf(stderr, "%1d%1d%02d : **%s**: ", info.level, info.module, info.code,
                 levelPrefix[info.level]);
    if (!checkErrMess(info, code)) return 0;
    if (code == ErrSystem) {
        const char* name = va_arg(args, const char*);
        errno = savedErrno;
        std::perror(name);
    } else {
        std::vfprintf(stderr, info.format, args);
        std::fputc('\n', stderr);
    }
    if (!Err_exitCond) return 0;
    if (info.level <= 1) {
        if (set.exitHook) set.exitHook();
        std::exit(-6);
    }
    return info.level;
}

int berror(int code, ...) {
    std::va_list args;
    va_start(args, code);
    int result = vberror(code, args);
    va_end(args);
    return result;
}

int Err_prn(int code, ...) {
    if (!Err_isSetAdded(ErrCode_first, ErrCode_last))
        Err_addSet(ErrCode_first, ErrCode_last, Err_info, nullptr);
    int used = Err_notExit ? 0 : 1;
    int previous = Err_setExit(used);
    if (!Err_ignore || code == ErrOutOfMemory || code == 9 || code == ErrUserBreak) {
        std::va_list args;
        va_start(args, code);
        vberror(code, args);
        va_end(args);
    }
    Err_setExit(previous);
    return used;
}

void berrorMessageList() {
    addStdSet();
    std::fputs("ERROR LIST", stdout);
    // Copied: a lookup function may register sets while the listing runs.
    const std::vector<ErrSet> sets = registry();
    for (const auto& set : sets) {
        if (!set.lookup) continue;
        for (int code = set.low + 1; code < set.high; ++code) {
            ErrInfo info = set.lookup(code);
            if (!checkErrLev(info) || !checkErrMess(info, code)) continue;
            std::printf("\n%1d%1d%02d : %s.\n", info.level, info.module, info.code, info.format);
            if (info.comment && *info.comment) std::printf("<%s>\n", info.comment);
        }
    }
    std::fflush(stdout);
}

int internalError(const char* reason, std::source_location where) {
    return berror(ErrInternal, baseName(where.file_name()), static_cast<long>(where.line()), reason);
}

void normalExitWithCode(int status) {
    // A good end must leave the program's database files on the disk: 0.ext,
    // a container or a file still open that cannot be written out is a failed
    // run, with the file and the system's reason on the line before the coded
    // message, whose text is fixed.
    if (status == 0 && name_of_me != program_number::driver && name_of_me != program_number::syntaxAgain) {
        CloseNfile(0);
        if (const NfileProblem& problem = nfile_close_problem()) {
            std::fprintf(stderr, "%s: %s\n", problem.path.c_str(), problem.what.c_str());
            const int previous = Err_setExit(0);
            berror(ErrWriteDatabase);
            Err_setExit(previous);
            status = -6;
        }
    }
    nexit(status);
}

void runToNormalExit(int (*body)(int, char**), int argc, char** argv) {
    int status = 0;
    try {
        status = body(argc, argv);
    } catch (const std::bad_alloc&) {
        // The unwinding has given back what the failed work held, so the
        // report itself has memory to run in.
        Err_notExit = 0;
        Err_prn(ErrOutOfMemory);
        status = -6;
    }
    normalExitWithCode(status);
}

void Err_resetSets() { registry().clear(); }

}  // namespace zarn
