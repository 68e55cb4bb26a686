// Pragma copies (.PRG) through the real pipeline on a commented card deck of
// two units (comments before, between and after the units, sequence numbers
// in columns 73-80, one of them holding "ZARN"): the copy is the user's file
// line for line plus the patterns; fed back unchanged it gives the same
// schedule and the same copy; with its patterns switched on the loops are
// the user's PARDOs and the next copy keeps them; the extended, framed
// patterns of the heaviest levels; the sequence field kept out of a STOP;
// a pattern over several lines switched on whole.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "testing/child.h"
#include "testing/files.h"
#include "testing/fortran.h"
#include "testing/temp_dir.h"
#include "testing/profiles.h"

namespace zarn {
namespace {

namespace fs = std::filesystem;
using test::linesOf;

const fs::path kTree = ZARN_TREE_DIR;
const fs::path kDeck = fs::path(ZARN_SOURCE_DIR) / "gen" / "tests" / "pragma" / "relax.f";
const fs::path kWide = fs::path(ZARN_SOURCE_DIR) / "gen" / "tests" / "pragma" / "wide.f";
constexpr unsigned kDeadline = 240;

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// Runs the driver in `dir` on `source` (relax.f unless told) with the given
// switches; the copy and the schedule report are then in dir/ZARN.
void runZarn(const fs::path& dir, const std::vector<std::string>& switches, const std::string& source = "relax.f") {
    ::setenv("ZARN", kTree.c_str(), 1);
    ::setenv("HOME", dir.c_str(), 1);
    // The deck's loops gain microseconds: no start cost of the job.
    std::vector<std::string> argv = {(kTree / "zarn").string(), "-FS" + test::profileWithoutJobStart()};
    argv.insert(argv.end(), switches.begin(), switches.end());
    argv.push_back(source);
    const std::string log = (dir / "zarn.log").string();
    ASSERT_EQ(test::runProgram(argv, log, dir.string(), kDeadline), 0) << test::readText(log);
}

// A line the generator wrote into a copy: a pattern ("C ZARN ..." and the
// lines it continues onto) or a line tagged in columns 74-77.
struct GeneratorLines {
    bool continued = false;
    bool operator()(const std::string& line) {
        bool pattern = line.starts_with("C ZARN ") || continued;
        continued = pattern && !line.empty() && line.back() == '\\';
        return pattern || (line.size() == 77 && line.compare(73, 4, "zarn") == 0);
    }
};

// The user's lines of a copy, and for each line of the copy the line of the
// user's file it stands at (the pattern lines take the line that follows).
struct UserView {
    std::vector<std::string> lines;
    std::vector<int> original;  // original[copy line - 1]
};

UserView userView(const std::string& copy) {
    UserView view;
    GeneratorLines generated;
    for (const std::string& line : linesOf(copy)) {
        view.original.push_back(static_cast<int>(view.lines.size()) + 1);
        if (!generated(line)) view.lines.push_back(line);
    }
    return view;
}

// A schedule report as rows "module | line | the rest of the row" for every
// level and instruction row, the line numbers taken back to the user's
// file through `original` (none for the original run's own report).
std::vector<std::string> scheduleRows(const std::string& report, const std::vector<int>* original = nullptr) {
    std::vector<std::string> rows;
    std::string module;
    std::string level;
    bool body = false;
    for (const std::string& line : linesOf(report)) {
        if (line.starts_with("Module |")) {
            std::istringstream words(line.substr(8));
            words >> module;
            body = true;
            continue;
        }
        if (!body || line.find("File #") != std::string::npos || line.find("#=") != std::string::npos) continue;
        std::istringstream words(line);
        std::string first;
        if (!(words >> first)) continue;
        std::string rest;
        for (std::string w; words >> w;) rest += " " + w;
        if (first.starts_with("Level:")) {
            rows.push_back(module + " | level |" + rest);
            continue;
        }
        if (first.starts_with("+-")) first.erase(0, 2);
        if (first.empty() || first.find_first_not_of("0123456789") != std::string::npos) continue;
        int at = std::stoi(first);
        if (original && at >= 1 && static_cast<std::size_t>(at) <= original->size()) at = (*original)[at - 1];
        rows.push_back(module + " | " + std::to_string(at) + " |" + rest);
    }
    return rows;
}

// Of a row, what the schedule decided: the line, PAR or seq, and where it runs.
std::string decision(const std::string& row) {
    std::istringstream words(row);
    std::string module, bar, at, w;
    words >> module >> bar >> at;
    std::string result, place;
    for (; words >> w;) {
        if (w == "PAR" || w == "seq") result = w;
        else if (!result.empty()) place += " " + w;
    }
    return module + " " + at + " " + result + place;
}

// The copy with each pattern switched on as the help tells the user: the
// "C ZARN" of its first line changed into "C$ZARN", its other lines left.
std::string switchedOn(const std::string& copy) {
    std::string text;
    for (const std::string& line : linesOf(copy))
        text += (line.starts_with("C ZARN ") ? "C$ZARN " + line.substr(7) : line) + "\n";
    return text;
}

// The deck's copy made with -Pp1 (the main program's loop, 11 % of the
// time, is chosen too) and the schedule report of that run.
class PragmaRoundTrip : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(first_);
        fs::copy_file(kDeck, first_ / "relax.f");
        runZarn(first_, {"-full", "-pio", "-Pp1"});
        copy_ = test::readText(first_ / "ZARN" / "relax.f.PRG");
        report_ = test::readText(first_ / "ZARN" / "project.prj.SCH");
        ASSERT_FALSE(copy_.empty());
        ASSERT_FALSE(report_.empty());
        view_ = userView(copy_);
    }

