// The remote-execution records on the wire, the command-text splitting of
// the client, the code table and the daemon's lock file.
#include "zivid/rnexec/client.h"
#include "zivid/rnexec/protocol.h"
#include "zivid/rnexec/zarnd_lock.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace zarn::rnexec {
namespace {

// Pins the wire and file formats with fixed byte images, round trips and values on either side of
// a limit. The record tests start from one valid request and change a single thing in it, so a
// refusal comes from that change alone. Later tests turn to the status word, the lock file and the
// client's own splitting and address lookup. The tests share no state, and the client ones are
// built to need no running daemon.
RNExec sampleRequest() {
    RNExec r;
    r.envstr = "ZARN=/opt/zarn";
    r.account = "alice";
    r.workdir = "/home/alice/p";
    r.instdir = "/opt/zarn";
    r.code = mixCommandCode(3, 1000, 4242);
    r.pid = mixProcessId(4242, 1000);
    r.ioserver.family = 2;
    r.ioserver.port = 0x1234;
    r.ioserver.address = 0x7f000001;
    r.nice = 5;
    r.errstream = 1;
    // DamagedBytesDoNotDecode counts back from the end of the encoding by the sizes of these four
    // arguments, so a change here moves its offset too.
    r.args = {"x", "-f", "~/db", ""};
    return r;
}

// The two requests are compared as text dumps, so a new field is covered here only once dumpRNExec
// prints it.
TEST(RnexecRecords, RoundTripKeepsEveryField) {
    RNExec request = sampleRequest();
    auto bytes = encodeRNExec(request);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->size() % 4, 0u);
    auto back = decodeRNExec(*bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(dumpRNExec(*back), dumpRNExec(request));
}

TEST(RnexecRecords, SocketAddressTravelsInNetworkOrder) {
    RNExec request;
    request.ioserver = sampleRequest().ioserver;
    auto bytes = encodeRNExec(request);
    ASSERT_TRUE(bytes);
    // Four empty names (4 bytes each), code, pid, then the address.
    std::vector<std::uint8_t> address(bytes->begin() + 24, bytes->begin() + 24 + 44);
    // Three big-endian 32-bit words: family 2, port 0x1234 widened to four bytes, and address
    // 127.0.0.1. The remaining 32 of the 44 bytes are zero.
    std::vector<std::uint8_t> expected = {0, 0, 0, 2, 0, 0, 0x12, 0x34, 0x7f, 0, 0, 1};
    expected.resize(44, 0);
    EXPECT_EQ(address, expected);
}

// The limits are inclusive: 512 characters and 100 arguments still encode, one more of either does
// not. A NUL is refused at any length, here in a text of six characters.
TEST(RnexecRecords, LimitsOfTextsAndArguments) {
    struct Case {
        const char* what;
        std::function<void(RNExec&)> change;
        bool encodes;
    } cases[] = {
        {"argument of 512", [](RNExec& r) { r.args[1] = std::string(512, 'a'); }, true},
        {"argument of 513", [](RNExec& r) { r.args[1] = std::string(513, 'a'); }, false},
        {"name of 512", [](RNExec& r) { r.workdir = std::string(512, 'd'); }, true},
        {"name of 513", [](RNExec& r) { r.workdir = std::string(513, 'd'); }, false},
        {"100 arguments", [](RNExec& r) { r.args.assign(100, "a"); }, true},
        {"101 arguments", [](RNExec& r) { r.args.assign(101, "a"); }, false},
        {"NUL inside a text", [](RNExec& r) { r.account = std::string("al\0ice", 6); }, false},
    };
    for (const auto& c : cases) {
        RNExec request = sampleRequest();
        c.change(request);
        EXPECT_EQ(encodeRNExec(request).has_value(), c.encodes) << c.what;
    }
}

// Each case damages a fresh copy of a good encoding. The four-byte cut and the four added zeros
// keep the size a multiple of 4, so alignment alone cannot give them away. The long name is a
// forged length word, 0x0201 = 513, with no such text behind it.
TEST(RnexecRecords, DamagedBytesDoNotDecode) {
    auto bytes = *encodeRNExec(sampleRequest());
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> damage;
    } cases[] = {
        {"truncated", [](auto& b) { b.resize(b.size() - 4); }},
        {"trailing bytes", [](auto& b) { b.insert(b.end(), 4, 0); }},
        {"name longer than 512", [](auto& b) { b[0] = 0, b[1] = 0, b[2] = 2, b[3] = 1; }},
        {"more than 100 arguments",
         [](auto& b) {
             // The count precedes the four arguments "x", "-f", "~/db" and
             // "" (8 + 8 + 8 + 4 bytes).
             std::size_t at = b.size() - 28 - 4;
             // Only the low byte of the big-endian count changes, turning 4 into 101.
             b[at + 3] = 101;
         }},
    };
    for (const auto& c : cases) {
        auto damaged = bytes;
        c.damage(damaged);
        EXPECT_FALSE(decodeRNExec(damaged)) << c.what;
    }
}

// The order of unmixing matters: the process id is recovered first, with the uid, and then serves
// to recover the command code. The uid 4000000000 does not fit a signed 32-bit integer, so the
// mixing has to work on all 32 bits.
TEST(RnexecRecords, MixedIdsComeBackOnlyWithTheSameUid) {
    for (std::uint32_t uid : {0u, 1000u, 65534u, 4000000000u}) {
        for (int pid : {1, 4242, 4194304}) {
            std::int32_t processField = mixProcessId(pid, uid);
            int back = unmixProcessId(processField, uid);
            EXPECT_EQ(back, pid);
            EXPECT_EQ(unmixCommandCode(mixCommandCode(13, uid, pid), back, uid), 13);
            EXPECT_NE(unmixProcessId(processField, uid + 1), pid);
        }
    }
}

