// Test support for whole runs up to the scheduler: a project of one of the
// programs of tan/tests/programs copied into a scratch directory, the real
// zarn.san, zarn.dan and zarn.pan run on it as the driver runs them, then
// zarn.tan, and its reports read back. For schedules whose times a test sets
// itself, the data-usage files can come from the parallelism analysis's
// stand-in instead of zarn.dan.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "pan/tests/usage_fixture.h"
#include "san/tests/support.h"
#include "testing/profiles.h"

namespace zarn::test {

inline fs::path tanPrograms() { return fs::path(ZARN_SOURCE_DIR) / "tan" / "tests" / "programs"; }
// The profile of the schedules worked out by hand: round costs, a clock of
// one tick per microsecond and a network of known speed.
inline std::string tanTestProfile() { return (tanPrograms() / "profile.txt").string(); }
inline std::string installedProfile(const std::string& entry) { return std::string(ZARN_TREE_DIR) + "/fun.std/" + entry; }

class TanProject {
public:
    // The .f files of tan/tests/programs/<name>.
    explicit TanProject(const std::string& name) : TanProject(sourcesIn(tanPrograms() / name)) {}

    // The given source files.
    explicit TanProject(const std::vector<fs::path>& sources)
        : dir_(scratch_.path() / "src"), db_(scratch_.path() / "db"), tg_(scratch_.path() / "ZARN") {
        fs::create_directories(dir_);
        fs::create_directories(db_);
        fs::create_directories(tg_);
        // The stages find their installation as the driver makes them do.
        setenv("ZARN", ZARN_TREE_DIR, 1);
        std::string list;
        for (const fs::path& source : sources) {
            fs::copy_file(source, dir_ / source.filename());
            // Named relative to the project directory, where every stage
            // runs, so that reports name the sources as the user wrote them.
            list += source.filename().string() + "\n";
        }
        writeText(db_ / "project.prj", list);
    }

    const fs::path& src() const { return dir_; }
    const fs::path& db() const { return db_; }
    const fs::path& tg() const { return tg_; }
    void setProfile(const std::string& path) { profile_ = path; }

    // zarn.san, zarn.dan and zarn.pan with the driver's arguments; each must
    // succeed.
    void analyse(int np = 8) {
        const std::string prj = "&" + (db_ / "project.prj").string();
        const std::string m = "-m" + db_.string() + "/";
        const std::string tg = "-tg" + tg_.string();
        const std::string fsw = "-FS" + profile_;
        RunResult san = runIn(dir_, {program("zarn.san"), prj, m, tg, fsw, "-cont19", "-f"});
        ASSERT_EQ(san.status, 0) << san.output;
        RunResult dan = runIn(dir_, {program("zarn.dan"), prj, m, tg, fsw, "-f", "-nosubrg", "-op1"});
        ASSERT_EQ(dan.status, 0) << dan.output;
        parallelAnalysis(np);
    }

    // zarn.san, the data-usage files of the stand-in with the given times,
    // and zarn.pan.
    void analyseWithTimes(const UsageOptions& usage, int np = 8) {
        const std::string prj = "&" + (db_ / "project.prj").string();
        RunResult san = runIn(dir_, {program("zarn.san"), prj, "-m" + db_.string() + "/", "-tg" + tg_.string(),
                                     "-FS" + profile_, "-cont19", "-f"});
        ASSERT_EQ(san.status, 0) << san.output;
        writeUsageFiles(db_.string(), usage);
        parallelAnalysis(np);
    }

    void parallelAnalysis(int np) {
        const std::string prj = "&" + (db_ / "project.prj").string();
        const std::string m = "-m" + db_.string() + "/";
        const std::string tg = "-tg" + tg_.string();
        const std::string fsw = "-FS" + profile_;
        RunResult pan = runIn(dir_, {program("zarn.pan"), prj, m, tg, "-f", fsw, "-info", "-par", "-norw", "-op1",
                                     "-np" + std::to_string(np)});
        ASSERT_EQ(pan.status, 0) << pan.output;
    }

    // zarn.tan as the driver starts it, with extra switches.
    RunResult schedule(int np = 8, const std::vector<std::string>& extra = {}) {
        std::vector<std::string> argv{program("zarn.tan"), "&" + (db_ / "project.prj").string(),
                                      "-m" + db_.string() + "/", "-tg" + tg_.string(), "-FS" + profile_, "-f"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        argv.push_back("-np" + std::to_string(np));
        return runIn(dir_, argv);
    }

    std::string report(const std::string& extension) const { return readText(tg_ / ("project.prj" + extension)); }
    bool dbHas(const std::string& name) const { return fs::exists(db_ / name); }
    bool tgHas(const std::string& name) const { return fs::exists(tg_ / name); }

private:
    static std::string program(const char* name) { return std::string(ZARN_TREE_DIR) + "/" + name; }
    static std::vector<fs::path> sourcesIn(const fs::path& dir) {
        std::vector<fs::path> sources;
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path().extension() == ".f") sources.push_back(entry.path());
        return sources;
    }

    Scratch scratch_;
    fs::path dir_;
    fs::path db_;
    fs::path tg_;
    std::string profile_ = tanTestProfile();
};

inline bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A report with the date and time of its head replaced by fixed texts.
inline std::string withoutClock(const std::string& report) {
    std::string out = std::regex_replace(report, std::regex("date: [0-9/]+"), "date: MM/DD/YY");
    return std::regex_replace(out, std::regex("time: [0-9:]+"), "time: hh:mm:ss");
}

// The row of an instruction of a report by its line in the source file:
// for a DO loop the third of its three lines. Empty when there is none.
inline std::string reportRow(const std::string& report, int line) {
    std::istringstream in(report);
    std::string row;
    std::string begin = "      +-" + std::to_string(line) + " ";
    std::string plain = "        " + std::to_string(line) + " ";
    while (std::getline(in, row)) {
        if (row.rfind(plain, 0) == 0) return row;
        if (row.rfind(begin, 0) == 0) {
            std::getline(in, row);
            std::getline(in, row);
            return row;
        }
    }
    return {};
}

// The level line ("  Level::::...") above an instruction's row, found as
// reportRow finds the row. Empty when there is none.
inline std::string levelOfRow(const std::string& report, int line) {
    std::istringstream in(report);
    std::string row;
    std::string level;
    std::string begin = "      +-" + std::to_string(line) + " ";
    std::string plain = "        " + std::to_string(line) + " ";
    while (std::getline(in, row)) {
        if (row.rfind("  Level::", 0) == 0) level = row;
        if (row.rfind(plain, 0) == 0 || row.rfind(begin, 0) == 0) return level;
    }
    return {};
}

// A time of the report's head in seconds, by the words before its colon
// ("estimated  sequential time"); NaN when the line is missing.
inline double headTime(const std::string& report, const std::string& words) {
    std::size_t at = report.find(words + ": ");
    if (at == std::string::npos) return std::nan("");
    return std::strtod(report.c_str() + at + words.size() + 2, nullptr);
}

// The Result column of a row ("PAR" or "seq").
inline std::string resultOf(const std::string& row) { return row.size() >= 65 ? row.substr(62, 3) : std::string(); }

}  // namespace zarn::test
