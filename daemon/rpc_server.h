// The daemon's RPC service: listening sockets, one record stream per client
// connection, decoding of calls, replies (at once or later) and the errors
// of the RPC protocol. It knows the program number and the records but not
// what the procedures do: that is the Handler's.
#pragma once

#include "zivid/rnexec/protocol.h"
#include "zivid/unique_fd.h"

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace zarn::daemon {

// Who is calling, as far as the connection can tell.
struct Caller {
    bool local = false;        // over a local socket: the ids come from the kernel
    uid_t uid = 0;             // the calling socket's owner
    uid_t holder = 0;          // whose share of the places it takes (place_holder.h)
    pid_t pid = 0;             // local only: the connecting process
    std::uint32_t address = 0;  // the peer's IPv4 address (127.0.0.1 for a local caller)
};

// A reply that the handler gives now or later.
struct PendingReply {
    std::uint64_t connection = 0;
    std::uint32_t xid = 0;
};

class Handler {
public:
    virtual ~Handler() = default;
    virtual rnexec::rnexec_res rnexec(const rnexec::RNExec& request, const Caller& caller) = 0;
    virtual std::int32_t sendSignal(const rnexec::RSendSignal& record, const Caller& caller) = 0;
    // The exit code now, or nothing: the server keeps `pending` and the
    // handler answers later through RpcServer::replyInt.
    virtual std::optional<std::int32_t> exitCode(std::int32_t pid, const Caller& caller,
                                                  const PendingReply& pending) = 0;
    // The connection of a pending reply went away.
    virtual void connectionClosed(std::uint64_t connection) = 0;
};

class RpcServer {
public:
    explicit RpcServer(Handler& handler);
    ~RpcServer();
    RpcServer(const RpcServer&) = delete;
    RpcServer& operator=(const RpcServer&) = delete;

    // Serves connections only from sockets of this account (a per-user
    // daemon); others are closed when accepted, before anything is read.
    void onlyAccount(uid_t uid) { onlyUid_ = uid; }

    // A listening socket whose connections are served.
    void addListener(UniqueFd fd, bool local);
    // A connection already made (inetd handing over a connected socket).
    void addConnection(UniqueFd fd, bool local);

    // The descriptors to watch for input, and what to do when one is ready.
    void pollSet(std::vector<int>& fds) const;
    void ready(int fd);

    // Closes the connections whose call is not whole within the call bound
    // or that have been idle too long, and tells when the next one is due.
    void expireConnections(std::chrono::steady_clock::time_point now);
    std::optional<std::chrono::steady_clock::time_point> nextConnectionDeadline() const;

    // Sends a reply that was put off.
    void replyInt(const PendingReply& pending, std::int32_t value);

    // Client connections open now (not counting listeners).
    std::size_t connectionCount() const { return connections_.size(); }
    // Whether a connection is waiting for a reply that was put off.
    bool waiting(std::uint64_t connection) const;

    struct Connection;

private:
    void accept(int listener, bool local);
    bool serveOne(Connection& connection, std::vector<char>& record);
    void close(std::uint64_t id);
    // Connections whose places count as the holder's.
    std::size_t held(uid_t holder) const;
    // Closes a connection of the holder of most places, when `holder`
    // holds fewer; whether there is room now.
    bool makeRoomFor(uid_t holder);

    // Connections refused since the last log line about them.
    struct Refusals {
        std::size_t count = 0;
        std::chrono::steady_clock::time_point lastLine{};
        void refused(long uid);
    };

    Handler& handler_;
    struct Listener {
        UniqueFd fd;
        bool local;
    };
    std::vector<Listener> listeners_;
    std::vector<std::unique_ptr<Connection>> connections_;
    std::uint64_t nextId_ = 1;
    std::optional<uid_t> onlyUid_;
    Refusals refusals_;
};

}  // namespace zarn::daemon
