// Tests of the installation's profile data as the build leaves it in the
// installation tree: fun.std holds every profile the driver can choose, each
// entry equal to its sources and carrying every key the stages read in a form
// all of them accept; every profile has a readable tools.cfg, an executable
// LOAD and the runtime archive of its message layer; and the tools of
// tools.cfg build a Fortran 77 program on this machine.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/ini_store.h"
#include "stage/profile_table.h"
#include "zivid/funstd.h"
#include "profiles/profile_sources.h"
#include "profiles/tests/profiles_test_support.h"

namespace zarn {
namespace {

using test::readEntry;
using test::readText;
using test::TempDir;

const std::filesystem::path kTree = ZARN_TREE_DIR;
const std::filesystem::path kSources = std::filesystem::path(ZARN_SOURCE_DIR) / "profiles";

// Empty lines are kept, as they end the function sections of an entry. A final newline gives no
// extra line: "a\n\nb\n" becomes a, an empty line and b.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

bool startsWith(const std::string& s, const std::string& prefix) { return s.starts_with(prefix); }

std::string withoutBlanks(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c != ' ' && c != '\t') out += c;
    return out;
}

struct NetRow {
    long start;
    double a, b;
    bool operator==(const NetRow&) const = default;
};

// The list form "$NET<n>:" followed by n entries "<start>:<a>:<b>;" as the
// analysis stages read it (blanks dropped); empty when it does not parse.
std::vector<NetRow> netAsCounted(const std::string& line) {
    // The line must begin with "$NET", whose four characters are dropped. For
    // "$NET2:0:10:5;100:20:8;" the count is 2 and the rows are {0, 10, 5} and {100, 20, 8}.
    std::string s = withoutBlanks(line).substr(4);
    char* end = nullptr;
    long count = std::strtol(s.c_str(), &end, 10);
    if (end == s.c_str() || *end != ':') return {};
    const char* p = end + 1;
    std::vector<NetRow> rows;
    // The count decides how many entries are read. Too high a count runs out of text and returns
    // no rows; too low a count leaves entries unread that netAsCut still sees, so the two results
    // differ.
    for (long i = 0; i < count; ++i) {
        NetRow row{};
        row.start = std::strtol(p, &end, 10);
        if (end == p || *end != ':') return {};
        p = end + 1;
        row.a = std::strtod(p, &end);
        if (end == p || *end != ':') return {};
        p = end + 1;
        row.b = std::strtod(p, &end);
        if (end == p || *end != ';') return {};
        p = end + 1;
        rows.push_back(row);
    }
    return rows;
}

// The same line as the scheduler reads it: the text after the first ':' cut
// at each ';', each piece "<start>:<a>:<b>", reading ending at a piece
// without its two colons.
std::vector<NetRow> netAsCut(const std::string& line) {
    std::vector<NetRow> rows;
    // Blanks are left in, as atol and atof skip those before a number. Both stop at the next ':',
    // so the piece "0:10:5" gives 0, 10 and 5. After a final ';' getline finds no further piece.
    std::istringstream in(line.substr(line.find(':') + 1));
    for (std::string piece; std::getline(in, piece, ';');) {
        auto first = piece.find(':');
        auto second = first == std::string::npos ? first : piece.find(':', first + 1);
        if (second == std::string::npos) break;
        rows.push_back({std::atol(piece.c_str()), std::atof(piece.c_str() + first + 1),
                        std::atof(piece.c_str() + second + 1)});
    }
    return rows;
}

// The manifest is read once for the suite and shared by its tests, which must leave it unchanged.
// source() hands out pointers into manifest_->profiles, valid until TearDownTestSuite deletes the
// manifest, or null for an unknown path.
class Installation : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        manifest_ = new ProfileManifest(ProfileManifest_read(kSources / "profiles.txt", kSources / "entries"));
    }
    static void TearDownTestSuite() {
        delete manifest_;
        manifest_ = nullptr;
    }
    static const ProfileSource* source(const std::string& path) {
        for (const auto& p : manifest_->profiles)
            if (p.path == path) return &p;
        return nullptr;
    }
    static ProfileManifest* manifest_;
};
ProfileManifest* Installation::manifest_ = nullptr;

