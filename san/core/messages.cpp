// The message tables of zarn.san, the formatting of a row into one message,
// and the content of the version file 0.ver.
#include "san/core/messages.h"

#include <cstdio>
#include <cstdlib>

#include "formats/syntax/version_record.h"
#include "zivid/endian.h"
#include "zivid/formatted.h"

namespace zarn {

// Row order must match the values of SanFatalMessage, because moduleFatal uses the enumerator as
// the index. The texts carry no severity prefix here; moduleFatal puts "f:" in front of them.
const SanMessageRow kSanFatalMessages[kSanFatalRows] = {
    {"Disk %c: full", "Not enough disk space"},
    {"Incompatible version of ZARN 77", "Check your distributive"},
    {"Database error %s", "Wrong data in database"},
    {"Cannot open listing file.", "Unable to open file <name>.PAR"},
};

// The rows come from the same definition list as the SanMessage enumerators and kSanMessageRows,
// so adding a row there keeps name, index and count in step.
const SanMessageRow kSanMessages[kSanMessageRows] = {
#define SAN_MESSAGE(name, text, explanation) {text, explanation},
#include "san/core/message_table.def"
#undef SAN_MESSAGE
};

// If the arguments cannot be formatted, the raw format text is returned, so the message is still
// reported with its placeholders showing.
std::string formatMessage(const char* format, std::va_list args) {
    std::string out;
    if (!appendFormattedV(out, format, args)) return format;
    return out;
}

namespace {

// A text without a known prefix gets the same digit as a warning. The letter counts only when a
// colon follows it directly.
char severityDigit(const char* text) {
    if (text[0] != '\0' && text[1] == ':') {
        switch (text[0]) {
            case 'f': return '1';
            case 'e': return '2';
            case 'w': return '3';
            case 'i': return '4';
        }
    }
    return '3';
}

std::string rowNumber(int row) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d", row);
    return buffer;
}

}  // namespace

// The code is severity digit, module digit and row, so an "e:" text in row 7 gives 2207. Rows
// above 99 simply take more digits.
std::string sanMessageCode(SanMessage message) {
    int row = static_cast<int>(message);
    if (row < 0 || row >= kSanMessageRows) row = static_cast<int>(SanMessage::InternalError2);
    std::string code;
    code += severityDigit(kSanMessages[row].text);
    code += kSanModuleDigit;
    return code + rowNumber(row);
}

// Code and text are both taken from the row left after the range check, so they always describe
// the same message. A message with no file loses its line number too, and a text starting with
// "f:" ends the run once it has been reported.
void Diagnostics::emit(const std::string& file, long line, SanMessage row, std::va_list args) {
    int index = static_cast<int>(row);
    if (index < 0 || index >= kSanMessageRows) row = SanMessage::InternalError2;
    SanDiagnostic message;
    message.code = sanMessageCode(row);
    message.text = formatMessage(kSanMessages[static_cast<int>(row)].text, args);
    message.file = file;
    message.line = file.empty() ? 0 : line;
    sink_->report(message);
    if (message.fatal()) sink_->fatalExit();
}

void Diagnostics::diag(SanMessage row, ...) {
    std::va_list args;
    va_start(args, row);
    emit(file_, line_, row, args);
    va_end(args);
}

void Diagnostics::diagAt(const std::string& file, long line, SanMessage row, ...) {
    std::va_list args;
    va_start(args, row);
    emit(file, line, row, args);
    va_end(args);
}

// For a row with fatal text emit already ends the run. The second fatalExit covers rows with other
// prefixes, so callers can rely on control not coming back.
void Diagnostics::fatal(SanMessage row, ...) {
    std::va_list args;
    va_start(args, row);
    emit(file_, line_, row, args);
    va_end(args);
    // Only a fatal row may come here; anything else still ends the run.
    sink_->fatalExit();
    std::abort();  // a sink that returns from fatalExit breaks its contract
}

// Builds its message without emit, because the text comes from the other table and the code starts
// with 0: row 2 gives 0202.
void Diagnostics::moduleFatal(SanFatalMessage fatalRow, ...) {
    int row = static_cast<int>(fatalRow);
    if (row < 0 || row >= kSanFatalRows) fatal(SanMessage::InternalError2);
    std::va_list args;
    va_start(args, fatalRow);
    SanDiagnostic message;
    message.code = std::string("0") + kSanModuleDigit + rowNumber(row);
    message.text = "f:" + formatMessage(kSanFatalMessages[row].text, args);
    va_end(args);
    message.file = file_;
    message.line = line_;
    sink_->report(message);
    sink_->fatalExit();
    std::abort();  // a sink that returns from fatalExit breaks its contract
}

void StageMessageSink::report(const SanDiagnostic& message) {
    Msg_print(message.code.c_str(), message.line, message.file.c_str(), message.text.c_str());
}
int StageMessageSink::errorCount() const { return Status_record().errorCount; }
int StageMessageSink::warningCount() const { return Status_record().warningCount; }
void StageMessageSink::fatalExit() { Msg_exit(-6); }

// The spans refer to the static tables without copying them, and their lengths come from the same
// constants that size the arrays.
MsgProgram sanMessageProgram() {
    MsgProgram program;
    program.moduleDigit = kSanModuleDigit;
    program.versionText = kSanVersion;
    program.defaultModuleName = "zarn";
    program.fatalTable = std::span<const MsgEntry>(kSanFatalMessages, kSanFatalRows);
    program.messageTable = std::span<const MsgEntry>(kSanMessages, kSanMessageRows);
    return program;
}

std::vector<std::uint8_t> sanVersionRecord(std::int32_t errors, std::int32_t warnings) {
    ByteWriter w;
    encodeVersionRecord(w, {"2.01", kSanOtherVersion, kSanOtherVersion, errors, warnings});
    return w.take();
}

}  // namespace zarn
