// Owners of TCP sockets from the kernel's table. Each line gives the local
// and remote address as the raw 32-bit address and the port in hex
// ("0100007F:1F90" is 127.0.0.1:8080 on a little-endian host), the state
// (01 established, 0A listening) and the owner's uid. A socket its process
// has closed is listed with uid 0 once it waits out its end, so only an
// established socket tells who holds it.
#include "zivid/rnexec/socket_owner.h"

#include "zivid/unique_fd.h"

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace zarn::rnexec {

namespace {

constexpr const char* kEstablished = "01";
constexpr const char* kListening = "0A";
constexpr std::uint8_t kEstablishedState = 1;  // TCP_ESTABLISHED, as the netlink answer gives it

std::string entry(std::uint32_t rawAddress, std::uint16_t port) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X:%04X", rawAddress, static_cast<unsigned>(port));
    return text;
}

std::string entry(const sockaddr_in& address) { return entry(address.sin_addr.s_addr, ntohs(address.sin_port)); }

// The uid of the first line that `match` accepts.
template <typename Match>
std::optional<uid_t> findOwner(const std::string& table, Match match) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);  // the heading
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits;
        unsigned long uid = 0;
        if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid)) continue;
        if (match(local, remote, state)) return static_cast<uid_t>(uid);
    }
    return std::nullopt;
}

enum class KernelAnswer { Established, None, Unavailable };

// The owner of the established TCP socket with these two ends, asked of the
// kernel over a sock_diag netlink socket: one lookup in its tables of
// sockets, however many the host has. The text table is read whole, and a
// flood of connections makes it long with their ends waiting out their
// time, so reading it for each of the flood's connections was the flood's
// best ally. Unavailable when the kernel offers no such lookup.
KernelAnswer askKernel(const sockaddr_in& local, const sockaddr_in& remote, uid_t& uid) {
    UniqueFd fd(socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    if (!fd) return KernelAnswer::Unavailable;
    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST;
    message.request.sdiag_family = AF_INET;
    message.request.sdiag_protocol = IPPROTO_TCP;
    message.request.idiag_states = ~0u;
    // Ports and addresses as they are in the socket addresses: network order.
    message.request.id.idiag_sport = local.sin_port;
    message.request.id.idiag_dport = remote.sin_port;
    message.request.id.idiag_src[0] = local.sin_addr.s_addr;
    message.request.id.idiag_dst[0] = remote.sin_addr.s_addr;
    message.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (sendto(fd.get(), &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) !=
        static_cast<ssize_t>(sizeof message))
        return KernelAnswer::Unavailable;
    alignas(nlmsghdr) char buffer[8192];
    ssize_t n;
    do n = recv(fd.get(), buffer, sizeof buffer, 0);
    while (n < 0 && errno == EINTR);
    if (n <= 0) return KernelAnswer::Unavailable;
    const auto* reply = reinterpret_cast<const nlmsghdr*>(buffer);
    int length = static_cast<int>(n);
    if (!NLMSG_OK(reply, length)) return KernelAnswer::Unavailable;
    if (reply->nlmsg_type == NLMSG_ERROR) {
        // No such socket is an answer; any other error says the lookup
        // itself is not to be had here.
        const auto* error = static_cast<const nlmsgerr*>(NLMSG_DATA(reply));
        if (reply->nlmsg_len < NLMSG_LENGTH(sizeof(nlmsgerr))) return KernelAnswer::Unavailable;
        return error->error == -ENOENT ? KernelAnswer::None : KernelAnswer::Unavailable;
    }
    if (reply->nlmsg_type != SOCK_DIAG_BY_FAMILY || reply->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
        return KernelAnswer::Unavailable;
    const auto* socket = static_cast<const inet_diag_msg*>(NLMSG_DATA(reply));
    if (socket->idiag_state != kEstablishedState) return KernelAnswer::None;
    uid = socket->idiag_uid;
    return KernelAnswer::Established;
}

}  // namespace

std::optional<uid_t> connectedSocketOwner(const sockaddr_in& local, const sockaddr_in& remote,
                                          const std::string& table) {
    const std::string want = entry(local), peer = entry(remote);
    return findOwner(table, [&](const std::string& l, const std::string& r, const std::string& state) {
        return l == want && r == peer && state == kEstablished;
    });
}

std::optional<uid_t> peerSocketOwner(int fd) {
    sockaddr_in self{}, peer{};
    socklen_t selfLength = sizeof self, peerLength = sizeof peer;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&self), &selfLength) != 0 || self.sin_family != AF_INET ||
        getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0 || peer.sin_family != AF_INET)
        return std::nullopt;
    // The far end's own socket: its local address is our peer.
    uid_t uid = 0;
    switch (askKernel(peer, self, uid)) {
    case KernelAnswer::Established: return uid;
    case KernelAnswer::None: return std::nullopt;
    case KernelAnswer::Unavailable: break;
    }
    return connectedSocketOwner(peer, self);
}

std::optional<uid_t> listeningSocketOwner(const sockaddr_in& local, const std::string& table) {
    const std::string want = entry(local), any = entry(INADDR_ANY, ntohs(local.sin_port));
    return findOwner(table, [&](const std::string& l, const std::string&, const std::string& state) {
        return state == kListening && (l == want || l == any);
    });
}

}  // namespace zarn::rnexec
