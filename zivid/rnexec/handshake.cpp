// The back-connection of a started stage, caller's side. Any local account
// can connect to a loopback listener, so a connection counts only when the
// kernel's table names the caller's account as the owner of its far end,
// and that end is still established: the stage waits for the caller's word
// before it may end, so its sockets are alive while they are checked.
#include "zivid/rnexec/handshake.h"

#include "zivid/rnexec/protocol.h"
#include "zivid/rnexec/socket_owner.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace zarn::rnexec {

StageHandshake::StageHandshake(int listener, std::uint32_t address, bool separateErrorStream, uid_t account)
    : listener_(listener), address_(address), separate_(separateErrorStream), account_(account) {}

int StageHandshake::waitFd() const {
    switch (step_) {
    case Step::AcceptOutput:
    case Step::AcceptErrors: return listener_;
    case Step::ReadStatus: return out_.get();
    case Step::Done:
    case Step::Failed: return -1;
    }
    return -1;
}

void StageHandshake::advance() {
    switch (step_) {
    case Step::AcceptOutput:
    case Step::AcceptErrors: accept(); break;
    case Step::ReadStatus: readStatus(); break;
    case Step::Done:
    case Step::Failed: break;
    }
}

void StageHandshake::fail(int error) {
    error_ = error != 0 ? error : EIO;
    out_.reset();
    err_.reset();
    step_ = Step::Failed;
}

void StageHandshake::accept() {
    for (;;) {
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        UniqueFd fd(accept4(listener_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC));
        if (!fd) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return;
            return fail(errno);
        }
        // The stage connects from the loopback address it was given, from
        // a socket of the account it runs under; anything else is closed.
        if (peer.sin_family != AF_INET || ntohl(peer.sin_addr.s_addr) != address_ ||
            peerSocketOwner(fd.get()) != account_) {
            ++refused_;
            continue;
        }
        if (step_ == Step::AcceptOutput) {
            out_ = std::move(fd);
            if (separate_) {
                step_ = Step::AcceptErrors;
                continue;
            }
        } else {
            err_ = std::move(fd);
        }
        // Every connection is in: the word lets the stage go on.
        const auto zero = encodeStatusWord(0);
        ssize_t sent = send(out_.get(), zero.data(), zero.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent != static_cast<ssize_t>(zero.size())) return fail(sent < 0 ? errno : EIO);
        step_ = Step::ReadStatus;
        return;
    }
}

void StageHandshake::readStatus() {
    ssize_t n = read(out_.get(), status_.data() + statusBytes_, status_.size() - statusBytes_);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n <= 0) return fail(n < 0 ? errno : ECONNRESET);
    statusBytes_ += static_cast<std::size_t>(n);
    if (statusBytes_ < status_.size()) return;
    if (std::int32_t status = decodeStatusWord(status_); status != 0) return fail(status);
    step_ = Step::Done;
}

}  // namespace zarn::rnexec
