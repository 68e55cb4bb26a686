// A client call run on a thread of its own, for a caller with an event loop:
// the loop keeps turning while the daemon is slow to answer, and learns of
// the call's end from a descriptor it watches beside its own.
#pragma once

#include "zivid/unique_fd.h"

#include <exception>
#include <functional>
#include <thread>

namespace zarn::rnexec {

// Runs one call on a worker thread. The call may use only what it was given
// (copies, or objects its caller keeps alive and leaves alone until
// finish()): the client's calls qualify, since each finds the daemon anew,
// makes its own connection and keeps nothing between calls. Nothing of the
// caller's event loop or windows may be touched by it.
class BackgroundCall {
public:
    // Starts `call`. When no thread or pipe can be had, the call has run on
    // this thread by the time the constructor returns, and done() holds.
    explicit BackgroundCall(std::function<void()> call);
    // Waits for the call to end, as finish() does.
    ~BackgroundCall();
    BackgroundCall(const BackgroundCall&) = delete;
    BackgroundCall& operator=(const BackgroundCall&) = delete;

    // Readable once the call has returned; -1 when it ran on this thread.
    [[nodiscard]] int doneFd() const { return readEnd_.get(); }
    // Whether the call has returned, without waiting.
    [[nodiscard]] bool done() const;
    // Waits for the call's end; then rethrows what the call threw, if it did.
    void finish();

private:
    std::function<void()> call_;
    UniqueFd readEnd_, writeEnd_;
    std::exception_ptr failure_;
    std::thread worker_;
};

}  // namespace zarn::rnexec