TEST_F(Installation, EveryProfileEntryEqualsItsSources) {
    ASSERT_EQ(manifest_->error, "");
    // Equal counts here and a source found for each row below leave no profile outside the
    // driver's table, as long as the table's names differ; the manifest itself refuses a path
    // given twice.
    EXPECT_EQ(manifest_->profiles.size(), std::size(kProfileTriplets)) << "profiles the driver cannot choose";
    test::expectTree(kTree / "fun.std", manifest_->tree);
    for (const ProfileTriplet& row : kProfileTriplets) {
        const char* triplet = row.name;
        const ProfileSource* src = source(triplet);
        ASSERT_NE(src, nullptr) << triplet << " is missing from profiles.txt";
        std::optional<std::string> text = readEntry(kTree / "fun.std", triplet);
        ASSERT_TRUE(text.has_value()) << triplet << ": " << funstd_errstring;
        EXPECT_EQ(*text, src->text) << triplet;
    }
}

// Every key that the analysis stages, the front end's cost reader and the
// scheduler read, in the forms and order each of them accepts.
TEST_F(Installation, EveryProfileCarriesTheKeysTheStagesRead) {
    // The colon keeps a key from matching a longer one with the same beginning. $VERSION is
    // matched by its prefix alone.
    const std::vector<std::string> scalarKeys = {
        "$LOGICAL_LEN:", "$INTEGER_LEN:", "$REAL_LEN:", "$DOUBLEPRECISION_LEN:", "$COMPLEX_LEN:",
        "$DOUBLECOMPLEX_LEN:", "$CONVERT:", "$ADD_LOAD:", "$FIRST_INDEX:", "$INDEXATION:", "$LOOP_ORG:",
        "$LOOP_ITER:", "$MED_PAR:", "$CALL_TIME:", "$FUNC_TIME:", "$ASG_CON:", "$SLOW_DOWN:",
        "$TICKS_PER_SECOND:", "$VERSION"};
    for (const ProfileTriplet& row : kProfileTriplets) {
        const char* triplet = row.name;
        SCOPED_TRACE(triplet);
        std::optional<std::string> text = readEntry(kTree / "fun.std", triplet);
        ASSERT_TRUE(text.has_value());
        std::map<std::string, int> seen;
        // inSection holds from a section header to the next empty line. sectionsStarted stays set
        // for the rest of the entry, so a '$' key after the first section is reported even when
        // that section has ended.
        bool inSection = false, sectionsStarted = false;
        std::vector<std::string> netLines;
        for (const std::string& line : lines(*text)) {
            EXPECT_LE(withoutBlanks(line).size(), 128u) << "too long for the stages' reader: " << line;
            if (line.empty()) {
                inSection = false;
                continue;
            }
            if (line[0] == '#') continue;
            if (line[0] == '$') {
                EXPECT_FALSE(sectionsStarted) << "key after the first function section: " << line;
                EXPECT_FALSE(startsWith(line, "$NET:")) << "two-line network form: " << line;
                if (startsWith(line, "$NET")) netLines.push_back(line);
                for (const auto& key : scalarKeys)
                    if (startsWith(line, key)) ++seen[key];
                continue;
            }
            // A sign opens a section only outside one. Inside, it belongs to a body line, such as
            // "-> r8" below a '*' header.
            if (line[0] == '+' || line[0] == '-' || line[0] == '*') {
                if (!inSection) {
                    sectionsStarted = inSection = true;
                    continue;
                }
            }
            if (!inSection) {
                EXPECT_NE(line.find(':'), std::string::npos) << "cost line without ':': " << line;
            }
        }
        // operator[] gives 0 for a key that was not seen, so a missing key and a repeated one both
        // fail here.
        for (const auto& key : scalarKeys) EXPECT_EQ(seen[key], 1) << key;

        ASSERT_EQ(netLines.size(), 1u);
        std::vector<NetRow> counted = netAsCounted(netLines[0]);
        EXPECT_GE(counted.size(), 1u) << netLines[0];
        // Both ways of reading must agree on the rows: "$NET1:0:10:5;100:20:8;" would give one row
        // when counted and two when cut.
        EXPECT_EQ(counted, netAsCut(netLines[0])) << netLines[0];
        // Starts must rise strictly, from 0 in the first row, and both figures of a row must be
        // positive.
        for (std::size_t i = 0; i < counted.size(); ++i) {
            EXPECT_GT(counted[i].a, 0) << netLines[0];
            EXPECT_GT(counted[i].b, 0) << netLines[0];
            if (i > 0) {
                EXPECT_LT(counted[i - 1].start, counted[i].start) << netLines[0];
            }
        }
        if (!counted.empty()) {
            EXPECT_EQ(counted[0].start, 0);
        }

        const std::string ticks = "$TICKS_PER_SECOND:";
        // atof gives 0 for text that is not a number, so a missing value fails here like a zero or
        // negative one.
        for (const std::string& line : lines(*text)) {
            if (startsWith(line, ticks)) {
                EXPECT_GT(std::atof(line.c_str() + ticks.size()), 0);
            }
        }
    }
}

