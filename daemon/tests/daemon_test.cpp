// zarnd end to end: the real client against the real daemon, which starts
// the stage stub of a test installation. The per-user daemon runs under
// inetd's rules on a socket the test hands it, so no portmapper is needed;
// the multi-user daemon runs as root on its local socket.
#include "daemon/tests/harness.h"
#include "zivid/rnexec/zarnd_lock.h"
#include "testing/child.h"

#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstring>
#include <sys/un.h>
#include <pwd.h>
#include <sched.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <poll.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

namespace zarn::test {
namespace {

using rnexec::StartOptions;

bool contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::string readToEnd(int fd) {
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
    return out;
}

// The daemon's TCP address, for calls made by hand.
sockaddr_in daemonAddress(const rnexec::ServerRecord& server) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(server.address.port);
    address.sin_addr.s_addr = htonl(server.address.address);
    return address;
}

struct StartCase {
    const char* what;
    std::string command;
    bool separate = false;
    std::string account;  // empty: the daemon's own
    std::string envstr;
    std::string workdir;
    int error = 0;
    int exitCode = 0;
    std::function<void(const StageOutcome&)> check;
};

TEST(ZarndStages, TableThroughTheClient) {
    TestInstallation installation;
    Account account = perUserAccount();
    InetdDaemon daemon(installation, account);
    const std::string inst = installation.path();
    const std::string home = account.home;

    std::vector<StartCase> cases = {
        {"one stream carries both", "2 -f a", false, "", "", "", 0, 0,
         [&](const StageOutcome& o) {
             auto out = reportLines(o.out, "out arg ");
             EXPECT_EQ(out, (std::vector<std::string>{"0 " + inst + "/zarn.san", "1 -f", "2 a"}));
             EXPECT_TRUE(contains(reportLines(o.out, "err arg "), "1 -f"));
             EXPECT_EQ(o.err, "");
         }},
        {"two streams apart", "3 -x", true, "", "", "", 0, 0,
         [&](const StageOutcome& o) {
             EXPECT_TRUE(contains(reportLines(o.out, "out arg "), "0 " + inst + "/zarn.dan"));
             EXPECT_TRUE(reportLines(o.out, "err ").empty());
             EXPECT_TRUE(contains(reportLines(o.err, "err arg "), "1 -x"));
             EXPECT_TRUE(reportLines(o.err, "out ").empty());
         }},
        {"home directories", "4 ~/x ~ ~root/y ~nosuchaccountzz/z", true, "", "", "", 0, 0,
         [&](const StageOutcome& o) {
             EXPECT_EQ(reportLines(o.out, "out arg "),
                       (std::vector<std::string>{"0 " + inst + "/zarn.pan", "1 " + home + "/x", "2 " + home,
                                                 "3 /root/y", "4 ~nosuchaccountzz/z"}));
         }},
        {"exit 127", "5 exit=127", true, "", "", "", 0, 127, nullptr},
        {"exit -6", "8 exit=-6", true, "", "", "", 0, 250, nullptr},
        {"exit 0 of zarn.mak", "13 exit=0", true, "", "", "", 0, 0, nullptr},
        {"killed by signal 9", "6 kill=9", true, "", "", "", 0, rnexec::kSignalBase + 9, nullptr},
        {"environment built clean, ZARN the daemon's own", "2", true, "", "ZARN=/elsewhere", "", 0, 0,
         [&](const StageOutcome& o) {
             std::vector<std::string> env = reportLines(o.out, "out env ");
             std::sort(env.begin(), env.end());
             std::vector<std::string> names;
             for (const auto& e : env) names.push_back(e.substr(0, e.find('=')));
             EXPECT_EQ(names, (std::vector<std::string>{"HOME", "LOGNAME", "PATH", "SHELL", "USER", "ZARN"}));
             EXPECT_TRUE(contains(env, "ZARN=" + inst));
             EXPECT_TRUE(contains(env, "HOME=" + home));
             EXPECT_TRUE(contains(env, "USER=" + account.name));
             EXPECT_TRUE(contains(env, "PATH=/usr/local/bin:/usr/bin:/bin"));
         }},
        {"working directory", "2", true, "", "", "/", 0, 0,
         [&](const StageOutcome& o) { EXPECT_EQ(reportLines(o.out, "out cwd "), std::vector<std::string>{"/"}); }},
        {"no working directory: the program's", "2", true, "", "", "", 0, 0,
         [&](const StageOutcome& o) { EXPECT_EQ(reportLines(o.out, "out cwd "), std::vector<std::string>{inst}); }},
        {"runs as the account", "2", true, "", "", "", 0, 0,
         [&](const StageOutcome& o) {
             std::string uid = std::to_string(account.uid), gid = std::to_string(account.gid);
             EXPECT_EQ(reportLines(o.out, "out ids "),
                       std::vector<std::string>{uid + " " + uid + " " + gid + " " + gid});
         }},
        {"a directory it cannot enter ends it with 255", "2", true, "", "", "/nonexistent-zarn-dir", 0, 255,
         [&](const StageOutcome& o) { EXPECT_EQ(o.out, ""); }},
        {"unknown command code", "7 a", true, "", "", "", rnexec::kRefused, 0, nullptr},
        {"code of a program outside the system", "1 a", true, "", "", "", rnexec::kRefused, 0, nullptr},
        {"another account", "2", true, "root", "", "", rnexec::kRefused, 0, nullptr},
        {"an account that does not exist", "2", true, "nosuchaccountzz", "", "", rnexec::kRefused, 0, nullptr},
        {"LD_PRELOAD in the request", "2", true, "", "LD_PRELOAD=/tmp/evil.so", "", rnexec::kRefused, 0, nullptr},
        {"PATH in the request", "2", true, "", "PATH=/tmp", "", rnexec::kRefused, 0, nullptr},
    };
    if (account.name == "root")  // "another account" needs another one
        std::erase_if(cases, [](const StartCase& c) { return std::string(c.what) == "another account"; });

    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = runAsAccount(account, [&] {
            rnexec::ServerRecord server = daemon.server();
            StartOptions options = testOptions(c.account.empty() ? account.name : c.account, c.separate);
            options.envstr = c.envstr;
            options.workdir = c.workdir;
            options.instdir = "/ignored";
            std::fputs(encodeOutcome(runStage(server, c.command, options)).c_str(), stdout);
        });
        StageOutcome outcome = decodeOutcome(text);
        ASSERT_EQ(outcome.error, c.error) << outcome.message;
        if (c.error != 0) {
            EXPECT_EQ(outcome.pid, -1);
            continue;
        }
        EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.message;
        if (c.check) c.check(outcome);
    }
}

