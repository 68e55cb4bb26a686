// Test support for whole runs of zarn.pan: a Fortran project in a scratch
// directory, the real zarn.san over it, the data-usage files (from the
// stand-in until the data-usage stage is there), zarn.pan with the test
// profile, and text dumps of what it wrote.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pan/formats.h"
#include "pan/tests/usage_fixture.h"
#include "san/tests/out_support.h"

namespace zarn::test {

inline std::string panProgram() { return std::string(ZARN_TREE_DIR) + "/zarn.pan"; }
inline std::string panProfile() { return (fs::path(ZARN_SOURCE_DIR) / "pan" / "tests" / "profile.txt").string(); }

inline std::vector<std::uint8_t> readBytes(const fs::path& path) {
    std::string text = readText(path);
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// One project: its sources in `dir`, the database in dir/db, the listing in
// dir/out.
class PanProject {
public:
    explicit PanProject(const fs::path& dir) : dir_(dir) {}

    void source(const std::string& name, const std::string& text) {
        writeText(dir_ / name, text);
        files_.push_back(name);
    }
    // zarn.san and the data-usage files; false (with the output recorded)
    // when zarn.san fails. The project list names the sources relative to
    // the project directory, where every program runs, so that messages and
    // listings name them as the user wrote them.
    bool analyse(const UsageOptions& usage = {}) {
        fs::create_directories(db());
        fs::create_directories(out());
        std::string list;
        for (const auto& f : files_) list += f + "\n";
        writeText(db() / "project.prj", list);
        RunResult san = runIn(dir_, {sanProgram(), "&" + (db() / "project.prj").string(), "-m" + db().string(),
                                     "-FS" + panProfile(), "-f"});
        sanOutput = san.output;
        if (san.status != 0) return false;
        writeUsageFiles(db().string(), usage);
        return true;
    }
    RunResult pan(std::vector<std::string> extra = {}) {
        std::vector<std::string> argv{panProgram(), "&" + (db() / "project.prj").string(), "-m" + db().string(),
                                      "-tg" + out().string(), "-FS" + panProfile(), "-f"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        return runIn(dir_, argv);
    }
    fs::path db() const { return dir_ / "db"; }
    fs::path out() const { return dir_ / "out"; }
    std::string listing() const { return readText(out() / "project.prj.PAR"); }
    std::vector<std::uint8_t> file(const std::string& name) const { return readBytes(db() / name); }
    // The global name number of a module, from 0.gn.
    int module(const std::string& name) const {
        std::istringstream in(readText(db() / "0.gn"));
        int n = 0;
        for (std::string line; std::getline(in, line); ++n)
            if (line == name) return n;
        return -1;
    }
    std::string lpf(const std::string& m) const { return dumpLpfFile(file(std::to_string(module(m)) + ".lpf")); }
    std::string cal(const std::string& m) const { return dumpCallFile(file(std::to_string(module(m)) + ".cal")); }
    std::string txt(const std::string& m) const { return dumpPragTextFile(file(std::to_string(module(m)) + ".txt")); }
    std::string tm(const std::string& m) const { return dumpTimesFile(file(std::to_string(module(m)) + ".tm")); }
    std::string dtm(const std::string& m) const { return dumpTimesFile(file(std::to_string(module(m)) + ".dtm")); }

    std::string sanOutput;

private:
    fs::path dir_;
    std::vector<std::string> files_;
};

}  // namespace zarn::test