// The front end's cost tables: one line per operator and cost type with a
// whole-number cost, and function sections in the forms its reader takes,
// every function named once, within the table's limits.
TEST_F(Installation, CostTablesAreCompleteAndFunctionSectionsWellFormed) {
    // The expected keys are derived from the type lists: 10 * 9 conversions and 10 * 8 operators
    // for numbers, 4 * 3 and 4 * 6 for logicals, 11 * 6 comparisons including char, and two
    // further char keys, 274 in all. A type added here has to be added to the patterns below too.
    const std::vector<std::string> numeric = {"i1", "i2", "i4", "i8", "r4", "r8", "r16", "c8", "c16", "c32"};
    const std::vector<std::string> logical = {"l1", "l2", "l4", "l8"};
    std::set<std::string> expected = {"char//", "char="};
    for (const auto& a : numeric) {
        for (const auto& b : numeric)
            if (a != b) expected.insert(a + "->" + b);
        for (const char* op : {"neg-", "*", "/", "+", "-", "**i", "**", "="}) expected.insert(a + op);
    }
    for (const auto& a : logical) {
        for (const auto& b : logical)
            if (a != b) expected.insert(a + "->" + b);
        for (const char* op : {"eqv", "neqv", "!", "||", "&&", "="}) expected.insert(a + op);
    }
    std::vector<std::string> compared = numeric;
    compared.push_back("char");
    for (const auto& t : compared)
        for (const char* op : {">=", "<=", ">", "<", "==", "!="}) expected.insert(t + op);

    // Sized cost types, generic type names, and the forms of section lines.
    const std::string sized = "(i1|i2|i4|i8|r4|r8|r16|c8|c16|c32|l1|l2|l4|l8|char)";
    const std::string generic = "(i|b|c|dc|r|d|l)";
    // A header is a sign and one or more lower-case names separated by single blanks, each with an
    // optional type in parentheses, as in "-abs(i4) sqrt". The type "ia" is accepted here but in
    // no body line.
    const std::regex header("[-+*]([a-z][a-z0-9_]*(\\((" + sized + "|" + generic + "|ia)\\))?)( [a-z][a-z0-9_]*(\\((" +
                            sized + "|" + generic + "|ia)\\))?)*");
    const std::regex sameType(sized + " [0-9]+");
    // After the first type comes either a sized type with its number, as in "c8 r4 12", or a
    // generic type with one or more groups in parentheses, as in "c8 r (r4 12) (r8 20)".
    const std::regex ownResult(sized + " (" + sized + " [0-9]+|" + generic + "( \\(" + sized + " [0-9]+\\))+)");
    const std::regex conversion("-> (i1|i2|i4|i8|r4|r8|r16|c8|c16|c32|i|c|dc|r|d)");
    const std::regex cost("[^:]+:[0-9]+");

    for (const ProfileTriplet& row : kProfileTriplets) {
        const char* triplet = row.name;
        SCOPED_TRACE(triplet);
        std::optional<std::string> text = readEntry(kTree / "fun.std", triplet);
        ASSERT_TRUE(text.has_value());
        std::set<std::string> costKeys, functions;
        char section = 0;  // the sign of the open section
        int bodyLines = 0;
        // Does nothing when no section is open, so several empty lines in a row are accepted. A
        // '*' section needs exactly one body line, the others at least one.
        auto closeSection = [&] {
            if (section) {
                EXPECT_TRUE(section == '*' ? bodyLines == 1 : bodyLines > 0) << "section body";
            }
            section = 0;
        };
        for (const std::string& line : lines(*text)) {
            if (line.empty()) {
                closeSection();
                continue;
            }
            // Tested before the '#', '$' and sign cases, so each line up to the next empty one
            // counts as body. Otherwise a conversion line would be taken for a '-' header.
            if (section) {
                ++bodyLines;
                const std::regex& form = section == '+' ? sameType : section == '-' ? ownResult : conversion;
                EXPECT_TRUE(std::regex_match(line, form)) << "bad body line: " << line;
                continue;
            }
            if (line[0] == '#' || line[0] == '$') continue;
            if (line[0] == '+' || line[0] == '-' || line[0] == '*') {
                EXPECT_TRUE(std::regex_match(line, header)) << "bad section header: " << line;
                // The section opens even after a bad header, so its body lines are not reported
                // again as bad cost lines.
                section = line[0];
                bodyLines = 0;
                std::istringstream names(line.substr(1));
                for (std::string name; names >> name;) {
                    // The type is cut off, so "abs(i4)" and "abs" count as one function, and a
                    // repeat is caught across the sections of the entry. Without a parenthesis
                    // find returns npos and substr keeps the whole name.
                    name = name.substr(0, name.find('('));
                    EXPECT_LE(name.size(), 39u) << name;
                    EXPECT_TRUE(functions.insert(name).second) << "function named twice: " << name;
                }
                continue;
            }
            EXPECT_TRUE(std::regex_match(line, cost)) << "bad cost line: " << line;
            EXPECT_TRUE(costKeys.insert(line.substr(0, line.find(':'))).second) << "cost given twice: " << line;
        }
        // An entry may end without an empty line, so its last section is checked here.
        closeSection();
        EXPECT_EQ(costKeys, expected);
        EXPECT_LE(functions.size(), 512u);
        for (const char* f : {"int", "real", "dble", "abs", "mod", "max", "min", "sqrt", "exp", "log", "sin",
                              "cos", "tan", "atan", "atan2", "len", "index", "ichar", "char", "lge", "conjg"})
            EXPECT_TRUE(functions.count(f)) << "missing intrinsic " << f;
    }
}

