// The caller's side of a started stage's back-connection, in one place for
// the client (which waits for it) and the GUI (which is driven by its event
// loop): the stage's connections are accepted on the caller's listening
// socket, each only from a live socket of the caller's own account; then the
// caller's zero word goes out on the first and the stage's status word
// comes back.
#pragma once

#include "zivid/unique_fd.h"

#include <sys/types.h>

#include <array>
#include <cstdint>

namespace zarn::rnexec {

class StageHandshake {
public:
    enum class Step {
        AcceptOutput,  // waiting for the stage's first connection
        AcceptErrors,  // waiting for its second (a separate error stream)
        ReadStatus,    // the word went out; waiting for the stage's status word
        Done,          // connected: take the streams
        Failed,        // error() tells why
    };

    // `listener` is a non-blocking listening socket bound to `address`
    // (host order), owned by the caller; `account` is the uid whose sockets
    // may connect.
    StageHandshake(int listener, std::uint32_t address, bool separateErrorStream, uid_t account);

    Step step() const { return step_; }
    // The descriptor whose input moves the handshake on: the listener while
    // accepting, the stage's first connection while its status is awaited;
    // -1 once done or failed.
    int waitFd() const;
    // Called when waitFd() is readable: does what can be done without
    // blocking.
    void advance();

    // Failed: an errno value, or the stage's non-zero status word.
    int error() const { return error_; }
    // Connections closed because they came from anyone but the stage.
    int refused() const { return refused_; }

    // Done: the stage's standard output (and error, unless separate) and,
    // with a separate error stream, its standard error.
    UniqueFd takeOutput() { return std::move(out_); }
    UniqueFd takeErrors() { return std::move(err_); }

private:
    void accept();
    void readStatus();
    void fail(int error);

    int listener_;
    std::uint32_t address_;
    bool separate_;
    uid_t account_;
    Step step_ = Step::AcceptOutput;
    UniqueFd out_, err_;
    std::array<std::uint8_t, 4> status_{};
    std::size_t statusBytes_ = 0;
    int error_ = 0;
    int refused_ = 0;
};

}  // namespace zarn::rnexec