TEST(ZarndStages, CallBackAddressMustBeTheCallers) {
    TestInstallation installation;
    Account account = perUserAccount();
    InetdDaemon daemon(installation, account);
    // A listening socket of another account (when there is one to be had).
    std::string message;
    std::optional<rnexec::ListenSocket> foreign;
    if (geteuid() != account.uid) foreign = rnexec::ListenSocket::open(message);
    std::string text = runAsAccount(account, [&] {
        auto listener = rnexec::ListenSocket::open(message);
        sockaddr_in address = daemonAddress(daemon.server());
        int socket = RPC_ANYSOCK;
        CLIENT* client = clnttcp_create(&address, rnexec::RNEXECPROG, rnexec::RNEXECVERS, &socket, 0, 0);
        if (client == nullptr || !listener) return;
        for (std::uint32_t back : {0x7f000002u, 0x08080808u, 0x7f000001u}) {
            rnexec::RNExec request;
            request.account = account.name;
            request.pid = rnexec::mixProcessId(getpid(), getuid());
            request.code = rnexec::mixCommandCode(2, getuid(), getpid());
            request.ioserver = listener->address();
            request.ioserver.address = back;
            request.args = {"x", "exit=0", ""};
            auto result = rnexec::rnexec_1(request, client);
            std::printf("%d ", result ? result->errnum : 999);
        }
        if (foreign) {
            rnexec::RNExec request;
            request.account = account.name;
            request.pid = rnexec::mixProcessId(getpid(), getuid());
            request.code = rnexec::mixCommandCode(2, getuid(), getpid());
            request.ioserver = foreign->address();
            request.args = {"x", "exit=0", ""};
            auto result = rnexec::rnexec_1(request, client);
            std::printf("%d ", result ? result->errnum : 999);
        }
        clnt_destroy(client);
    });
    // Only the caller's own address is accepted, and there only a socket of
    // the caller's account; the accepted one starts a program that finds
    // nobody accepting and ends.
    EXPECT_EQ(text, foreign ? "-2 -2 0 -2 " : "-2 -2 0 ");
}

TEST(ZarndStages, ProtocolErrorsAreAnsweredAsSuch) {
    TestInstallation installation;
    Account account = perUserAccount();
    InetdDaemon daemon(installation, account);
    std::string text = runAsAccount(account, [&] {
        sockaddr_in address = daemonAddress(daemon.server());
        const timeval timeout{25, 0};
        std::int32_t number = 7, answer = 0;
        auto call = [&](rpcvers_t version, rpcproc_t procedure, xdrproc_t arguments, void* argument) {
            int socket = RPC_ANYSOCK;
            CLIENT* client = clnttcp_create(&address, rnexec::RNEXECPROG, version, &socket, 0, 0);
            if (client == nullptr) return std::printf("no client\n"), void();
            // The null procedure answers nothing; the others an int.
            clnt_stat status =
                clnt_call(client, procedure, arguments, static_cast<char*>(argument),
                          procedure == 0 ? rnexec::procVoid() : rnexec::procInt(), reinterpret_cast<char*>(&answer),
                          timeout);
            std::printf("%d\n", static_cast<int>(status));
            clnt_destroy(client);
        };
        call(1, 0, rnexec::procVoid(), nullptr);  // the null procedure
        call(1, 1, rnexec::procInt(), &number);   // RNEXEC with an int for a request
        call(1, 9, rnexec::procInt(), &number);   // no such procedure
        call(2, 3, rnexec::procInt(), &number);   // no such version
    });
    EXPECT_EQ(text, std::to_string(RPC_SUCCESS) + "\n" + std::to_string(RPC_CANTDECODEARGS) + "\n" +
                        std::to_string(RPC_PROCUNAVAIL) + "\n" + std::to_string(RPC_PROGVERSMISMATCH) + "\n");
}

