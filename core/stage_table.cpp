// The stage table and the stage file's reader, shared by the driver's stage
// loop and the GUI's chain of completion callbacks.
#include "core/stage_table.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "zivid/trusted_open.h"
#include "zivid/nfile_os.h"

namespace zarn {

namespace {

constexpr unsigned stageBit(int stage) { return 1u << stage; }
constexpr int kSyntax = stageRow(Stage::syntaxAnalysis).stageFileNumber;
constexpr int kData = stageRow(Stage::dataAnalysis).stageFileNumber;
constexpr int kParallel = stageRow(Stage::parallelAnalysis).stageFileNumber;
constexpr int kScheduling = stageRow(Stage::scheduling).stageFileNumber;

struct WriterRow {
    std::string_view name;  // the extension of <number>.<extension>, or a whole name
    int writer;
    unsigned rewrittenBy = 0;
    bool rewrittenWhole = false;
};

// The numbered files <number>.<extension> by extension (0.<extension> for
// the whole program, <module>.<extension> for a module).
constexpr WriterRow kExtensionWriters[] = {
    // zarn.san: the joined source, the version file (which zarn.dan writes
    // again), the lexemes and the syntax database; zarn.dan completes the
    // name lists (.ln).
    {"src", kSyntax, 0},
    {"ver", kSyntax, stageBit(kData), true},
    {"prt", kSyntax, 0},
    {"mod", kSyntax, 0},
    {"dgn", kSyntax, 0},
    {"ds", kSyntax, 0},
    {"fn", kSyntax, 0},
    {"gn", kSyntax, 0},
    {"mln", kSyntax, 0},
    {"tgn", kSyntax, 0},
    {"@", kSyntax, 0},
    {"ard", kSyntax, 0},
    {"dcb", kSyntax, 0},
    {"dln", kSyntax, 0},
    {"do", kSyntax, 0},
    {"ins", kSyntax, 0},
    {"ln", kSyntax, stageBit(kData)},
    {"ni", kSyntax, 0},
    {"tln", kSyntax, 0},
    // zarn.dan: the data-usage database, times and counts.
    {"knc", kData, 0},
    {"len", kData, 0},
    {"ar", kData, 0},
    {"asz", kData, 0},
    {"ast", kData, 0},
    {"dar", kData, 0},
    {"dhi", kData, 0},
    {"dio", kData, 0},
    {"dt0", kData, 0},
    {"eqv", kData, 0},
    {"io", kData, 0},
    {"rec", kData, 0},
    {"tm0", kData, 0},
    // zarn.pan: the parallelism database and its times.
    {"cal", kParallel, 0},
    {"des", kParallel, 0},
    {"dtm", kParallel, 0},
    {"lpf", kParallel, 0},
    {"tm", kParallel, 0},
    {"txt", kParallel, 0},
};

// Files of fixed names: the program models zarn.tan saves.
constexpr WriterRow kNamedWriters[] = {
    {"$$cflow$$.fls", kScheduling, 0},
    {"$$draft_cflow$$.fls", kScheduling, 0},
    {"$$maxGain_cflow$$.fls", kScheduling, 0},
};

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

DatabaseFileWriters writersOf(const WriterRow& row) {
    return {true, row.writer, row.rewrittenBy, row.rewrittenWhole};
}

}  // namespace

int DatabaseFileWriters::firstRewriterAfter(int completed) const {
    for (int stage = std::max(completed + 1, writer + 1); stage <= kCompletedBuild; ++stage)
        if (rewrittenAt(stage)) return stage;
    return 0;
}

int DatabaseFileWriters::lastWriterUpTo(int completed) const {
    for (int stage = std::min(completed, kCompletedBuild); stage > writer; --stage)
        if (rewrittenAt(stage)) return stage;
    return writer;
}

DatabaseFileWriters databaseFileWriters(std::string_view name) {
    for (const WriterRow& row : kNamedWriters)
        if (name == row.name) return writersOf(row);
    const std::size_t dot = name.find('.');
    const std::string_view number = name.substr(0, dot);
    if (dot != std::string_view::npos && !number.empty() &&
        std::all_of(number.begin(), number.end(), [](unsigned char c) { return c >= '0' && c <= '9'; })) {
        for (const WriterRow& row : kExtensionWriters)
            if (sameIgnoringCase(name.substr(dot + 1), row.name)) return writersOf(row);
    }
    unsigned every = 0;
    for (int stage = kSyntax + 1; stage <= kCompletedBuild; ++stage) every |= stageBit(stage);
    return {false, kSyntax, every, false};
}

int readCompletedStages(const std::string& databaseDir) {
    const std::string path = databaseDir + "/stage";
    // A few bytes of a regular file, never through a link: the number is
    // all that is read.
    const CheckedFile file = openCheckedFile(path, OpenRules{TrustedOwner::anyone, false, false});
    if (!file) return 0;
    char bytes[8] = {};
    ssize_t got = 0;
    do {
        got = os_read(file.fd.get(), bytes, sizeof bytes - 1);
    } while (got < 0 && errno == EINTR);
    int number = 0;
    ssize_t at = 0;
    for (; at < got && bytes[at] >= '0' && bytes[at] <= '9'; ++at) {
        number = number * 10 + (bytes[at] - '0');
        if (number > kCompletedBuild) return 0;
    }
    if (at == 0) return 0;
    return number;
}

bool databaseUsesContainers(const std::string& databaseDir) {
    for (const char* name : {"all.out", "io.out", "parser.out", "gen.out"}) {
        struct stat info {};
        if (lstat((databaseDir + "/" + name).c_str(), &info) == 0 && S_ISREG(info.st_mode)) return true;
    }
    return false;
}

bool plainFilesFor(const Settings& settings, const std::string& databaseDir) {
    if (databaseUsesContainers(databaseDir)) return false;
    struct stat info {};
    if (lstat((databaseDir + "/0.src").c_str(), &info) == 0 && S_ISREG(info.st_mode)) return true;
    return !settings.useDava;
}

}  // namespace zarn