// Codes 2 and 6 share one program. The range runs past both ends of the table and over its gaps,
// such as 7 and 9 to 12, which must give nothing.
TEST(RnexecRecords, OnlyTheStageProgramsHaveCodes) {
    std::map<int, std::string> served = {{2, "zarn.san"}, {3, "zarn.dan"}, {4, "zarn.pan"}, {5, "zarn.tan"},
                                         {6, "zarn.san"}, {8, "zarn.gen"}, {13, "zarn.mak"}};
    for (int code = -1; code <= 16; ++code) {
        auto program = programForCode(code);
        if (served.count(code)) {
            ASSERT_TRUE(program) << code;
            EXPECT_EQ(*program, served[code]);
        } else {
            EXPECT_FALSE(program) << code;
        }
    }
}

// The last case reads 0x0102 as 1 * 256 + 2 = 258, which a swapped byte order would not give.
TEST(RnexecRecords, StatusWordIsNetworkOrder) {
    EXPECT_EQ(encodeStatusWord(1), (std::array<std::uint8_t, 4>{0, 0, 0, 1}));
    EXPECT_EQ(decodeStatusWord(encodeStatusWord(-2)), -2);
    EXPECT_EQ(decodeStatusWord({0, 0, 0x01, 0x02}), 258);
}

// Unlike the wire records, the lock file is little-endian: pid 0x01020304 is stored as 4, 3, 2, 1
// and port 0x1F90 (8080) as 0x90, 0x1F, 0, 0.
TEST(RnexecRecords, LockFileHoldsThePidAndThePort) {
    auto bytes = encodeLockFile({0x01020304, 0x1F90});
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{4, 3, 2, 1, 0x90, 0x1F, 0, 0}));
    auto record = decodeLockFile(bytes);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->pid, 0x01020304);
    EXPECT_EQ(record->port, 8080);
    EXPECT_EQ(dumpLockFile(*record), "pid 16909060\nport 8080\n");
    // An earlier daemon's file: the pid alone, no port.
    record = decodeLockFile(std::vector<std::uint8_t>{77, 0, 0, 0});
    ASSERT_TRUE(record);
    EXPECT_EQ(record->pid, 77);
    EXPECT_EQ(record->port, 0);
    // Damaged: short, long, a port past 65535 or below 0.
    for (const std::vector<std::uint8_t>& damaged :
         {std::vector<std::uint8_t>{4, 3, 2}, std::vector<std::uint8_t>{4, 3, 2, 1, 0},
          std::vector<std::uint8_t>{4, 3, 2, 1, 0, 0, 1, 0, 0}, std::vector<std::uint8_t>{4, 3, 2, 1, 0, 0, 1, 0},
          std::vector<std::uint8_t>{4, 3, 2, 1, 255, 255, 255, 255}})
        EXPECT_FALSE(decodeLockFile(damaged)) << damaged.size();
}

// The code's place in the argument list is taken by as many x's as it has digits, "x" for 3 and
// "xx" for 13, and an empty argument ends the list. Runs of blanks separate words without making
// empty ones.
TEST(RnexecClient, CommandTextSplitsIntoCodeAndArguments) {
    auto decoded = decode_arguments("3 -f -m /db");
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->code, 3);
    EXPECT_EQ(decoded->args, (std::vector<std::string>{"x", "-f", "-m", "/db", ""}));
    decoded = decode_arguments("  13   -x  ");
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->code, 13);
    EXPECT_EQ(decoded->args, (std::vector<std::string>{"xx", "-x", ""}));

    // With 97 words after the code the text is still accepted, and the 98th is refused. The
    // long-word cases put the other edge between 509 and 510 characters of whole text, code and
    // blank included.
    std::string most = "2";
    for (int i = 0; i < 97; ++i) most += " a";
    const std::pair<std::string, bool> cases[] = {
        {"0 -f", false},
        {"san -f", false},
        {"", false},
        {"   ", false},
        {"2 " + std::string(507, 'a'), true},
        {"2 " + std::string(508, 'a'), false},
        {most, true},
        {most + " a", false},
    };
    for (const auto& [text, ok] : cases) EXPECT_EQ(decode_arguments(text).has_value(), ok) << text.substr(0, 20);
}

// An empty host name is accepted just as localhost is. The address is kept in host order, and the
// port stays 0 because the lookup does not find one. The failing name ends in .invalid, a domain
// reserved never to resolve.
TEST(RnexecClient, AnotherHostIsRefusedWithAMessage) {
    ServerRecord server;
    std::string message;
    EXPECT_TRUE(initAddress(server, "localhost", message)) << message;
    EXPECT_EQ(server.address.address, 0x7f000001u);
    EXPECT_EQ(server.address.port, 0);
    EXPECT_TRUE(initAddress(server, "", message)) << message;
    EXPECT_FALSE(initAddress(server, "host.that.does.not.exist.invalid", message));
    EXPECT_NE(message.find("not found"), std::string::npos) << message;
}

// A process id of -1 gives 0, the result of success, even with a default server record.
TEST(RnexecClient, SignalForNoProgramNeedsNoCall) {
    ServerRecord server;  // no daemon anywhere: a call would fail
    std::string message;
    EXPECT_EQ(rsendsignal(server, -1, 9, message), 0);
}

}  // namespace
}  // namespace zarn::rnexec