// A call is served once its record is whole, however its bytes come: in
// two fragments over several writes, or behind another call in one write.
// A record longer than any call closes the connection unanswered.
TEST(ZarndStages, CallsAreServedWhenWholeHoweverTheyCome) {
    TestInstallation installation;
    Account account = perUserAccount();
    InetdDaemon daemon(installation, account);
    std::string text = runAsAccount(account, [&] {
        sockaddr_in address = daemonAddress(daemon.server());
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return std::puts("no connection"), void();
        auto word = [](std::string& out, std::uint32_t v) {
            for (int k = 24; k >= 0; k -= 8) out.push_back(static_cast<char>(v >> k));
        };
        // The null procedure, with no credentials.
        auto nullCall = [&](std::uint32_t xid) {
            std::string body;
            for (std::uint32_t v : {xid, 0u, 2u, rnexec::RNEXECPROG, rnexec::RNEXECVERS, 0u, 0u, 0u, 0u, 0u}) word(body, v);
            return body;
        };
        auto record = [&](const std::string& body) {
            std::string out;
            word(out, 0x80000000u | static_cast<std::uint32_t>(body.size()));
            return out + body;
        };
        // Each reply: its xid and acceptance, or how the connection ended.
        auto replies = [&](int count) {
            for (int i = 0; i < count; ++i) {
                std::string got;
                while (got.size() < 28) {
                    pollfd p{fd, POLLIN, 0};
                    if (poll(&p, 1, 10'000) <= 0) return std::puts("no reply"), void();
                    char buffer[28];
                    // Closed with bytes of ours unread, the connection is reset.
                    ssize_t n = read(fd, buffer, 28 - got.size());
                    if (n == 0 || (n < 0 && errno == ECONNRESET)) return std::puts("closed"), void();
                    if (n < 0) return std::puts("no reply"), void();
                    got.append(buffer, static_cast<std::size_t>(n));
                }
                auto at = [&](std::size_t k) {
                    std::uint32_t v = 0;
                    for (std::size_t j = 0; j < 4; ++j) v = (v << 8) | static_cast<unsigned char>(got[4 * k + j]);
                    return v;
                };
                std::printf("mark %x xid %u reply %u accepted %u stat %u\n", at(0), at(1), at(2), at(3), at(6));
            }
        };
        const std::string split = nullCall(11);
        std::string first, second;
        word(first, 12);
        first += split.substr(0, 12);
        word(second, 0x80000000u | static_cast<std::uint32_t>(split.size() - 12));
        second += split.substr(12);
        auto put = [&](const std::string& bytes) { (void)!send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); };
        // Cut inside the first mark, inside the first fragment, inside the
        // second mark.
        const std::string pieces = first + second;
        const std::size_t cuts[] = {0, 3, 17, 30, pieces.size()};
        for (std::size_t k = 0; k + 1 < std::size(cuts); ++k) {
            put(pieces.substr(cuts[k], cuts[k + 1] - cuts[k]));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        replies(1);
        put(record(nullCall(12)) + record(nullCall(13)));
        replies(2);
        // A mark announcing a megabyte, then its bytes.
        std::string huge;
        word(huge, 0x80100000u);
        put(huge);
        for (int k = 0; k < 16; ++k) put(std::string(64 * 1024, '\0'));
        replies(1);
        close(fd);
    });
    const std::string accepted = " reply 1 accepted 0 stat 0\n";
    EXPECT_EQ(text, "mark 80000018 xid 11" + accepted + "mark 80000018 xid 12" + accepted + "mark 80000018 xid 13" +
                        accepted + "closed\n");
}

TEST(ZarndStages, OtherAccountsCannotCallAPerUserDaemon) {
    Account account = perUserAccount();
    ASSERT_NE(geteuid(), account.uid) << "needs a second account: run as root, as scripts/test does";
    TestInstallation installation;
    InetdDaemon daemon(installation, account);
    // This process (root) asks the daemon of "nobody" for a stage as
    // "nobody": the connection is closed before any request is read.
    rnexec::ServerRecord server = daemon.server();
    StageOutcome outcome = runStage(server, "2 exit=0", testOptions(account.name, true));
    EXPECT_NE(outcome.error, 0);
    EXPECT_EQ(outcome.pid, -1);
    std::string message;
    EXPECT_EQ(rnexec::rgetexitcode(server, 1, message), rnexec::kNoExitCode);
    EXPECT_EQ(rnexec::rsendsignal(server, 1, 15, message), -1);
}

TEST(ZarndStages, ClientClosesConnectionsFromAnyOtherAddress) {
    TestInstallation installation;
    Account account = perUserAccount();
    InetdDaemon daemon(installation, account);
    std::string text = runAsAccount(account, [&] {
        rnexec::ServerRecord server = daemon.server();
        std::string message;
        auto listener = rnexec::ListenSocket::open(message);
        // Another local peer is already waiting on the listening socket
        // when the program's own connection comes.
        int intruder = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = htonl(0x7f000002);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(listener->address().port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(intruder, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
            connect(intruder, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0)
            return;
        rnexec::StartedStage stage = rnexec::rnexec(server, "2 exit=7", *listener, testOptions(account.name, true));
        char byte;
        std::printf("%d %zd ", stage.error, read(intruder, &byte, 1));
        std::string out = readToEnd(stage.out.get());
        std::printf("%d %d", out.find("out arg 1 exit=7") != std::string::npos,
                    rnexec::rgetexitcode(server, stage.pid, message));
        close(intruder);
    });
    // The intruder is closed (read gives 0), the program's streams arrive.
    EXPECT_EQ(text, "0 0 1 7");
}

// Starts "2 exit=6" as `account` through the server `makeServer` gives,
// twice (separate streams, then one), while this process, another account,
// connects first to the client's listener from the loopback address and
// plays a stage that started well. What the client saw, then what the
// intruder saw of its connections.
std::pair<std::string, std::string> startWithAnIntruder(const Account& account,
                                                        const std::function<rnexec::ServerRecord()>& makeServer) {
    int portPipe[2], goPipe[2], sawPipe[2];
    if (pipe(portPipe) != 0 || pipe(goPipe) != 0 || pipe(sawPipe) != 0) return {"no pipes", ""};
    // A process, not a thread: the client's child is forked while it runs.
    std::fflush(nullptr);
    pid_t intruder = fork();
    if (intruder == 0) {
        for (int fd : {portPipe[1], goPipe[0], sawPipe[0]}) close(fd);
        std::string saw;
        std::uint16_t port = 0;
        for (int round = 0; round < 2; ++round) {
            if (read(portPipe[0], &port, sizeof port) != static_cast<ssize_t>(sizeof port)) break;
            int fd = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(port);
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
                const char fake[] = "\0\0\0\0forged output\n";
                (void)!write(fd, fake, sizeof fake - 1);
                char go = 1;
                (void)!write(goPipe[1], &go, 1);
                char byte;
                saw += read(fd, &byte, 1) <= 0 ? "closed " : "open ";
            }
            close(fd);
        }
        (void)!write(sawPipe[1], saw.data(), saw.size());
        _exit(0);
    }
    close(sawPipe[1]);
    std::string text = runAsAccount(account, [&] {
        rnexec::ServerRecord server = makeServer();
        std::string message;
        for (bool separate : {true, false}) {
            auto listener = rnexec::ListenSocket::open(message);
            std::uint16_t port = listener->address().port;
            (void)!write(portPipe[1], &port, sizeof port);
            char go;
            (void)!read(goPipe[0], &go, 1);
            rnexec::StartedStage stage =
                rnexec::rnexec(server, "2 exit=6", *listener, testOptions(account.name, separate));
            std::string out = stage.ok() ? readToEnd(stage.out.get()) : stage.message;
            std::printf("%d %d %d|", stage.error, out.find("out arg 1 exit=6") != std::string::npos,
                        out.find("forged") != std::string::npos);
            std::printf("%d\n", rnexec::rgetexitcode(server, stage.pid, message));
        }
    });
    for (int fd : {portPipe[0], portPipe[1], goPipe[0], goPipe[1]}) close(fd);
    std::string intruderSaw = readToEnd(sawPipe[0]);
    close(sawPipe[0]);
    waitpid(intruder, nullptr, 0);
    return {text, intruderSaw};
}

// Both times the stage's own streams arrive, nothing of the intruder's, and
// the intruder's connection is closed unread (reset, or ended).
constexpr const char* kStageOutputArrived = "0 1 0|6\n0 1 0|6\n";
constexpr const char* kIntruderClosed = "closed closed ";

TEST(ZarndStages, AnotherAccountsConnectionToTheListenerIsRefused) {
    Account account = perUserAccount();
    ASSERT_NE(geteuid(), account.uid) << "needs a second account: run as root, as scripts/test does";
    TestInstallation installation;
    InetdDaemon daemon(installation, account);
    auto [client, intruder] = startWithAnIntruder(account, [&] { return daemon.server(); });
    EXPECT_EQ(client, kStageOutputArrived);
    EXPECT_EQ(intruder, kIntruderClosed);
}

// inetd without "wait" starts a zarnd for each connection, handed over as
// descriptor 0. One from another account is refused before the lock is
// taken, and its zarnd ends at once: when it took the lock first and then
// idled for 40 s, the owner's own connection in that time met "Zarnd
// already running." and was dropped. The owner's is served.
TEST(ZarndStages, AnotherAccountsHandedOverConnectionTakesNoLock) {
    namespace fs = std::filesystem;
    const Account account = perUserAccount();
    ASSERT_NE(geteuid(), account.uid) << "needs a second account: run as root, as scripts/test does";
    TestInstallation installation;
    UniqueFd listener(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener.get(), 4), 0);
    ASSERT_EQ(getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &length), 0);

    for (const bool owners : {false, true}) {
        SCOPED_TRACE(owners ? "the owner's connection" : "root's connection");
        TempDir dir;
        fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
        const std::string run = dir.file("run");
        fs::create_directory(run);
        fs::permissions(run, fs::perms::owner_all);
        handOver(run, account);
        // A socket belongs to the file-system uid that made it.
        if (owners) setfsuid(account.uid);
        UniqueFd caller(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        setfsuid(0);
        ASSERT_EQ(connect(caller.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        UniqueFd handed(accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
        ASSERT_TRUE(handed);

        const std::vector<std::string> environment = daemonEnvironment(installation.path(), run);
        std::fflush(nullptr);
        const pid_t zarnd = fork();
        if (zarnd == 0) {
            dup2(handed.get(), 0);
            if (setgroups(0, nullptr) != 0 || setgid(account.gid) != 0 || setuid(account.uid) != 0) _exit(120);
            std::string program = std::string(ZARN_TREE_DIR) + "/zarnd";
            std::vector<char*> argv{program.data(), nullptr};
            std::vector<char*> envp;
            for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
            envp.push_back(nullptr);
            execve(program.c_str(), argv.data(), envp.data());
            _exit(127);
        }
        ASSERT_GT(zarnd, 0);
        handed.reset();
        // The refused one ends at once; the served one takes its lock.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        pid_t ended = 0;
        while ((ended = waitpid(zarnd, nullptr, WNOHANG)) == 0 && !(owners && fs::exists(run + "/zarnd.lock")) &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (owners) {
            EXPECT_EQ(ended, 0) << "zarnd ended without serving its owner";
            EXPECT_TRUE(fs::exists(run + "/zarnd.lock"));
        } else {
            EXPECT_EQ(ended, zarnd) << "zarnd stayed on after refusing the only connection it had";
            EXPECT_FALSE(fs::exists(run + "/zarnd.lock"));
            // Nothing was read or answered: the caller sees the connection end.
            char byte = 0;
            EXPECT_LE(recv(caller.get(), &byte, 1, 0), 0);
        }
        if (ended != zarnd) {
            kill(zarnd, SIGKILL);
            waitpid(zarnd, nullptr, 0);
        }
    }
}

TEST(ZarndStages, ArgumentVectorKeepsBlanksInsideArguments) {
    TestInstallation installation;
    Account account = perUserAccount();
    InetdDaemon daemon(installation, account);
    std::string text = runAsAccount(account, [&] {
        rnexec::ServerRecord server = daemon.server();
        std::string message;
        auto listener = rnexec::ListenSocket::open(message);
        rnexec::StartedStage stage =
            rnexec::rnexec(server, 3, {"-m/my work/data", "exit=4"}, *listener, testOptions(account.name, true));
        std::string out = readToEnd(stage.out.get());
        std::printf("%s\nstatus %d %d", out.substr(0, out.find("out env")).c_str(), stage.error,
                    rnexec::rgetexitcode(server, stage.pid, message));
        // An argument past the protocol's length never reaches the daemon.
        rnexec::StartedStage tooLong =
            rnexec::rnexec(server, 3, {std::string(600, 'a')}, *listener, testOptions(account.name, true));
        std::printf(" %d %d\n", tooLong.error, tooLong.pid);
    });
    std::vector<std::string> lines = reportLines(text, "out arg ");
    ASSERT_EQ(lines.size(), 3u) << text;
    EXPECT_EQ(lines[1], "1 -m/my work/data");
    EXPECT_EQ(lines[2], "2 exit=4");
    EXPECT_EQ(reportLines(text, "status "), std::vector<std::string>{"0 4 " + std::to_string(EINVAL) + " -1"});
}

TEST(ZarndStages, SignalsAndExitCodesOnlyForItsOwnChildren) {
    TestInstallation installation;
    Account account = perUserAccount();
    InetdDaemon daemon(installation, account);
    std::string text = runAsAccount(account, [&] {
        rnexec::ServerRecord server = daemon.server();
        std::string message;
        auto listener = rnexec::ListenSocket::open(message);
        StartOptions options = testOptions(account.name, true);
        std::ostringstream out;
        // A running child: only 2, 9 and 15 are sent.
        rnexec::StartedStage sleeper = rnexec::rnexec(server, "2 sleep=30", *listener, options);
        out << "start " << sleeper.error << "\n";
        out << "signal 1: " << rnexec::rsendsignal(server, sleeper.pid, 1, message) << "\n";
        out << "signal 9: " << rnexec::rsendsignal(server, sleeper.pid, 9, message) << "\n";
        out << "exit: " << rnexec::rgetexitcode(server, sleeper.pid, message) << "\n";
        out << "exit again: " << rnexec::rgetexitcode(server, sleeper.pid, message) << "\n";
        out << "signal after collection: " << rnexec::rsendsignal(server, sleeper.pid, 15, message) << "\n";
        // A child that has ended but is not collected: nothing to send.
        rnexec::StartedStage quick = rnexec::rnexec(server, "2 exit=3", *listener, options);
        char buffer[4096];
        while (read(quick.out.get(), buffer, sizeof buffer) > 0) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        out << "signal to ended: " << rnexec::rsendsignal(server, quick.pid, 15, message) << "\n";
        out << "its exit: " << rnexec::rgetexitcode(server, quick.pid, message) << "\n";
        // Processes it did not start.
        out << "signal to init: " << rnexec::rsendsignal(server, 1, 15, message) << "\n";
        out << "exit of init: " << rnexec::rgetexitcode(server, 1, message) << "\n";
        out << "signal to myself: " << rnexec::rsendsignal(server, getpid(), 15, message) << "\n";
        std::fputs(out.str().c_str(), stdout);
    });
    EXPECT_EQ(text, "start 0\n"
                    "signal 1: " + std::to_string(EINVAL) + "\n"
                    "signal 9: 0\n"
                    "exit: 1009\n"
                    "exit again: -1\n"
                    "signal after collection: " + std::to_string(ESRCH) + "\n"
                    "signal to ended: 0\n"
                    "its exit: 3\n"
                    "signal to init: " + std::to_string(ESRCH) + "\n"
                    "exit of init: -1\n"
                    "signal to myself: " + std::to_string(ESRCH) + "\n");
}

TEST(ZarndStages, ManyChildrenAtOnceEachWithItsOwnStatus) {
    TestInstallation installation;
    Account account = perUserAccount();
    InetdDaemon daemon(installation, account);
    constexpr int kChildren = 101;
    std::string text = runAsAccount(account, [&] {
        rnexec::ServerRecord server = daemon.server();
        std::string message;
        auto listener = rnexec::ListenSocket::open(message);
        StartOptions options = testOptions(account.name, false);
        // All started before any is collected; they end while the others
        // start, their streams unread.
        std::vector<rnexec::StartedStage> stages;
        for (int i = 0; i < kChildren; ++i)
            stages.push_back(rnexec::rnexec(server, "2 exit=" + std::to_string((i * 37) % 256), *listener, options));
        for (int i = kChildren; i-- > 0;) {
            if (!stages[static_cast<std::size_t>(i)].ok()) {
                std::printf("%d failed: %s\n", i, stages[static_cast<std::size_t>(i)].message.c_str());
                continue;
            }
            int code = rnexec::rgetexitcode(server, stages[static_cast<std::size_t>(i)].pid, message);
            if (code != (i * 37) % 256) std::printf("%d: %d\n", i, code);
        }
        std::printf("done\n");
    });
    EXPECT_EQ(text, "done\n");
}

// A stop that comes while the daemon starts: once its lock file is there,
// SIGTERM ends it as a stop at any later time does, with status 0 and its
// lock file removed, never killed with the file left behind. Each daemon is
// stopped the moment its lock file shows; the harness checks both.
TEST(ZarndStages, AStopDuringTheStartLeavesNothingBehind) {
    TestInstallation installation;
    const Account account = perUserAccount();
    for (int round = 0; round < 30; ++round) {
        InetdDaemon daemon(installation, account);
        const std::string lock = daemon.runDirectory() + "/zarnd.lock";
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        struct stat info {};
        while (stat(lock.c_str(), &info) != 0 && std::chrono::steady_clock::now() < end) {
        }
        ASSERT_EQ(stat(lock.c_str(), &info), 0) << "no lock file in round " << round;
        SCOPED_TRACE("round " + std::to_string(round));
    }
}

// zarnd started by hand as the per-user account, with a run directory of
// that account's own and no daemon yet.
class ZarndCommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        handOver(run.path(), account);
        std::filesystem::permissions(run.path(), std::filesystem::perms::owner_all);
        environment = daemonEnvironment(installation.path(), run.path());
    }
    TestInstallation installation;
    TempDir run;
    Account account = perUserAccount();
    std::vector<std::string> environment;
};

TEST_F(ZarndCommandLine, RefusalsBeforeStarting) {
    ProgramRun usage = runZarnd({"-x"}, environment, &account);
    EXPECT_EQ(usage.status, 1);
    EXPECT_EQ(usage.err, "Usage: zarnd [-m] [-s]\n");

    ProgramRun noZarn = runZarnd({}, {"ZARND_RUNDIR=" + run.path()}, &account);
    EXPECT_EQ(noZarn.status, 255);
    EXPECT_NE(noZarn.err.find("ZARN must be set"), std::string::npos) << noZarn.err;

    ProgramRun noLock = runZarnd({"-s"}, environment, &account);
    EXPECT_EQ(noLock.status, 1);
    EXPECT_EQ(noLock.err, "Can't find running zarnd.\n");

    if (account.uid != 0) {
        ProgramRun multi = runZarnd({"-m"}, environment, &account);
        EXPECT_EQ(multi.status, 1);
        EXPECT_NE(multi.err.find("needs root"), std::string::npos) << multi.err;
    }
    if (geteuid() == 0) {
        ProgramRun asRoot = runZarnd({}, environment, nullptr);
        EXPECT_EQ(asRoot.status, 1);
        EXPECT_NE(asRoot.err.find("refusing to run as root"), std::string::npos) << asRoot.err;
    }
    EXPECT_FALSE(std::filesystem::exists(run.file("zarnd.lock")));
}

// A daemon that a stop cannot end (here: traced and held at its exit, where
// it keeps its lock) is not reported as stopped, and its lock file stays:
// deleting it would let a second daemon start beside the one still there.
TEST_F(ZarndCommandLine, AStopThatCannotEndTheDaemonSaysSoAndKeepsTheLockFile) {
    const std::string lockPath = run.file("zarnd.lock");

    int go[2];
    int ready[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        // Holds the lock as the daemon would, once its file is there.
        char byte = 0;
        if (setgid(account.gid) != 0 || setuid(account.uid) != 0 || read(go[0], &byte, 1) != 1) _exit(3);
        const int fd = open(lockPath.c_str(), O_RDWR);
        flock lock{};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        if (fd < 0 || fcntl(fd, F_SETLK, &lock) != 0 || write(ready[1], "r", 1) != 1) _exit(3);
        for (;;) pause();
    }
    const std::vector<std::uint8_t> record = rnexec::encodeLockFile(rnexec::LockRecord{holder, 0});
    {
        std::ofstream out(lockPath, std::ios::binary);
        out.write(reinterpret_cast<const char*>(record.data()), static_cast<std::streamsize>(record.size()));
    }
    ASSERT_EQ(chown(lockPath.c_str(), account.uid, account.gid), 0);
    ASSERT_EQ(chmod(lockPath.c_str(), 0600), 0);
    char byte = 0;
    ASSERT_EQ(write(go[1], "g", 1), 1);
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    for (int fd : {go[0], go[1], ready[0], ready[1]}) close(fd);
    // Traced with a stop at its exit: SIGTERM and SIGKILL leave it holding the lock.
    ASSERT_EQ(ptrace(PTRACE_SEIZE, holder, nullptr, PTRACE_O_TRACEEXIT), 0) << std::strerror(errno);

    const ProgramRun stop = runZarnd({"-s"}, environment, &account);
    EXPECT_EQ(stop.status, 1);
    EXPECT_EQ(stop.out.find("stopped"), std::string::npos) << stop.out;
    EXPECT_EQ(stop.err, "Can't stop zarnd. Process " + std::to_string(holder) +
                            " has not ended after SIGKILL; its lock file " + lockPath + " stays.\n");
    EXPECT_TRUE(std::filesystem::exists(lockPath));

    kill(holder, SIGKILL);
    int status = 0;
    while (waitpid(holder, &status, 0) == holder && WIFSTOPPED(status)) ptrace(PTRACE_DETACH, holder, nullptr, nullptr);
}

// The multi-user daemon: root, a test account made with useradd and a group
// of its own beside its primary one.
class ZarndMultiUser : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(geteuid(), 0u) << "multi-user mode needs root, as scripts/test runs";
        ASSERT_TRUE(scratch_.account());
        user_ = *scratch_.account();
        userName_ = user_.name;
        group_ = scratch_.extraGroup();
        std::filesystem::permissions(run_.path(), std::filesystem::perms::owner_all |
                                                      std::filesystem::perms::group_read |
                                                      std::filesystem::perms::group_exec |
                                                      std::filesystem::perms::others_read |
                                                      std::filesystem::perms::others_exec);
        environment_ = daemonEnvironment(installation_.path(), run_.path());
        ProgramRun start = runZarnd({"-m"}, environment_, nullptr);
        ASSERT_EQ(start.status, 0) << start.err;
        started_ = true;
    }
    void TearDown() override {
        if (started_) {
            ProgramRun stop = runZarnd({"-m", "-s"}, environment_, nullptr);
            EXPECT_EQ(stop.status, 0) << stop.err;
            EXPECT_FALSE(std::filesystem::exists(run_.file("zarnd.sock")));
        }
    }
    rnexec::ServerRecord server() const {
        rnexec::ServerRecord server;
        server.hostName = "localhost";
        server.address.family = AF_INET;
        server.address.address = INADDR_LOOPBACK;
        server.localSocket = run_.file("zarnd.sock");
        return server;
    }
    StageOutcome stageAs(const Account& caller, const std::string& account, const std::string& command) {
        return decodeOutcome(runAsAccount(caller, [&] {
            rnexec::ServerRecord s = server();
            std::fputs(encodeOutcome(runStage(s, command, testOptions(account, true))).c_str(), stdout);
        }));
    }

    ScratchAccount scratch_{"r"};
    std::string userName_;
    TempDir run_;
    TestInstallation installation_;
    std::vector<std::string> environment_;
    Account user_;
    gid_t group_ = 0;
    bool started_ = false;
};

TEST_F(ZarndMultiUser, ChildBecomesTheAccountCompletely) {
    StageOutcome o = stageAs(user_, userName_, "2 ~/x");
    ASSERT_EQ(o.error, 0) << o.message;
    EXPECT_EQ(o.exitCode, 0);
    std::string uid = std::to_string(user_.uid), gid = std::to_string(user_.gid);
    EXPECT_EQ(reportLines(o.out, "out ids "), std::vector<std::string>{uid + " " + uid + " " + gid + " " + gid});
    std::vector<std::string> groups = reportLines(o.out, "out groups");
    ASSERT_EQ(groups.size(), 1u);
    std::set<std::string> got;
    std::istringstream in(groups[0]);
    for (std::string g; in >> g;) got.insert(g);
    EXPECT_EQ(got, (std::set<std::string>{gid, std::to_string(group_)}));
    EXPECT_TRUE(contains(reportLines(o.out, "out arg "), "1 /home/" + std::string(userName_) + "/x"));
}

TEST_F(ZarndMultiUser, CallersAreKnownByTheKernel) {
    Account nobody = *lookupAccount("nobody");
    EXPECT_EQ(stageAs(user_, "nobody", "2").error, rnexec::kRefused);
    EXPECT_EQ(stageAs(nobody, userName_, "2").error, rnexec::kRefused);
    EXPECT_EQ(stageAs(user_, "root", "2").error, rnexec::kRefused);

    // A program of one account is out of another's reach.
    std::string started = runAsAccount(nobody, [&] {
        rnexec::ServerRecord s = server();
        std::string message;
        auto listener = rnexec::ListenSocket::open(message);
        rnexec::StartedStage stage = rnexec::rnexec(s, "2 pause=30", *listener, testOptions("nobody", false));
        std::printf("%d", stage.pid);
    });
    int pid = std::stoi(started);
    std::string foreign = runAsAccount(user_, [&] {
        rnexec::ServerRecord s = server();
        std::string message;
        int signalled = rnexec::rsendsignal(s, pid, 9, message);
        std::printf("%d %d", signalled, rnexec::rgetexitcode(s, pid, message));
    });
    EXPECT_EQ(foreign, std::to_string(ESRCH) + " -1");
    std::string own = runAsAccount(nobody, [&] {
        rnexec::ServerRecord s = server();
        std::string message;
        int signalled = rnexec::rsendsignal(s, pid, 9, message);
        std::printf("%d %d", signalled, rnexec::rgetexitcode(s, pid, message));
    });
    EXPECT_EQ(own, "0 1009");
}

// A stage of the multi-user daemon runs as its caller's account: a
// connection of any other account to the caller's listener is refused.
TEST_F(ZarndMultiUser, AnotherAccountsConnectionToTheListenerIsRefused) {
    auto [client, intruder] = startWithAnIntruder(user_, [&] { return server(); });
    EXPECT_EQ(client, kStageOutputArrived);
    EXPECT_EQ(intruder, kIntruderClosed);
}

// One account cannot hold the multi-user daemon for the others: calls sent
// a byte every two seconds over several connections hold no one and are cut
// off at the per-call bound, not kept alive by each byte, and a flood of
// idle connections gets no more than its share of places.
TEST_F(ZarndMultiUser, SlowDripAndIdleFloodDoNotHoldOthers) {
    constexpr int kDrips = 4, kIdle = 40, kShare = 16;
    Account nobody = *lookupAccount("nobody");
    int report[2], stageDone[2];
    ASSERT_EQ(pipe(report), 0);
    ASSERT_EQ(pipe(stageDone), 0);
    std::fflush(nullptr);
    pid_t flooder = fork();
    if (flooder == 0) {
        close(report[0]);
        close(stageDone[1]);
        if (setgroups(0, nullptr) != 0 || setgid(nobody.gid) != 0 || setuid(nobody.uid) != 0) _exit(120);
        auto connectLocal = [&] {
            int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strcpy(address.sun_path, run_.file("zarnd.sock").c_str());
            if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) _exit(121);
            return fd;
        };
        std::vector<int> drips, idle;
        for (int i = 0; i < kDrips; ++i) drips.push_back(connectLocal());
        for (int i = 0; i < kIdle; ++i) idle.push_back(connectLocal());
        // Record marks announcing 400 bytes, then one byte at a time.
        const unsigned char mark[4] = {0x80, 0, 1, 0x90};
        for (int fd : drips) (void)!write(fd, mark, sizeof mark);
        (void)!write(report[1], "x", 1);
        int cut = 0;
        for (int round = 0; round < 20 && cut < kDrips; ++round) {
            std::this_thread::sleep_for(std::chrono::seconds(2));
            for (int& fd : drips)
                if (fd >= 0 && send(fd, "\0", 1, MSG_NOSIGNAL) != 1) fd = -1, ++cut;
        }
        // Once the other account's stage is done, each idle one has been
        // kept or closed: it was queued behind them all.
        pollfd done{stageDone[0], POLLIN, 0};
        (void)poll(&done, 1, 60'000);
        // How many of the idle ones the daemon closed: all beyond the
        // account's share. A closed one reads as its end; those still open
        // are waited for a while, well short of the idle bound.
        int closed = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (closed < kIdle - kShare && std::chrono::steady_clock::now() < deadline) {
            std::vector<pollfd> open;
            for (int fd : idle)
                if (fd >= 0) open.push_back({fd, POLLIN, 0});
            if (poll(open.data(), open.size(), 200) <= 0) continue;
            for (const pollfd& p : open) {
                char byte;
                if (p.revents == 0 || read(p.fd, &byte, 1) > 0) continue;
                close(p.fd);
                std::replace(idle.begin(), idle.end(), p.fd, -1);
                ++closed;
            }
        }
        const std::string line = std::to_string(cut) + " " + std::to_string(closed);
        (void)!write(report[1], line.data(), line.size());
        _exit(0);
    }
    close(report[1]);
    close(stageDone[0]);
    char go;
    ASSERT_EQ(read(report[0], &go, 1), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Another account's stage, while the drips and the flood go on: served
    // at once, well within the call bound that one drip could have held it.
    auto started = std::chrono::steady_clock::now();
    StageOutcome o = stageAs(user_, userName_, "2 exit=5");
    auto took = std::chrono::steady_clock::now() - started;
    close(stageDone[1]);
    EXPECT_EQ(o.error, 0) << o.message;
    EXPECT_EQ(o.exitCode, 5) << o.message;
    EXPECT_LT(took, std::chrono::seconds(8)) << "held by the drips";
    int status = 0;
    ASSERT_EQ(waitpid(flooder, &status, 0), flooder);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::istringstream in(readToEnd(report[0]));
    close(report[0]);
    int cut = -1, closed = -1;
    in >> cut >> closed;
    EXPECT_EQ(cut, kDrips) << "drips kept alive byte by byte";
    EXPECT_GE(closed, kIdle - kShare) << "the flood kept more than its share";
}

// Whether a null call made by hand on the connected socket `fd` is
// answered within ten seconds.
bool nullCallAnswered(int fd) {
    std::string call;
    for (std::uint32_t v : {0x80000028u, 1u, 0u, 2u, rnexec::RNEXECPROG, rnexec::RNEXECVERS, 0u, 0u, 0u, 0u, 0u})
        for (int k = 24; k >= 0; k -= 8) call.push_back(static_cast<char>(v >> k));
    if (send(fd, call.data(), call.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(call.size())) return false;
    std::size_t got = 0;
    char reply[28];
    while (got < sizeof reply) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 10'000) <= 0) return false;
        ssize_t n = read(fd, reply + got, sizeof reply - got);
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

// Four accounts that each hold their share of connections, every place
// there is, leave room for a fifth: its stage is served, at the cost of an
// idle connection of one of them.
TEST_F(ZarndMultiUser, FourHoldingAccountsLeaveRoomForAFifth) {
    constexpr int kShare = 16;
    const std::string socketPath = run_.file("zarnd.sock");
    std::vector<std::unique_ptr<ScratchAccount>> accounts;
    std::vector<std::unique_ptr<AccountProcess>> holders;
    for (const char* tag : {"ha", "hb", "hc", "hd"}) {
        accounts.push_back(std::make_unique<ScratchAccount>(tag));
        ASSERT_TRUE(accounts.back()->account());
        holders.push_back(std::make_unique<AccountProcess>(*accounts.back()->account(), [&](int ready) {
            std::vector<int> held;
            for (int i = 0; i < kShare; ++i) {
                int fd = socket(AF_UNIX, SOCK_STREAM, 0);
                sockaddr_un address{};
                address.sun_family = AF_UNIX;
                std::strcpy(address.sun_path, socketPath.c_str());
                if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || !nullCallAnswered(fd))
                    return;
                held.push_back(fd);
            }
            (void)!write(ready, "x", 1);
            pause();
        }));
        ASSERT_TRUE(holders.back()->ready(30)) << tag << " could not take its share";
    }
    StageOutcome o = stageAs(user_, userName_, "2 exit=5");
    EXPECT_EQ(o.error, 0) << o.message;
    EXPECT_EQ(o.exitCode, 5) << o.message;
}

// The first uid of the subordinate block /etc/subuid gives `name` (useradd
// gives every new account one).
std::optional<uid_t> subordinateBlock(const std::string& name) {
    std::ifstream in("/etc/subuid");
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string owner, first;
        if (std::getline(fields, owner, ':') && owner == name && std::getline(fields, first, ':'))
            return static_cast<uid_t>(std::stoul(first));
    }
    return std::nullopt;
}

// Places are counted by account, not by uid: one connection from each of
// 64 subordinate uids of another account takes that account's share (16)
// and no more, and 64 uids of no account share a quota of 4. Either way the
// user's own stage is served.
TEST_F(ZarndMultiUser, UidsOfOneAccountOrOfNoneDoNotTakeEveryPlace) {
    constexpr int kHolders = 64;
    ScratchAccount owner("sb");
    ASSERT_TRUE(owner.account());
    std::optional<uid_t> block = subordinateBlock(owner.account()->name);
    ASSERT_TRUE(block) << "useradd gave " << owner.account()->name << " no subordinate uids";
    // Far above every account and every block useradd gives out.
    constexpr uid_t kNoAccount = 3'900'000'000u;
    ASSERT_EQ(getpwuid(kNoAccount), nullptr);
    const std::string socketPath = run_.file("zarnd.sock");
    struct Case {
        const char* what;
        uid_t first;
        int places;  // how many of the holders the daemon serves
    };
    for (const Case& c : {Case{"subordinate uids of another account", *block, 16},
                          Case{"uids of no account", kNoAccount, 4}}) {
        SCOPED_TRACE(c.what);
        std::vector<std::unique_ptr<AccountProcess>> holders;
        int served = 0;
        for (int i = 0; i < kHolders; ++i) {
            const uid_t uid = c.first + static_cast<uid_t>(i);
            holders.push_back(std::make_unique<AccountProcess>(Account{"", uid, uid, "/"}, [&](int ready) {
                int fd = socket(AF_UNIX, SOCK_STREAM, 0);
                sockaddr_un address{};
                address.sun_family = AF_UNIX;
                std::strcpy(address.sun_path, socketPath.c_str());
                // Ready either way; 'h' when the daemon kept the connection
                // and answered on it.
                const bool held = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                                  nullCallAnswered(fd);
                (void)!write(ready, held ? "h" : "r", 1);
                pause();
            }));
            const std::optional<char> said = holders.back()->readyByte(30);
            ASSERT_TRUE(said) << "holder " << i;
            served += *said == 'h';
        }
        // The holders reached the daemon, and took their places up to the quota.
        EXPECT_EQ(served, c.places);
        StageOutcome o = stageAs(user_, userName_, "2 exit=5");
        EXPECT_EQ(o.error, 0) << o.message;
        EXPECT_EQ(o.exitCode, 5) << o.message;
    }
}

// A caller in a PID namespace of its own (a container sharing the run
// directory) knows itself by another number than the one the kernel gives
// the daemon for the connection: it is the connecting process all the same,
// and its stage runs.
TEST_F(ZarndMultiUser, ACallerInItsOwnPidNamespaceIsServed) {
    std::string outcome = runAsAccount(Account{"root", 0, 0, "/root"}, [&] {
        if (unshare(CLONE_NEWPID) != 0) {
            std::printf("unshare: %s", std::strerror(errno));
            return;
        }
        std::fflush(nullptr);
        pid_t first = fork();
        if (first == 0) {
            if (getpid() != 1 || setgroups(0, nullptr) != 0 || setgid(user_.gid) != 0 || setuid(user_.uid) != 0)
                _exit(120);
            rnexec::ServerRecord s = server();
            std::fputs(encodeOutcome(runStage(s, "2 exit=7", testOptions(userName_, true))).c_str(), stdout);
            std::fflush(stdout);
            _exit(0);
        }
        int status = 0;
        if (first < 0 || waitpid(first, &status, 0) != first || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            std::printf("the caller in the namespace ended with status %d", status);
    });
    if (outcome.rfind("unshare: ", 0) == 0) GTEST_SKIP() << "no PID namespace can be made here: " << outcome;
    StageOutcome o = decodeOutcome(outcome);
    EXPECT_EQ(o.error, 0) << o.message << outcome;
    EXPECT_EQ(o.exitCode, 7) << o.message;
}

}  // namespace
}  // namespace zarn::test
