// RNEXEC, RSENDSIGNAL and RGETEXITCODE, with the checks that keep a caller
// to its own account, to the stage programs of this installation and to the
// children started for it.
#include "daemon/procedures.h"

#include "daemon/accounts.h"
#include "daemon/child_start.h"
#include "daemon/log.h"
#include "zivid/rnexec/socket_owner.h"

#include <arpa/inet.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zarn::daemon {

namespace {

using Clock = std::chrono::steady_clock;

// How long RGETEXITCODE waits for a child that has not ended yet; the
// client gives up after 25 seconds.
constexpr auto kExitWait = std::chrono::seconds(20);
// How long the status of a child whose caller is gone is kept for another
// process of the account to collect.
constexpr auto kOrphanKept = std::chrono::minutes(10);
// The PATH of every started program.
constexpr const char* kPath = "/usr/local/bin:/usr/bin:/bin";

// A leading "~" or "~user" becomes that home directory; an unknown user
// leaves the argument as it is.
std::string expandHome(const std::string& argument, const Account& account) {
    if (argument.empty() || argument[0] != '~') return argument;
    std::size_t slash = argument.find('/');
    std::string user = argument.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
    std::string rest = slash == std::string::npos ? std::string() : argument.substr(slash);
    if (user.empty()) return account.home + rest;
    std::optional<Account> other = accountNamed(user);
    return other ? other->home + rest : argument;
}

std::string dotted(std::uint32_t address) {
    in_addr in{htonl(address)};
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &in, text, sizeof text);
    return text;
}

bool allowedSignal(int signal) { return signal == SIGINT || signal == SIGKILL || signal == SIGTERM; }

rnexec::rnexec_res refused() { return {rnexec::kRefused, 0}; }

}  // namespace

rnexec::rnexec_res Procedures::rnexec(const rnexec::RNExec& request, const Caller& caller) {
    std::optional<Account> account = accountNamed(request.account);
    if (!account) {
        logLine(LOG_ALERT, "account name %s not found", request.account.c_str());
        return refused();
    }
    if (!identity_.multiUser && account->uid != identity_.uid) {
        logLine(LOG_ALERT, "account name %s refused: this zarnd serves only %s", request.account.c_str(),
                identity_.account.c_str());
        return refused();
    }
    if (identity_.multiUser && account->uid != caller.uid) {
        logLine(LOG_ALERT, "account name %s refused: the caller is uid %ld", request.account.c_str(),
                static_cast<long>(caller.uid));
        return refused();
    }
    // The caller's process: over a local socket the kernel names it, by its
    // number in this daemon's PID namespace; a caller in a namespace of its
    // own sends the number it has there, which the kernel lists for it too.
    // Over TCP it must at least be a live process of the account.
    int pid = rnexec::unmixProcessId(request.pid, account->uid);
    pid_t callerPid = pid;
    bool alive = pid > 0 && kill(pid, 0) == 0;
    if (caller.local) {
        callerPid = caller.pid;
        alive = pid == caller.pid || (pid > 0 && pidInOwnNamespace(caller.pid) == pid);
    }
    if (!alive) {
        if (caller.local)
            logLine(LOG_ALERT, "request of account %s refused: it names process %ld, the connection is process %ld",
                    request.account.c_str(), static_cast<long>(pid), static_cast<long>(caller.pid));
        else
            logLine(LOG_ALERT, "process pid %ld for account %s not found", static_cast<long>(pid),
                    request.account.c_str());
        return refused();
    }
    int code = rnexec::unmixCommandCode(request.code, pid, account->uid);
    std::optional<std::string_view> name = rnexec::programForCode(code);
    if (!name) {
        logLine(LOG_ALERT, "unknown command code %d", code);
        return refused();
    }
    // The environment is built here, not taken from the request: only the
    // installation variable may be sent, and the daemon's own value wins.
    if (!request.envstr.empty() && request.envstr.rfind("ZARN=", 0) != 0) {
        logLine(LOG_ALERT, "environment assignment %s refused", request.envstr.c_str());
        return refused();
    }
    const rnexec::RSockAddr& back = request.ioserver;
    if (back.family != AF_INET || back.port == 0 || back.address != caller.address) {
        logLine(LOG_ALERT, "call-back address %s:%u refused: not the caller's", dotted(back.address).c_str(),
                static_cast<unsigned>(back.port));
        return refused();
    }
    // And the listening socket there must be the account's own, so that no
    // caller can send a program's output to someone else's listener.
    sockaddr_in listener{};
    listener.sin_family = AF_INET;
    listener.sin_port = htons(back.port);
    listener.sin_addr.s_addr = htonl(back.address);
    if (rnexec::listeningSocketOwner(listener) != account->uid) {
        logLine(LOG_ALERT, "call-back address %s:%u refused: not a socket of %s", dotted(back.address).c_str(),
                static_cast<unsigned>(back.port), request.account.c_str());
        return refused();
    }
    if (request.args.empty()) {
        logLine(LOG_ALERT, "empty argument list refused");
        return refused();
    }
    std::string program = identity_.installation + "/" + std::string(*name);
    struct stat info{};
    int error = 0;
    if (stat(program.c_str(), &info) != 0) error = errno;
    else if (!S_ISREG(info.st_mode)) error = EACCES;
    else if (access(program.c_str(), X_OK) != 0) error = errno;
    if (error != 0) {
        logLine(LOG_ALERT, "%s not found on %s:%s", program.c_str(), identity_.hostName.c_str(),
                std::strerror(error));
        return {error, 0};
    }

    ChildPlan plan;
    plan.program = program;
    plan.arguments.push_back(program);
    for (std::size_t i = 1; i + 1 < request.args.size(); ++i)
        plan.arguments.push_back(expandHome(request.args[i], *account));
    plan.environment = {"HOME=" + account->home, "USER=" + account->name, "LOGNAME=" + account->name,
                        "SHELL=" + (account->shell.empty() ? std::string("/bin/sh") : account->shell),
                        std::string("PATH=") + kPath, "ZARN=" + identity_.installation};
    plan.workdir = request.workdir.empty() ? identity_.installation : request.workdir;
    plan.callback = listener;
    plan.errorStream = request.errstream != 0;
    plan.nice = request.nice;
    plan.changeIdentity = identity_.multiUser;
    plan.account = account->name;
    plan.uid = account->uid;
    plan.gid = account->gid;

    pid_t child = fork();
    if (child < 0) {
        int error = errno;
        logLine(LOG_ALERT, "fork error");
        return {error, 0};
    }
    if (child == 0) runChild(plan, childMask_);
    // The caller gets a handle for the child (its process id, unless that
    // already names an entry); the caller itself is remembered with its
    // start time, so that its children's statuses go when it does.
    children_.dropOrphans(callerAlive, Clock::now() - kOrphanKept);
    CallerProcess from{callerPid, processStartTime(callerPid).value_or(0)};
    return {0, children_.add(child, account->uid, from)};
}

