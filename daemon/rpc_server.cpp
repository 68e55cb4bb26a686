// The daemon's RPC service over stream sockets: record-marked XDR streams,
// one per connection, calls decoded with the RPC library's message filters
// and answered here, so the service needs no process-wide dispatcher state.
#include "daemon/rpc_server.h"

#include "daemon/log.h"
#include "zivid/rnexec/socket_owner.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

namespace zarn::daemon {

namespace {

using Clock = std::chrono::steady_clock;

// A call, from its first byte to its reply, takes at most this long: a
// client that sends (or reads) it slowly holds the daemon no longer, however
// it spaces its bytes.
constexpr auto kCallBound = std::chrono::seconds(10);
// A connection with no call for this long is closed (one waiting for a
// put-off reply is not idle).
constexpr auto kIdleBound = std::chrono::seconds(60);
// Connections served at once, and of one account; more are closed at once.
constexpr std::size_t kMaxConnections = 64;
constexpr std::size_t kMaxPerAccount = 16;
constexpr u_int kBufferSize = 16000;

// Waits for `events` on `fd` until `deadline`.
bool waitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{fd, events, 0};
        int n = poll(&p, 1, static_cast<int>(left));
        if (n > 0) return true;
        if (n == 0 || errno != EINTR) return false;
    }
}

}  // namespace

struct RpcServer::Connection {
    UniqueFd fd;
    Caller caller;
    std::uint64_t id = 0;
    std::uint32_t waitingXid = 0;
    bool waiting = false;
    Clock::time_point callDeadline{};  // of the call being read or answered
    Clock::time_point lastCall{};      // when the last call ended, for idleness
    XDR xdrs{};

    // When the connection will have been idle too long; none while it waits
    // for a put-off reply.
    std::optional<Clock::time_point> idleDeadline() const {
        if (waiting) return std::nullopt;
        return lastCall + kIdleBound;
    }

    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() {
        // A connection refused before its stream was made has none to free.
        if (xdrs.x_ops != nullptr) xdr_destroy(&xdrs);
    }

    static int readIt(void* handle, void* buffer, int length) {
        auto* c = static_cast<Connection*>(handle);
        for (;;) {
            if (!waitFor(c->fd.get(), POLLIN, c->callDeadline)) return -1;
            ssize_t n = ::read(c->fd.get(), buffer, static_cast<std::size_t>(length));
            if (n > 0) return static_cast<int>(n);
            if (n < 0 && errno == EINTR) continue;
            return -1;
        }
    }
    static int writeIt(void* handle, void* buffer, int length) {
        auto* c = static_cast<Connection*>(handle);
        auto* bytes = static_cast<const char*>(buffer);
        int done = 0;
        while (done < length) {
            if (!waitFor(c->fd.get(), POLLOUT, c->callDeadline)) return -1;
            ssize_t n = ::send(c->fd.get(), bytes + done, static_cast<std::size_t>(length - done), MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EINTR) continue;
                return -1;
            }
            done += static_cast<int>(n);
        }
        return length;
    }
};

RpcServer::RpcServer(Handler& handler) : handler_(handler) {}
RpcServer::~RpcServer() = default;

void RpcServer::addListener(UniqueFd fd, bool local) { listeners_.push_back({std::move(fd), local}); }

