// Owners of TCP sockets read from a kernel table of a little-endian host.
#include "zivid/rnexec/socket_owner.h"

#include "testing/temp_dir.h"

#include <cstdio>
#include <arpa/inet.h>

#include <gtest/gtest.h>

namespace zarn::rnexec {
namespace {

sockaddr_in address(const char* dotted, std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, dotted, &a.sin_addr);
    return a;
}

TEST(SocketOwner, ListeningAndConnectedSocketsFromTheTable) {
    // The kernel's table prints an address as the 32-bit word the host
    // stores, so the fixture spells the loopback address the same way.
    char word[9];
    std::snprintf(word, sizeof word, "%08X", static_cast<unsigned>(address("127.0.0.1", 0).sin_addr.s_addr));
    const std::string lo = word;
    test::TempDir dir;
    std::string table = dir.write("tcp",
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
        "   0: " + lo + ":1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 11 1\n"
        "   1: 00000000:2328 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 12 1\n"
        "   2: " + lo + ":C350 " + lo + ":1F90 01 00000000:00000000 00:00000000 00000000  1001        0 13 1\n"
        "   3: " + lo + ":1F90 " + lo + ":C350 01 00000000:00000000 00:00000000 00000000  1000        0 14 1\n"
        // A socket whose process closed it is listed with uid 0 while it
        // waits out its end: it tells nobody's ownership.
        "   4: " + lo + ":C352 " + lo + ":1F90 06 00000000:00000000 03:00000000 00000000     0        0 0 1\n");
    EXPECT_EQ(listeningSocketOwner(address("127.0.0.1", 8080), table), 1000u);
    EXPECT_EQ(listeningSocketOwner(address("127.0.0.1", 9000), table), 0u);  // bound to any address
    EXPECT_EQ(listeningSocketOwner(address("127.0.0.1", 50000), table), std::nullopt);  // connected, not listening
    EXPECT_EQ(connectedSocketOwner(address("127.0.0.1", 50000), address("127.0.0.1", 8080), table), 1001u);
    EXPECT_EQ(connectedSocketOwner(address("127.0.0.1", 8080), address("127.0.0.1", 50000), table), 1000u);
    EXPECT_EQ(connectedSocketOwner(address("127.0.0.1", 50001), address("127.0.0.1", 8080), table), std::nullopt);
    EXPECT_EQ(connectedSocketOwner(address("127.0.0.1", 50002), address("127.0.0.1", 8080), table), std::nullopt);
    EXPECT_EQ(listeningSocketOwner(address("127.0.0.1", 8080), dir.file("missing")), std::nullopt);
}

}  // namespace
}  // namespace zarn::rnexec
