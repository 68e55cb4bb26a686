// The worker thread of a client call and the pipe that tells its end.
#include "zivid/rnexec/background_call.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace zarn::rnexec {

BackgroundCall::BackgroundCall(std::function<void()> call) : call_(std::move(call)) {
    int ends[2] = {-1, -1};
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
        readEnd_.reset(ends[0]);
        writeEnd_.reset(ends[1]);
        try {
            worker_ = std::thread([this] {
                try {
                    call_();
                } catch (...) {
                    failure_ = std::current_exception();
                }
                // The byte is the whole message: the pipe is empty until now
                // and is read by no one, so it never fills.
                const char byte = 1;
                while (write(writeEnd_.get(), &byte, 1) < 0 && errno == EINTR) {
                }
            });
            return;
        } catch (const std::system_error&) {
            readEnd_.reset();
            writeEnd_.reset();
        }
    }
    // Without a thread the call blocks its caller, as a plain client call does.
    try {
        call_();
    } catch (...) {
        failure_ = std::current_exception();
    }
}

BackgroundCall::~BackgroundCall() {
    if (worker_.joinable()) worker_.join();
}

bool BackgroundCall::done() const {
    if (!readEnd_) return true;
    pollfd ready{readEnd_.get(), POLLIN, 0};
    return poll(&ready, 1, 0) > 0;
}

void BackgroundCall::finish() {
    if (worker_.joinable()) worker_.join();
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

}  // namespace zarn::rnexec
