// Which account owns a TCP socket of this host, from the kernel: its table
// (/proc/net/tcp), or for one socket its sock_diag lookup. A per-user
// daemon under inetd on the loopback address uses it to
// know who is calling, and both modes to know whose listening socket a
// call-back address names; the client, to know that the daemon it reached
// and the stage that connects back run under its own account.
#pragma once

#include <netinet/in.h>
#include <sys/types.h>

#include <optional>
#include <string>

namespace zarn::rnexec {

// The owner of the established socket with this local and remote address:
// nothing for a socket that is gone or closing, whose owner the table no
// longer tells.
std::optional<uid_t> connectedSocketOwner(const sockaddr_in& local, const sockaddr_in& remote,
                                          const std::string& table = "/proc/net/tcp");
// The owner of the socket at the far end of the connected TCP socket `fd`,
// when that end is an established socket of this host: asked of the kernel
// for that one socket (sock_diag), or read from the table where the kernel
// offers no such lookup. Cheap enough to be asked for every connection.
std::optional<uid_t> peerSocketOwner(int fd);
// The owner of the socket listening on `local` (or on any address at its port).
std::optional<uid_t> listeningSocketOwner(const sockaddr_in& local, const std::string& table = "/proc/net/tcp");

}  // namespace zarn::rnexec
