// The message system shared by the analysis stages and the driver: coded
// one-line messages on stderr, counters and limits in the status record, the
// -MessageList listing, and the start-up scan, interrupt handling and single
// exit path that every such program goes through.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace zarn {

// One row of a message table. The text is a printf format that may start
// with a severity prefix ("f:", "e:", "w:", "i:"); the explanation is shown
// only by -MessageList and may be empty.
struct MsgEntry {
    const char* text;
    const char* explanation;
};

// What each program hands the message system before anything else: its own
// tables and the few places where programs differ.
struct MsgProgram {
    char moduleDigit = '0';                  // '1' driver, '2' zarn.san, '3' zarn.dan, '4' zarn.pan
    const char* versionText = "    ";        // 4 characters written into the status record's version
    const char* defaultModuleName = "zarn.main";  // "zarn" for the driver and zarn.san
    const char* listHeader = "          ERROR LIST :\n";
    std::span<const MsgEntry> fatalTable;    // module fatal table, codes "0" + digit + row
    std::span<const MsgEntry> messageTable;  // module message table, codes severity + digit + row
    const char* environmentText = nullptr;   // replaces common row 19 when set (the driver)
    bool errorsEndRun = false;               // driver: "f:" shows as **Error**, every e:/f: ends the run
};

// Registers the program's tables; call once at start, before Msg_start.
void Msg_setProgram(const MsgProgram& program);
const MsgProgram& Msg_program();

// The tables every program carries unchanged.
std::span<const MsgEntry> Msg_systemTable();  // 15 rows, codes "00" + row, always fatal
std::span<const MsgEntry> Msg_commonTable();  // 20 rows, codes severity + "0" + row (program's row 19)

// Counters, limits and version fields; also the 48-byte content of status.zarn.
struct StatusRecord {
    char version[4];
    char version2[6];
    char version3[6];
    std::int32_t informationCount;
    std::int32_t warningCount;
    std::int32_t errorCount;
    std::int32_t fatalCount;
    std::int32_t warningLimit;  // 0 = no limit
    std::int32_t errorLimit;    // 0 = no limit
    std::int32_t noInformation; // non-zero suppresses information messages
    std::int32_t noWarning;     // non-zero suppresses all but errors and fatal messages
};
inline constexpr std::size_t statusRecordSize = 48;

StatusRecord& Status_record();

// Rows of the common table that the library itself raises.
enum CommonRow : int {
    commonOutOfMemory = 0,
    commonCannotOpen = 1,
    commonCannotRead = 2,
    commonCannotWrite = 3,
    commonCannotClose = 4,
    commonInvalidDirectory = 8,
    commonIllegalMedia = 12,
    commonIncompatibleVersion = 13,
    commonDatabaseError = 18,
    commonTooManyWarnings = 16,
    commonTooManyErrors = 17,
};

// Rows of the system table (Msg_fatal codes 0..14).
enum SystemRow : int {
    systemOutOfMemory = 0,
    systemCannotOpen = 1,
    systemCannotRead = 2,
    systemCannotWrite = 3,
    systemCannotClose = 4,
    systemCannotErase = 5,
    systemAllocationFault = 9,
    systemInternal = 10,
    systemTooLongConstant = 14,
};

// Msg_fatal codes that are not system rows.
inline constexpr int msgFatalQuietExit = -2;   // ends with status 0, prints nothing
inline constexpr int msgFatalModuleRow = -1;   // next argument is a module fatal row

// The C-variadic entry points. A message's arguments must match its format;
// use the templates below, which also accept std::string arguments.
[[noreturn]] void Msg_fatalv(long line, const char* file, int code, ...);
void Msg_diagv(long line, const char* file, int index, ...);
void Msg_commonv(long line, const char* file, int index, ...);

namespace msg_detail {
// std::string arguments go as C texts; a string_view has no terminator and
// cannot stand for a %s.
template <class T>
decltype(auto) pass(const T& value) {
    static_assert(!std::is_same_v<T, std::string_view>, "pass std::string or const char* to a message");
    if constexpr (std::is_same_v<T, std::string>) return value.c_str();
    else return value;
}
}  // namespace msg_detail

// Fatal report by number: -2 quiet exit 0; -1 then a module fatal row; 0..14
// a system row; anything else "Error code is out of range". Never returns.
template <class... A>
[[noreturn]] void Msg_fatal(long line, const char* file, int code, const A&... args) {
    Msg_fatalv(line, file, code, msg_detail::pass(args)...);
}
// A row of the module message table; returns unless fatal or a limit is hit.
template <class... A>
void Msg_diag(long line, const char* file, int index, const A&... args) {
    Msg_diagv(line, file, index, msg_detail::pass(args)...);
}
// A row of the common message table; as Msg_diag otherwise.
template <class... A>
void Msg_common(long line, const char* file, int index, const A&... args) {
    Msg_commonv(line, file, index, msg_detail::pass(args)...);
}

// The code Msg_diag prints for a row of the program's module message table
// ("3405": severity, module digit, row), for a record that names the
// message beside the text it keeps.
std::string Msg_diagCode(int index);
// The severity a printed code begins with, as a word ("warning" for
// "3405"); empty for a code that is no message code.
std::string_view Msg_codeSeverity(std::string_view code);
// A finding of the analysis as the user reads it: its words, then the
// message printed for it, "Possibly recursive variable: 'c' (warning 3405)";
// the words alone when the code is no message code.
std::string Msg_findingText(std::string_view text, std::string_view code);
// The notes an analysis keeps of a construct (one finding a line, each
// with the code of its message after a mark, as the pragma text records
// store them), as the user reads them: each line by Msg_findingText, so no
// mark reaches a text the user sees or keeps.
std::string Msg_notesText(std::string_view notes);

// Writes one message line (code may be null, text carries its prefix; a null
// text prints nothing), counts it, and applies the fatal exit and the limits.
void Msg_print(const char* code, long line, const char* file, const char* text);

// The -MessageList listing of every table, on stdout.
void Msg_list();

// Start-up: SIGINT handling, module name, scan of the shared switches (-m,
// -ide, -*, -MessageList) and, in status-file mode, reading status.zarn.
void Msg_start(int argc, char** argv);

// The only way these programs end: writes the status file in status-file
// mode, then closes the file layer (or exits directly for the default name).
[[noreturn]] void Msg_exit(int status);

// Runs `body`, a program's work after its options; running out of memory
// anywhere in it ends the program with system message 0 ("Out of memory."),
// fatal, never with an abort. Returns when `body` does.
void Msg_reportingOutOfMemory(const std::function<void()>& body);

// The SIGINT handler installed by Msg_start.
extern "C" void Msg_onInterrupt(int signal);

// When the file layer blames one of its own database files (0.ext or a
// container) for the last failed open, reports that file and what is wrong
// with it (common message 18, fatal); otherwise returns. Callers use it
// before their own message about the file they could not open.
void Msg_databaseProblem();

// Module name of the running program, from the file layer's module number.
const char* Msg_moduleName();
// Database directory of the last -m switch, or null.
const char* Msg_databaseDir();
bool Msg_statusFileMode();

// Status file (status.zarn) of a database directory.
std::string Status_path(const char* dir);
void Status_read(const char* dir);
void Status_write();
void Status_check();
int Status_init(int argc, char** argv);

// Encoding of the status record in its file form, for the reader and tests.
void Status_encode(const StatusRecord& record, unsigned char out[statusRecordSize]);
bool Status_decode(std::span<const unsigned char> bytes, StatusRecord& record);

}  // namespace zarn