    // The copy with every pattern switched on, as a user does it, fed back
    // through the pipeline: its schedule rows in the deck's lines.
    std::vector<std::string> switchedOnSchedule() {
        const fs::path on = dir_.file("on");
        fs::create_directories(on);
        test::writeText(on / "relax.f", switchedOn(copy_));
        runZarn(on, {"-full", "-pio", "-Pp1"});
        switchedOnCopy_ = test::readText(on / "ZARN" / "relax.f.PRG");
        return scheduleRows(test::readText(on / "ZARN" / "project.prj.SCH"), &view_.original);
    }

    test::TempDir dir_;
    const fs::path first_ = dir_.file("first");
    std::string copy_;
    std::string report_;
    UserView view_;
    std::string switchedOnCopy_;
};

TEST_F(PragmaRoundTrip, CopyIsTheUsersFileWithPatternsAndFeedsBackToTheSameSchedule) {
    // Only .PRG files and the reports: no program, no project lists.
    EXPECT_FALSE(fs::exists(first_ / "ZARN" / "master.prj"));
    EXPECT_FALSE(fs::exists(first_ / "ZARN" / "Makefile.cfg"));

    // Every line of the user's file, comments between and around the units
    // and sequence fields included, in its order; nothing else but patterns.
    EXPECT_EQ(joined(view_.lines), test::readText(kDeck));
    EXPECT_NE(copy_.find("holds ZARN)             QZARN032\n"), std::string::npos);

    // The two loops placed on workers carry their PARDO pattern right after
    // their DO line; the main program's level is not one run of statements
    // and the other chosen level keeps its work on the master: no PARBEGIN.
    const std::vector<std::string> lines = linesOf(copy_);
    std::vector<std::string> pardos;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!lines[i].starts_with("C ZARN PARDO")) continue;
        std::size_t doLine = i;
        while (doLine > 0 && !lines[doLine].starts_with("      DO ")) --doLine;
        pardos.push_back(lines[doLine].substr(0, 24) + "> " + lines[i]);
        EXPECT_EQ(lines[i - 1], "C **** ZARN splits the PARDO statement onto 7 parts                      zarn");
    }
    EXPECT_EQ(pardos, (std::vector<std::string>{
                          "      DO 10 I = 1, N    > C ZARN PARDO REPEATED(400) IN = {}  OUT = {k, a(i)}  ",
                          "      DO 40 I = 1, N    > C ZARN PARDO REPEATED(400) IN = {a(i)}  OUT = {k, t(i)}  ",
                      }));
    EXPECT_EQ(copy_.find("PARBEGIN"), std::string::npos);

    // Fed back unchanged: the same schedule row for row, and a copy with the
    // same patterns in the same places (the earlier ones are not doubled).
    const fs::path again = dir_.file("again");
    fs::create_directories(again);
    test::writeText(again / "relax.f", copy_);
    runZarn(again, {"-full", "-pio", "-Pp1"});
    EXPECT_EQ(scheduleRows(test::readText(again / "ZARN" / "project.prj.SCH"), &view_.original),
              scheduleRows(report_));
    auto withoutPlaces = [](const std::string& text) {
        std::vector<std::string> kept;
        for (const std::string& line : linesOf(text))
            if (!line.starts_with("C **** Line ")) kept.push_back(line);
        return kept;
    };
    EXPECT_EQ(withoutPlaces(test::readText(again / "ZARN" / "relax.f.PRG")), withoutPlaces(copy_));
}

