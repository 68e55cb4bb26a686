// Forks, captures stdout and stderr in temporary files and collects the
// child's exit status.
#include "child.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace zarn::test {

namespace {

constexpr int bodyReturned = 77;

int makeTemp() {
    char name[] = "/tmp/zarn_stage_childXXXXXX";
    int fd = mkstemp(name);
    if (fd >= 0) unlink(name);
    return fd;
}

std::string readAll(int fd) {
    std::string text;
    lseek(fd, 0, SEEK_SET);
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    return text;
}

}  // namespace

ChildRun runChild(const std::function<void()>& body) {
    std::fflush(nullptr);
    int outFd = makeTemp();
    int errFd = makeTemp();
    pid_t pid = fork();
    if (pid == 0) {
        dup2(outFd, 1);
        dup2(errFd, 2);
        body();
        std::fflush(nullptr);
        _exit(bodyReturned);
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    ChildRun run;
    run.exited = WIFEXITED(wstatus);
    if (run.exited) {
        run.status = static_cast<signed char>(WEXITSTATUS(wstatus));
        run.returned = WEXITSTATUS(wstatus) == bodyReturned;
    } else if (WIFSIGNALED(wstatus)) {
        run.status = -WTERMSIG(wstatus);
    }
    run.out = readAll(outFd);
    run.err = readAll(errFd);
    return run;
}

}  // namespace zarn::test
