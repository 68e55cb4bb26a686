// The driver's coded messages: its two module tables registered with the
// stage message system (where every driver error ends the run with -6), the
// -MessageList listing and the debug printer.
#pragma once

#include <cstdio>
#include <string>

#include "stage/msg.h"

namespace zarn {

// Rows of the driver's module message table.
enum class DriverMessage : int {
    UnknownOptions = 0,
    ZarnNotSet = 1,
    ZarnNotAccessible = 2,
    CannotOpenFile = 3,
    NotFortranOrProject = 4,
    IllegalProcessors = 5,
    ReadDefaults = 6,
    HomeNotDefined = 7,
    ProjectWithoutFiles = 8,
    CannotClearDirectory = 9,
    CannotCreateDirectory = 10,
    CannotUnlink = 11,
    CannotRemoveFile = 12,
    ForkFailed = 13,
    WaitFailed = 14,
    SourceModified = 15,
    ProfileOutOfRange = 16,
    InstallationFileMissing = 17,
    CannotCopy = 18,
    ResumeStage = 19,
    NoInputFiles = 20,
    WrongPragmaCount = 21,
    WrongPragmaPercent = 22,
    StageProgramMissing = 23,
    WrongPacketSize = 24,
    WrongIoBufferSize = 25,
    DirectoryRefused = 26,
    DatabaseKept = 27,
    WrongNumber = 28,
    DatabaseInUse = 29,
    StageEndedBySignal = 30,
    CannotWriteFile = 31,
    DatabaseUnfinished = 32,
    ProjectListWithoutAmpersand = 33,
    TargetInUse = 34,
    LineBreakInName = 35,
    OptionWithoutValue = 36,
    FileUnusable = 37,
    FileKeptAside = 38,
    DefaultsRefused = 39,
    DatabaseFileDamaged = 40,
};

// Registers the driver's tables with the message system; the first thing
// the driver does.
void registerDriverMessages();

// Prints a driver message; an error never returns (the driver ends with -6).
template <class... Args>
void driverMessage(DriverMessage row, const Args&... args) {
    Msg_diag(0, nullptr, static_cast<int>(row), args...);
}

// Message 2103 for a file that cannot be opened or reached, with the
// system's words for `error` on the line before it (the message's text names
// the file only).
[[noreturn]] void cannotOpenFile(const std::string& name, int error);
// The same when the words are made already ("<name>: <reason>").
[[noreturn]] void cannotOpenFile(const std::string& name, const std::string& reasonLine);

// printf into a std::string.
std::string formatText(const char* format, ...);

// Debug level chosen with -debug<N>; debugPrint writes only at exactly that level.
int& driverDebugLevel();

template <class... Args>
void debugPrint(int level, const char* format, const Args&... args) {
    if (level != driverDebugLevel()) return;
    std::fprintf(stderr, "DEBUG LEVEL[%d]:: ", level);
    std::fputs(formatText(format, msg_detail::pass(args)...).c_str(), stderr);
}

}  // namespace zarn
