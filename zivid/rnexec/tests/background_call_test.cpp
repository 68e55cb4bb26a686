// A client call on a worker thread: its caller sees it still waiting while a
// stand-in daemon holds the call unanswered, sees it end by the descriptor
// as soon as the daemon lets go, and gets the call's own result.
#include "zivid/rnexec/background_call.h"
#include "zivid/rnexec/client.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

namespace zarn::rnexec {
namespace {

bool readableWithin(int fd, int milliseconds) {
    pollfd ready{fd, POLLIN, 0};
    return poll(&ready, 1, milliseconds) > 0;
}

// A daemon of this account that takes a call and answers nothing until it
// is released; then it drops the connection.
class SilentDaemon {
public:
    SilentDaemon() {
        listener_.reset(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(listener_.get(), reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            listen(listener_.get(), 1) != 0 ||
            getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
            ADD_FAILURE() << "no listening socket";
        port_ = ntohs(address.sin_port);
        server_ = std::thread([this] {
            UniqueFd connection(accept(listener_.get(), nullptr, nullptr));
            char request[512];
            (void)!read(connection.get(), request, sizeof request);
            called_.set_value();
            released_.get_future().wait();
        });
    }
    ~SilentDaemon() {
        release();
        server_.join();
    }
    ServerRecord server() const {
        ServerRecord record;
        record.hostName = "localhost";
        record.address.family = AF_INET;
        record.address.address = INADDR_LOOPBACK;
        record.address.port = port_;
        return record;
    }
    bool calledWithin(std::chrono::seconds bound) {
        return calledFuture_.wait_for(bound) == std::future_status::ready;
    }
    void release() {
        if (!releaseSent_) released_.set_value();
        releaseSent_ = true;
    }

private:
    UniqueFd listener_;
    std::uint16_t port_ = 0;
    std::promise<void> called_;
    std::future<void> calledFuture_ = called_.get_future();
    std::promise<void> released_;
    bool releaseSent_ = false;
    std::thread server_;
};

TEST(BackgroundCall, WaitsWhileTheDaemonHoldsTheCallAndEndsWhenItLetsGo) {
    SilentDaemon daemon;
    const ServerRecord server = daemon.server();
    int code = 0;
    std::string message;
    BackgroundCall call([&server, &code, &message] { code = rgetexitcode(server, 42, message); });
    ASSERT_TRUE(daemon.calledWithin(std::chrono::seconds(10))) << message;
    ASSERT_GE(call.doneFd(), 0);
    EXPECT_FALSE(readableWithin(call.doneFd(), 300));
    EXPECT_FALSE(call.done());
    daemon.release();
    // Far less than the call's own bound of 25 s: the end is told at once.
    EXPECT_TRUE(readableWithin(call.doneFd(), 10000));
    EXPECT_TRUE(call.done());
    call.finish();
    EXPECT_EQ(code, kNoExitCode);
    EXPECT_FALSE(message.empty());
}

TEST(BackgroundCall, WhatTheCallThrowsReachesTheCaller) {
    BackgroundCall call([] { throw std::runtime_error("lost"); });
    EXPECT_TRUE(call.doneFd() < 0 || readableWithin(call.doneFd(), 10000));
    EXPECT_THROW(call.finish(), std::runtime_error);
    // Once told, the failure is not told again.
    EXPECT_NO_THROW(call.finish());
}

}  // namespace
}  // namespace zarn::rnexec
