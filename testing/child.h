// Children of a test: a piece of the test's own program run in a forked
// child with its output captured (for code that ends the process), and
// other programs started with an argument vector, with an optional
// deadline.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zarn::test {

struct ChildRun {
    bool exited = false;     // ended through exit/_exit (not a signal)
    int status = 0;          // exit status as the program gave it (-6, -5, ...)
    bool returned = false;   // the body returned without ending the program
    std::string out;
    std::string err;
};

ChildRun runChild(const std::function<void()>& body);

// Runs `body` in a forked child whose files may grow to `bytes` only: its
// first write past that ends it with SIGXFSZ, as a writer killed in the
// middle of a file would end. True when the child ended so.
bool killedWhileWriting(const std::function<void()>& body, long bytes = 1);

// Runs `body` in a forked child that is to stop itself on the way (the file
// layer's pause point, os_pause_nth); while it stands there `whileStopped`
// runs in the test, then the child is killed with SIGKILL, as a writer
// killed at that point would end, and reaped. True when it stopped.
bool killedWhenStopped(const std::function<void()>& body, const std::function<void()>& whileStopped = {});

// Starts a program without waiting for it: its process id, or -1. Its
// stdout and stderr go to `stdoutPath`; with `cwd` it runs in that
// directory; with a deadline, an alarm that outlives execv ends a program
// that hangs with SIGALRM.
pid_t startProgram(const std::vector<std::string>& argv, const std::string& stdoutPath, const std::string& cwd = {},
                   unsigned deadlineSeconds = 0);
// Runs a program to its end: its exit status, or -1 when it could not be
// run or did not exit by itself (a deadline as for startProgram).
int runProgram(const std::vector<std::string>& argv, const std::string& stdoutPath, const std::string& cwd = {},
               unsigned deadlineSeconds = 0);
// Waits for the child `pid` at most `seconds`: its wait status, or nothing
// when it is still running (or is no child of ours).
std::optional<int> waitFor(pid_t pid, int seconds);
// Ends the child `pid`: SIGTERM, then, when it has not ended within
// `seconds`, SIGKILL, and it is reaped either way. Its wait status when it
// ended on the first, or nothing.
std::optional<int> stopChild(pid_t pid, int seconds);

// The first of the usual places that holds an executable `name`, or empty.
std::string findProgram(const std::string& name);

}  // namespace zarn::test
