// Message tables of zarn.dan and its banner, usage and about texts. The line
// format, counters and listing belong to the stage message system; this file
// holds only what is the program's own.
#include "dan/program/messages.h"

#include <string>

namespace zarn::dan {
namespace {

// Supplies the wording of the program's messages, builds its banner, usage and about texts, and
// forwards two kinds of fatal error. Each table entry pairs a short format with a longer
// explanation, and registerDanMessages hands both tables to the stage message system. The text
// builders return strings and print nothing, so the caller chooses where they go. The fatal
// helpers draw on the state passed to them instead of taking a position as an argument.
const MsgEntry kFatalTable[] = {
    {"Disk %c full.", "Not enough disk space"},
    {"Recursion in module %s.", "Recursive calls are not allowed in FORTRAN-77"},
    {"Variable dimensions of array '%s' which is not parameter.",
     "Variable dimensions are allowed only for dummy parameters in FORTRAN-77"},
    {"Too many END IFs.", "Number of END IF statements in module exceeds number of\nIF() THEN statements"},
    {"Incompatible version.", "Check your distributive"},
    {"Cannot open listing file.", "Unable to open IO.LST"},
    {"Array '%s' is doubly declared", "Double declaration of array in one module"},
    {"Database error %s", "Double declaration of array in one module"},
    {"Unfinished DO ... ENDDO", "Number of unlabeled DO statements exceeds number of ENDDO statements"},
    {"Too many ENDDOs", "Number of unlabeled DO statements exceeds number of ENDDO statements"},
};

// Adjacent literals join into one string, so the comma after the format is what separates it from
// its explanation. A reworded format must keep the number, order and type of its placeholders: the
// "is dimensioned" entry takes a string and then two long values.
const MsgEntry kMessageTable[] = {
    {"Unknown module: %s", "Module does not present in source"},
    {"e:Number of arguments does not match the declaration of module: %s",
     "Number of actual argumentss does not correspond\nto number of dummy arguments. The worst case assumed."},
    {"e:MODULE %s CALL %s ARGUMENT %s USED IN COMMON BLOCK %s",
     "Elements of common blocks are passed as arguments to subroutine"},
    {"e:Module %s: instruction SAVE not supported", "Not Used"},
    {"e:Array '%s' is dimensioned %ld:%ld",
     "This kind of description is usually used instead of '*'\nIn this case ZARN is aware about actual array "
     "size\nProbability of subscript violation is very high"},
    {"f:Unfinished DO or IF-THEN-ELSE in module: %s",
     "Either\n1. Number of DOs without label exceeds number of ENDDOs\nor\n2. Number of ENDIFs exceeds number of "
     "IFs\n(NOT USED)"},
    {"w:Possible subscript violation in array '%s'",
     "Explicit subsript violation.\nFor dummy arrays maximal possible size is checked.\nMay be inexistent because "
     "of IF statements\nMay inhibit parallelism (see recursive variable or array\ndiagnostics)."},
    {"e:Module: %s CALL: %s argument %s used in COMMON block: %s",
     "Elements of common blocks are passed as arguments to subroutine"},
    {"e:Length of dummy argument '%s' exceeds length of actual in module: %s",
     "Maximal length of all actual argument in explicit\nmodule calls is less than length of dummy argument."},
    {"i:Variable '%s' is never used in module: %s",
     "Variable (except used in COMMON blocks)\nis never used or modified in module.\nIn MAIN module common blocks "
     "are also checked."},
    {"i:Inaccessible statement", "Unlabeled statement after GOTO"},
    {"e:Variable '%s' used for array subscription is modified",
     "ZARN will be unable fo transfer correct array size among processors\nbecause after modification variable "
     "value is not equal to array bound"},
    {"f:Array '%s' has too many index subscripts",
     "Number of subscripts exceeds array dimension\nZARN will be unable fo transfer correct array size"},
    {"f:Array '%s' has few index subscripts",
     "Number of subscripts is less than array dimension\nZARN will be unable fo transfer correct array size"},
    {"e:Pragma DO is not in DO loop. Pragma ignored.", "Pragma DO is placed not immediately after DO statement."},
    {"e:Double pragma DO. Pragma ignored.",
     "More than one pragma DO is placed immediately after DO statement."},
};

constexpr const char* kVersionTag = ".UNIX.F77";
constexpr const char* kNotice = "ZARN 77 data-usage analysis of Fortran 77 programs";
constexpr const char* kAuthors = "the ZARN team";

// Ends without a line break because the callers differ: the usage text adds a full stop first, the
// about text does not.
std::string firstLine() { return std::string("zarn.dan. Version ") + danVersion + kVersionTag; }

}  // namespace

// The descriptor is a local, but the tables it refers to have static storage and outlive this
// call. Its version text is a literal of its own, so changing danVersion leaves it as it is.
void registerDanMessages() {
    MsgProgram program;
    program.moduleDigit = '3';
    program.versionText = "1.03";
    program.fatalTable = kFatalTable;
    program.messageTable = kMessageTable;
    Msg_setProgram(program);
}

// Builds its first line itself instead of calling firstLine, which keeps kVersionTag out of the
// banner.
std::string danBannerText() { return std::string("zarn.dan. Version ") + danVersion + "\n" + kNotice + "\n\n"; }

std::string danUsageText() {
    std::string t = firstLine() + ".\n" + kNotice + "\n";
    t += "\nUsage:     zarn.dan file_name [ {-|/}option]...\n";
    t += "Available options:\n\n";
    // The braced list must hold nothing but const char* items, or its element type cannot be
    // deduced. Option names are padded to eight characters, so "f" is followed by eight spaces and
    // its dash lines up with the one after "autosave". The list is display text only; adding a row
    // makes no option work.
    for (const char* line : {"autosave - All arrays are SAVE", "f        - DAVA turned off",
                             "call     - Absent modules use and modify only arguments",
                             "dbnd     - DO loops can have zero number of iterations",
                             "m<path>  - Directory for temporary files",
                             "op<n>    - Optimization level (0 - 1, default=1)",
                             "subrg    - Subsript ranges may be viloated, but not array ranges",
                             "nosubrg  - Subscript ranges never violated (default)", "round    - Roundoff is important",
                             "tg       - Directory for file *.PAR", "FS<name> - Non-standard fun.std name",
                             "?        - Print options (single option, without filename)",
                             "about    - Print module information (single option, without filename)"}) {
        t += line;
        t += '\n';
    }
    return t;
}

// Labels are padded to 17 characters before the colon, so values start after 19; the continued
// PURPOSE line is indented by the same 19.
std::string danAboutText() {
    std::string t = firstLine() + "\n" + kNotice + "\n\n";
    t += "FACILITY         : Detection of Input and Output variables\n";
    t += "PURPOSE          : Determines usage of data for each module,\n";
    t += "                   instruction and explicit DO loop.\n";
    // The std::string wrapper is needed because kAuthors is a pointer, and + cannot join two
    // character pointers.
    t += std::string("AUTHORS          : ") + kAuthors + "\n";
    t += "CREATION DATE    : 05/06/1992\n";
    t += "REVISION DATE    : 01/20/1998\n";
    // __DATE__ is fixed when this source file is compiled, so rebuilding other files alone leaves
    // the date shown here unchanged.
    t += std::string("COMPILATION DATE : ") + __DATE__ + "\n";
    t += "USAGE            : zarn.dan <source_file> [ {-|/}option]...\n";
    return t;
}

// The position comes from d.pos, which must therefore be current before the call. The name pointer
// stays valid only while d.pos.file is unchanged.
void danSystem(const Dan& d, SystemRow row) { Msg_fatal(d.pos.line, d.pos.file.c_str(), row); }

// Goes through danFatal, not Msg_fatal directly, and passes parserError as the detail to report.
void danDatabaseError(const Dan& d) { danFatal(d, DanFatal::DatabaseError, parserError); }

}  // namespace zarn::dan
