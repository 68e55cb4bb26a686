// Test support for whole runs of zarn.san: a scratch copy of a fixture
// project, the program started through the shared test support, and the
// database dumped as text by zarn_dbdump.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testing/child.h"
#include "testing/files.h"

namespace zarn::test {

namespace fs = std::filesystem;

inline fs::path projectsDir() { return fs::path(ZARN_SOURCE_DIR) / "san" / "tests" / "projects"; }
inline std::string sanProgram() { return std::string(ZARN_TREE_DIR) + "/zarn.san"; }
inline std::string dumpProgram() { return std::string(ZARN_BINARY_DIR) + "/formats/zarn_dbdump"; }
inline std::string testProfile() { return (projectsDir() / "profile.txt").string(); }

// The inputs of a fixture project: the words of its file `args`, or else
// its .f files in name order.
inline std::vector<std::string> projectInputs(const fs::path& dir) {
    std::vector<std::string> args;
    if (fs::exists(dir / "args")) {
        std::istringstream in(readText(dir / "args"));
        for (std::string a; in >> a;) args.push_back(a);
        return args;
    }
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().extension() == ".f") args.push_back(entry.path().filename().string());
    std::sort(args.begin(), args.end());
    return args;
}

struct RunResult {
    int status = -1;       // exit status as the shell sees it (0..255)
    std::string output;    // stdout and stderr together
};

// Runs a program in `cwd` with the environment of the test.
inline RunResult runIn(const fs::path& cwd, const std::vector<std::string>& argv) {
    fs::path capture = cwd / ".output";
    RunResult result;
    result.status = runProgram(argv, capture.string(), cwd.string());
    result.output = readText(capture);
    fs::remove(capture);
    return result;
}

// The status a program's exit(code) shows to its parent.
inline int exitCode(int code) { return code & 0xFF; }

// A scratch directory per test, removed afterwards.
class Scratch {
public:
    Scratch() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name)
            if (c == '/') c = '_';
        path_ = fs::temp_directory_path() / ("zarn_out_" + name + "_" + std::to_string(::getpid()));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~Scratch() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// zarn.san over the inputs, database in `db` (created), the test profile.
inline RunResult runSan(const fs::path& cwd, const fs::path& db, std::vector<std::string> arguments) {
    fs::create_directories(db);
    std::vector<std::string> argv{sanProgram()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    argv.push_back("-m" + db.string());
    argv.push_back("-FS" + testProfile());
    return runIn(cwd, argv);
}

// The dumper runs where zarn.san ran, so that relative source names resolve.
inline RunResult dumpDatabase(const fs::path& cwd, const fs::path& db, bool check = false) {
    std::vector<std::string> argv{dumpProgram()};
    if (check) argv.push_back("--check");
    argv.push_back(db.string());
    return runIn(cwd, argv);
}

}  // namespace zarn::test
