// zarn.san on old, idiomatic Fortran 77 that nobody wrote for it: a corpus of
// programs in the style of library and application codes of the seventies to
// nineties must parse into a sound database, and damaged copies of them must
// be rejected with coded messages, never with a crash, a hang or a
// sanitizer report.
#include <array>
#include <random>
#include <regex>

#include "san/tests/support.h"

namespace zarn::test {
namespace {

fs::path corpusDir() { return fs::path(ZARN_SOURCE_DIR) / "san" / "tests" / "robust_corpus"; }

// A scratch copy of the whole corpus, so that INCLUDE files resolve beside
// the source that names them.
fs::path copyCorpus(const Scratch& scratch) {
    fs::path work = scratch.path() / "work";
    fs::copy(corpusDir(), work, fs::copy_options::recursive);
    return work;
}

// Started like the driver starts the stage: a project list, the installed
// default profile, plain files and the driver's continuation limit.
std::vector<std::string> driverArguments(const fs::path& dir, const fs::path& db, const std::string& source) {
    fs::create_directories(db);
    writeText(db / "project.prj", (dir / source).string() + "\n");
    return {sanProgram(), "&" + (db / "project.prj").string(), "-m" + db.string(), "-tg" + db.string(),
            "-FS" + std::string(ZARN_TREE_DIR) + "/fun.std/Generic/f77", "-cont19", "-f"};
}

struct CorpusFile {
    const char* name;
    const char* what;
    std::vector<const char*> inDump;     // texts the database dump must hold
    std::vector<const char*> notInDump;  // texts it must not hold
};

const CorpusFile kCorpus[] = {
    {"solve.f",
     "sequence numbers in columns 73-80, blank cards, every comment character, shared DO terminators, "
     "work arrays (1) and (*), BLOCK DATA, EXTERNAL function",
     {"isMod[2]: *main dgefa dgesl idamax", "isBlockData[2]: setup", "isCom[1]: ctrl stats"},
     {"solv0"}},
    {"text.f",
     "tab cards, CHARACTER*(*) and substrings, OPEN/READ/REWIND/CLOSE/INQUIRE with END= and ERR=, "
     "alternate RETURN, arithmetic IF, assigned and computed GO TO, statement function",
     {"upcase", "pick", "jumps"},
     {}},
    {"spectra.f",
     "lower case, COMPLEX*16 and specific intrinsics, EQUIVALENCE, DATA with implied DO and repeats, "
     "INTRINSIC and EXTERNAL procedure arguments, a nine-card expression, inline '!' comment",
     {"dft", "qsum", "square"},
     {"interior"}},
    {"legacy.f",
     "INCLUDE in every unit, D debug cards, sized types, Hollerith DATA, DO10I=1.5, "
     "direct access and scratch files, block IF chains, PAUSE and STOP with text",
     {"isCom[2]: state grid flags anonymous_common work", "common grid: xg yg", " do10i t=-4 loc"},
     {"f0:29 type="}},  // the D card makes no statement
    {"names.f",
     "keywords as variable names, Hollerith actual arguments, label 00010, "
     "a statement of eighteen cards, CHARACTER function",
     {" if t=", " format t=", " goto t=", " data t=", "fname t=8"},
     {}},
    {"stmts.f",
     "a sweep of statement forms: IMPLICIT CHARACTER/LOGICAL, PARAMETER of every type, substring "
     "EQUIVALENCE and DATA, REAL DO variable, assigned FORMAT, INQUIRE of every kind, unnamed BLOCK DATA",
     {"fsub", "altr", "cf", "ifun", "afun"},
     {}},
    {"idioms.f",
     "MAX, MIN, LEN, ABS as variables and INDEX as an array, IF (I.EQ.1.AND.J.EQ.2), DATA after "
     "executable statements, FORMAT among declarations, an array element passed as an array",
     {" max t=-3 save loc", " index t=-3 arr loc", " abs t=-4 loc", "f0:25 type=1001 "},
     {}},
    {"transfer.f",
     "nested implied DO in READ and WRITE, READ and WRITE under a logical IF, PRINT * and WRITE (*, *) "
     "without a list, a label on END",
     {"f0:16 type=1021 ", "f0:17 type=1021 "},
     {}},
    {"report.f",
     "a CHARACTER*(*) dummy array scanned for its longest name, a GO TO from the inner loop to the outer "
     "loop's end, FORMATs written at run time, a shared DO termination on an assignment",
     {"isMod[1]: *main table", "5 names t=32767 arg arr"},
     {}},
    {"quad.f",
     "a dummy function called with no EXTERNAL statement, DO loops ending on an assignment",
     {" fun t=-5 arg ext"},
     {}},
};

// Test names and failures show the file, not the record's bytes.
void PrintTo(const CorpusFile& file, std::ostream* out) { *out << file.name; }

class RobustCorpus : public ::testing::TestWithParam<CorpusFile> {};

TEST_P(RobustCorpus, ParsesIntoASoundDatabase) {
    const CorpusFile& file = GetParam();
    Scratch scratch;
    fs::path work = copyCorpus(scratch);

    // The corpus must stay valid Fortran: a compiler at hand says so.
    std::string gfortran = findProgram("gfortran");
    if (!gfortran.empty()) {
        RunResult valid = runIn(work, {gfortran, "-fsyntax-only", "-std=legacy", "-fd-lines-as-comments", "-w",
                                       file.name});
        EXPECT_EQ(valid.status, 0) << file.name << " is not valid Fortran 77:\n" << valid.output;
    }

    fs::path db = scratch.path() / "db";
    RunResult run = runIn(work, driverArguments(work, db, file.name));
    ASSERT_EQ(run.status, 0) << file.what << "\n" << run.output;
    EXPECT_EQ(run.output.find("**"), std::string::npos) << "no message expected:\n" << run.output;

    RunResult check = dumpDatabase(work, db, true);
    EXPECT_EQ(check.status, 0) << "invariants broken:\n" << check.output;
    std::string dump = dumpDatabase(work, db).output;
    // Source lines are in the dump as they were written; only the parsed
    // records are searched.
    std::string records;
    std::istringstream lines(dump);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("src ", 0) != 0 && line.find(" |") == std::string::npos) records += line + "\n";
    for (const char* text : file.inDump) EXPECT_NE(records.find(text), std::string::npos) << text;
    for (const char* text : file.notInDump) EXPECT_EQ(records.find(text), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Corpus, RobustCorpus, ::testing::ValuesIn(kCorpus), [](const auto& info) {
    std::string name = info.param.name;
    return name.substr(0, name.find('.'));
});

// A fault of a card that is not part of the statement being assembled names
// that card's line: in a long deck the line of the statement before it would
// send the user to the wrong place.
TEST(RobustCards, FaultsOfACardNameItsOwnLine) {
    struct Case {
        std::string deck;
        const char* message;
    };
    const Case cases[] = {
        {"      X = 1\n      Y = 2\nC\n   A  W = 1\n      END\n",
         "deck.f (4):  Non digit in statement label field \"   A \"."},
        {"C     A CONTINUATION CARD WITH NOTHING TO CONTINUE\n     1X = 1\n      END\n",
         "deck.f (2):  Misplaced continuation card."},
        {"      X = 1 +\nC" + std::string(300, '-') + "\n     1    2\n      END\n",
         "deck.f (2):  Too long comment line. Maximal length is 255."},
    };
    for (const Case& c : cases) {
        Scratch scratch;
        writeText(scratch.path() / "deck.f", c.deck);
        RunResult run = runSan(scratch.path(), scratch.path() / "db", {"deck.f"});
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.message << "\n" << run.output;
    }
}

// A project list written on another system, lines ending CR LF, the last
// one without its newline: the name is the same as in a list written here.
TEST(RobustProjectList, ListWithCrLfLines) {
    Scratch scratch;
    fs::path work = copyCorpus(scratch);
    fs::path db = scratch.path() / "db";
    std::vector<std::string> argv = driverArguments(work, db, "solve.f");
    writeText(db / "project.prj", "# the solver\r\n\r\nsolve.f\r");
    RunResult run = runIn(work, argv);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(dumpDatabase(work, db).output.find("0.fn: solve.f\n"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Damaged copies of the corpus.

using Lines = std::vector<std::string>;

Lines splitLines(const std::string& text) {
    Lines lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string joinLines(const Lines& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    return text;
}

// One line-level edit of the kinds a hand, an editor or a transfer between
// machines makes to a deck of cards.
void mutate(Lines& lines, std::mt19937& random) {
    if (lines.empty()) return;
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    std::size_t at = pick(lines.size());
    std::string& line = lines[at];
    static const std::string kStray = "()'\"=,*/.+-:&!$0123456789HhXx\t;@#%\\";
    switch (pick(7)) {
        case 0:  // a card dropped
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at));
            break;
        case 1:  // a card punched twice
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), line);
            break;
        case 2:  // two cards swapped
            std::swap(line, lines[pick(lines.size())]);
            break;
        case 3:  // a line cut short
            line.resize(pick(line.size() + 1));
            break;
        case 4:  // a stray character
            line.insert(pick(line.size() + 1), 1, kStray[pick(kStray.size())]);
            break;
        case 5:  // a continuation mark set, changed or lost
            if (line.size() > 6) line[5] = " 1&*0"[pick(5)];
            break;
        default:  // a byte that no Fortran character set has
            line.insert(pick(line.size() + 1), 1, "\x02\x7f\xe9\x00"[pick(4)]);
            break;
    }
}

struct Mutant {
    std::string name;
    pid_t pid = -1;
    int status = 0;
};

// Every damaged deck ends in a database or in coded messages with the
// fatal status: never a signal, a hang or a sanitizer report. A few hundred
// edits, several to a deck, a few decks at a time.
TEST(RobustMutation, DamagedDecksEndCleanly) {
    const std::array<const char*, 8> sources = {"solve.f",  "text.f",  "spectra.f", "legacy.f",
                                                "names.f", "stmts.f", "idioms.f",  "transfer.f"};
    constexpr int kDecks = 48;
    constexpr int kAtOnce = 4;
    constexpr unsigned kDeadlineSeconds = 30;
    std::mt19937 random(19770501);
    Scratch scratch;
    fs::path work = copyCorpus(scratch);

    std::vector<Mutant> running;
    auto finish = [&](Mutant& m) {
        int status = 0;
        ASSERT_EQ(waitpid(m.pid, &status, 0), m.pid);
        std::string output = readText(work / (m.name + ".out"));
        std::string deck = readText(work / m.name);
        ASSERT_TRUE(WIFEXITED(status)) << m.name << " ended by signal " << WTERMSIG(status) << "\n"
                                       << output << "\n--- deck:\n" << deck;
        EXPECT_EQ(output.find("Sanitizer"), std::string::npos) << m.name << "\n" << output << "\n--- deck:\n" << deck;
        EXPECT_EQ(output.find("runtime error"), std::string::npos) << m.name << "\n" << output;
        int code = WEXITSTATUS(status);
        ASSERT_TRUE(code == 0 || code == exitCode(-6)) << m.name << " status " << code << "\n" << output
                                                       << "\n--- deck:\n" << deck;
        if (code != 0) {
            static const std::regex coded(R"(\d+ : \*\*(Fatal|Error|Severe)\*\*)");
            EXPECT_TRUE(std::regex_search(output, coded)) << m.name << " rejected without a coded message:\n"
                                                          << output << "\n--- deck:\n" << deck;
        }
    };

    for (int deck = 0; deck < kDecks; ++deck) {
        const char* source = sources[static_cast<std::size_t>(deck) % sources.size()];
        Lines lines = splitLines(readText(work / source));
        int count = std::uniform_int_distribution<int>(1, 12)(random);
        for (int i = 0; i < count; ++i) mutate(lines, random);
        std::string name = "mutant" + std::to_string(deck) + ".f";
        writeText(work / name, joinLines(lines));
        fs::path db = scratch.path() / ("db" + std::to_string(deck));
        running.push_back({name, startProgram(driverArguments(work, db, name), (work / (name + ".out")).string(),
                                              work.string(), kDeadlineSeconds)});
        ASSERT_GT(running.back().pid, 0);
        if (running.size() == kAtOnce) {
            finish(running.front());
            running.erase(running.begin());
        }
    }
    for (Mutant& m : running) finish(m);
}

}  // namespace
}  // namespace zarn::test