TEST_F(PragmaRoundTrip, SwitchedOnPatternsAreTheUsersPardosAndStayInTheNextCopy) {
    const std::vector<std::string> userRows = switchedOnSchedule();
    for (const char* loop : {"*main | 15 | userParDo", "smooth | 44 | userParDo"})
        EXPECT_NE(joined(userRows).find(loop), std::string::npos) << loop << "\n" << joined(userRows);
    // The main program's loop runs split on workers as before.
    const std::vector<std::string> rows = scheduleRows(report_);
    auto decided = [](const std::vector<std::string>& all, const std::string& prefix) {
        for (const std::string& row : all)
            if (row.starts_with(prefix)) return decision(row);
        return std::string("none");
    };
    EXPECT_EQ(decided(userRows, "*main | 15 |"), decided(rows, "*main | 15 |"));
    // The user's pragmas are the user's lines now: the next copy keeps them.
    EXPECT_NE(switchedOnCopy_.find("      DO 40 I = 1, N"), std::string::npos);
    std::size_t pragmas = 0;
    for (const std::string& line : linesOf(switchedOnCopy_)) pragmas += line.starts_with("C$ZARN PARDO") ? 1 : 0;
    EXPECT_EQ(pragmas, 2u) << switchedOnCopy_;
}

// Every level of the switched-on copy decided as in the original run: the
// level holding SMOOTH's user PARDO stays parallel, and the caller's level
// (DO 20 with CALL SMOOTH) sequential, though scheduled alone it would gain.
TEST_F(PragmaRoundTrip, SwitchedOnPatternsGiveTheOriginalSchedule) {
    const std::vector<std::string> userRows = switchedOnSchedule();
    const std::vector<std::string> rows = scheduleRows(report_);
    ASSERT_EQ(userRows.size(), rows.size()) << joined(userRows);
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(decision(userRows[i]), decision(rows[i])) << userRows[i];
}

