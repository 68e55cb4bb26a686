// Helpers of the driver tests: temporary directories, a test installation
// with stub stage programs, and running the real `zarn` program.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zarn::test {

// A fresh directory under the system's temporary directory, removed at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

void writeFile(const std::string& path, const std::string& text);
std::string readFile(const std::string& path);
bool exists(const std::string& path);

// The stage programs that a stub stands in for.
extern const char* const kStagePrograms[7];

// An installation in `dir`: the real tree's fun.std and config/ (when built)
// and the stub program under every stage name. Returns false when the real
// tree's profile configuration is missing.
bool makeInstallation(const std::string& dir);

struct RunResult {
    int status = 0;  // exit status as the program returned it (-1, -6, ...), or 1000 + signal
    std::string out;
    std::string err;
};

// Runs `program` with `args` in `cwd`; `env` entries are set (an empty
// optional unsets the variable) on top of the test's own environment.
RunResult runProgram(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                     const std::map<std::string, std::optional<std::string>>& env);

// The driver built into the real installation tree.
std::string driverProgram();

// One start of a stub stage, as recorded in its log.
struct StubCall {
    std::string program;
    std::vector<std::string> argv;
};
std::vector<StubCall> readStubLog(const std::string& path);

}  // namespace zarn::test
