// The daemon's RPC service over stream sockets: record-marked XDR streams,
// one per connection, calls decoded with the RPC library's message filters
// and answered here, so the service needs no process-wide dispatcher state.
#include "daemon/rpc_server.h"

#include "daemon/log.h"
#include "daemon/place_holder.h"
#include "zivid/rnexec/socket_owner.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace zarn::daemon {

namespace {

using Clock = std::chrono::steady_clock;

// A call's bytes are gathered as they come, without waiting for the rest,
// and the call is served once its record is whole; one that is not whole
// this long after its first byte closes its connection. So a client that
// sends slowly, or stops halfway, holds no one else however many
// connections it spaces its bytes over.
constexpr auto kCallBound = std::chrono::seconds(10);
// A connection with no call for this long is closed (one waiting for a
// put-off reply is not idle).
constexpr auto kIdleBound = std::chrono::seconds(60);
// Connections served at once, and of one account; more are closed at once.
constexpr std::size_t kMaxConnections = 64;
constexpr std::size_t kMaxPerAccount = 16;
// The largest call: its header with the longest credentials, and an RNEXEC
// request with every text and argument at its longest, come to about 55 KB.
// A record that grows past this is no call of this service.
constexpr std::size_t kMaxRecord = 128 * 1024;
// Connections taken off a listener's queue before the others get their turn.
constexpr std::size_t kAcceptPerTurn = 64;
// Refused connections are logged at most once in this while.
constexpr auto kRefusalLogInterval = std::chrono::seconds(10);
// Read from one connection at a time before the others get their turn.
constexpr std::size_t kReadChunk = 16 * 1024;
constexpr std::size_t kReadPerTurn = 4 * kReadChunk;
// Every reply of the service fits with room to spare.
constexpr u_int kMaxReply = 1024;

// A record mark: the fragment's length, and whether it is the record's last.
constexpr std::uint32_t kLastFragment = 0x80000000u;

std::uint32_t markAt(const std::vector<char>& input, std::size_t at) {
    std::uint32_t word = 0;
    std::memcpy(&word, input.data() + at, sizeof word);
    return ntohl(word);
}

// One record taken off the front of `input` (its fragments' marks dropped),
// or nothing while its last fragment is not all in. `tooLong` says the
// record (or the marks before it) has grown past any call.
std::optional<std::vector<char>> takeRecord(std::vector<char>& input, bool& tooLong) {
    tooLong = false;
    std::size_t at = 0, payload = 0;
    for (;;) {
        if (input.size() - at < 4) break;
        const std::uint32_t word = markAt(input, at);
        const std::size_t length = word & ~kLastFragment;
        const bool last = (word & kLastFragment) != 0;
        payload += length;
        if (payload > kMaxRecord || at + 4 > 2 * kMaxRecord) {
            tooLong = true;
            return std::nullopt;
        }
        if (input.size() - at - 4 < length) break;
        at += 4 + length;
        if (!last) continue;
        std::vector<char> record;
        record.reserve(payload);
        for (std::size_t from = 0; from < at;) {
            const std::size_t n = markAt(input, from) & ~kLastFragment;
            record.insert(record.end(), input.begin() + static_cast<long>(from + 4),
                          input.begin() + static_cast<long>(from + 4 + n));
            from += 4 + n;
        }
        input.erase(input.begin(), input.begin() + static_cast<long>(at));
        return record;
    }
    return std::nullopt;
}

}  // namespace

struct RpcServer::Connection {
    UniqueFd fd;
    Caller caller;
    std::uint64_t id = 0;
    std::uint32_t waitingXid = 0;
    bool waiting = false;
    std::vector<char> input;          // read, not yet a whole record
    Clock::time_point callStarted{};  // the first byte of the call in `input`
    Clock::time_point lastCall{};     // when the last call ended, for idleness

