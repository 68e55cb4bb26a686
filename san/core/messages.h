// The message tables of zarn.san and the one door through which the front
// end reports: a row number and its arguments, formatted and handed to the
// stage message system with the current source position. Also the version
// file 0.ver and the end of a run.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

#include "stage/msg.h"

namespace zarn {

// Rows are those of the stage message system: text with its severity
// prefix, and the explanation shown only by -MessageList.
using SanMessageRow = MsgEntry;

inline constexpr char kSanModuleDigit = '2';

// The rows of the module message table by name (message_table.def).
enum class SanMessage : int {
#define SAN_MESSAGE(name, text, explanation) name,
#include "san/core/message_table.def"
#undef SAN_MESSAGE
};
inline constexpr int kSanMessageRows = 0
#define SAN_MESSAGE(name, text, explanation) +1
#include "san/core/message_table.def"
#undef SAN_MESSAGE
    ;

// The rows of the module fatal table (codes "02" + row).
enum class SanFatalMessage : int { DiskFull = 0, IncompatibleVersion, DatabaseError, CannotOpenListing };
inline constexpr int kSanFatalRows = 4;

extern const SanMessageRow kSanMessages[kSanMessageRows];
extern const SanMessageRow kSanFatalMessages[kSanFatalRows];

// Version texts of zarn.san.
inline constexpr const char* kSanVersion = "1.05";
inline constexpr const char* kSanVersionLong = "1.05.UNIX.F77.00";
inline constexpr const char* kSanOtherVersion = "1.03";

// One formatted message: the code ("1249"), the text with its prefix and the
// position (file empty and line 0 when the message has none).
struct SanDiagnostic {
    std::string code;
    std::string text;
    std::string file;
    long line = 0;
    bool fatal() const { return text.size() >= 2 && text[0] == 'f' && text[1] == ':'; }
};

// Where messages go. The program's sink prints through the stage message
// system (which ends the run on a fatal message); tests record them.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void report(const SanDiagnostic& message) = 0;
    // Errors (fatal messages included) and warnings counted so far.
    virtual int errorCount() const = 0;
    virtual int warningCount() const = 0;
    // Called after a fatal message was reported; must not return.
    [[noreturn]] virtual void fatalExit() = 0;
};

// The reporting state of one run: the sink and the parser's current position.
class Diagnostics {
public:
    explicit Diagnostics(MessageSink& sink) : sink_(&sink) {}

    void setPosition(std::string file, long line) {
        file_ = std::move(file);
        line_ = line;
    }
    const std::string& file() const { return file_; }
    long line() const { return line_; }

    // Row of the module message table at the current position. Fatal rows
    // never return.
    void diag(SanMessage row, ...);
    // The same at a given position (file empty: no position at all).
    void diagAt(const std::string& file, long line, SanMessage row, ...);
    // A row whose text is fatal; never returns.
    [[noreturn]] void fatal(SanMessage row, ...);
    // Row of the module fatal table (codes "02" + row).
    [[noreturn]] void moduleFatal(SanFatalMessage row, ...);

    int errorCount() const { return sink_->errorCount(); }
    int warningCount() const { return sink_->warningCount(); }

private:
    void emit(const std::string& file, long line, SanMessage row, std::va_list args);

    MessageSink* sink_;
    std::string file_;
    long line_ = 0;
};

// The sink of the program: prints through the stage message system, whose
// status record counts the messages, and ends a fatal run there.
class StageMessageSink final : public MessageSink {
public:
    void report(const SanDiagnostic& message) override;
    int errorCount() const override;
    int warningCount() const override;
    [[noreturn]] void fatalExit() override;
};

// The tables and version of zarn.san for the stage message system
// (Msg_setProgram before Msg_start).
MsgProgram sanMessageProgram();

// Formats one table row with printf arguments, without any length limit.
std::string formatMessage(const char* format, std::va_list args);
// The message code of a module message row: severity digit, '2', row.
std::string sanMessageCode(SanMessage row);

// The 20-byte content of 0.ver: "2.01", "1.03", "1.03", errors, warnings.
std::vector<std::uint8_t> sanVersionRecord(std::int32_t errors, std::int32_t warnings);

}  // namespace zarn