TEST(PragmaCopies, ExtendedFramedPatternsOfTheHeaviestLevelsOnly) {
    test::TempDir dir;
    fs::copy_file(kDeck, dir.file("relax.f"));
    // The two heaviest levels: the main program's second sweep with the call
    // (one run of two statements), and SMOOTH's loop.
    runZarn(dir.path(), {"-pioef", "-Pn2"});
    const std::string copy = test::readText(dir.file("ZARN/relax.f.PRG"));
    std::vector<std::string> shown;
    for (const std::string& line : linesOf(copy)) {
        if (line.starts_with("C ZARN ") || line.starts_with("      DO ") || line.starts_with("      CALL ") ||
            line.starts_with("C---"))
            shown.push_back(line.substr(0, std::min<std::size_t>(line.find_last_not_of(' ', 59) + 1, 60)));
    }
    const std::string rule = std::string("C") + std::string(59, '-');
    EXPECT_EQ(shown, (std::vector<std::string>{
                         "      DO 10 I = 1, N",
                         rule,
                         "C ZARN PARBEGIN",
                         rule,
                         rule,
                         "C ZARN DATA IN = {}  OUT = {i, k, b(1: n)}",
                         rule,
                         "      DO 20 I = 1, N",
                         rule,
                         "C ZARN PARDO REPEATED(400) IN = {}  OUT = {k, b(i)}",
                         rule,
                         rule,
                         "C ZARN DATA IN = {a(1: 400)}  OUT = {a(1: 400)}",
                         rule,
                         "      CALL SMOOTH(A, N)",
                         rule,
                         "C ZARN PAREND",
                         rule,
                         "      DO 30 I = 1, N",
                         rule,
                         "C ZARN DATA IN = {n, a(1: n)}  OUT = {i, k, t(1: n)}",
                         rule,
                         "      DO 40 I = 1, N",
                         rule,
                         "C ZARN PARDO REPEATED(400) IN = {a(i)}  OUT = {k, t(i)}",
                         rule,
                         "      DO 50 I = 1, N",
                     }));
    // Both ends of the group list its statements by their lines in relax.f.
    EXPECT_NE(copy.find("C ZARN PARBEGIN\nC **** for parallel statements:"), std::string::npos);
    EXPECT_NE(copy.find("C      1) start 17    - end 22                                           zarn\n"
                        "C      2) start 23    - end 23                                           zarn\n"),
              std::string::npos);
}

