// zarnd as a detached daemon: its lock file, the stop with -s, a client that
// finds its own daemon through the lock file (also after a restart on
// another port), the daemons of two accounts side by side, and impostors
// of the daemon refused with a message. Nothing here depends on the host's
// portmapper or on any other daemon running on the host.
#include "daemon/tests/harness.h"
#include "zivid/rnexec/zarnd_lock.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

namespace zarn::test {
namespace {

namespace fs = std::filesystem;

// A run directory of `account`'s own, as the daemon wants it.
std::string ownRunDirectory(const TempDir& dir, const std::string& name, const Account& account) {
    std::string run = dir.file(name);
    fs::create_directory(run);
    fs::permissions(run, fs::perms::owner_all);
    handOver(run, account);
    return run;
}

// One account's detached daemon in its run directory; stopped when destroyed.
class DetachedDaemon {
public:
    DetachedDaemon(const TestInstallation& installation, const Account& account, const std::string& run)
        : account_(account), run_(run), environment_(daemonEnvironment(installation.path(), run)) {}
    ~DetachedDaemon() {
        // Nothing is left running: a daemon still holding the lock is stopped.
        if (fs::exists(lockPath())) runZarnd({"-s"}, environment_, &account_);
    }
    ProgramRun zarnd(const std::vector<std::string>& args) { return runZarnd(args, environment_, &account_); }
    std::string lockPath() const { return run_ + "/zarnd.lock"; }
    std::optional<rnexec::LockRecord> lockRecord() const {
        std::ifstream in(lockPath(), std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        return rnexec::decodeLockFile(bytes);
    }
    void writeStaleLock() const {
        {
            std::ofstream out(lockPath(), std::ios::binary);
            auto bytes = rnexec::encodeLockFile({999999, 1});
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        handOver(lockPath(), account_);
    }
    // A stage through the client as the account, which finds its daemon
    // from its run directory alone; `server` keeps the port it found.
    StageOutcome stage(rnexec::ServerRecord& server, const std::string& command) {
        std::string text = runAsAccount(account_, [&] {
            setenv("ZARND_RUNDIR", run_.c_str(), 1);
            std::string message;
            if (server.hostName.empty() && !rnexec::initAddress(server, "localhost", message)) {
                std::printf("0\n-99 -1 0 %zu 0 0\n%s", message.size(), message.c_str());
                return;
            }
            StageOutcome outcome = runStage(server, command, testOptions(account_.name, true));
            std::printf("%u\n", static_cast<unsigned>(server.address.port));
            std::fputs(encodeOutcome(outcome).c_str(), stdout);
        });
        std::size_t line = text.find('\n');
        if (line == std::string::npos) return decodeOutcome(text);
        server.hostName = "localhost";
        server.address.family = AF_INET;
        server.address.address = INADDR_LOOPBACK;
        server.address.port = static_cast<std::uint16_t>(std::stoul(text.substr(0, line)));
        return decodeOutcome(text.substr(line + 1));
    }
    const Account& account() const { return account_; }

private:
    Account account_;
    std::string run_;
    std::vector<std::string> environment_;
};

class ZarndDaemonMode : public ::testing::Test {
protected:
    void SetUp() override {
        account_ = perUserAccount();
        fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::others_exec);
        run_ = ownRunDirectory(dir_, "run", account_);
        daemon_.emplace(installation_, account_, run_);
    }
    TempDir dir_;
    TestInstallation installation_;
    Account account_;
    std::string run_;
    std::optional<DetachedDaemon> daemon_;
};

TEST_F(ZarndDaemonMode, SecondStartRefusedAndStopEndsTheHolder) {
    ProgramRun first = daemon_->zarnd({});
    ASSERT_EQ(first.status, 0) << first.err;
    std::optional<rnexec::LockRecord> record = daemon_->lockRecord();
    ASSERT_TRUE(record);
    EXPECT_EQ(kill(record->pid, 0), 0);
    EXPECT_NE(record->port, 0);

    ProgramRun second = daemon_->zarnd({});
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(second.err, "Zarnd already running.\n");
    std::optional<rnexec::LockRecord> after = daemon_->lockRecord();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->pid, record->pid) << "the second start touched the first's lock file";
    EXPECT_EQ(after->port, record->port);

