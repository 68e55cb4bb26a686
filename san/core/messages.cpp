// The message tables of zarn.san, the formatting of a row into one message,
// and the content of the version file 0.ver.
#include "san/core/messages.h"

#include <cstdio>
#include <cstdlib>

#include "formats/syntax/version_record.h"
#include "zivid/endian.h"

namespace zarn {

const SanMessageRow kSanFatalMessages[kSanFatalRows] = {
    {"Disk %c: full", "Not enough disk space"},
    {"Incompatible version of ZARN 77", "Check your distributive"},
    {"Database error %s", "Wrong data in database"},
    {"Cannot open listing file.", "Unable to open file <name>.PAR"},
};

const SanMessageRow kSanMessages[kSanMessageRows] = {
    {"e:Illegal entry \"%s\" in profile database.", "Error in ZARN 77 profile database record: Illegal format for entry"},  // 0
    {"f:Unknown entry \"%s\" in profile database.", "Error in ZARN 77 profile database record: Unknown entry"},  // 1
    {"w:Illegal sections order in profile database.", "Error in ZARN 77 profile database record: Illegal section order for entry"},  // 2
    {"f:Lack of information in profile database string: \"%s\".", "Error in ZARN 77 profile database record: Lack of information for record"},  // 3
    {"f:Invalid number for %s %s size.", ""},  // 4
    {"f:Default size for %s is not set. Check profile database.", ""},  // 5
    {"e: Substring of non character variable.", ""},  // 6
    {"w: Possible illegal type conversion.", ""},  // 7
    {"e: %s (%d) Duplicated field %s in pragma.", ""},  // 8
    {"e: %s (%d) Illegal field. Starts at \"%.6s...\" in pragma.", ""},  // 9
    {"e: %s (%d) Wrong usage of array \"%s\" with indices in REDUC or INIT field in pragma.", ""},  // 10
    {"e: %s (%d) Lack of variable list in pragma.", ""},  // 11
    {"e: %s (%d) Too many lines in pragma. Maximal number is %d.", ""},  // 12
    {"e: %s (%d) Unknown pragma. Starts at \"%.6s\".", ""},  // 13
    {"w: %s (%d) Invalid pragma %s. Trailing garbage.", ""},  // 14
    {"e: %s (%d) Illegal pragma format. Wrong REPEATED(...) field.", ""},  // 15
    {"e: %s (%d) Syntax error in pragma.", ""},  // 16
    {"e: %s (%d) Unknown list in pragma. Starts at \"%.6s\".", ""},  // 17
    {"e: %s (%d) String constant in pragma.", ""},  // 18
    {"e: %s (%d) Unbalanced parentheses in pragma.", ""},  // 19
    {"e: %s (%d) Syntax pragma error. Too long name %.6s... Maximal name length is %d.", ""},  // 20
    {"e: %s (%d) Unrecognized item %s in pragma.", ""},  // 21
    {"e: %s (%d) Pragma error. Can't find /%s/ in COMMON BLOCK list.", ""},  // 22
    {"e: %s (%d) Pragma error. Can't find <%s> in FUNCTION and SUBROUTINE list.", ""},  // 23
    {"e: %s (%d) Pragma error. COMMON BLOCK /%s/ is not invariant.", ""},  // 24
    {"e: %s (%d) Pragma error. \"%s\" is not an integer number.", ""},  // 25
    {"e: %s (%d) Pragma error. COMMON /%s/ doesn't contains %s elements.", ""},  // 26
    {"e: %s (%d) Pragma error. Array %s is used without indices.", ""},  // 27
    {"e: %s (%d) Pragma error. Variable %s is not used in current module.", ""},  // 28
    {"e: %s (%d) Pragma error. <%s> is not a name of function or subroutine.", ""},  // 29
    {"e: %s (%d) Pragma error. Function %s is used as I/O element.", ""},  // 30
    {"e: %s (%d) Pragma error. Illegal usage %s as I/O element.", ""},  // 31
    {"e: %s (%d) Pragma error. Illegal usage of %s as special name.", ""},  // 32
    {"e: %s (%d) Pragma error. Field \"%.6s\" must begins with '.'.", ""},  // 33
    {"e: %s (%d) Pragma error. Variable %s is not an array.", ""},  // 34
    {"e:Invalid record in profile database. Too long line. Maximal length is %d.", ""},  // 35
    {"f:Invalid record in profile database. Function '%s' is defined more than once.", ""},  // 36
    {"f:Too many standard functions in profile database. Maximal numbers is %d.", ""},  // 37
    {"e:Too long file name ...%s. Maximal character is %d.", ""},  // 38
    {"w: Too long comment line. Maximal length is %d.", ""},  // 39
    {"e: Invalid CALL. Name of array is used as name of subroutine.", ""},  // 40
    {"e: Unknown I/O control (%s=).", ""},  // 41
    {"e: Illegal formal parameter in statement function definition.", ""},  // 42
    {"e: Illegal usage of expression as output variable.", ""},  // 43
    {"f: I/O implicit loops are nested too deep.", ""},  // 44
    {"e: Invalid control (%s=) for statement.", ""},  // 45
    {"e: Illegal label in I/O control.", ""},  // 46
    {"e: Illegal name list for nml=  control.", ""},  // 47
    {"f:Too many CALLs. Maximal number is %d per module.", ""},  // 48
    {"f:Can't open input file %s.", ""},  // 49
    {"f:Input file(s) are not specified.", ""},  // 50
    {"e:Illegal number of parameters.", ""},  // 51
    {"f: Include files nested too deep.", ""},  // 52
    {"e: PARAMETER statement nested too deep.", ""},  // 53
    {"e: PARAMETER statement wrong defined through the other PARAMETER.", ""},  // 54
    {"e: Misplaced continuation card. May be, number of continuation cards more than maximal.", ""},  // 55
    {"e: IMPLICIT item must be the single letter between 'a'-'z'.", ""},  // 56
    {"e: IMPLICIT error. Expected letter range.", ""},  // 57
    {"e: Characters is out of order in IMPLICIT: %c - %c.", ""},  // 58
    {"e: Labeled continuation line (starts with \"%.6s\").", ""},  // 59
    {"e: Duplicated COMMON block declaration inside module.", ""},  // 60
    {"e: Non digit in statement label field \"%.5s\".", ""},  // 61
    {"e: No backward DO loops. Illegal end of loop.", ""},  // 62
    {"w: Too many continuations. Maximal number is %d.", ""},  // 63
    {"e: Unbalanced quotes; closing quote supplied.", ""},  // 64
    {"e: String too long, truncated to %d chars.", ""},  // 65
    {"e: %dH too large.", ""},  // 66
    {"e: Unbalanced parentheses, statement skipped.", ""},  // 67
    {"e: Not a Fortran 66 keyword: %s.", ""},  // 68
    {"e: Name %.56s... too long, truncated to %.*s.", ""},  // 69
    {"e: Name %s too long, truncated to %.*s.", ""},  // 70
    {"e: Bad bit identifier.", ""},  // 71
    {"e: Invalid binary character.", ""},  // 72
    {"e: Invalid base %d for constant, assign default type to hex.", ""},  // 73
    {"e: Unclassifiable statement (starts with \"%s\").", ""},  // 74
    {"f: Impossible lexical state %d.", ""},  // 75
    {"f:Not enough memory.", ""},  // 76
    {"f:Error detected in the stream.", ""},  // 77
    {"f:User break.", ""},  // 78
    {"f:Memory manager internal error - %s", ""},  // 79
    {"e: %s (%d) YYERROR %s.", ""},  // 80
    {"w: Statement order error. Declaration placed after DATA statement.", ""},  // 81
    {"e: Statement order error. Declaration among executable statements.", ""},  // 82
    {"w: Ignoring arguments of main program.", ""},  // 83
    {"e: Misplaced ENTRY statement.", ""},  // 84
    {"e: Missing END statement. EOL at the end of %s can't be inserted.", ""},  // 85
    {"e: Missing END statement.", ""},  // 86
    {"e: Label %d already defined.", ""},  // 87
    {"e: Can not branch to format statement.", ""},  // 88
    {"e: Illegal label %d.", ""},  // 89
    {"e:Missing statement label %d.", ""},  // 90
    {"f: Too many labels. Maximal number is %d.", ""},  // 91
    {"f: Too many names. Maximal number is %d.", ""},  // 92
    {"e: Too long name. String length is %d.", ""},  // 93
    {"w: AUTOMATIC statement not supported.", ""},  // 94
    {"w: STATIC statement not supported.", ""},  // 95
    {"w: Length is a negative constant. Assume 1.", ""},  // 96
    {"f: Illegal size for %s %s%s.", ""},  // 97
    {"w: Can't calculate length of variable. Assume *(*).", ""},  // 98
    {"w: Treating DOUBLE COMPLEX as COMPLEX.", ""},  // 99
    {"f:Function %s has unsupported type.", ""},  // 100
    {"f:Variable %s in module %s has unsupported type.", ""},  // 101
    {"e: Redefinition of type of %s variable.", ""},  // 102
    {"e: Redefinition of length of %s variable.", ""},  // 103
    {"e: Too many dimensions. Maximal number is %d.", ""},  // 104
    {"w: Redefinition of PARAMETER %s.", ""},  // 105
    {"e: Duplicated module PROGRAM.", "More than one statement PROGRAM was found out in source"},  // 106
    {"e:COMMON /%s/ has array \"%s\" with non-computable extent.", ""},  // 107
    {"e: Context requires computable extents for array \"%s\".", ""},  // 108
    {"e: Invalid range description for array \"%s\".", ""},  // 109
    {"w: Array \"%s\" has zero size.", ""},  // 110
    {"e: Non-computable repeat count in initialization.", ""},  // 111
    {"e: Non positive repeat count in value list.", ""},  // 112
    {"e: Too many initializations.", ""},  // 113
    {"f:Can't open ZARN 77 database file \"%s\".", ""},  // 114
    {"e:COMMON /%s/ has array \"%s\" with invalid dimension.", ""},  // 115
    {"w:COMMON /%s/ has array \"%s\" with zero dimension.", ""},  // 116
    {"e:COMMON /%s/ has character variable \"%s\" with non computable size.", ""},  // 117
    {"e: %s statements not implemented yet.", ""},  // 118
    {"e: Lack of indices in array reference.", ""},  // 119
    {"e: Illegal usage of parameter with indices.", ""},  // 120
    {"e: Illegal usage of parameter as output variable.", ""},  // 121
    {"e: Illegal usage of function as output variable.", ""},  // 122
    {"w: Ignore definition of function statement .", ""},  // 123
    {"w:Parsing failure. Unknown return code.", ""},  // 124
    {"f: Internal error. Panic in append lists.", ""},  // 125
    {"f:Internal. Panic in comparing COMMON blocks.", ""},  // 126
    {"e: Can't set IMPLICIT type for %s.", ""},  // 127
    {"e: Call of formal parameter %s. \n Not implemented in current version.", ""},  // 128
    {"e: Recursive call of \"%s\" function.", ""},  // 129
    {"e: Redeclaration of FUNCTION statement.", ""},  // 130
    {"e: FUNCTION statement among executables.", ""},  // 131
    {"e: Illegal usage of \"%s\" FUNCTION statement. Illegal substring.", ""},  // 132
    {"e: Invalid number of parameters in FUNCTION statement.", ""},  // 133
    {"f:Internal. Space overflow. Can't build text for\n%s\nexpresion.", ""},  // 134
    {"f:Internal. Space overflow. Use \"fp-\" options in command line.", ""},  // 135
    {"f:Internal. Can't find %s in COMMON block list.", ""},  // 136
    {"f: %s (%d) Internal error no. 1", "ZARN 77 parser internal error"},  // 137
    {"f:Internal error no. 2", "ZARN 77 parser internal error"},  // 138
    {"e: Illegal usage parameter as DO loop variable.", ""},  // 139
    {"f: Assignment to non-variable.", ""},  // 140
    {"e:$ZARN environment variable was not set.", ""},  // 141
    {"e: Name can't be EXTERNAL and INTRINSIC similtaneously.", ""},  // 142
    {"e: Name can't used as argument and INTRINSIC similtaneously.", ""},  // 143
    {"w: Integer division by zero or overflow in constant expression.", ""},  // 144
    {"e: Duplicated module %s.", "More than one program unit of the project has this name"},  // 145
};

std::string formatMessage(const char* format, std::va_list args) {
    std::va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n < 0) return format;
    std::string out(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

namespace {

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

std::string sanMessageCode(int row) {
    std::string code;
    code += severityDigit(kSanMessages[row].text);
    code += kSanModuleDigit;
    return code + rowNumber(row);
}

void Diagnostics::emit(const std::string& file, long line, int row, std::va_list args) {
    if (row < 0 || row >= kSanMessageRows) row = san_msg::internalError2;
    SanDiagnostic message;
    message.code = sanMessageCode(row);
    message.text = formatMessage(kSanMessages[row].text, args);
    message.file = file;
    message.line = file.empty() ? 0 : line;
    sink_->report(message);
    if (message.fatal()) sink_->fatalExit();
}

void Diagnostics::diag(int row, ...) {
    std::va_list args;
    va_start(args, row);
    emit(file_, line_, row, args);
    va_end(args);
}

void Diagnostics::diagAt(const std::string& file, long line, int row, ...) {
    std::va_list args;
    va_start(args, row);
    emit(file, line, row, args);
    va_end(args);
}

void Diagnostics::fatal(int row, ...) {
    std::va_list args;
    va_start(args, row);
    emit(file_, line_, row, args);
    va_end(args);
    // Only a fatal row may come here; anything else still ends the run.
    sink_->fatalExit();
    std::abort();  // a sink that returns from fatalExit breaks its contract
}

void Diagnostics::moduleFatal(int row, ...) {
    if (row < 0 || row >= kSanFatalRows) fatal(san_msg::internalError2);
    std::va_list args;
    va_start(args, row);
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
