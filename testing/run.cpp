// Programs run from tests with their output captured, and under harsher
// conditions: an environment of their own, a file-size limit, a small private
// disk, traced system calls with a kill at a chosen file change, and a
// test's own step at each program a run starts.
#include "testing/run.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>

#include "testing/files.h"
#include "testing/temp_dir.h"

namespace zarn::test {

namespace {

// Exit status of a child that could not be set up as asked.
constexpr int kSetupRefused = 119;

void enterEnvironment(const Environment& env) {
    for (const auto& [name, value] : env) {
        if (value) {
            setenv(name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }
}

// In the child: namespaces of its own (`flags` as for unshare). As root
// directly; otherwise inside a user namespace of its own, in which the
// account is root when `accountAsRoot` (to mount a file system), else
// itself. A mount namespace is made private from the start.
bool enterNamespaces(int flags, bool accountAsRoot) {
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (unshare(flags) != 0) {
        if (unshare(CLONE_NEWUSER | flags) != 0) return false;
        auto put = [](const char* path, const std::string& text) {
            const int fd = open(path, O_WRONLY);
            const bool ok = fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
            if (fd >= 0) close(fd);
            return ok;
        };
        const std::string inUid = accountAsRoot ? "0" : std::to_string(uid);
        const std::string inGid = accountAsRoot ? "0" : std::to_string(gid);
        if (!put("/proc/self/setgroups", "deny") || !put("/proc/self/uid_map", inUid + " " + std::to_string(uid) + " 1") ||
            !put("/proc/self/gid_map", inGid + " " + std::to_string(gid) + " 1")) {
            return false;
        }
    }
    return (flags & CLONE_NEWNS) == 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}


bool changesFiles(long number) {
    switch (number) {
    case SYS_write: case SYS_pwrite64: case SYS_writev: case SYS_pwritev: case SYS_rename: case SYS_renameat:
    case SYS_renameat2: case SYS_unlink: case SYS_unlinkat: case SYS_fsync: case SYS_fdatasync:
    case SYS_ftruncate: case SYS_truncate: case SYS_mkdir: case SYS_mkdirat: case SYS_creat:
        return true;
    default:
        return false;
    }
}

// Steps a traced child from system call to system call until it ends.
int traceChild(pid_t child, long killAt, std::vector<long>& changes) {
    int status = 0;
    waitpid(child, &status, 0);  // stopped by its own SIGSTOP
    ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    int pending = 0;
    for (;;) {
        if (ptrace(PTRACE_SYSCALL, child, nullptr, reinterpret_cast<void*>(static_cast<long>(pending))) != 0) break;
        pending = 0;
        if (waitpid(child, &status, 0) < 0 || WIFEXITED(status) || WIFSIGNALED(status)) break;
        if (!WIFSTOPPED(status)) continue;
        if (WSTOPSIG(status) == SIGTRAP) continue;  // the stop at exec
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            pending = WSTOPSIG(status);  // a signal of its own: deliver it
            continue;
        }
        __ptrace_syscall_info info {};
        if (ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof info, &info) <= 0) continue;
        if (info.op != PTRACE_SYSCALL_INFO_ENTRY || !changesFiles(static_cast<long>(info.entry.nr))) continue;
        changes.push_back(static_cast<long>(info.entry.nr));
        if (static_cast<long>(changes.size()) == killAt) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            break;
        }
    }
    return status;
}

// Follows a traced child and every process it starts until all have ended,
// calling `atStart` at each exec; the child's own wait status.
int followStarts(pid_t child, const std::function<void(const std::string&)>& atStart) {
    int status = 0;
    waitpid(child, &status, 0);  // stopped by its own SIGSTOP
    ptrace(PTRACE_SETOPTIONS, child, nullptr,
           PTRACE_O_TRACEFORK | PTRACE_O_TRACEVFORK | PTRACE_O_TRACECLONE | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL);
    ptrace(PTRACE_CONT, child, nullptr, nullptr);
    int childStatus = 0;
    for (;;) {
        const pid_t pid = waitpid(-1, &status, __WALL);
        if (pid < 0) {
            if (errno == EINTR) continue;
            break;  // no process left
        }
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            if (pid == child) childStatus = status;
            continue;
        }
        if (!WIFSTOPPED(status)) continue;
        int deliver = 0;
        if ((status >> 16) == PTRACE_EVENT_EXEC) {
            char path[4096];
            const ssize_t length = readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), path, sizeof path - 1);
            atStart(std::string(path, length > 0 ? static_cast<std::size_t>(length) : 0));
        } else if ((status >> 16) == 0 && WSTOPSIG(status) != SIGSTOP && WSTOPSIG(status) != SIGTRAP) {
            deliver = WSTOPSIG(status);  // a signal of its own; a new process's first stop is not one
        }
        ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(deliver)));
    }
    return childStatus;
}

// Reads both pipes until the child has closed them.
void drainPipes(int out, int err, std::string& outText, std::string& errText) {
    pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
    std::string* texts[2] = {&outText, &errText};
    int open = 2;
    char buffer[4096];
    while (open > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int k = 0; k < 2; ++k) {
            if (fds[k].fd < 0 || fds[k].revents == 0) continue;
            const ssize_t n = read(fds[k].fd, buffer, sizeof buffer);
            if (n > 0) {
                texts[k]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[k].fd);
                fds[k].fd = -1;
                --open;
            }
        }
    }
}