    // When the connection is closed unless something happens: its call is
    // not whole by then, or it has been idle too long. A connection waiting
    // for a put-off reply has no such time.
    std::optional<Clock::time_point> deadline() const {
        if (!input.empty()) return callStarted + kCallBound;
        if (waiting) return std::nullopt;
        return lastCall + kIdleBound;
    }

    // Sends a whole reply record now, or not at all: a client that leaves
    // its replies unread until its socket is full holds no one either.
    bool send(const char* bytes, std::size_t length) const {
        std::size_t done = 0;
        while (done < length) {
            ssize_t n = ::send(fd.get(), bytes + done, length - done, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            done += static_cast<std::size_t>(n);
        }
        return true;
    }
};

RpcServer::RpcServer(Handler& handler) : handler_(handler) {}
RpcServer::~RpcServer() = default;

void RpcServer::addListener(UniqueFd fd, bool local) {
    // Accepts never wait: a connection that went away before it was taken
    // leaves the queue empty, and the service goes on.
    const int flags = fcntl(fd.get(), F_GETFL);
    if (flags >= 0) fcntl(fd.get(), F_SETFL, flags | O_NONBLOCK);
    listeners_.push_back({std::move(fd), local});
}

void RpcServer::addConnection(UniqueFd fd, bool local) {
    auto connection = std::make_unique<Connection>();
    connection->caller.local = local;
    std::optional<uid_t> owner;
    if (local) {
        ucred credentials{};
        socklen_t length = sizeof credentials;
        // Without the kernel's word on who connected, nothing is served.
        if (getsockopt(fd.get(), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return;
        owner = credentials.uid;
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
        owner = rnexec::peerSocketOwner(fd.get());
    }
    if (onlyUid_ && owner != onlyUid_) {
        refusals_.refused(owner ? static_cast<long>(*owner) : -1L);
        return;
    }
    connection->caller.uid = owner.value_or(kNoAccountHolder);
    // One account cannot take every place: beyond its share, its new
    // connections are closed; and when every place is taken, an account
    // that holds fewer than the fullest one gets a place of that one's.
    // Places are counted by account, not by uid: a user's subordinate uids
    // are that user's, and uids of no account share one small quota.
    const uid_t holder = onlyUid_ ? connection->caller.uid : placeHolderOf(connection->caller.uid);
    connection->caller.holder = holder;
    if (std::size_t allowed = placesAllowed(holder, kMaxPerAccount); held(holder) >= allowed) {
        logLine(LOG_ALERT, "connection from uid %ld refused: %s %zu open", static_cast<long>(connection->caller.uid),
                holder == connection->caller.uid ? "it has" : "its account has", allowed);
        return;
    }
    if (connections_.size() >= kMaxConnections && !makeRoomFor(holder)) {
        logLine(LOG_ALERT, "connection from uid %ld refused: all %zu places are taken",
                static_cast<long>(connection->caller.uid), kMaxConnections);
        return;
    }
    connection->fd = std::move(fd);
    connection->id = nextId_++;
    connection->lastCall = Clock::now();
    connections_.push_back(std::move(connection));
}

std::size_t RpcServer::held(uid_t holder) const {
    return static_cast<std::size_t>(std::count_if(connections_.begin(), connections_.end(),
                                                  [holder](const auto& c) { return c->caller.holder == holder; }));
}

bool RpcServer::makeRoomFor(uid_t holder) {
    // The account holding the most places gives one up, unless the newcomer
    // would then hold as many: among equals, whoever came first keeps it.
    std::optional<uid_t> fullest;
    std::size_t most = 0;
    for (const auto& c : connections_)
        if (std::size_t n = held(c->caller.holder); n > most) most = n, fullest = c->caller.holder;
    if (!fullest || held(holder) + 1 >= most) return false;
    // Of its connections, the one that has waited longest with no call
    // under way goes; then one in the middle of a call; one waiting for a
    // put-off reply only when there is nothing else.
    auto rank = [](const Connection& c) { return c.waiting ? 2 : c.input.empty() ? 0 : 1; };
    auto since = [](const Connection& c) { return c.input.empty() ? c.lastCall : c.callStarted; };
    Connection* victim = nullptr;
    for (const auto& c : connections_) {
        if (c->caller.holder != *fullest) continue;
        if (victim == nullptr || rank(*c) < rank(*victim) || (rank(*c) == rank(*victim) && since(*c) < since(*victim)))
            victim = c.get();
    }
    logLine(LOG_ALERT, "connection of uid %ld closed to make room for uid %ld", static_cast<long>(victim->caller.uid),
            static_cast<long>(holder));
    close(victim->id);
    return true;
}

void RpcServer::Refusals::refused(long uid) {
    // A flood of refused connections writes a line now and then, not one
    // each: the log must not become the flood's work.
    const auto now = Clock::now();
    ++count;
    if (count > 1 && now < lastLine + kRefusalLogInterval) return;
    if (count == 1) logLine(LOG_ALERT, "connection from uid %ld refused", uid);
    else logLine(LOG_ALERT, "connection from uid %ld refused, and %zu more since the last line", uid, count - 1);
    count = 0;
    lastLine = now;
}

void RpcServer::pollSet(std::vector<int>& fds) const {
    for (const auto& l : listeners_) fds.push_back(l.fd.get());
    for (const auto& c : connections_) fds.push_back(c->fd.get());
}

void RpcServer::accept(int listener, bool local) {
    // Everything queued, a turn's worth at most: a flood of connections
    // then costs one wake-up per batch, not one per connection.
    for (std::size_t n = 0; n < kAcceptPerTurn; ++n) {
        UniqueFd fd(accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!fd) return;
        addConnection(std::move(fd), local);
    }
}

void RpcServer::ready(int fd) {
    for (const auto& l : listeners_)
        if (l.fd.get() == fd) return accept(fd, l.local);
    auto it = std::find_if(connections_.begin(), connections_.end(), [fd](const auto& c) { return c->fd.get() == fd; });
    if (it == connections_.end()) return;
    Connection& c = **it;
    const std::uint64_t id = c.id;
    // What has come, without waiting for more.
    bool ended = false;
    for (std::size_t turn = 0; turn < kReadPerTurn;) {
        const bool wasEmpty = c.input.empty();
        const std::size_t had = c.input.size();
        c.input.resize(had + kReadChunk);
        ssize_t n = ::recv(c.fd.get(), c.input.data() + had, kReadChunk, MSG_DONTWAIT);
        c.input.resize(had + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
        if (n > 0) {
            if (wasEmpty) c.callStarted = Clock::now();
            turn += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        ended = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        break;
    }
    // Each whole call, in order; a client may send the next before its
    // reply has come.
    for (;;) {
        bool tooLong = false;
        std::optional<std::vector<char>> record = takeRecord(c.input, tooLong);
        if (tooLong) return close(id);
        if (!record) break;
        c.callStarted = Clock::now();
        if (!serveOne(c, *record)) return close(id);
        c.lastCall = Clock::now();
    }
    if (ended) close(id);
}

void RpcServer::expireConnections(std::chrono::steady_clock::time_point now) {
    std::vector<std::uint64_t> due;
    for (const auto& c : connections_)
        if (const auto deadline = c->deadline(); deadline && now >= *deadline) due.push_back(c->id);
    for (std::uint64_t id : due) close(id);
}

std::optional<std::chrono::steady_clock::time_point> RpcServer::nextConnectionDeadline() const {
    std::optional<Clock::time_point> next;
    for (const auto& c : connections_)
        if (const auto deadline = c->deadline(); deadline && (!next || *deadline < *next)) next = deadline;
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

// Encodes a reply as one record and sends it.
bool sendReply(const RpcServer::Connection& c, std::uint32_t xid, accept_stat status, xdrproc_t proc = nullptr,
               void* where = nullptr) {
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
    std::array<char, 4 + kMaxReply> bytes{};
    XDR xdrs{};
    xdrmem_create(&xdrs, bytes.data() + 4, kMaxReply, XDR_ENCODE);
    const bool encoded = xdr_replymsg(&xdrs, &reply);
    const u_int length = xdr_getpos(&xdrs);
    xdr_destroy(&xdrs);
    if (!encoded) return false;
    const std::uint32_t mark = htonl(kLastFragment | length);
    std::memcpy(bytes.data(), &mark, sizeof mark);
    return c.send(bytes.data(), 4 + length);
}

// Decodes a call's record in place: a memory stream over it, freed with it.
class RecordReader {
public:
    explicit RecordReader(std::vector<char>& record) {
        xdrmem_create(&xdrs_, record.data(), static_cast<u_int>(record.size()), XDR_DECODE);
    }
    ~RecordReader() { xdr_destroy(&xdrs_); }
    RecordReader(const RecordReader&) = delete;
    RecordReader& operator=(const RecordReader&) = delete;
    XDR* get() { return &xdrs_; }

private:
    XDR xdrs_{};
};

}  // namespace

bool RpcServer::serveOne(Connection& c, std::vector<char>& record) {
    RecordReader reader(record);
    XDR* xdrs = reader.get();
    rpc_msg call{};
    char credentials[2 * MAX_AUTH_BYTES];
    call.rm_call.cb_cred.oa_base = credentials;
    call.rm_call.cb_verf.oa_base = credentials + MAX_AUTH_BYTES;
    if (!xdr_callmsg(xdrs, &call) || call.rm_direction != CALL) return false;
    const std::uint32_t xid = static_cast<std::uint32_t>(call.rm_xid);
    if (call.rm_call.cb_prog != rnexec::RNEXECPROG) return sendReply(c, xid, PROG_UNAVAIL);
    if (call.rm_call.cb_vers != rnexec::RNEXECVERS) return sendReply(c, xid, PROG_MISMATCH);

    switch (static_cast<rnexec::Procedure>(call.rm_call.cb_proc)) {
    case rnexec::Procedure::Null: return sendReply(c, xid, SUCCESS, rnexec::procVoid(), nullptr);
    case rnexec::Procedure::RNEXEC: {
        rnexec::RNExec request;
        if (!rnexec::xdr_RNExec(xdrs, &request)) return sendReply(c, xid, GARBAGE_ARGS);
        rnexec::rnexec_res result = handler_.rnexec(request, c.caller);
        return sendReply(c, xid, SUCCESS, rnexec::procRnexecRes(), &result);
    }
    case rnexec::Procedure::RSENDSIGNAL: {
        rnexec::RSendSignal signal;
        if (!rnexec::xdr_RSendSignal(xdrs, &signal)) return sendReply(c, xid, GARBAGE_ARGS);
        std::int32_t result = handler_.sendSignal(signal, c.caller);
        return sendReply(c, xid, SUCCESS, rnexec::procInt(), &result);
    }
    case rnexec::Procedure::RGETEXITCODE: {
        std::int32_t pid = 0;
        if (!rnexec::xdr_int_value(xdrs, &pid)) return sendReply(c, xid, GARBAGE_ARGS);
        std::optional<std::int32_t> result = handler_.exitCode(pid, c.caller, PendingReply{c.id, xid});
        if (!result) {
            c.waiting = true;
            c.waitingXid = xid;
            return true;
        }
        return sendReply(c, xid, SUCCESS, rnexec::procInt(), &*result);
    }
    }
    return sendReply(c, xid, PROC_UNAVAIL);
}

void RpcServer::replyInt(const PendingReply& pending, std::int32_t value) {
    auto it = std::find_if(connections_.begin(), connections_.end(),
                           [&](const auto& c) { return c->id == pending.connection; });
    if (it == connections_.end()) return;
    Connection& c = **it;
    c.waiting = false;
    c.lastCall = Clock::now();
    if (!sendReply(c, pending.xid, SUCCESS, rnexec::procInt(), &value)) close(c.id);
}

}  // namespace zarn::daemon
