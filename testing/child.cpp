// Forked children of tests and programs started from tests.
#include "testing/child.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace zarn::test {

namespace {

// A child exits with this when its body came back, so a body that ends the program itself needs
// some other status to be told apart.
constexpr int bodyReturned = 77;

int makeTemp() {
    char name[] = "/tmp/zarn_test_childXXXXXX";
    int fd = mkstemp(name);
    // The name goes at once, but the file lives on while a descriptor is open, so nothing is left
    // in /tmp even if the test dies.
    if (fd >= 0) unlink(name);
    return fd;
}

std::string readAll(int fd) {
    std::string text;
    // The child wrote through descriptors duplicated from this one, which share its file offset,
    // so reading has to start by rewinding.
    lseek(fd, 0, SEEK_SET);
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    return text;
}

}  // namespace

ChildRun runChild(const std::function<void()>& body) {
    // Output still buffered here would be copied into the child by fork and flushed there too,
    // landing in the captured text.
    std::fflush(nullptr);
    int outFd = makeTemp();
    int errFd = makeTemp();
    pid_t pid = fork();
    if (pid == 0) {
        dup2(outFd, 1);
        dup2(errFd, 2);
        body();
        // _exit does not flush stdio, so what the body printed must be pushed out first.
        std::fflush(nullptr);
        _exit(bodyReturned);
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    ChildRun run;
    run.exited = WIFEXITED(wstatus);
    if (run.exited) {
        // The wait status keeps only the low eight bits: exit(-6) arrives as 250, and the signed
        // char turns it back into -6.
        run.status = static_cast<signed char>(WEXITSTATUS(wstatus));
        run.returned = WEXITSTATUS(wstatus) == bodyReturned;
    } else if (WIFSIGNALED(wstatus)) {
        // A death by signal 9 gives -9, the same number as exit(-9); `exited` tells the two apart.
        run.status = -WTERMSIG(wstatus);
    }
    run.out = readAll(outFd);
    run.err = readAll(errFd);
    return run;
}

bool killedWhileWriting(const std::function<void()>& body, long bytes) {
    // The limits are set inside the child, so the test's own process keeps its own. The captured
    // stdout and stderr are files as well, so what the body prints also counts against `bytes`.
    const ChildRun run = runChild([&] {
        const rlimit size{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
        const rlimit noCore{0, 0};
        // The test's process may ignore the signal, so that its own writes
        // fail instead; the child must die of it.
        if (setrlimit(RLIMIT_FSIZE, &size) != 0 || setrlimit(RLIMIT_CORE, &noCore) != 0 ||
            std::signal(SIGXFSZ, SIG_DFL) == SIG_ERR)
            _exit(120);
        body();
    });
    return !run.exited && run.status == -SIGXFSZ;
}

bool killedWhenStopped(const std::function<void()>& body, const std::function<void()>& whileStopped) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        body();
        _exit(bodyReturned);
    }
    int status = 0;
    // WUNTRACED makes the wait return on a stop too; without it the test would hang on a child
    // that never ends. A child that ended instead is reaped by this call, so the next check can
    // simply return.
    if (waitpid(pid, &status, WUNTRACED) != pid) return false;
    if (!WIFSTOPPED(status)) return false;
    if (whileStopped) whileStopped();
    // SIGKILL ends a stopped process without resuming it, so nothing of the body after the stop
    // runs.
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

pid_t startProgram(const std::vector<std::string>& argv, const std::string& stdoutPath, const std::string& cwd,
                   unsigned deadlineSeconds) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = fork();
    if (pid != 0) return pid;
    // The directory changes before the output file is opened, so a relative `stdoutPath` or
    // program path is resolved inside `cwd`.
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    int fd = ::open(stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        dup2(fd, 1);
        dup2(fd, 2);
        close(fd);
    }
    if (deadlineSeconds > 0) alarm(deadlineSeconds);
    execv(args[0], args.data());
    _exit(127);
}

int runProgram(const std::vector<std::string>& argv, const std::string& stdoutPath, const std::string& cwd,
               unsigned deadlineSeconds) {
    pid_t pid = startProgram(argv, stdoutPath, cwd, deadlineSeconds);
    if (pid < 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::optional<int> waitFor(pid_t pid, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        int status = 0;
        // WNOHANG gives 0 while the child runs. The deadline is tested after this call, so even
        // `seconds` = 0 looks once.
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return status;
        if (done < 0 || std::chrono::steady_clock::now() > end) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::optional<int> stopChild(pid_t pid, int seconds) {
    kill(pid, SIGTERM);
    std::optional<int> status = waitFor(pid, seconds);
    if (!status) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    return status;
}

std::string findProgram(const std::string& name) {
    for (const char* dir : {"/usr/bin/", "/usr/local/bin/", "/bin/"}) {
        std::string path = std::string(dir) + name;
        if (::access(path.c_str(), X_OK) == 0) return path;
    }
    return {};
}

}  // namespace zarn::test
