// The program zarn.san from outside: exit statuses, usage and about texts,
// messages of bad command lines and bad sources, progress tokens, and the
// same database whatever the path lengths, file layer or store form.
#include "san/tests/support.h"

#include "san/run.h"
#include "zivid/endian.h"

namespace zarn::test {
namespace {

// Two program units share the one REAL of /BLK/ under different names, X in MAIN and Z in SUB, and
// one calls the other. The text must stay free of errors: its tests either expect status 0 or want
// the command line alone to decide the result.
const char* const kProgram =
    "      PROGRAM MAIN\n"
    "      INTEGER I\n"
    "      COMMON /BLK/ X\n"
    "      I = 1\n"
    "      X = I + 1.0\n"
    "      CALL SUB(X)\n"
    "      END\n"
    "      SUBROUTINE SUB(Y)\n"
    "      COMMON /BLK/ Z\n"
    "      Y = Z\n"
    "      END\n";

// Returns the 32-bit number stored at byte 12 of 0.ver. The tests compare it with the number of
// **Error** messages a run printed, 0 for a run without errors. Call it only after a run that got
// as far as saving its results.
std::int32_t versionErrorCount(const fs::path& db) {
    std::string bytes = readText(db / "0.ver");
    std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
    ByteReader r(data);
    r.seek(12);
    return r.i32();
}

TEST(OutRun, StartsWithoutArgumentsUsageAndAbout) {
    Scratch scratch;
    // Uses runIn, because runSan appends -m and -FS and the program would then no longer start
    // without arguments. Status -1 reaches the parent as -1 & 0xFF = 255.
    RunResult none = runIn(scratch.path(), {sanProgram()});
    EXPECT_EQ(none.status, exitCode(-1));
    EXPECT_EQ(none.output, sanBannerText());
    // rfind with start 0 can match only at position 0, so this tests how the output begins.
    EXPECT_EQ(none.output.rfind("zarn.san. Version 1.05.\n", 0), 0u);

    writeText(scratch.path() / "main.f", kProgram);
    // The switch -? must win over a valid source and a database switch. runIn makes no
    // directories, so a db directory found below could come only from the program.
    RunResult usage = runIn(scratch.path(), {sanProgram(), "-?", "main.f", "-mdb"});
    EXPECT_EQ(usage.status, exitCode(-1));
    EXPECT_EQ(usage.output, sanUsageText());
    EXPECT_NE(usage.output.find("Usage :         zarn.san <\\&project file | files list> [ -option]\n"),
              std::string::npos);
    EXPECT_NE(usage.output.find("        -tdc<size> = Set default size for DOUBLE COMPLEX type\n"), std::string::npos);
    // The program accepts -ide, as later tests show, but its usage text must not list it.
    EXPECT_EQ(usage.output.find("-ide"), std::string::npos);
    EXPECT_FALSE(fs::exists(scratch.path() / "db"));

    RunResult about = runIn(scratch.path(), {sanProgram(), "-about"});
    EXPECT_EQ(about.status, exitCode(-1));
    EXPECT_EQ(about.output, sanAboutText());
    EXPECT_NE(about.output.find("FACILITY         : Syntax parser\n"), std::string::npos);

    RunResult list = runIn(scratch.path(), {sanProgram(), "-MessageList"});
    EXPECT_EQ(list.status, 0);
    EXPECT_NE(list.output.find("Can't open ZARN 77 database file"), std::string::npos);
}

TEST(OutRun, BadCommandLinesEndWithFatalMessages) {
    Scratch scratch;
    writeText(scratch.path() / "main.f", kProgram);
    fs::path db = scratch.path() / "db";
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    };
    // The first case has no source even after runSan has added its own two switches. The second
    // names a source that exists, which leaves the size 3 as the only mistake.
    const Case cases[] = {
        {{"-ide", "-extend"}, "1250 : **Fatal** Input file(s) are not specified."},
        {{"main.f", "-ti3"}, "1204 : **Fatal** Invalid number for default(in command line) INTEGER size."},
        {{"missing.f"}, "Can't open input file missing.f."},
    };
    for (const Case& c : cases) {
        RunResult run = runSan(scratch.path(), db, c.arguments);
        // -6 & 0xFF = 250 is expected for bad command lines and bad sources alike, so only the
        // message tells the cases apart.
        EXPECT_EQ(run.status, exitCode(-6)) << c.message;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        // runSan creates the directory itself, so the test looks for 0.ver inside it. These runs
        // leave no counts, whereas a syntax error does save them.
        EXPECT_FALSE(fs::exists(db / "0.ver"));
    }
}

TEST(OutRun, SyntaxErrorSkipsTheDatabaseButSavesTheCounts) {
    Scratch scratch;
    // The command line is good and only the unclosed parenthesis is wrong, so the run gets through
    // parsing and reaches the step that saves the counts.
    writeText(scratch.path() / "main.f", "      PROGRAM MAIN\n      X = (1 +\n      END\n");
    fs::path db = scratch.path() / "db";
    RunResult run = runSan(scratch.path(), db, {"main.f", "-ide"});
    EXPECT_EQ(run.status, exitCode(-6));
    EXPECT_NE(run.output.find("**Error**"), std::string::npos) << run.output;
    // Only the announcements after the skipped steps.
    EXPECT_NE(run.output.find("PAS 2$ACT Saving results.$ACT DONE.$"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Checking COMMON"), std::string::npos);
    EXPECT_FALSE(fs::exists(db / "0.src"));
    std::size_t errors = 0;
    // ++at moves one character past the start of the last match; without it find would return the
    // same position forever.
    for (std::size_t at = 0; (at = run.output.find("**Error**", at)) != std::string::npos; ++at) ++errors;
    // Guards the next comparison, which would also hold if nothing was printed and 0 was stored.
    EXPECT_GT(errors, 0u);
    EXPECT_EQ(versionErrorCount(db), static_cast<std::int32_t>(errors));
}

TEST(OutRun, ProgressTokensFollowTheSteps) {
    Scratch scratch;
    writeText(scratch.path() / "main.f", kProgram);
    RunResult run = runSan(scratch.path(), scratch.path() / "db", {"main.f", "-ide"});
    ASSERT_EQ(run.status, 0) << run.output;
    std::size_t at = 0;
    for (const char* token : {"PAS 1$", "ACT Parsing.$", "MOD *main$", "PAS 2$", "ACT Checking COMMON blocks.$",
                              "ACT Creating PROJECT file.$", "FIL main.f$", "ACT Processing local data.$", "LIN 4$",
                              "ACT Processing global data.$", "ACT Saving results.$", "ACT DONE.$"}) {
        // Each search starts where the previous token was found, so the order is tested while
        // other output may stand between. It starts on the match, not behind it, which works
        // because neighbours in the list differ: a token listed twice in a row would match one
        // occurrence twice.
        std::size_t found = run.output.find(token, at);
        ASSERT_NE(found, std::string::npos) << token << " after " << at << " in " << run.output;
        at = found;
    }
    EXPECT_EQ(versionErrorCount(scratch.path() / "db"), 0);
}

// The default INTEGER size of the first -t switch wins over later ones and
// over the profile: with size 8 the test profile has no assignment cost.
TEST(OutRun, FirstDefaultSizeWins) {
    struct Case {
        std::vector<std::string> switches;
        const char* cost;
    };
    // Size 4 costs 1 and size 8 costs 0, so giving the two switches in both orders shows which one
    // counted. In the third case the cost 1 shows that -tg leaves the INTEGER size alone.
    const Case cases[] = {{{"-ti4", "-ti8"}, "type=1 lab=0,0 calls=0 cost=1"},
                          {{"-ti8", "-ti4"}, "type=1 lab=0,0 calls=0 cost=0"},
                          {{"-tg/ignored"}, "type=1 lab=0,0 calls=0 cost=1"}};
    for (const Case& c : cases) {
        // The directory name depends on the test and the process, not on the case. Declared inside
        // the loop, the directory is removed and made anew, so no case sees the database of the
        // one before.
        Scratch scratch;
        writeText(scratch.path() / "main.f", "      I = 1\n      END\n");
        std::vector<std::string> args{"main.f"};
        args.insert(args.end(), c.switches.begin(), c.switches.end());
        RunResult run = runSan(scratch.path(), scratch.path() / "db", args);
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_NE(dumpDatabase(scratch.path(), scratch.path() / "db").output.find(c.cost), std::string::npos)
            << c.switches[0];
    }
}

// A statement takes the longer of its real divisions and its other
// operations, which run beside the divider (test profile: REAL + 7, * 11,
// / 21, assignment 2, INTEGER / 20 and = 1, SQRT 20).
TEST(OutRun, RealDivisionsOverlapTheRestOfTheirStatement) {
    struct Case {
        const char* statement;
        const char* cost;
    };
    // For (A + B) / (C + D) the other operations take 7 + 7 + 2 = 16, less than the division's 21.
    // With SQRT, two divisions make 42 against 7 + 20 + 2 = 29 for the addition, root and
    // assignment. The INTEGER case reaches 21 by adding, 20 + 1.
    const Case cases[] = {{"Y = A / B", "cost=21"},                  // 21 against 2
                          {"Y = A / B / C", "cost=42"},              // divisions queue on the one divider
                          {"Y = A*B + C*D + E*F + A/B", "cost=56"},  // 3 x 11 + 3 x 7 + 2 against 21
                          {"Y = (A + B) / (C + D)", "cost=21"},
                          {"Y = -(A / B) + SQRT(C / D)", "cost=42"},
                          {"I = J / K", "cost=21"}};                 // an INTEGER division adds up
    for (const Case& c : cases) {
        Scratch scratch;
        // F is left undeclared: by Fortran's implicit typing it is REAL, which the cost of E*F
        // relies on.
        writeText(scratch.path() / "main.f", std::string("      REAL A, B, C, D, E, Y\n      INTEGER I, J, K\n      ") +
                                                 c.statement + "\n      END\n");
        RunResult run = runSan(scratch.path(), scratch.path() / "db", {"main.f"});
        ASSERT_EQ(run.status, 0) << run.output;
        std::string dump = dumpDatabase(scratch.path(), scratch.path() / "db").output;
        // The closing newline ends the number, so cost=21 cannot match cost=210.
        EXPECT_NE(dump.find(std::string("type=1 lab=0,0 calls=0 ") + c.cost + "\n"), std::string::npos)
            << c.statement << "\n" << dump;
    }
}

TEST(OutRun, ContinuationLimit) {
    Scratch scratch;
    // One statement of an initial card and 19 continuations, each with its & in column 6. A limit
    // of 150 draws a message, yet the run goes on and takes all the cards; a limit of 0 refuses
    // the first continuation.
    std::string source = "      X = 1\n";
    for (int i = 0; i < 19; ++i) source += "     & + 1\n";
    source += "      END\n";
    writeText(scratch.path() / "main.f", source);
    RunResult tooMany = runSan(scratch.path(), scratch.path() / "db1", {"main.f", "-cont150"});
    EXPECT_EQ(tooMany.status, 0) << tooMany.output;
    EXPECT_NE(tooMany.output.find("Too many continuations. Maximal number is 100."), std::string::npos);
    RunResult none = runSan(scratch.path(), scratch.path() / "db2", {"main.f", "-cont0"});
    EXPECT_EQ(none.status, exitCode(-6));
    EXPECT_NE(none.output.find("Misplaced continuation card"), std::string::npos) << none.output;
}

// Long database and source paths, plain files, the paged store: the same
// database every time.
TEST(OutRun, SameDatabaseWhateverPathsLayerOrStore) {
    Scratch scratch;
    fs::path deep = scratch.path();
    // Six names of 40 characters and their slashes give 246 characters, and /src/main.f adds 11,
    // so the path passes 250 wherever the temporary directory lies.
    for (int i = 0; i < 6; ++i) deep /= std::string(40, static_cast<char>('a' + i));
    fs::path sources = deep / "src";
    fs::create_directories(sources);
    writeText(sources / "main.f", kProgram);
    std::string source = (sources / "main.f").string();
    ASSERT_GT(source.size(), 250u);

    // The reference run: short database path, relative source name, no switch for the store. Runs
    // and dumps all start in `sources`, where the stored name main.f resolves.
    RunResult base = runSan(sources, scratch.path() / "base", {"main.f"});
    ASSERT_EQ(base.status, 0) << base.output;
    std::string expected = dumpDatabase(sources, scratch.path() / "base").output;
    // The dump shows source names without their directories; otherwise the case with the absolute
    // path could not equal this one.
    ASSERT_NE(expected.find("0.fn: main.f"), std::string::npos);

    struct Case {
        const char* what;
        fs::path db;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {"long paths", deep / "database", {source}},
        {"plain files", scratch.path() / "plain", {"main.f", "-f"}},
        {"paged store", scratch.path() / "paged", {"main.f", "-fp-"}},
    };
    for (const Case& c : cases) {
        RunResult run = runSan(sources, c.db, c.arguments);
        ASSERT_EQ(run.status, 0) << c.what << ": " << run.output;
        EXPECT_EQ(dumpDatabase(sources, c.db).output, expected) << c.what;
        // A plain dump ends with 0 even when it lists problems, so soundness needs this second
        // call with --check.
        EXPECT_EQ(dumpDatabase(sources, c.db, true).status, 0) << c.what;
    }
    // Shows that the switches took effect, since a run that ignored them would give the same dump.
    EXPECT_TRUE(fs::exists(scratch.path() / "plain" / "0.gn"));
    EXPECT_FALSE(fs::exists(scratch.path() / "paged" / "COMMON.ZRN"));
}

}  // namespace
}  // namespace zarn::test

namespace zarn::test {
namespace {

// The driver runs this stage on the bundled example; the database it leaves
// (kept with -savetmp) is sound whatever the later stages do.
TEST(OutRun, DriverRunsTheSyntaxStageOnTheExample) {
    std::string driver = std::string(ZARN_TREE_DIR) + "/zarn";
    ASSERT_TRUE(fs::exists(driver)) << "the build makes " << driver;
    Scratch scratch;
    // Works on copies, so that the database and other output stay out of the source tree. The .inc
    // files must come along because the sources include one.
    for (const auto& entry : fs::directory_iterator(fs::path(ZARN_SOURCE_DIR) / "examples" / "heat"))
        if (entry.path().extension() == ".f" || entry.path().extension() == ".inc")
            fs::copy(entry.path(), scratch.path() / entry.path().filename());
    ::setenv("ZARN", ZARN_TREE_DIR, 1);
    RunResult run = runIn(scratch.path(), {driver, "-savetmp", "heat.f", "sweep.f", "totals.f"});
    EXPECT_NE(run.output.find("** STAGE 1 ** SYNTAX ANALYSIS"), std::string::npos) << run.output;
    fs::path db = scratch.path() / "zarn.tmp";
    std::string stage = readText(db / "stage");
    // std::stoi throws on an empty string, so the test has to stop here first.
    ASSERT_FALSE(stage.empty()) << run.output;
    EXPECT_GE(std::stoi(stage), 1);
    RunResult check = dumpDatabase(scratch.path(), db, true);
    EXPECT_EQ(check.status, 0) << check.output;
    std::string dump = dumpDatabase(scratch.path(), db).output;
    // Only three files were named on the command line; grid.inc is listed because included files
    // get an entry too.
    EXPECT_NE(dump.find("0.fn: heat.f grid.inc sweep.f totals.f"), std::string::npos) << dump;
    EXPECT_NE(dump.find("  *main -> setup sweep totals\n"), std::string::npos) << dump;
}

}  // namespace
}  // namespace zarn::test

namespace zarn::test {
namespace {

// Fixed-form cards of one statement, continued as needed.
std::string statementCards(const std::string& text) {
    // Six blanks put the text in columns 7 to 66, and a continuation has its & in column 6. A text
    // of 130 characters becomes cards of 60, 60 and 10. The cut may fall inside a word, which
    // fixed form allows, as blanks and card ends do not separate tokens there.
    std::string out = "      " + text.substr(0, 60) + "\n";
    for (std::size_t at = 60; at < text.size(); at += 60) out += "     &" + text.substr(at, 60) + "\n";
    return out;
}

// A main program calling `count` distinct external subroutines.
std::string manyCalls(int count) {
    std::string text;
    // There is no PROGRAM statement, and the dump then names the unit *main.
    for (int i = 0; i < count; ++i) text += "      CALL S" + std::to_string(i) + "\n";
    return text + "      END\n";
}

std::string nestedRead(int depth) {
    // Wraps the element once per level: depth 2 gives ((A(I1),I1=1,2),I2=1,2). At depth 40 the
    // statement has 408 characters and needs seven cards, hence statementCards.
    std::string items = "A(I1)";
    for (int k = 1; k <= depth; ++k) items = "(" + items + ",I" + std::to_string(k) + "=1,2)";
    return statementCards("READ (5, *) " + items);
}

TEST(OutRun, StatementEdgeCases) {
    struct Case {
        const char* what;
        std::string source;
        int status;
        const char* expected;  // in the dump, or in the messages of a failed run
    };
    // The two limits are tested from both sides: 40 loops and 2047 calls pass, one more of either
    // ends the run. Assigning to S(2:4) keeps the rest of S, so S is expected under both def and
    // use.
    const Case cases[] = {
        {"a substring target is defined and used", "      CHARACTER*8 S\n      S(2:4) = 'ab'\n      END\n", 0,
         "    def s | use s _stop | calls\n"},
        {"implied DO nested 40 deep", "      REAL A(2)\n" + nestedRead(40) + "      END\n", 0, "type=21"},
        {"implied DO nested 41 deep", "      REAL A(2)\n" + nestedRead(41) + "      END\n", exitCode(-6),
         "1244 : **Fatal** main.f (2):  I/O implicit loops are nested too deep."},
        {"a unit calling 2047 procedures", manyCalls(2047), 0, "  *main -> s0 s1 s2"},
        {"a unit calling 2048 procedures", manyCalls(2048), exitCode(-6),
         "Too many CALLs. Maximal number is 2048 per module."},
        {"an array without its indices", "      REAL A(2)\n      X = A()\n      END\n", exitCode(-6),
         "Lack of indices in array reference."},
    };
    for (const Case& c : cases) {
        Scratch scratch;
        writeText(scratch.path() / "main.f", c.source);
        RunResult run = runSan(scratch.path(), scratch.path() / "db", {"main.f"});
        EXPECT_EQ(run.status, c.status) << c.what << ": " << run.output;
        std::string seen = c.status == 0 ? dumpDatabase(scratch.path(), scratch.path() / "db").output : run.output;
        EXPECT_NE(seen.find(c.expected), std::string::npos) << c.what << ":\n" << seen;
    }
}

}  // namespace
}  // namespace zarn::test
