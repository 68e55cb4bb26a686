// zarn.inf on schedule reports and listings laid out as the scheduler and the
// parallelism analysis write them: .INF goldens, the level count, the option
// errors and their exit statuses, a listing block the report lacks, a report
// whose file name is not its project's name, and the order of equal levels.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "informer/informer.h"
#include "testing/child.h"
#include "testing/files.h"
#include "testing/temp_dir.h"
#include "testing/profiles.h"

namespace zarn::informer {
namespace {

namespace fs = std::filesystem;

const fs::path kData = fs::path(ZARN_SOURCE_DIR) / "informer/tests/data";

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Outcome {
    int status = -1;
    std::string output;  // stdout and stderr together
};

class InformerTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("zarn_inf_" + std::to_string(::getpid()) + "_" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Copies the named fixture reports into the work directory.
    void copyFixture(const std::string& project, const std::string& as = {}) {
        const std::string name = as.empty() ? project : as;
        fs::copy_file(kData / project / (project + ".SCH"), dir_ / (name + ".SCH"));
        fs::copy_file(kData / project / (project + ".PAR"), dir_ / (project + ".PAR"));
    }

    Outcome run(std::vector<std::string> words) {
        words.insert(words.begin(), std::string(ZARN_TREE_DIR) + "/zarn.inf");
        const fs::path log = dir_.string() + ".log";
        Outcome result;
        result.status = test::runProgram(words, log.string(), dir_.string());
        result.output = readFile(log);
        fs::remove(log);
        return result;
    }

    // The titles of the level boxes of a report, in order.
    std::vector<std::string> levelTitles(const fs::path& report) {
        std::vector<std::string> titles;
        std::istringstream in(readFile(report));
        for (std::string line; std::getline(in, line);)
            if (line.starts_with("|  LEVEL of ")) titles.push_back(line);
        return titles;
    }

    fs::path dir_;
};

TEST_F(InformerTest, ReportsOfAFlowAndADynamicScheduleMatchTheirGoldens) {
    copyFixture("heat");
    copyFixture("small");
    Outcome r = run({"-p", dir_.string()});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(readFile(dir_ / "heat.INF"), readFile(kData / "heat/heat.INF"));
    EXPECT_EQ(readFile(dir_ / "small.INF"), readFile(kData / "small/small.INF"));
    // The listing's block at line 10 of totals.f has no row in the schedule
    // report: it is named and left out, and the rest of the report is written.
    EXPECT_NE(r.output.find("3825 : **Warning**: *.SCH file doesn't contain instruction 10"), std::string::npos)
        << r.output;
}

TEST_F(InformerTest, LevelCountAndTheTwoFormsOfEachOption) {
    copyFixture("heat");
    const std::vector<std::string> heaviestThree = {
        "|  LEVEL of 100.0% program time. MODULE HEAT  |",
        "|  LEVEL of 95.0% program time. MODULE HEAT  |",
        "|  LEVEL of 50.0% program time. MODULE SWEEP  |",
    };
    struct Case {
        std::vector<std::string> words;
        std::size_t levels;
    };
    const std::string p = dir_.string();
    for (const Case& c : std::vector<Case>{{{"-n", "3", "-p", p}, 3},
                                           {{"-n3", "-p" + p}, 3},
                                           {{"-p", p, "-n", "0"}, 0},
                                           {{"-p", p}, 8}}) {
        fs::remove(dir_ / "heat.INF");
        Outcome r = run(c.words);
        ASSERT_EQ(r.status, 0) << r.output;
        std::vector<std::string> titles = levelTitles(dir_ / "heat.INF");
        ASSERT_EQ(titles.size(), c.levels) << c.words[0];
        for (std::size_t i = 0; i < titles.size() && i < heaviestThree.size(); ++i)
            EXPECT_EQ(titles[i], heaviestThree[i]);
    }
    // With no level the report is the title box and the head of the schedule.
    Outcome r = run({"-p", p, "-n", "0"});
    const std::string report = readFile(dir_ / "heat.INF");
    EXPECT_NE(report.find("The heaviest 0 blocks"), std::string::npos);
    EXPECT_NE(report.find("speedup: +2.500"), std::string::npos);
    EXPECT_EQ(report.find("Line   Type"), std::string::npos);
}

TEST_F(InformerTest, OptionErrorsAndRequests) {
    struct Case {
        std::vector<std::string> words;
        int status;
        const char* output;
    };
    for (const Case& c : std::vector<Case>{
             {{"-x"}, 250, "1823 : **Error**: unknown option -x"},
             {{"report"}, 250, "1823 : **Error**: unknown option report"},
             {{"-n", "5", "-p"}, 250, "1824 : **Error**: illegal option format -p"},
             {{"-n", "many"}, 250, "1824 : **Error**: illegal option format -n many"},
             {{"-h"}, 0, "Usage: zarn.inf [<options>]\nAvailable options:\n    -? or h   = for help\n"},
             {{"-MessageList"}, 0, "\n3825 : *.SCH file doesn't contain instruction %ld.\n"},
         }) {
        Outcome r = run(c.words);
        EXPECT_EQ(r.status, c.status) << c.words[0];
        EXPECT_NE(r.output.find(c.output), std::string::npos) << r.output;
    }
}

TEST_F(InformerTest, EmptyDirectoryWritesNothing) {
    Outcome r = run({"-p", dir_.string()});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(fs::is_empty(dir_));
    EXPECT_EQ(run({"-p", (dir_ / "missing").string()}).status, 250);
}

TEST_F(InformerTest, ReportIsReadFromTheFileOfTheListing) {
    // The file's name differs from the project named inside it: the report is
    // still read from that file, and the outputs carry the project's name.
    copyFixture("heat", "monday");
    Outcome r = run({"-p", dir_.string()});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(readFile(dir_ / "heat.INF"), readFile(kData / "heat/heat.INF"));
}

TEST_F(InformerTest, MissingListingEndsTheRunWithoutAnEmptiedReport) {
    copyFixture("heat");
    fs::remove(dir_ / "heat.PAR");
    Outcome r = run({"-p", dir_.string()});
    EXPECT_EQ(r.status, 250);
    EXPECT_NE(r.output.find("Unable to open file"), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(dir_ / "heat.INF"));
}

// The driver with -full on a program of our own, every stage run: the
// report written after the real scheduler and parallelism analysis. The run's
// date, time and directory are the only parts left out of the golden, which
// holds in a short directory and in one whose name pushes the listing's
// "<file>:  LINE: <n>" lines far past column 73 (the report found none of its
// blocks when the listing broke those lines).
TEST(InformerRun, ReportOfARealFullRunMatchesItsGolden) {
    test::TempDir temp;
    const fs::path top = temp.path();
    for (const fs::path& dir_ : {top, top / "ReportOfARealFullRunInADirectoryWhoseNameIsLongerThanAListingLine"}) {
        fs::create_directories(dir_);
        const fs::path program = fs::path(ZARN_SOURCE_DIR) / "gen/tests/pragma/relax.f";
        fs::copy_file(program, dir_ / "relax.f");
        ::setenv("ZARN", ZARN_TREE_DIR, 1);
        ::setenv("HOME", dir_.c_str(), 1);
        const fs::path log = dir_ / "zarn.log";
        ASSERT_EQ(
            test::runProgram({std::string(ZARN_TREE_DIR) + "/zarn", "-FS" + test::profileWithoutJobStart(), "-full",
                              "relax.f"},
                             log.string(), dir_.string()),
            0)
            << readFile(log);
        std::string report;
        std::istringstream in(readFile(dir_ / "ZARN" / "project.prj.INF"));
        for (std::string line; std::getline(in, line);) {
            const std::string words = line.substr(std::min(line.size(), line.find_first_not_of(' ')));
            if (words.starts_with("date: ") || words.starts_with("time: ")) continue;
            // The file banner's frame is as wide as the directory's name.
            if (!words.empty() && words.find_first_not_of("#=") == std::string::npos) continue;
            for (std::size_t at; (at = line.find(dir_.string())) != std::string::npos;)
                line.replace(at, dir_.string().size(), "<dir>");
            if (line.starts_with("File # ")) line = line.substr(0, line.find(" # ", 7) + 2);
            report += line + "\n";
        }
        SCOPED_TRACE(dir_.string());
        test::expectGolden(report, kData / "run" / "relax.INF");
    }
}

TEST(InformerLevels, HeavierFirstAndEqualTimesInReadingOrder) {
    // Times in reading order, and the reading indices in the expected order.
    struct Case {
        std::vector<double> times;
        std::vector<long> order;
    };
    for (const Case& c : std::vector<Case>{
             {{1, 1}, {0, 1}},        // the second equal level follows the first
             {{1, 1, 1}, {2, 0, 1}},  // a third equal one goes before both
             {{1, 3, 2}, {1, 2, 0}},
             {{3, 1, 2, 2}, {0, 3, 2, 1}},
         }) {
        std::vector<std::unique_ptr<Lev>> levs;
        for (std::size_t i = 0; i < c.times.size(); ++i) {
            auto lev = std::make_unique<Lev>();
            lev->time = c.times[i];
            lev->start = static_cast<long>(i);
            insertLevel(levs, std::move(lev));
        }
        std::vector<long> order;
        for (const auto& lev : levs) order.push_back(lev->start);
        EXPECT_EQ(order, c.order);
    }
}

}  // namespace
}  // namespace zarn::informer
