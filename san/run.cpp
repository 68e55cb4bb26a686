// Options and the main flow of zarn.san: parse all inputs into the working
// store, then, only while no error has been counted, check the COMMON
// blocks and write the joined source, the per-module and the global files.
#include "san/run.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "san/parse/actions.h"
#include "san/core/common_check.h"
#include "san/output/costs.h"
#include "san/output/global_files.h"
#include "san/input_list.h"
#include "san/output/joined_source.h"
#include "san/parse/lexer.h"
#include "san/core/messages.h"
#include "san/output/module_files.h"
#include "san/core/names.h"
#include "san/core/state.h"
#include "san/core/units.h"
#include "san/core/version_file.h"
#include "stage/progress.h"
#include "zivid/directory_mark.h"
#include "zivid/nfile.h"

namespace zarn {

namespace {

constexpr const char* kProgramName = "zarn.san";
constexpr const char* kNotice = "Syntax analysis of Fortran 77 projects for the ZARN 77 converter.";
constexpr int kMaxContinuations = 100;
constexpr int kDefaultContinuations = 19;

std::string format(const char* pattern, const char* a, const char* b = "", const char* c = "") {
    // The sum of all lengths plus the terminator is enough as long as the pattern has only %s
    // conversions and uses each argument at most once. For "A %s" and "xy" it gives 4 + 2 + 1 = 7
    // where 5 are needed; the resize below drops the rest.
    std::size_t n = std::strlen(pattern) + std::strlen(a) + std::strlen(b) + std::strlen(c) + 1;
    std::string out(n, '\0');
    int written = std::snprintf(out.data(), out.size(), pattern, a, b, c);
    out.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
    return out;
}

// The decimal number at the start of a text, 0 when there is none.
int leadingInt(const char* text) {
    long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        // Capping after each digit keeps the next multiplication small enough for a 32-bit long,
        // however many digits are given.
        if (value > 1000000) value = 1000000;
    }
    return static_cast<int>(value);
}

}  // namespace

SanSettings scanOptions(int argc, const char* const* argv) {
    SanSettings s;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // Arguments without a dash are left for InputList, which gets the same argv later.
        if (arg[0] != '-') continue;
        std::string_view a(arg);
        if (a == "-?") {
            s.request = SanSettings::Request::usage;
            // The early return skips the end of the scan, so programDirectory keeps its default
            // for -? and -about.
            return s;
        }
        if (a == "-about") {
            s.request = SanSettings::Request::about;
            return s;
        }
        if (a == "-ide") {
            s.progress = true;
        } else if (a == "-extend") {
            // Statement fields begin in column 7: up to column 132 that is 126 columns, against 66
            // up to the usual column 72.
            s.fieldWidth = 126;
        } else if (a.starts_with("-cont")) {
            // With no digits after -cont the limit becomes 0, which the run accepts as a valid
            // value.
            s.continuationLimit = leadingInt(arg + 5);
        } else if (a.starts_with("-FS")) {
            // This test must stay ahead of the one for f and F, which would otherwise take -FS as
            // its own. It is case-sensitive: -fs falls to the next branch and changes nothing
            // there.
            s.profilePath = std::string(a.substr(3));
        } else if (a[1] == 'f' || a[1] == 'F') {
            std::string_view rest = a.substr(2);
            if (rest.empty()) s.virtualFiles = false;
            if (rest == "p+" || rest == "P+") s.pagedStore = false;
            if (rest == "p-" || rest == "P-") s.pagedStore = true;
        } else if (a[1] == 'm' || a[1] == 'M') {
            s.databaseDirectory = std::string(a.substr(2));
            // The flag tells an explicit "-m." from the default ".", which the directory value
            // alone can't do.
            s.databaseDirectoryGiven = true;
        } else if (a[1] == 't' || a[1] == 'T') {
            std::size_t p = 2;
            // Positions past the end yield 0, so a bare -t matches no case and is ignored.
            auto lower = [&](std::size_t k) { return k < a.size() ? std::tolower(static_cast<unsigned char>(a[k])) : 0; };
            int type = 0;
            switch (lower(p)) {
                case 'c': type = typeComplex; break;
                case 'd':
                    type = typeDouble;
                    // The extra step moves the size past the second letter: -tdc16 leaves p at 3
                    // and the number is read from index 4, while -td8 reads it from index 3.
                    if (lower(p + 1) == 'c') {
                        type = typeDoubleComplex;
                        ++p;
                    }
                    break;
                case 'i': type = typeInteger; break;
                case 'l': type = typeLogical; break;
                case 'r': type = typeReal; break;
                default: break;
            }
            // Sizes are only collected here, with 0 for a missing number; runSyntaxAnalysis
            // applies them in this order and ends the run on one that setDefaultSize refuses.
            if (type != 0) s.typeSizes.emplace_back(type, leadingInt(arg + p + 1));
        }
    }
    std::string program = argc > 0 ? argv[0] : "";
    std::size_t slash = program.rfind('/');
    // "/opt/bin/zarn.san" gives "/opt/bin". A name without a slash, or with its only slash at the
    // front, gives ".".
    s.programDirectory = slash == std::string::npos || slash == 0 ? "." : program.substr(0, slash);
    return s;
}

std::string sanBannerText() { return format("%s. Version %s.\n%s\n\n", kProgramName, kSanVersion, kNotice); }

namespace {
std::string longBanner() { return format("%s. Version %s\n%s\n\n", kProgramName, kSanVersionLong, kNotice); }
}  // namespace

