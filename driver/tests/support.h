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
// and the stub program under every stage name, or with `realSyntaxAnalysis`
// the real zarn.san and stubs for the later stages. Returns false when the
// real tree's profile configuration is missing.
bool makeInstallation(const std::string& dir, bool realSyntaxAnalysis = false);

// The syntax analysis built into the real installation tree.
std::string syntaxProgram();

struct RunResult {
    int status = 0;  // exit status as the program returned it (-1, -6, ...), or 1000 + signal
    std::string out;
    std::string err;
};

using Environment = std::map<std::string, std::optional<std::string>>;

// Runs `program` with `args` in `cwd`; `env` entries are set (an empty
// optional unsets the variable) on top of the test's own environment.
RunResult runProgram(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                     const Environment& env);

// The harsher conditions a program can be run under.
struct Conditions {
    Environment env;
    long fileSizeLimit = -1;  // bytes (RLIMIT_FSIZE); -1 = none
    // A file system of this many bytes mounted on `smallDisk` for the child
    // alone (a private mount namespace); 0 = none.
    long smallDiskBytes = 0;
    std::string smallDisk;
    // Traced: the system calls that change files (writes, renames, removals,
    // syncs, truncations, creations) are counted; with
    // killAtChange > 0 the program is killed with SIGKILL just before it makes
    // that one.
    bool traced = false;
    long killAtChange = 0;
};

// As runProgram under `conditions`; nothing when the system refuses what they
// need (a mount namespace, tracing): the caller skips. A traced run gives the
// system call number of each change it counted, in order, in `changes`.
std::optional<RunResult> runProgramUnder(const std::string& program, const std::vector<std::string>& args,
                                         const std::string& cwd, const Conditions& conditions,
                                         std::vector<long>* changes = nullptr);

// Path -> checksum of every regular file below `root` (links not followed).
std::map<std::string, std::string> checksums(const std::string& root);

// The driver built into the real installation tree.
std::string driverProgram();

// One start of a stub stage, as recorded in its log.
struct StubCall {
    std::string program;
    std::vector<std::string> argv;
};
std::vector<StubCall> readStubLog(const std::string& path);

}  // namespace zarn::test
