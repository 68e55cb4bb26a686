// Programs run from tests with stdout and stderr captured apart and an
// environment of their own, and the harsher conditions a program can be run
// under to show that it loses nothing: a file-size limit, a small disk,
// a kill at a chosen file change.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zarn::test {

struct RunResult {
    int status = 0;  // exit status as the program returned it (-1, -6, ...), or 1000 + signal
    std::string out;
    std::string err;
    long peakKilobytes = 0;  // the child's largest resident set
    double seconds = 0;      // wall-clock time from start to end
    double cpuSeconds = 0;   // the child's processor time, user and system
};

using Environment = std::map<std::string, std::optional<std::string>>;

// Runs `program` with `args` in `cwd`; `env` entries are set (an empty
// optional unsets the variable) on top of the test's own environment.
RunResult runProgram(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                     const Environment& env);

// An existing file (`source`) standing at another name (`at`).
struct MountedFile {
    std::string source;
    std::string at;
};

// In a forked child only: gives the process namespaces of its own (`flags`
// as for unshare: CLONE_NEWNS, CLONE_NEWPID, ...), as root directly,
// otherwise inside a user namespace of its own that maps only the account,
// to itself. False when the system refuses them (errno says why).
bool enterOwnNamespaces(int flags);

// In a forked child only: a private mount namespace (as for
// Conditions::mounted) with each of `files` mounted at its name. False when
// the system refuses the namespace or a mount.
bool mountFilesPrivately(const std::vector<MountedFile>& files);

// In a forked child only: a file system of `bytes` mounted on `dir` for the
// child and the programs it starts alone (a private mount namespace, as for
// Conditions::smallDisk), writable by its owner alone. What the child does
// there goes with it when it ends. False when the system refuses the
// namespace or the mount (errno says why).
bool mountSmallDiskPrivately(const std::string& dir, long bytes);

// The harsher conditions a program can be run under.
struct Conditions {
    Environment env;
    long fileSizeLimit = -1;  // bytes (RLIMIT_FSIZE); -1 = none
    // Address space of the child (RLIMIT_AS); -1 = none. A sanitized build
    // reserves far more address space than it uses, so there the limit is
    // put on each single allocation instead (one that is larger fails as
    // out of memory) and the caller checks peakKilobytes.
    long memoryLimit = -1;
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
    // Existing files mounted over names for the child alone (a private
    // mount namespace), each over a file that must exist at its name:
    // what the test cannot make there itself, such as a device or a file of
    // another account without root. Run without root, the child is in a
    // user namespace of its own that maps only the account to itself, so a
    // file of root's, say /etc/passwd, is another account's there too (the
    // overflow account's, nobody's: a test run as nobody sees it as its own).
    std::vector<MountedFile> mounted;
    // Called each time the program, or a program it started, starts another
    // program (exec), with that program's path, while the one starting it
    // stands still: what a test does there happens at that exact point of
    // the run (after the driver has cleared its directories and before the
    // first stage reads a byte, say). The program and all it starts are
    // traced for it; the test process must have no other children meanwhile.
    // Not with `traced`.
    std::function<void(const std::string& program)> atStart;
};

// As runProgram under `conditions`; nothing when the program could not be
// started under them (the system refused a mount namespace or tracing, or
// the conditions cannot go together): the caller fails, saying which. Both
// are there on the machines the suite runs on, as root or not (user
// namespaces, tracing one's own child). A traced run gives the
// system call number of each change it counted, in order, in `changes`.
// True when Conditions::memoryLimit bounds all the memory of the child, not
// only each single allocation (a plain build, not a sanitized one).
bool memoryLimitCoversEverything();

std::optional<RunResult> runProgramUnder(const std::string& program, const std::vector<std::string>& args,
                                         const std::string& cwd, const Conditions& conditions,
                                         std::vector<long>* changes = nullptr);

// Conditions under which each file change of a run is counted
// (Conditions::traced), with `env` and the leak checker off, since it
// cannot run under a tracer.
Conditions tracedConditions(Environment env);

// A stage as a driver run with -debug4 says it started it, in a line
// 'STAGE [<n>] OPTIONS: "<program> <arguments> "' of its standard output:
// the program as the driver named it and its arguments word by word.
struct StageStart {
    std::string program;
    std::vector<std::string> args;
};
// The stages such a run started, by stage number, from its standard output.
std::map<int, StageStart> stageStartsOf(const std::string& driverOut);

}  // namespace zarn::test
