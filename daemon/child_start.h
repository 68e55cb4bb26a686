// The started program's side of RNEXEC, between fork and exec: everything
// it needs is prepared by the daemon beforehand, so the child only makes
// system calls, and any failure ends it with status 255.
#pragma once

#include <netinet/in.h>
#include <signal.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace zarn::daemon {

struct ChildPlan {
    std::string program;                 // absolute path of the stage program
    std::vector<std::string> arguments;  // argv, the program's path first
    std::vector<std::string> environment;  // complete, built clean
    std::string workdir;                 // directory to run in
    sockaddr_in callback{};              // the caller's listening socket
    bool errorStream = false;            // standard error on a second connection
    int nice = 0;
    // Multi-user mode: the account the child becomes before anything else.
    bool changeIdentity = false;
    std::string account;
    uid_t uid = 0;
    gid_t gid = 0;
};

inline constexpr int kChildFailed = 255;

// Runs in the forked child; never returns. `mask` is the signal mask to
// give the program (the daemon's own blocks signals it takes from a
// descriptor).
[[noreturn]] void runChild(const ChildPlan& plan, const sigset_t& mask);

}  // namespace zarn::daemon
