// Test support for whole runs of zarn.dan: a project written into a scratch
// directory, the real zarn.san and zarn.dan run on it as the driver runs
// them, and the data-usage files decoded through the format library.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dan/program/messages.h"
#include "dan/program/options.h"
#include "dan/program/run.h"
#include "san/tests/support.h"
#include "zivid/nfile.h"

namespace zarn::test {

inline std::string danProgram() { return std::string(ZARN_TREE_DIR) + "/zarn.dan"; }
inline std::string defaultProfile() { return std::string(ZARN_TREE_DIR) + "/fun.std/Generic/f77"; }

inline std::vector<std::uint8_t> readBytes(const fs::path& path) {
    std::string text = readText(path);
    return {text.begin(), text.end()};
}

// A project in a scratch directory: sources in `dir`, the database in `db`.
class DanProject {
public:
    DanProject() : dir_(scratch_.path() / "src"), db_(scratch_.path() / "db") {
        fs::create_directories(dir_);
        fs::create_directories(db_);
    }

    const fs::path& dir() const { return dir_; }
    const fs::path& db() const { return db_; }

    void write(const std::string& name, const std::string& text) { writeText(dir_ / name, text); }

    // zarn.san over the given sources (all .f files of dir() when empty),
    // started as the driver starts it.
    RunResult san(std::vector<std::string> sources = {}) {
        if (sources.empty()) sources = projectInputs(dir_);
        std::string list;
        for (const auto& s : sources) list += (dir_ / s).string() + "\n";
        writeText(db_ / "project.prj", list);
        return runIn(dir_, {sanProgram(), "&" + (db_ / "project.prj").string(), "-m" + db_.string(),
                            "-tg" + db_.string(), "-FS" + defaultProfile(), "-cont19", "-f"});
    }

    // zarn.dan with the driver's arguments and any extra switches.
    RunResult dan(const std::vector<std::string>& extra = {}) {
        std::vector<std::string> argv{danProgram(), "&" + (db_ / "project.prj").string(), "-m" + db_.string(),
                                      "-tg" + db_.string(), "-f", "-FS" + defaultProfile()};
        argv.insert(argv.end(), extra.begin(), extra.end());
        return runIn(dir_, argv);
    }

    // Both stages; a failing zarn.san fails the test.
    RunResult both(const std::vector<std::string>& extra = {}) {
        RunResult s = san();
        EXPECT_EQ(s.status, 0) << s.output;
        return dan(extra);
    }

    std::vector<std::uint8_t> file(const std::string& name) const { return readBytes(db_ / name); }
    bool has(const std::string& name) const { return fs::exists(db_ / name); }

    // The module number of a unit from 0.gn.
    int module(const std::string& name) const {
        std::vector<std::string> lines;
        std::istringstream in(readText(db_ / "0.gn"));
        int n = 0;
        for (std::string line; std::getline(in, line); ++n)
            if (line == name) return n;
        ADD_FAILURE() << "no global " << name;
        return -1;
    }
    int globals() const {
        std::istringstream in(readText(db_ / "0.gn"));
        int n = 0;
        for (std::string line; std::getline(in, line);) ++n;
        return n;
    }

private:
    Scratch scratch_;
    fs::path dir_;
    fs::path db_;
};

// zarn.dan in this process, so that a test can set the free-memory probe or
// act between the passes; `between` runs after pass 1.
inline void runInProcess(const fs::path& db, std::function<long()> probe, std::vector<std::string> extra = {},
                         const std::function<void()>& between = {}) {
    name_of_me = 3;
    dava_use = 0;
    dan::registerDanMessages();
    std::vector<std::string> args{danProgram(), "-m" + db.string(), "-f", "-FS" + defaultProfile()};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    dan::Dan d;
    d.opt = dan::scanOptions(static_cast<int>(argv.size()), argv.data());
    d.memoryProbe = std::move(probe);
    dan::Dan_startRun(d, static_cast<int>(argv.size()), argv.data());
    dan::Dan_pass1(d);
    if (between) between();
    dan::Dan_pass2(d);
    dan::Dan_endRun(d);
}

}  // namespace zarn::test
