// The GUI's numbered messages: severities, codes, texts, dialog types and the
// listing printed for -MessageList. No X here: the dialog that shows them
// lives with the window services.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace zarn::xgui {

enum class Severity { Emergency = 0, Fatal = 1, Error = 2, Warning = 3, Information = 4 };

// The message dialog's types; a severity shows in the type of its number.
enum class DialogType {
    Message = 0,
    Fatal = 1,
    Error = 2,
    Warning = 3,
    Information = 4,
    Question = 5,      // Yes / No
    SaveQuestion = 6,  // Save / Discard / Cancel
};

// The answers of the message dialog.
enum class Answer { Waiting = 0, Third = 10, Ok = 31, Cancel = 32 };

// The catalogue's messages by number; the enumerators name what call sites say.
enum class Msg {
    GenericError = 0,
    NoEditor = 1,
    NoMemoryAtAll = 2,
    NoWidgetText = 3,
    NoMemory = 4,
    FileError = 5,
    ClipboardFailed = 6,
    Invalid = 7,
    MultipleEdit = 8,
    BadFileName = 9,
    FileSystemError = 10,
    PrintingFailed = 11,
    HelpOffsetOutOfRange = 12,
    CorruptedHelpFile = 13,
    NoDefaultsFile = 14,
    NoDaemon = 15,
    Failed = 16,
    NotFound = 17,
    NoSourceFiles = 18,
    SelectFirst = 19,
    CommunicationError = 20,
    CannotMapSocket = 21,
    FileAlreadyInProject = 22,
    OptionsChanged = 23,
    TooFewProcessors = 24,
    ColorFailed = 25,
    ProjectWithoutFiles = 26,
    NoProjectFileName = 27,
    NullModuleList = 28,
    CommandFailed = 29,
    ProfileError = 30,
    InstallationProblem = 31,
    NotParallelized = 32,
    DefaultsRefused = 33,
    ProjectRefused = 34,
    FileMissing = 35,
};

struct CatalogueEntry {
    Severity severity;
    const char* text;  // printf format of the message's arguments
};

inline constexpr int kCatalogueSize = 36;

// The entry of a message number; a number outside the catalogue is message 0.
const CatalogueEntry& catalogueEntry(int number);
// "F1714" for message 14: the severity's letter, its number, 7, two digits.
std::string messageCode(int number);
// Every message as "<code>: <text>\n", information first and emergency last,
// each severity in message order.
std::string messageListing();
// Writes messageListing() to out.
void List_Messages(std::FILE* out);

// The dialog text of a message: its code on the first line, then its text
// with the arguments.
template <typename... Args>
std::string messageText(int number, Args... args);

// Implementation of messageText for an argument list already formatted.
std::string messageTextFormatted(int number, const std::string& body);

}  // namespace zarn::xgui

#include "zivid/formatted.h"

namespace zarn::xgui {

template <typename... Args>
std::string messageText(int number, Args... args) {
    const CatalogueEntry& entry = catalogueEntry(number);
    std::string body;
    if constexpr (sizeof...(Args) == 0) {
        body = entry.text;
    } else {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
        body = formatted(entry.text, args...);
#pragma GCC diagnostic pop
    }
    return messageTextFormatted(number, body);
}

}  // namespace zarn::xgui