void RpcServer::addConnection(UniqueFd fd, bool local) {
    auto connection = std::make_unique<Connection>();
    connection->caller.local = local;
    if (local) {
        ucred credentials{};
        socklen_t length = sizeof credentials;
        // Without the kernel's word on who connected, nothing is served.
        if (getsockopt(fd.get(), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return;
        connection->caller.uid = credentials.uid;
        connection->caller.pid = credentials.pid;
        connection->caller.address = INADDR_LOOPBACK;
    } else {
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        if (getpeername(fd.get(), reinterpret_cast<sockaddr*>(&peer), &length) != 0 || peer.sin_family != AF_INET)
            return;
        connection->caller.address = ntohl(peer.sin_addr.s_addr);
        // The caller's end of the connection is a socket of this host (the
        // service is on the loopback address): the kernel says whose.
        std::optional<uid_t> owner = rnexec::peerSocketOwner(fd.get());
        if (onlyUid_ && owner != onlyUid_) {
            logLine(LOG_ALERT, "connection from uid %ld refused", owner ? static_cast<long>(*owner) : -1L);
            return;
        }
        connection->caller.uid = owner.value_or(static_cast<uid_t>(-1));
    }
    // One account cannot take every place: beyond its share, its new
    // connections are closed.
    const uid_t uid = connection->caller.uid;
    if (std::count_if(connections_.begin(), connections_.end(),
                      [uid](const auto& c) { return c->caller.uid == uid; }) >= static_cast<long>(kMaxPerAccount)) {
        logLine(LOG_ALERT, "connection from uid %ld refused: it has %zu open", static_cast<long>(uid), kMaxPerAccount);
        return;
    }
    connection->fd = std::move(fd);
    connection->id = nextId_++;
    connection->lastCall = Clock::now();
    Connection* c = connection.get();
    xdrrec_create(&c->xdrs, kBufferSize, kBufferSize, c, &Connection::readIt, &Connection::writeIt);
    connections_.push_back(std::move(connection));
}

void RpcServer::pollSet(std::vector<int>& fds) const {
    for (const auto& l : listeners_) fds.push_back(l.fd.get());
    for (const auto& c : connections_) fds.push_back(c->fd.get());
}

void RpcServer::accept(int listener, bool local) {
    UniqueFd fd(accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
    if (!fd || connections_.size() >= kMaxConnections) return;
    addConnection(std::move(fd), local);
}

void RpcServer::ready(int fd) {
    for (const auto& l : listeners_)
        if (l.fd.get() == fd) return accept(fd, l.local);
    auto it = std::find_if(connections_.begin(), connections_.end(), [fd](const auto& c) { return c->fd.get() == fd; });
    if (it == connections_.end()) return;
    Connection& c = **it;
    c.callDeadline = Clock::now() + kCallBound;
    bool kept = serveOne(c);
    c.lastCall = Clock::now();
    if (!kept) close(c.id);
}

void RpcServer::expireIdle(std::chrono::steady_clock::time_point now) {
    std::vector<std::uint64_t> idle;
    for (const auto& c : connections_)
        if (const auto deadline = c->idleDeadline(); deadline && now >= *deadline) idle.push_back(c->id);
    for (std::uint64_t id : idle) close(id);
}

std::optional<std::chrono::steady_clock::time_point> RpcServer::nextIdleDeadline() const {
    std::optional<Clock::time_point> next;
    for (const auto& c : connections_)
        if (const auto deadline = c->idleDeadline(); deadline && (!next || *deadline < *next)) next = deadline;
    return next;
}

bool RpcServer::waiting(std::uint64_t connection) const {
    return std::any_of(connections_.begin(), connections_.end(),
                       [connection](const auto& c) { return c->id == connection && c->waiting; });
}

void RpcServer::close(std::uint64_t id) {
    auto it = std::find_if(connections_.begin(), connections_.end(), [id](const auto& c) { return c->id == id; });
    if (it == connections_.end()) return;
    bool waited = (*it)->waiting;
    connections_.erase(it);
    if (waited) handler_.connectionClosed(id);
}

namespace {

bool sendReply(XDR* xdrs, std::uint32_t xid, accept_stat status, xdrproc_t proc = nullptr, void* where = nullptr) {
    rpc_msg reply{};
    reply.rm_xid = xid;
    reply.rm_direction = REPLY;
    reply.rm_reply.rp_stat = MSG_ACCEPTED;
    reply.acpted_rply.ar_verf = _null_auth;
    reply.acpted_rply.ar_stat = status;
    if (status == SUCCESS) {
        reply.acpted_rply.ar_results.where = static_cast<char*>(where);
        reply.acpted_rply.ar_results.proc = proc;
    } else if (status == PROG_MISMATCH) {
        reply.acpted_rply.ar_vers.low = rnexec::RNEXECVERS;
        reply.acpted_rply.ar_vers.high = rnexec::RNEXECVERS;
    }
    xdrs->x_op = XDR_ENCODE;
    return xdr_replymsg(xdrs, &reply) && xdrrec_endofrecord(xdrs, TRUE);
}

}  // namespace

bool RpcServer::serveOne(Connection& c) {
    XDR* xdrs = &c.xdrs;
    xdrs->x_op = XDR_DECODE;
    if (!xdrrec_skiprecord(xdrs)) return false;
    rpc_msg call{};
    char credentials[2 * MAX_AUTH_BYTES];
    call.rm_call.cb_cred.oa_base = credentials;
    call.rm_call.cb_verf.oa_base = credentials + MAX_AUTH_BYTES;
    if (!xdr_callmsg(xdrs, &call) || call.rm_direction != CALL) return false;
    const std::uint32_t xid = static_cast<std::uint32_t>(call.rm_xid);
    if (call.rm_call.cb_prog != rnexec::RNEXECPROG) return sendReply(xdrs, xid, PROG_UNAVAIL);
    if (call.rm_call.cb_vers != rnexec::RNEXECVERS) return sendReply(xdrs, xid, PROG_MISMATCH);

    switch (static_cast<rnexec::Procedure>(call.rm_call.cb_proc)) {
    case rnexec::Procedure::Null: return sendReply(xdrs, xid, SUCCESS, rnexec::procVoid(), nullptr);
    case rnexec::Procedure::RNEXEC: {
        rnexec::RNExec request;
        if (!rnexec::xdr_RNExec(xdrs, &request)) return sendReply(xdrs, xid, GARBAGE_ARGS);
        rnexec::rnexec_res result = handler_.rnexec(request, c.caller);
        return sendReply(xdrs, xid, SUCCESS, rnexec::procRnexecRes(), &result);
    }
    case rnexec::Procedure::RSENDSIGNAL: {
        rnexec::RSendSignal record;
        if (!rnexec::xdr_RSendSignal(xdrs, &record)) return sendReply(xdrs, xid, GARBAGE_ARGS);
        std::int32_t result = handler_.sendSignal(record, c.caller);
        return sendReply(xdrs, xid, SUCCESS, rnexec::procInt(), &result);
    }
    case rnexec::Procedure::RGETEXITCODE: {
        std::int32_t pid = 0;
        if (!rnexec::xdr_int_value(xdrs, &pid)) return sendReply(xdrs, xid, GARBAGE_ARGS);
        std::optional<std::int32_t> result = handler_.exitCode(pid, c.caller, PendingReply{c.id, xid});
        if (!result) {
            c.waiting = true;
            c.waitingXid = xid;
            return true;
        }
        return sendReply(xdrs, xid, SUCCESS, rnexec::procInt(), &*result);
    }
    }
    return sendReply(xdrs, xid, PROC_UNAVAIL);
}

void RpcServer::replyInt(const PendingReply& pending, std::int32_t value) {
    auto it = std::find_if(connections_.begin(), connections_.end(),
                           [&](const auto& c) { return c->id == pending.connection; });
    if (it == connections_.end()) return;
    Connection& c = **it;
    c.waiting = false;
    c.callDeadline = Clock::now() + kCallBound;
    c.lastCall = Clock::now();
    if (!sendReply(&c.xdrs, pending.xid, SUCCESS, rnexec::procInt(), &value)) close(c.id);
}

}  // namespace zarn::daemon