// The keys of tools.cfg, read with the INI store the driver and the GUI use; a missing key
// is absent from the map.
std::map<std::string, std::string> toolsConfig(const std::filesystem::path& file) {
    static const char* const keys[] = {"fc", "ff", "cc", "cf", "cpp", "cppf", "ld", "ldf", "ldopt", "ar", "arf",
                                       "ranlib", "name", "def", "inc", "lib"};
    // Passed as the default to tell an absent key from one with an empty value: the first stays
    // out of the map, the second is stored as an empty string.
    const std::string missing = "\x01";
    std::map<std::string, std::string> values;
    IniStore ini;
    for (const char* key : keys) {
        std::string value = ini.Get_Ini_String(file.string(), "Options", key, missing);
        if (value != missing) values.emplace(key, value);
    }
    return values;
}

TEST_F(Installation, EveryProfileHasItsConfigurationFiles) {
    for (const ProfileTriplet& row : kProfileTriplets) {
        const char* triplet = row.name;
        SCOPED_TRACE(triplet);
        auto dir = kTree / "config" / triplet;
        auto keys = toolsConfig(dir / "tools.cfg");
        // The size has to be checked before the lookups, because operator[] adds an empty value
        // for a missing key and so enlarges the map. 16 is the length of the key list in
        // toolsConfig.
        EXPECT_EQ(keys.size(), 16u) << "tools.cfg lacks keys";
        for (const char* key : {"fc", "cc", "cpp", "ld", "ar", "name"}) EXPECT_NE(keys[key], "") << key;
        for (const char* flag : {"ldopt", "ranlib", "inc", "lib"})
            EXPECT_TRUE(keys[flag] == "0" || keys[flag] == "1") << flag << "=" << keys[flag];
        EXPECT_EQ(keys["fc"], keys["ld"]) << "the link needs the Fortran runtime";

        EXPECT_EQ(::access((dir / "LOAD").c_str(), X_OK), 0) << "LOAD is not executable";
        // The runtime library over the profile's message layer.
        const ProfileSource* src = source(triplet);
        ASSERT_NE(src, nullptr);
        // The archive is read as plain bytes and the names are searched for anywhere in it, so no
        // archive tool is needed. "!<arch>" is the opening of an ar file.
        const std::string archive = readText(dir / "libZARN.a");
        EXPECT_TRUE(archive.starts_with("!<arch>\n"));
        for (const char* entry : {"zarn_setup_", "zarn_net_send_", "zarn_net_receive_", "zarn_stop_"})
            EXPECT_NE(archive.find(entry), std::string::npos) << entry;
        EXPECT_NE(archive.find(src->tools == "mpi" ? "MPI_Isend" : "pvm_send"), std::string::npos)
            << "libZARN.a is not built over " << src->tools;
    }
}

// The directories of PATH that hold an executable `name`; empty when none.
std::string findProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    // An unset PATH counts as an empty list and finds nothing. An empty element stands for the
    // current directory, as in a shell. The first match wins.
    std::istringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

