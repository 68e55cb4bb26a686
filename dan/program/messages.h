// The coded messages of zarn.dan: its module fatal table and module message
// table registered with the stage message system, the rows by name, and the
// one door through which the stage reports, at the position of the statement
// being processed.
#pragma once

#include "dan/state.h"
#include "stage/msg.h"

namespace zarn::dan {

inline constexpr const char* danVersion = "1.11";

// Rows of the module fatal table (codes "03" + row); always fatal.
enum class DanFatal : int {
    DiskFull = 0,
    Recursion = 1,
    VariableDimensions = 2,
    TooManyEndIfs = 3,
    IncompatibleVersion = 4,
    CannotOpenListing = 5,
    DoublyDeclared = 6,
    DatabaseError = 7,
    UnfinishedDo = 8,
    TooManyEndDos = 9,
};

// Rows of the module message table (codes severity + "3" + row).
enum class DanMessage : int {
    UnknownModule = 0,
    ArgumentCountMismatch = 1,
    ArgumentInCommonUpper = 2,
    SaveNotSupported = 3,
    DimensionedEqualBounds = 4,
    UnfinishedConstruct = 5,
    PossibleSubscriptViolation = 6,
    ArgumentInCommon = 7,
    DummyLongerThanActual = 8,
    NeverUsed = 9,
    InaccessibleStatement = 10,
    SubscriptVariableModified = 11,
    TooManySubscripts = 12,
    TooFewSubscripts = 13,
    PragmaDoNotInLoop = 14,
    DoublePragmaDo = 15,
};

// The text given with DanFatal::DatabaseError by every consistency check.
inline constexpr const char* parserError = ": PARSER";

// Registers the tables; the first thing the program does after recording
// its module number.
void registerDanMessages();

// Texts of the banner, the usage (-?) and the about text (-about).
std::string danBannerText();
std::string danUsageText();
std::string danAboutText();

// A module fatal row at the current position; never returns.
template <class... A>
[[noreturn]] void danFatal(const Dan& d, DanFatal row, const A&... args) {
    Msg_fatal(d.pos.line, d.pos.file.c_str(), msgFatalModuleRow, static_cast<int>(row), args...);
}

// A system row (out of memory, cannot open, read, write, internal ...) at the
// current position; never returns.
[[noreturn]] void danSystem(const Dan& d, SystemRow row);

// A row of the module message table at the current position; returns unless
// the row is fatal or a limit ends the run.
template <class... A>
void danMessage(const Dan& d, DanMessage row, const A&... args) {
    Msg_diag(d.pos.line, d.pos.file.c_str(), static_cast<int>(row), args...);
}

// The database consistency check every reader uses: a fatal DatabaseError
// naming the parser as the origin of the wrong data.
[[noreturn]] void danDatabaseError(const Dan& d);

}  // namespace zarn::dan