// In the child: the memory limit. An address-space limit where the program
// is built plainly; under the address sanitizer, which reserves terabytes
// of address space, a limit on each single allocation instead.
bool limitMemory(long bytes) {
#if defined(ZARN_TESTING_SANITIZED)
    const char* old = std::getenv("ASAN_OPTIONS");
    std::string options = old != nullptr ? std::string(old) + ":" : std::string();
    options += "max_allocation_size_mb=" + std::to_string(std::max(1L, bytes >> 20));
    return setenv("ASAN_OPTIONS", options.c_str(), 1) == 0;
#else
    const rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
    return setrlimit(RLIMIT_AS, &limit) == 0;
#endif
}

}  // namespace

bool enterOwnNamespaces(int flags) { return enterNamespaces(flags, false); }

bool mountSmallDiskPrivately(const std::string& dir, long bytes) {
    if (!enterNamespaces(CLONE_NEWNS, true)) return false;
    // Writable by its owner alone, as a run requires of a directory it writes into.
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    return mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

bool mountFilesPrivately(const std::vector<MountedFile>& files) {
    if (!enterNamespaces(CLONE_NEWNS, false)) return false;
    for (const MountedFile& file : files) {
        if (mount(file.source.c_str(), file.at.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
    }
    return true;
}

bool memoryLimitCoversEverything() {
#if defined(ZARN_TESTING_SANITIZED)
    return false;
#else
    return true;
#endif
}

std::optional<RunResult> runProgramUnder(const std::string& program, const std::vector<std::string>& args,
                                         const std::string& cwd, const Conditions& conditions,
                                         std::vector<long>* changes) {
    TempDir outputs;
    const std::string outPath = outputs.file("stdout");
    const std::string errPath = outputs.file("stderr");
    std::vector<std::string> argvText{program};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : argvText) argv.push_back(arg.data());
    argv.push_back(nullptr);
    // Under a file-size limit the program's output goes through pipes, which
    // the limit does not reach; otherwise into files, which a traced child
    // can fill while the tracer is busy.
    const bool piped = conditions.fileSizeLimit >= 0;
    const bool followed = static_cast<bool>(conditions.atStart);
    // The tracer cannot drain the pipes.
    if (piped && (conditions.traced || followed)) return std::nullopt;
    if (conditions.traced && followed) return std::nullopt;
    int outPipe[2] = {-1, -1};
    int errPipe[2] = {-1, -1};
    if (piped && (pipe(outPipe) != 0 || pipe(errPipe) != 0)) return std::nullopt;
    std::fflush(nullptr);
    const auto started = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const int out = piped ? outPipe[1] : open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = piped ? errPipe[1] : open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(cwd.c_str()) != 0) _exit(120);
        if (piped) {
            for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) close(fd);
        }
        enterEnvironment(conditions.env);
        if (conditions.smallDiskBytes > 0 && !mountSmallDiskPrivately(conditions.smallDisk, conditions.smallDiskBytes)) {
            _exit(kSetupRefused);
        }
        if (!conditions.mounted.empty() && !mountFilesPrivately(conditions.mounted)) _exit(kSetupRefused);
        if (conditions.fileSizeLimit >= 0) {
            const rlimit limit{static_cast<rlim_t>(conditions.fileSizeLimit), static_cast<rlim_t>(conditions.fileSizeLimit)};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(kSetupRefused);
        }
        if (conditions.memoryLimit >= 0 && !limitMemory(conditions.memoryLimit)) _exit(kSetupRefused);
        if (conditions.traced || followed) {
            if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(kSetupRefused);
            raise(SIGSTOP);
        }
        execv(argv[0], argv.data());
        _exit(121);
    }
    int status = 0;
    rusage usage{};
    std::vector<long> counted;
    std::string pipedOut;
    std::string pipedErr;
    if (piped) {
        close(outPipe[1]);
        close(errPipe[1]);
        drainPipes(outPipe[0], errPipe[0], pipedOut, pipedErr);
    }
    if (conditions.traced) {
        status = traceChild(child, conditions.killAtChange, counted);
    } else if (followed) {
        status = followStarts(child, conditions.atStart);
    } else {
        wait4(child, &status, 0, &usage);
    }
    if (changes != nullptr) *changes = std::move(counted);
    if (WIFEXITED(status) && WEXITSTATUS(status) == kSetupRefused) return std::nullopt;
    RunResult result;
    result.status = WIFEXITED(status) ? static_cast<signed char>(WEXITSTATUS(status)) : 1000 + WTERMSIG(status);
    result.peakKilobytes = usage.ru_maxrss;
    result.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                        static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    result.out = piped ? pipedOut : readText(outPath);
    result.err = piped ? pipedErr : readText(errPath);
    return result;
}

RunResult runProgram(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                     const Environment& env) {
    Conditions conditions;
    conditions.env = env;
    return *runProgramUnder(program, args, cwd, conditions);
}

Conditions tracedConditions(Environment env) {
    Conditions conditions;
    conditions.traced = true;
    conditions.env = std::move(env);
    conditions.env["ASAN_OPTIONS"] = "detect_leaks=0";
    return conditions;
}

std::map<int, StageStart> stageStartsOf(const std::string& driverOut) {
    std::map<int, StageStart> starts;
    const std::regex line("STAGE \\[([0-9]+)\\] OPTIONS: \"([^ ]+) ([^\"]*) \"");
    for (auto it = std::sregex_iterator(driverOut.begin(), driverOut.end(), line); it != std::sregex_iterator(); ++it) {
        StageStart start{(*it)[2].str(), {}};
        std::istringstream words((*it)[3].str());
        for (std::string word; words >> word;) start.args.push_back(word);
        starts.emplace(std::stoi((*it)[1].str()), std::move(start));
    }
    return starts;
}

}  // namespace zarn::test