// A squeezed text: blanks and line ends out, letters lower-cased.
std::string squeezed(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '\n') out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A loop whose pattern runs over three lines, the second of them starting
// inside the IN field. Fed back as it is, the copy comes back the same.
// Switched on as the help says and built in the FLOW model, the loop is the
// user's PARDO with every item of the pattern's fields, and the parallel
// program prints the sequential answers (an input left out of IN is never
// sent to the workers, which then compute with what they hold).
TEST(PragmaCopies, APatternOverSeveralLinesSwitchedOnIsTakenWhole) {
    ASSERT_FALSE(test::findProgram("gfortran").empty()) << "gfortran is not installed";
    test::TempDir dir;
    const fs::path first = dir.file("first");
    const fs::path on = dir.file("on");
    fs::create_directories(first);
    fs::create_directories(on);
    fs::copy_file(kWide, first / "wide.f");
    // The heaviest level alone: the sweep DO 20, whose patterns list every
    // array of the program.
    runZarn(first, {"-pioe", "-Pn1"}, "wide.f");
    const std::vector<std::string> lines = linesOf(test::readText(first / "ZARN" / "wide.f.PRG"));

    // The loop's pattern: its "C ZARN PARDO" line and the plain comment
    // lines below it. Each but the last ends with a backslash, the pragma
    // reader's continuation mark.
    std::vector<std::string> pattern;
    for (std::size_t i = 0; i < lines.size() && pattern.empty(); ++i) {
        if (!lines[i].starts_with("C ZARN PARDO")) continue;
        pattern.push_back(lines[i]);
        auto plainComment = [](const std::string& line) {
            const bool tagged = line.size() == 77 && line.ends_with("zarn");
            return line.starts_with("C ") && !line.starts_with("C ZARN") && !tagged;
        };
        for (std::size_t j = i + 1; j < lines.size() && plainComment(lines[j]); ++j) pattern.push_back(lines[j]);
    }
    ASSERT_GE(pattern.size(), 3u) << joined(lines);
    std::string fields;
    for (std::size_t k = 0; k < pattern.size(); ++k) {
        const std::string& line = pattern[k];
        EXPECT_EQ(line.ends_with("\\"), k + 1 < pattern.size()) << line;
        fields += line.substr(1, line.ends_with("\\") ? line.size() - 2 : std::string::npos);
    }
    fields = squeezed(fields);
    ASSERT_TRUE(fields.starts_with("zarnpardorepeated(400)in={")) << fields;
    fields.erase(0, fields.find("in={"));

    // Left as it is and fed back, the copy comes back with the same lines
    // (the places named aside): the lines a pattern goes on in are the
    // generator's, not copied as the user's comments beside the new ones.
    const fs::path again = dir.file("again");
    fs::create_directories(again);
    test::writeText(again / "wide.f", joined(lines));
    runZarn(again, {"-pioe", "-Pn1"}, "wide.f");
    auto withoutPlaces = [](const std::vector<std::string>& all) {
        std::vector<std::string> kept;
        for (const std::string& line : all)
            if (!line.starts_with("C **** Line ")) kept.push_back(line);
        return kept;
    };
    EXPECT_EQ(withoutPlaces(linesOf(test::readText(again / "ZARN" / "wide.f.PRG"))), withoutPlaces(lines));

    test::writeText(on / "wide.f", switchedOn(joined(lines)));
    runZarn(on, {"-2sf"}, "wide.f");
    // The report lists the user's PARDO with the fields it was given.
    const std::string report = test::readText(on / "ZARN" / "project.prj.PAR");
    const std::string heading = "USER PARELLELIZED DO LOOP BODY\n";
    const std::size_t body = report.find(heading);
    ASSERT_NE(body, std::string::npos) << report;
    const std::size_t end = report.find("- - -", body);
    EXPECT_EQ(squeezed(report.substr(body + heading.size(), end - body - heading.size())), fields) << report;

    const fs::path sequential = dir.file("sequential");
    fs::create_directories(sequential);
    ASSERT_EQ(test::runProgram({test::findProgram("gfortran"), "-O", "-o", "wide", kWide.string()},
                               dir.file("gfortran.log"), sequential.string(), kDeadline),
              0)
        << dir.read("gfortran.log");
    ASSERT_EQ(test::runProgram({(sequential / "wide").string()}, dir.file("sequential.out"), sequential.string(),
                               kDeadline),
              0);
    const fs::path target = on / "ZARN";
    ASSERT_EQ(test::runProgram({test::findProgram("make")}, dir.file("make.log"), target.string(), kDeadline), 0)
        << dir.read("make.log");
    EXPECT_EQ(test::runProgram({(target / "LOAD").string(), "3"}, dir.file("parallel.out"), target.string(),
                               kDeadline),
              0);
    EXPECT_EQ(dir.read("parallel.out"), dir.read("sequential.out"));
}

// The STOP of the main program carries a sequence field: the MASTER's stop
// takes the statement alone, not column 73.
TEST(PragmaCopies, SequenceFieldStaysOutOfTheStopCode) {
    test::TempDir dir;
    fs::copy_file(kDeck, dir.file("relax.f"));
    runZarn(dir.path(), {});
    const std::string master = test::readText(dir.file("ZARN/master00.f"));
    EXPECT_NE(master.find("      call zarn_stop_2( zarn_n, 0 )\n"), std::string::npos) << master;
}

// A loop the user's PARDO makes parallel over a scalar recurrence and an
// array recurrence: with -cb the copy explains the loop with the analysis'
// notes, each finding with the warning printed for it, and no byte of the
// notes' own coding reaches the file the user keeps and edits.
TEST(PragmaCopies, TheNotesOfAUserPardoAreWordsInTheCopy) {
    test::TempDir dir;
    dir.write("gs.f", test::userPardoOverRecurrences());
    runZarn(dir.path(), {"-cb", "-pio"}, "gs.f");
    const std::string copy = test::readText(dir.file("ZARN/gs.f.PRG"));
    ASSERT_TRUE(test::hasNoControlBytes(copy));
    EXPECT_NE(copy.find("Possibly recursive variable: 'c' (warning 3405)"), std::string::npos) << copy;
    EXPECT_NE(copy.find("Possible recursion in array 'u' (warning 3406)"), std::string::npos) << copy;
}

}  // namespace
}  // namespace zarn
