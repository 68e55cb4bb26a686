// The three procedures of the daemon: start a stage program for a caller,
// send a signal to one, report how one ended. The table of started
// children lives here; it is touched only from the service loop (SIGCHLD
// arrives through a descriptor, never as an interruption), so a reply can
// never see it half changed.
#pragma once

#include "daemon/child_table.h"
#include "daemon/rpc_server.h"

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace zarn::daemon {

struct ServiceIdentity {
    bool multiUser = false;
    uid_t uid = 0;              // the daemon's own account (per-user mode)
    std::string account;        // its name
    std::string installation;   // the daemon's own ZARN, without a trailing '/'
    std::string hostName;       // for log lines
};

class Procedures : public Handler {
public:
    Procedures(ServiceIdentity identity, const sigset_t& childMask)
        : identity_(std::move(identity)), childMask_(childMask) {}
    void attach(RpcServer& server) { server_ = &server; }

    rnexec::rnexec_res rnexec(const rnexec::RNExec& request, const Caller& caller) override;
    std::int32_t sendSignal(const rnexec::RSendSignal& record, const Caller& caller) override;
    std::optional<std::int32_t> exitCode(std::int32_t pid, const Caller& caller,
                                         const PendingReply& pending) override;
    void connectionClosed(std::uint64_t connection) override;

    // Collects every child that has ended and answers the replies waiting
    // for one.
    void reap();
    // Answers with "no exit code" the replies that waited too long.
    void expire(std::chrono::steady_clock::time_point now);
    // The earliest time expire has something to do, if any.
    std::optional<std::chrono::steady_clock::time_point> nextDeadline() const;
    // Children started and not yet ended.
    std::size_t running() const;

private:
    struct Waiting {
        PendingReply reply;
        std::int32_t handle = 0;
        std::chrono::steady_clock::time_point deadline;
    };

    uid_t callerUid(const Caller& caller) const { return identity_.multiUser ? caller.uid : identity_.uid; }
    void answerWaiting(std::int32_t handle);

    ServiceIdentity identity_;
    sigset_t childMask_;
    RpcServer* server_ = nullptr;
    ChildTable children_;
    std::vector<Waiting> waiting_;
};

}  // namespace zarn::daemon
