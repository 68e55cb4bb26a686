// The started program's side of RNEXEC: drop to the account, connect the
// streams back to the caller, change directory and exec the stage program.
#include "daemon/child_start.h"

#include "daemon/log.h"
#include "zivid/rnexec/protocol.h"

#include <grp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zarn::daemon {

namespace {

// How long the child waits for the caller's word on the first connection.
constexpr int kHandshakeMs = 100000;

[[noreturn]] void fail() { _exit(kChildFailed); }

// Becomes the account completely: groups, group, user; then makes sure
// that no way back to the daemon's ids is left.
bool dropPrivileges(const ChildPlan& plan) {
    if (initgroups(plan.account.c_str(), plan.gid) != 0) {
        logLine(LOG_ALERT, "error setting groups of %s:%s", plan.account.c_str(), std::strerror(errno));
        return false;
    }
    if (setgid(plan.gid) != 0) {
        logLine(LOG_ALERT, "error setting gid to %d:%s", static_cast<int>(plan.gid), std::strerror(errno));
        return false;
    }
    if (setuid(plan.uid) != 0) {
        logLine(LOG_ALERT, "error setting uid to %d:%s", static_cast<int>(plan.uid), std::strerror(errno));
        return false;
    }
    uid_t ruid, euid, suid;
    gid_t rgid, egid, sgid;
    if (getresuid(&ruid, &euid, &suid) != 0 || getresgid(&rgid, &egid, &sgid) != 0) return false;
    if (ruid != plan.uid || euid != plan.uid || suid != plan.uid || rgid != plan.gid || egid != plan.gid ||
        sgid != plan.gid) {
        logLine(LOG_ALERT, "ids of %s not taken", plan.account.c_str());
        return false;
    }
    if (plan.uid != 0 && (setuid(0) == 0 || seteuid(0) == 0)) {
        logLine(LOG_ALERT, "root privileges could be regained by %s", plan.account.c_str());
        return false;
    }
    return true;
}

bool writeAll(int fd, const std::uint8_t* bytes, std::size_t size) {
    while (size > 0) {
        ssize_t n = send(fd, bytes, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool readWord(int fd) {
    std::uint8_t word[4];
    std::size_t done = 0;
    while (done < sizeof word) {
        pollfd p{fd, POLLIN, 0};
        int ready = poll(&p, 1, kHandshakeMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        ssize_t n = read(fd, word + done, sizeof word - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

int connectBack(const ChildPlan& plan) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&plan.callback), sizeof plan.callback) != 0) {
        int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

}  // namespace

void runChild(const ChildPlan& plan, const sigset_t& mask) {
    // The program gets the signals as any program would.
    for (int s : {SIGPIPE, SIGCHLD, SIGTERM, SIGINT, SIGHUP, SIGALRM}) signal(s, SIG_DFL);
    sigprocmask(SIG_SETMASK, &mask, nullptr);
    setsid();

    if (plan.changeIdentity && !dropPrivileges(plan)) fail();

    // Every connection first, then the caller's word: until the word comes
    // this process holds its sockets open, so that the caller can ask the
    // kernel whose they are before it takes them for the stage's streams.
    int out = connectBack(plan);
    if (out < 0) {
        logLine(LOG_ALERT, "connection to I/O server failed:%s", std::strerror(errno));
        fail();
    }
    int err = out;
    if (plan.errorStream) {
        err = connectBack(plan);
        if (err < 0) {
            logLine(LOG_ALERT, "connection to ERROR server failed:%s", std::strerror(errno));
            err = out;
        }
    }
    if (!readWord(out)) {
        logLine(LOG_ALERT, "connection to I/O server failed:%s", "no word from the caller");
        fail();
    }
    auto status = rnexec::encodeStatusWord(0);
    if (!writeAll(out, status.data(), status.size())) {
        logLine(LOG_ALERT, "connection to I/O server failed:%s", std::strerror(errno));
        fail();
    }
    if (dup2(out, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) fail();
    if (err > 2 && err != out) close(err);
    if (out > 2) close(out);

    // Output still on its way when the program ends is delivered, not dropped.
    linger lingering{1, 1000000};
    setsockopt(1, SOL_SOCKET, SO_LINGER, &lingering, sizeof lingering);

    if (plan.nice != 0) {
        errno = 0;
        if (nice(plan.nice) == -1 && errno != 0) {
            logLine(LOG_ALERT, "remote execution of %s failed:%s", plan.program.c_str(), std::strerror(errno));
            fail();
        }
    }
    if (chdir(plan.workdir.c_str()) != 0) {
        logLine(LOG_ALERT, "remote execution of %s failed:%s", plan.program.c_str(), std::strerror(errno));
        fail();
    }

    std::vector<char*> argv;
    for (const auto& a : plan.arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& e : plan.environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    execve(plan.program.c_str(), argv.data(), envp.data());
    logLine(LOG_ALERT, "remote execution of %s failed:%s", plan.program.c_str(), std::strerror(errno));
    fail();
}

}  // namespace zarn::daemon