std::string sanUsageText() {
    std::string text = longBanner();
    text += format("Usage :         %s <\\&project file | files list> [ -option]\n", kProgramName);
    text += "Available options:\n";
    // The list is kept by hand apart from scanOptions, which also accepts -ide and the -fp
    // switches not shown here.
    static const char* const lines[] = {
        "        -f         = DAVA turned off",
        "        -m<path>   = Directory for database files",
        "        -FS<path>  = Set path to fun.std file",
        "        -tc<size>  = Set default size for COMPLEX type",
        "        -tl<size>  = Set default size for LOGICAL type",
        "        -tr<size>  = Set default size for REAL type",
        "        -ti<size>  = Set default size for INTEGER type",
        "        -td<size>  = Set default size for DOUBLE PRECISION type",
        "        -tdc<size> = Set default size for DOUBLE COMPLEX type",
        "        -cont<N>   = Change the limit on continuation lines to N",
        "        -extend    = Extend the length of statement fields to column 132",
        "        -?         = Print this options help",
        "        -about     = Print module information",
    };
    for (const char* line : lines) {
        text += line;
        text += '\n';
    }
    return text;
}

std::string sanAboutText() {
    std::string text = longBanner();
    text += "FACILITY         : Syntax parser\n";
    text += "PURPOSE          : Parsing  FORTRAN  source files.  Detection invariant\n";
    text += "                   COMMON blocks. Generation preliminary time profiling\n";
    text += "                   information for next ZARN 77 converter stages.\n";
    text += "CREATION DATE    : 07/10/1991\n";
    text += "REVISION DATE    : 24/03/1998\n";
    // The date is that of compiling this source file, not of linking the program.
    text += format("COMPILATION DATE : %s\n", __DATE__);
    text += format("USAGE            : %s <\\&project file | files list> [-option]\n", kProgramName);
    return text;
}

int runSyntaxAnalysis(int argc, const char* const* argv, const SanSettings& settings) {
    if (!settings.virtualFiles) dava_use = 0;
    if (settings.progress) Progress_enable();
    StageMessageSink sink;
    SanState s(sink);
    // Line numbers arrive as text like the other values, but are passed on to Progress_put as a
    // number.
    s.progress = [](int kind, const std::string& value) {
        if (kind == progressLine) {
            Progress_put(kind, std::strtol(value.c_str(), nullptr, 10));
        } else {
            Progress_put(kind, value.c_str());
        }
    };
    // Default sizes have to be in place before the first source is parsed, as declarations there
    // may depend on them.
    for (auto [type, size] : settings.typeSizes)
        if (setDefaultSize(s, type, size) != 0) s.diag.fatal(SanMessage::InvalidTypeSize, "default(in command line)", typeName(type));
    const std::string& dir = settings.databaseDirectory;
    // The directory is checked before createStore, which deletes a leftover working store file in
    // it. Without -m an empty text is passed instead of ".".
    if (!stageMayUseDatabase(settings.databaseDirectoryGiven ? dir : "")) Msg_common(0, nullptr, commonInvalidDirectory, kNotADatabaseDirectory);

    Progress_put(progressPass, "1");
    int continuations = settings.continuationLimit;
    // An excessive limit is replaced by the default, not cut to the maximum: -cont150 gives the
    // message and then 19.
    if (continuations < 0 || continuations > kMaxContinuations) {
        s.diag.diag(SanMessage::TooManyContinuations, kMaxContinuations);
        continuations = kDefaultContinuations;
    }
    // Host and lexer need each other: the lexer takes the host when it is built, and attach then
    // gives the host its lexer. This must be done before parsing starts.
    SanLexerHost host(s);
    Lexer lexer(host, continuations, settings.fieldWidth);
    host.attach(lexer);
    Parser parser(s, lexer);
    s.store = createStore(s.diag, dir, settings.pagedStore);
    resetUnit(s);
    InputList inputs(s.diag);
    inputs.startInputList(argc, argv);
    Progress_put(progressAction, "Parsing.");

    ProfileCosts costs;
    readProfileCosts(s, costs, settings.profilePath);

    bool anyInput = false;
    while (auto name = inputs.nextInputName()) {
        anyInput = true;
        // The result is not looked at, so a file with errors does not keep the remaining inputs
        // from being parsed; the error count decides afterwards.
        parseSourceFile(parser, *name);
    }
    if (!anyInput) s.diag.fatal(SanMessage::NoInputFiles);
    Progress_put(progressPass, "2");

    GlobalNumbering globals;
    // The count is read anew before each step, so an error raised by one step, such as the COMMON
    // check, also holds back the ones after it.
    auto clean = [&] { return s.diag.errorCount() == 0; };
    if (clean()) {
        Progress_put(progressAction, "Checking COMMON blocks.");
        checkCommonBlocks(s);
    }
    if (clean()) {
        Progress_put(progressAction, "Creating PROJECT file.");
        // The numbering must come first, because the writers of local data, global names and
        // statement kinds all take globals.
        numberGlobals(s, globals);
        writeProjectFiles(s, dir);
    }
    if (clean()) {
        Progress_put(progressAction, "Processing local data.");
        writeLocalData(s, costs, globals, dir);
    }
    if (clean()) {
        Progress_put(progressAction, "Processing global data.");
        writeGlobalNames(s, globals, dir);
    }
    if (clean()) writeStatementKinds(s, globals, dir);
    Progress_put(progressAction, "Saving results.");
    // This is sent even when errors made the steps above drop out, so it marks the end of the run
    // and not its success.
    Progress_put(progressAction, "DONE.");
    // finishRun is reached with or without errors, and its result is the exit status.
    return finishRun(s, dir, 0);
}

}  // namespace zarn