std::vector<std::string> split(const std::string& flags) {
    std::istringstream in(flags);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// Runs `args` (args[0] a full path) in `dir`, its output going to `log`;
// the exit status, or -1.
int run(const std::vector<std::string>& args, const std::filesystem::path& dir, const std::filesystem::path& log) {
    pid_t pid = ::fork();
    if (pid < 0) return -1;
    // _exit ends the child without running the test program's exit handlers or flushing buffers
    // copied by the fork. 126 marks a failed setup, 127 a program that could not be started.
    if (pid == 0) {
        if (::chdir(dir.c_str()) != 0) ::_exit(126);
        // Opened for appending, so the linker's output follows the compiler's in one log; stderr
        // is then pointed at the same file.
        FILE* out = std::freopen(log.c_str(), "a", stdout);
        if (!out || ::dup2(::fileno(stdout), 2) < 0) ::_exit(126);
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    // A child killed by a signal has no exit status and yields -1, so it cannot pass for success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Compiles and links `program` with the compiler, flags and linker of the
// profile's tools.cfg; the tools are installed with the build's dependencies.
void buildWithTools(const char* triplet, const char* program) {
    auto keys = toolsConfig(kTree / "config" / triplet / "tools.cfg");
    std::string compiler = findProgram(keys["fc"]);
    std::string linker = findProgram(keys["ld"]);
    ASSERT_FALSE(compiler.empty() || linker.empty()) << keys["fc"] << " or " << keys["ld"] << " is not installed";
    TempDir dir;
    dir.write("hello.f", std::string(program));
    auto log = dir.file("build.log");
    std::vector<std::string> compile = {compiler};
    for (const auto& f : split(keys["ff"])) compile.push_back(f);
    compile.insert(compile.end(), {"-c", "hello.f"});
    ASSERT_EQ(run(compile, dir.path(), log), 0) << readText(log);
    // The object file goes before the flags of ldf, since linkers commonly search a static library
    // just for symbols unresolved so far; with the libraries first, their routines could be left
    // out.
    std::vector<std::string> link = {linker, "hello.o"};
    for (const auto& f : split(keys["ldf"])) link.push_back(f);
    link.insert(link.end(), {"-o", "hello"});
    ASSERT_EQ(run(link, dir.path(), log), 0) << readText(log);
    // The program is built but not run, so no message-passing environment has to be up.
    EXPECT_TRUE(std::filesystem::exists(dir.file("hello")));
}

// Buffers of two types handed to one MPI routine, as Fortran 77 code does.
TEST_F(Installation, GenericToolsBuildAnMpiProgram) {
    // MPI_BCAST gets a DOUBLE PRECISION array and then an INTEGER one. Newer gfortran releases
    // treat such a mismatch between calls as an error unless a flag allows it, so ff has to suit
    // the compiler in use. The source is fixed form: statements start in column 7 and the '&'
    // stands in column 6.
    buildWithTools("Generic/f77",
                   "      PROGRAM HELLO\n"
                   "      INCLUDE 'mpif.h'\n"
                   "      INTEGER IERR, RANK\n"
                   "      DOUBLE PRECISION X(4)\n"
                   "      INTEGER N(4)\n"
                   "      CALL MPI_INIT(IERR)\n"
                   "      CALL MPI_COMM_RANK(MPI_COMM_WORLD, RANK, IERR)\n"
                   "      CALL MPI_BCAST(X, 4, MPI_DOUBLE_PRECISION, 0,\n"
                   "     &               MPI_COMM_WORLD, IERR)\n"
                   "      CALL MPI_BCAST(N, 4, MPI_INTEGER, 0, MPI_COMM_WORLD, IERR)\n"
                   "      CALL MPI_FINALIZE(IERR)\n"
                   "      END\n");
}

// Passes only if the compiler finds fpvm3.h with the flags in ff and the linker finds the PVMF
// routines with those in ldf.
TEST_F(Installation, PvmToolsBuildAPvmProgram) {
    buildWithTools("PII-400-Linux/g77/pvm3.4-100Mbit",
                   "      PROGRAM HELLO\n"
                   "      INCLUDE 'fpvm3.h'\n"
                   "      INTEGER MYTID\n"
                   "      CALL PVMFMYTID(MYTID)\n"
                   "      CALL PVMFEXIT(MYTID)\n"
                   "      END\n");
}

}  // namespace
}  // namespace zarn