    ProgramRun stop = daemon_->zarnd({"-s", "-s"});
    EXPECT_EQ(stop.status, 0) << stop.err;
    EXPECT_EQ(stop.out, "Service zarnd was stopped.\nService zarnd was unmapped.\nLock file for zarnd was deleted.\n");
    EXPECT_FALSE(fs::exists(daemon_->lockPath()));

    ProgramRun again = daemon_->zarnd({"-s"});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err, "Can't find running zarnd.\n");
}

TEST_F(ZarndDaemonMode, StaleLockFileIsTakenOver) {
    // A file nobody holds a lock on, naming a process that is long gone.
    daemon_->writeStaleLock();
    ProgramRun start = daemon_->zarnd({});
    ASSERT_EQ(start.status, 0) << start.err;
    std::optional<rnexec::LockRecord> record = daemon_->lockRecord();
    ASSERT_TRUE(record);
    EXPECT_NE(record->pid, 999999);
    EXPECT_EQ(kill(record->pid, 0), 0);
    EXPECT_EQ(daemon_->zarnd({"-s"}).status, 0);

    // A client finds no daemon in a stale file, and says so.
    daemon_->writeStaleLock();
    rnexec::ServerRecord server;
    StageOutcome none = daemon_->stage(server, "2 exit=0");
    EXPECT_NE(none.error, 0);
    EXPECT_NE(none.message.find("No zarnd of yours is running"), std::string::npos) << none.message;

    // Stopping with only a stale file cleans up and succeeds.
    ProgramRun stop = daemon_->zarnd({"-s"});
    EXPECT_EQ(stop.status, 0) << stop.err;
    EXPECT_EQ(stop.out, "Service zarnd was unmapped.\nLock file for zarnd was deleted.\n");
    EXPECT_FALSE(fs::exists(daemon_->lockPath()));
}

TEST_F(ZarndDaemonMode, LinkAtTheLockPathIsNotFollowed) {
    std::string target = run_ + "/target";
    fs::create_symlink(target, daemon_->lockPath());
    ProgramRun start = daemon_->zarnd({});
    EXPECT_EQ(start.status, 1);
    EXPECT_EQ(start.err, "Can't create lock file for zarnd.\n");
    EXPECT_FALSE(fs::exists(target));
    ProgramRun stop = daemon_->zarnd({"-s"});
    EXPECT_EQ(stop.status, 1);
    EXPECT_EQ(stop.err, "Invalid lock file. Can't find running zarnd.\n");
    fs::remove(daemon_->lockPath());
}

TEST_F(ZarndDaemonMode, ClientFindsADaemonRestartedOnAnotherPort) {
    ASSERT_EQ(daemon_->zarnd({}).status, 0);
    rnexec::ServerRecord server;
    StageOutcome first = daemon_->stage(server, "2 exit=4");
    ASSERT_EQ(first.error, 0) << first.message;
    EXPECT_EQ(first.exitCode, 4);
    std::uint16_t firstPort = server.address.port;
    EXPECT_EQ(firstPort, daemon_->lockRecord()->port);

    ASSERT_EQ(daemon_->zarnd({"-s"}).status, 0);
    ASSERT_EQ(daemon_->zarnd({}).status, 0);
    StageOutcome second = daemon_->stage(server, "3 exit=5");
    ASSERT_EQ(second.error, 0) << second.message;
    EXPECT_EQ(second.exitCode, 5);
    EXPECT_EQ(server.address.port, daemon_->lockRecord()->port);
    EXPECT_EQ(daemon_->zarnd({"-s"}).status, 0);
}

// Two accounts' daemons at once, each account's client reaching its own.
TEST_F(ZarndDaemonMode, TwoAccountsDaemonsSideBySide) {
    ScratchAccount scratch("d");
    ASSERT_TRUE(scratch.account());
    const Account other = *scratch.account();
    DetachedDaemon second(installation_, other, ownRunDirectory(dir_, "run2", other));

    ProgramRun start = daemon_->zarnd({});
    ASSERT_EQ(start.status, 0) << start.err;
    ProgramRun startOther = second.zarnd({});
    ASSERT_EQ(startOther.status, 0) << startOther.err;
    EXPECT_NE(daemon_->lockRecord()->port, second.lockRecord()->port);

    for (DetachedDaemon* daemon : {&*daemon_, &second}) {
        SCOPED_TRACE(daemon->account().name);
        rnexec::ServerRecord server;
        StageOutcome outcome = daemon->stage(server, "2 exit=3");
        ASSERT_EQ(outcome.error, 0) << outcome.message;
        EXPECT_EQ(outcome.exitCode, 3);
        const std::string uid = std::to_string(daemon->account().uid);
        ASSERT_EQ(reportLines(outcome.out, "out ids ").size(), 1u);
        EXPECT_EQ(reportLines(outcome.out, "out ids ")[0].substr(0, uid.size() * 2 + 1), uid + " " + uid);
    }
    EXPECT_EQ(second.zarnd({"-s"}).status, 0);
    EXPECT_EQ(daemon_->zarnd({"-s"}).status, 0);
}

// A listener of another account (this process, root) that accepts every
// connection and never answers, standing in for a daemon of that account.
class ForeignListener {
public:
    ForeignListener() {
        fd_.reset(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(fd_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd_.get(), 16) != 0 ||
            getsockname(fd_.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
            ADD_FAILURE() << "no foreign listener";
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] {
            // Each connection is held a moment, then closed unanswered.
            while (!stop_) {
                int c = accept(fd_.get(), nullptr, nullptr);
                std::this_thread::sleep_for(std::chrono::milliseconds(c >= 0 ? 300 : 5));
                if (c >= 0) close(c);
            }
        });
    }
    ~ForeignListener() {
        stop_ = true;
        thread_.join();
    }
    std::uint16_t port() const { return port_; }

private:
    UniqueFd fd_;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST_F(ZarndDaemonMode, ImpostorsOfTheDaemonAreRefusedWithAMessage) {
    ASSERT_NE(geteuid(), account_.uid) << "needs a second account: run as root, as scripts/test does";
    // Over TCP: the account's lock file, held, names a port where another
    // account listens (as after the daemon ended and its port was taken).
    ForeignListener foreign;
    {
        std::ofstream out(daemon_->lockPath(), std::ios::binary);
        auto bytes = rnexec::encodeLockFile({getpid(), foreign.port()});
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    handOver(daemon_->lockPath(), account_);
    UniqueFd held(::open(daemon_->lockPath().c_str(), O_RDWR | O_CLOEXEC));
    struct flock lock{};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(held.get(), F_SETLK, &lock), 0);
    rnexec::ServerRecord server;
    StageOutcome tcp = daemon_->stage(server, "2 exit=0");
    EXPECT_NE(tcp.error, 0);
    EXPECT_EQ(tcp.pid, -1);
    EXPECT_NE(tcp.message.find("runs as uid 0, not as you"), std::string::npos) << tcp.message;
    held.reset();
    fs::remove(daemon_->lockPath());

    // Over a local socket where the multi-user daemon's would be, served
    // by an account other than root.
    std::string socketPath = run_ + "/zarnd.sock";
    std::string text = runAsAccount(account_, [&] {
        UniqueFd fake(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, socketPath.c_str());
        if (bind(fake.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fake.get(), 4) != 0)
            return;
        setenv("ZARND_RUNDIR", run_.c_str(), 1);
        rnexec::ServerRecord local;
        std::string message;
        if (!rnexec::initAddress(local, "localhost", message)) return;
        StageOutcome outcome = runStage(local, "2 exit=0", testOptions(account_.name, true));
        std::printf("%d %d %s", outcome.error != 0, outcome.pid, outcome.message.c_str());
    });
    EXPECT_EQ(text.substr(0, 5), "1 -1 ") << text;
    EXPECT_NE(text.find("is served by uid " + std::to_string(account_.uid) + ", not by root"), std::string::npos)
        << text;
}

}  // namespace
}  // namespace zarn::test
