// Starts a program with fork and execv and waits for it; its stdout goes to
// a file. Used by tests that ask a Fortran compiler what is right.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace zarn::test {

// Starts a program without waiting for it: its process id, or -1. With `cwd`
// the program runs in that directory; with a deadline, an alarm that
// outlives execv ends a program that hangs with SIGALRM.
inline pid_t startProgram(const std::vector<std::string>& argv, const std::string& stdoutPath,
                          const std::string& cwd = {}, unsigned deadlineSeconds = 0) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = fork();
    if (pid != 0) return pid;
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

// Exit status of the program, or -1 when it could not be run. With `cwd`
// the program runs in that directory.
inline int runProgram(const std::vector<std::string>& argv, const std::string& stdoutPath,
                      const std::string& cwd = {}) {
    pid_t pid = startProgram(argv, stdoutPath, cwd);
    if (pid < 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The first of the usual places that holds the program, or empty.
inline std::string findProgram(const std::string& name) {
    for (const char* dir : {"/usr/bin/", "/usr/local/bin/", "/bin/"}) {
        std::string path = std::string(dir) + name;
        if (::access(path.c_str(), X_OK) == 0) return path;
    }
    return {};
}

}  // namespace zarn::test
