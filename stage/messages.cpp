// Coded messages of the analysis stages and the driver: the two shared tables,
// the message line with its counters and limits, and the -MessageList listing.
// Every piece of a line goes to stderr as it is produced, so a message printed
// just before a crash is never lost in a buffer.
#include "stage/msg.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "formats/parallel/prag_text_record.h"
#include "stage/status_internal.h"
#include "zivid/formatted.h"

namespace zarn {

namespace {

// A row's position is its code, so moving or inserting a row renumbers the messages and breaks the
// SystemRow values. The texts carry no severity prefix: Msg_fatalv puts "f:" in front, and
// Msg_list gives these rows a fixed first digit '0'.
constexpr MsgEntry systemTable[] = {
    {"Out of memory.", ""},
    {"Unable to open database file.", ""},
    {"Unable to read database file.", ""},
    {"Unable to write database file.", ""},
    {"Unable to close database file.", ""},
    {"Unable to erase database file.", ""},
    {"Unable to remove directory.", ""},
    {"Unable to create directory.", ""},
    {"Invalid directory.", ""},
    {"Memory allocation fault.", ""},
    {"Internal.", ""},
    {"User break,", ""},
    {"Illegal media", ""},
    {"Incompatible version", ""},
    {"Too long character constant", ""},
};

// The prefix gives the first digit of the code and the position the last two: row 8 prints as
// 1008, row 19 as 3019. Msg_print takes rows 16 and 17 as finished text without formatting them,
// so those two must not contain printf conversions.
constexpr MsgEntry commonTableStages[] = {
    {"f:Out of memory.", ""},
    {"f:Unable to open database file.", ""},
    {"f:Unable to read database file.", ""},
    {"f:Unable to write database file.", ""},
    {"f:Unable to close database file.", ""},
    {"f:Unable to erase database file.", ""},
    {"f:Unable to remove directory.", ""},
    {"f:Unable to create directory.", ""},
    {"f:Invalid directory: %s.", ""},
    {"f:Memory allocation fault.", ""},
    {"f:Internal error", ""},
    {"f:User break.", ""},
    {"f:Illegal media", ""},
    {"f:Incompatible version", ""},
    {"f:Unable to write tmp file", ""},
    {"f:Unable to execute '%s'", ""},
    {"f:Too many warnings", ""},
    {"f:Too many errors", ""},
    {"f:Database error: (%s)", ""},
    {"w:Environment variable 'ZARN' is not set", ""},
};
constexpr int commonRows = static_cast<int>(std::size(commonTableStages));
constexpr int environmentRow = 19;

MsgProgram currentProgram;
// Static storage starts zeroed, so a null text in row 0 means Msg_setProgram has not run yet;
// Msg_commonTable relies on that.
MsgEntry commonTableProgram[commonRows];  // the stages' table with the program's row 19

// The formatted text of the message being printed, prefix included. It grows
// to fit, so no argument text is ever cut or written past an end.
std::string messageBuffer;

// The old content of `out` is replaced before the arguments are read, so no argument may point
// into `out`. The call uses up `args`; the caller may then only end it.
void formatInto(std::string& out, const char* prefix, const char* format, va_list args) {
    out.assign(prefix);
    (void)appendFormattedV(out, format, args);
}

bool hasPrefix(const char* text) { return text[0] != '\0' && text[1] == ':'; }

// Severity digit of a prefixed text, or 0 for a text without a known prefix.
char severityDigit(const char* text) {
    // This is the character with value zero, not '0', so callers can test the digit as a condition
    // and put in their own default.
    if (!hasPrefix(text)) return 0;
    switch (text[0]) {
    case 'f': return '1';
    case 'e': return '2';
    case 'w': return '3';
    case 'i': return '4';
    default: return 0;
    }
}

// A row of a program's message table without a severity prefix prints as
// a warning's code.
constexpr char kUnprefixedRowDigit = '3';

// Two digits are a minimum width: '3', '4' and row 5 give "3405", while row 100 would make the
// code five characters long.
std::string makeCode(char first, char second, int row) {
    char code[16];
    std::snprintf(code, sizeof code, "%c%c%02d", first, second, row);
    return code;
}

// Writes straight to stderr instead of through Msg_print, so this report is neither counted nor
// suppressed by the status switches.
[[noreturn]] void codeOutOfRange() {
    std::fputs("Error code is out of range\n", stderr);
    Msg_exit(-6);
}

void printRow(std::span<const MsgEntry> table, int index, char second, char unprefixed, long line,
              const char* file, va_list args) {
    // The sign is tested first because a negative index cast to size_t would become a huge value.
    // A row with a null text counts as absent.
    if (index < 0 || static_cast<std::size_t>(index) >= table.size() || table[index].text == nullptr)
        codeOutOfRange();
    const char* text = table[index].text;
    char digit = severityDigit(text);
    std::string code = makeCode(digit ? digit : unprefixed, second, index);
    formatInto(messageBuffer, "", text, args);
    std::string formatted = messageBuffer;  // Msg_print may reuse the buffer for a limit message
    Msg_print(code.c_str(), line, file, formatted.c_str());
}

void listTable(std::span<const MsgEntry> table, char second, char unprefixed, bool fixedFirst) {
    // A null text ends the listing even if more rows follow it, so a table must not have gaps.
    for (std::size_t row = 0; row < table.size() && table[row].text != nullptr; ++row) {
        const MsgEntry& e = table[row];
        // With fixedFirst the caller's digit is used whatever prefix the text has; otherwise it
        // only stands in for a missing one.
        char digit = fixedFirst ? unprefixed : severityDigit(e.text);
        std::string code = makeCode(digit ? digit : unprefixed, second, static_cast<int>(row));
        std::printf("\n%s : %s\n", code.c_str(), e.text);
        if (e.explanation != nullptr && e.explanation[0] != '\0') std::printf("<%s>\n", e.explanation);
    }
}

}  // namespace

// The copy is shallow: the tables and strings that `program` points to must outlive their use
// here. Refilling the common table from the stages' rows first keeps an earlier program's row 19
// from surviving a second call.
void Msg_setProgram(const MsgProgram& program) {
    currentProgram = program;
    for (int i = 0; i < commonRows; ++i) commonTableProgram[i] = commonTableStages[i];
    if (program.environmentText != nullptr) commonTableProgram[environmentRow].text = program.environmentText;
    status_internal::programChanged();
}

const MsgProgram& Msg_program() { return currentProgram; }

std::span<const MsgEntry> Msg_systemTable() { return systemTable; }

std::span<const MsgEntry> Msg_commonTable() {
    if (commonTableProgram[0].text == nullptr) return commonTableStages;
    return commonTableProgram;
}

void Msg_fatalv(long line, const char* file, int code, ...) {
    va_list args;
    va_start(args, code);
    std::string messageCode;
    if (code == msgFatalQuietExit) {
        va_end(args);
        Msg_exit(0);
    } else if (code == msgFatalModuleRow) {
        // The row has to be taken off the list before formatting, so that the remaining arguments
        // line up with the row's conversions. It must have been passed as an int.
        int row = va_arg(args, int);
        auto table = currentProgram.fatalTable;
        if (row < 0 || static_cast<std::size_t>(row) >= table.size() || table[row].text == nullptr) {
            va_end(args);
            codeOutOfRange();
        }
        messageCode = makeCode('0', currentProgram.moduleDigit, row);
        formatInto(messageBuffer, "f:", table[row].text, args);
    } else if (code >= 0 && code < static_cast<int>(std::size(systemTable))) {
        // systemInternal, for example, is 10 and gives the code "0010" with the text
        // "f:Internal.".
        messageCode = makeCode('0', '0', code);
        formatInto(messageBuffer, "f:", systemTable[code].text, args);
    } else {
        va_end(args);
        codeOutOfRange();
    }
    va_end(args);
    Msg_print(messageCode.c_str(), line, file, messageBuffer.c_str());
    Msg_exit(-6);  // Msg_print has already ended the program on the fatal text
}

void Msg_diagv(long line, const char* file, int index, ...) {
    va_list args;
    va_start(args, index);
    printRow(currentProgram.messageTable, index, currentProgram.moduleDigit, kUnprefixedRowDigit, line, file, args);
    va_end(args);
}

void Msg_commonv(long line, const char* file, int index, ...) {
    va_list args;
    va_start(args, index);
    printRow(Msg_commonTable(), index, '0', '1', line, file, args);
    va_end(args);
}

void Msg_reportingOutOfMemory(const std::function<void()>& body) {
    try {
        body();
    } catch (const std::bad_alloc&) {
        // The unwinding has given back what the failed work held, so the
        // report itself has memory to run in.
        Msg_fatal(0, nullptr, systemOutOfMemory);
    }
}

std::string Msg_diagCode(int index) {
    const std::span<const MsgEntry> table = currentProgram.messageTable;
    // Unlike printRow, a bad index gives an empty code here and does not end the program.
    if (index < 0 || static_cast<std::size_t>(index) >= table.size() || table[index].text == nullptr) return {};
    const char digit = severityDigit(table[index].text);
    return makeCode(digit ? digit : kUnprefixedRowDigit, currentProgram.moduleDigit, index);
}

std::string_view Msg_codeSeverity(std::string_view code) {
    // Codes from the system and module fatal tables start with '0', so they pass this test but
    // still get an empty severity from the switch below.
    if (code.size() < 4 || code.find_first_not_of("0123456789") != std::string_view::npos) return {};
    switch (code[0]) {
    case '1': return "fatal error";
    case '2': return "error";
    case '3': return "warning";
    case '4': return "information";
    default: return {};
    }
}

std::string Msg_findingText(std::string_view text, std::string_view code) {
    std::string shown(text);
    if (const std::string_view severity = Msg_codeSeverity(code); !severity.empty())
        shown += " (" + std::string(severity) + " " + std::string(code) + ")";
    return shown;
}

std::string Msg_notesText(std::string_view notes) {
    std::string text;
    for (const PragNote& note : decodePragNotes(notes)) {
        if (!text.empty()) text += '\n';
        text += Msg_findingText(note.text, note.code);
    }
    // The notes' own last line break, when they have one, stays.
    if (!notes.empty() && notes.back() == '\n') text += '\n';
    return text;
}

void Msg_print(const char* code, long line, const char* file, const char* text) {
    if (text == nullptr) return;
    StatusRecord& status = Status_record();
    auto starts = [text](const char* prefix) { return std::strncmp(text, prefix, 2) == 0; };
    // Both filters come before the counting, so a suppressed message does not move the run towards
    // a limit. noWarning also drops information and unprefixed texts.
    if (status.noInformation != 0 && starts("i:")) return;
    if (status.noWarning != 0 && !starts("e:") && !starts("f:")) return;

    if (code != nullptr) std::fprintf(stderr, "%s : ", code);
    const char* body = text;
    bool fatal = false;
    bool error = false;
    if (starts("i:")) {
        std::fputs("**Information** ", stderr);
        ++status.informationCount;
        body = text + 2;
    } else if (starts("e:")) {
        std::fputs("**Error** ", stderr);
        ++status.errorCount;
        body = text + 2;
        error = true;
    } else if (starts("f:")) {
        std::fputs(currentProgram.errorsEndRun ? "**Error** " : "**Fatal** ", stderr);
        // A fatal message counts in both errorCount and fatalCount.
        ++status.errorCount;
        ++status.fatalCount;
        body = text + 2;
        fatal = true;
    } else {
        std::fputs("**Warning** ", stderr);
        ++status.warningCount;
        // A text without a known prefix is a warning too, but is printed whole.
        if (starts("w:")) body = text + 2;
    }
    // Called ahead of the exit below, so it also runs for a message that ends the program.
    status_internal::countersChanged();
    if (file != nullptr && file[0] != '\0') {
        std::fprintf(stderr, "%s ", file);
        if (line >= 1) std::fprintf(stderr, "(%ld): ", line);
    }
    // The text is already formatted and may contain percent signs from its arguments, so it must
    // not be used as a format again.
    std::fputs(body, stderr);
    std::fputc('\n', stderr);

    if (fatal || (error && currentProgram.errorsEndRun)) Msg_exit(-6);
    // With errorLimit 3, the third error is printed and then row 17. That row starts with "f:", so
    // the nested call exits at the fatal test above and the recursion stops at one level.
    if (status.errorLimit != 0 && status.errorCount >= status.errorLimit)
        Msg_print(nullptr, line, file, Msg_commonTable()[commonTooManyErrors].text);
    else if (status.warningLimit != 0 && status.warningCount >= status.warningLimit)
        Msg_print(nullptr, line, file, Msg_commonTable()[commonTooManyWarnings].text);
}

// Tables whose codes start with '0' are listed with fixedFirst set; the other two take the digit
// from each row's prefix. listHeader must not be null, since fputs needs a string.
void Msg_list() {
    std::fputs(currentProgram.listHeader, stdout);
    listTable(Msg_commonTable(), '0', '1', false);
    std::fputs("\n\n", stdout);
    listTable(systemTable, '0', '0', true);
    std::fputs("\n\n", stdout);
    listTable(currentProgram.fatalTable, currentProgram.moduleDigit, '0', true);
    std::fputs("\n\n", stdout);
    listTable(currentProgram.messageTable, currentProgram.moduleDigit, kUnprefixedRowDigit, false);
    std::fputs("\n", stdout);
    std::fflush(stdout);
}

}  // namespace zarn