std::int32_t Procedures::sendSignal(const rnexec::RSendSignal& record, const Caller& caller) {
    if (record.pid < 0) return 0;
    if (!allowedSignal(record.signal)) {
        logLine(LOG_ALERT, "signal %d to pid %d refused", record.signal, record.pid);
        return EINVAL;
    }
    reap();
    ChildTable::Child* child = children_.find(record.pid, callerUid(caller));
    if (child == nullptr) {
        logLine(LOG_ALERT, "signal %d to pid %d refused: not started for this caller", record.signal, record.pid);
        return ESRCH;
    }
    if (child->ended) return 0;
    // The child is not yet reaped, so its id cannot have been reused.
    return kill(child->pid, record.signal) == 0 ? 0 : errno;
}

std::optional<std::int32_t> Procedures::exitCode(std::int32_t pid, const Caller& caller,
                                                 const PendingReply& pending) {
    reap();
    ChildTable::Child* child = children_.find(pid, callerUid(caller));
    if (child == nullptr) {
        logLine(LOG_ALERT, "exit code of pid %d refused: not started for this caller", pid);
        return rnexec::kNoExitCode;
    }
    if (child->ended) {
        int status = child->status;
        children_.remove(pid);
        return status;
    }
    waiting_.push_back({pending, pid, Clock::now() + kExitWait});
    return std::nullopt;
}

void Procedures::connectionClosed(std::uint64_t connection) {
    std::erase_if(waiting_, [connection](const Waiting& w) { return w.reply.connection == connection; });
}

void Procedures::reap() {
    for (;;) {
        int status = 0;
        pid_t pid = waitpid(-1, &status, WNOHANG);
        if (pid == 0) break;
        if (pid < 0) {
            if (errno == EINTR) continue;
            if (errno != ECHILD) logLine(LOG_ALERT, "wait reported:%s", std::strerror(errno));
            break;
        }
        if (!WIFEXITED(status) && !WIFSIGNALED(status)) continue;
        ChildTable::Child* child = children_.ended(
            pid, WIFEXITED(status) ? WEXITSTATUS(status) : rnexec::kSignalBase + WTERMSIG(status), Clock::now());
        if (child != nullptr) answerWaiting(child->handle);
    }
    children_.dropOrphans(callerAlive, Clock::now() - kOrphanKept);
}

void Procedures::answerWaiting(std::int32_t handle) {
    std::vector<std::pair<PendingReply, std::int32_t>> answers;
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        if (it->handle != handle) {
            ++it;
            continue;
        }
        // Its first waiter collects the status; any other hears "none".
        ChildTable::Child* child = children_.byHandle(handle);
        if (child != nullptr && child->ended) {
            answers.push_back({it->reply, child->status});
            children_.remove(handle);
        } else {
            answers.push_back({it->reply, rnexec::kNoExitCode});
        }
        it = waiting_.erase(it);
    }
    for (const auto& [reply, value] : answers)
        if (server_ != nullptr) server_->replyInt(reply, value);
}

void Procedures::expire(Clock::time_point now) {
    std::vector<PendingReply> late;
    std::erase_if(waiting_, [&](const Waiting& w) {
        if (w.deadline > now) return false;
        logLine(LOG_ALERT, "exit code of pid %d not available in time", static_cast<int>(w.handle));
        late.push_back(w.reply);
        return true;
    });
    for (const auto& reply : late)
        if (server_ != nullptr) server_->replyInt(reply, rnexec::kNoExitCode);
}

std::optional<Clock::time_point> Procedures::nextDeadline() const {
    std::optional<Clock::time_point> next;
    for (const auto& w : waiting_)
        if (!next || w.deadline < *next) next = w.deadline;
    return next;
}

std::size_t Procedures::running() const { return children_.running(); }

}  // namespace zarn::daemon
