// Owners of TCP sockets from the kernel's table. Each line gives the local
// and remote address as the raw 32-bit address and the port in hex
// ("0100007F:1F90" is 127.0.0.1:8080 on a little-endian host), the state
// (01 established, 0A listening) and the owner's uid. A socket its process
// has closed is listed with uid 0 once it waits out its end, so only an
// established socket tells who holds it.
#include "zivid/rnexec/socket_owner.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace zarn::rnexec {

namespace {

constexpr const char* kEstablished = "01";
constexpr const char* kListening = "0A";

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

}  // namespace

std::optional<uid_t> connectedSocketOwner(const sockaddr_in& local, const sockaddr_in& remote,
                                          const std::string& table) {
    const std::string want = entry(local), peer = entry(remote);
    return findOwner(table, [&](const std::string& l, const std::string& r, const std::string& state) {
        return l == want && r == peer && state == kEstablished;
    });
}

std::optional<uid_t> peerSocketOwner(int fd, const std::string& table) {
    sockaddr_in self{}, peer{};
    socklen_t selfLength = sizeof self, peerLength = sizeof peer;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&self), &selfLength) != 0 || self.sin_family != AF_INET ||
        getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0 || peer.sin_family != AF_INET)
        return std::nullopt;
    // The far end's own line: its local address is our peer.
    return connectedSocketOwner(peer, self, table);
}

std::optional<uid_t> listeningSocketOwner(const sockaddr_in& local, const std::string& table) {
    const std::string want = entry(local), any = entry(INADDR_ANY, ntohs(local.sin_port));
    return findOwner(table, [&](const std::string& l, const std::string&, const std::string& state) {
        return state == kListening && (l == want || l == any);
    });
}

}  // namespace zarn::rnexec
