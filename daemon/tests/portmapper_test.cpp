// zarnd as a detached daemon entered with the portmapper: its lock file, the
// stop with -s, and a client whose daemon restarted on another port. These
// tests share the host's one portmapper (CTest runs them one at a time); a
// portmapper that is not running is started for the test and stopped after.
#include "daemon/tests/harness.h"
#include "zivid/rnexec/zarnd_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <thread>

namespace zarn::test {
namespace {

constexpr const char* kRpcbindSocket = "/run/rpcbind.sock";

// A successful connect shows that a process is listening. A socket file left behind by a dead
// portmapper still exists but refuses the connection, so testing for the path alone would not be
// enough.
bool portmapperAnswers() {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, kRpcbindSocket);
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}

// Each test runs zarnd as account_ with its own run directory, so lock files never meet between
// tests; the portmapper is the part they share. SetUp must settle the portmapper before a test
// starts a daemon, and TearDown undoes things in the opposite order.
class ZarndDaemonMode : public ::testing::Test {
protected:
    void SetUp() override {
        // CTest's resource lock keeps one run's tests apart; this keeps apart
        // the runs of several checkouts on one host, which share its one
        // portmapper and the program number registered there.
        hostLock_.reset(::open("/tmp/zarnd-portmapper-tests.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666));
        ASSERT_TRUE(hostLock_.valid());
        // Blocks until the other run lets go. A flock lock belongs to the open file, which forked
        // children share; O_CLOEXEC keeps rpcbind from carrying it past exec and holding it after
        // this test.
        ASSERT_EQ(flock(hostLock_.get(), LOCK_EX), 0);
        if (!portmapperAnswers()) {
            ASSERT_EQ(geteuid(), 0u) << "no portmapper answers, and only root can start one";
            ASSERT_EQ(access("/usr/sbin/rpcbind", X_OK), 0) << "no portmapper answers and rpcbind is not installed";
            std::fflush(nullptr);
            rpcbind_ = fork();
            if (rpcbind_ == 0) {
                // With -f rpcbind stays in the foreground, so the pid from fork is the server
                // itself and TearDown can signal and reap it.
                execl("/usr/sbin/rpcbind", "rpcbind", "-f", static_cast<char*>(nullptr));
                // Reached only when execl fails. _exit skips the exit handlers and stdio buffers
                // copied from the test process; the parent notices the failure when the wait below
                // runs out.
                _exit(127);
            }
            // Polls up to 500 times 10 ms, about 5 seconds, and goes on as soon as the socket
            // accepts.
            for (int i = 0; i < 500 && !portmapperAnswers(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ASSERT_TRUE(portmapperAnswers()) << "rpcbind did not start";
        }
        account_ = perUserAccount();
        // Mode 0701: other accounts may pass through to run_ but cannot list the directory.
        std::filesystem::permissions(dir_.path(), std::filesystem::perms::owner_all |
                                                      std::filesystem::perms::others_exec);
        run_ = dir_.file("run");
        std::filesystem::create_directory(run_);
        std::filesystem::permissions(run_, std::filesystem::perms::owner_all);
        handOver(run_, account_);
        environment_ = daemonEnvironment(installation_.path(), run_);
    }
    // GoogleTest calls this after a failed ASSERT in SetUp too, so each step checks what there is
    // to undo. The daemon is stopped first, while the portmapper can still take its unmapping.
    void TearDown() override {
        // Nothing is left running: a daemon still holding the lock is stopped.
        if (std::filesystem::exists(run_ + "/zarnd.lock")) runZarnd({"-s"}, environment_, &account_);
        // Still -1 when the portmapper was already running, which is then left alone; kill with -1
        // would signal every process the test may reach. waitpid makes sure rpcbind has ended
        // before the host lock is released.
        if (rpcbind_ > 0) {
            kill(rpcbind_, SIGTERM);
            waitpid(rpcbind_, nullptr, 0);
        }
    }
    ProgramRun zarnd(const std::vector<std::string>& args) { return runZarnd(args, environment_, &account_); }
    std::string lockPath() const { return run_ + "/zarnd.lock"; }
    // Gives only what the file says, not whether that process lives; the tests add kill with
    // signal 0 for that. A missing file reaches the decoder as no bytes.
    std::optional<std::int32_t> lockedPid() const {
        std::ifstream in(lockPath(), std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        return rnexec::decodeLockFile(bytes);
    }
    // The outcome comes back as the text the lambda prints: the port on the first line, the
    // encoded outcome after it. The port is stored in server, so the next call starts from the one
    // last used. Text without a leading number makes std::stoul throw, which fails the test.
    StageOutcome stage(rnexec::ServerRecord& server, const std::string& command) {
        std::string text = runAsAccount(account_, [&] {
            StageOutcome outcome = runStage(server, command, testOptions(account_.name, true));
            std::printf("%u\n", static_cast<unsigned>(server.address.port));
            std::fputs(encodeOutcome(outcome).c_str(), stdout);
        });
        std::size_t line = text.find('\n');
        server.address.port = static_cast<std::uint16_t>(std::stoul(text.substr(0, line)));
        return decodeOutcome(text.substr(line + 1));
    }

    // Members are destroyed in reverse order of declaration, so this one must stay first.
    UniqueFd hostLock_;  // released last, after the portmapper is stopped
    pid_t rpcbind_ = -1;
    TempDir dir_;
    TestInstallation installation_;
    Account account_;
    std::string run_;
    std::vector<std::string> environment_;
};

TEST_F(ZarndDaemonMode, SecondStartRefusedAndStopEndsTheHolder) {
    ProgramRun first = zarnd({});
    ASSERT_EQ(first.status, 0) << first.err;
    std::optional<std::int32_t> pid = lockedPid();
    ASSERT_TRUE(pid);
    // Signal 0 delivers nothing and only checks that the process exists.
    EXPECT_EQ(kill(*pid, 0), 0);

    ProgramRun second = zarnd({});
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(second.err, "Zarnd already running.\n");
    EXPECT_EQ(lockedPid(), pid) << "the second start touched the first's lock file";

    // The option is given twice, yet each line of the output is expected once.
    ProgramRun stop = zarnd({"-s", "-s"});
    EXPECT_EQ(stop.status, 0) << stop.err;
    EXPECT_EQ(stop.out, "Service zarnd was stopped.\nService zarnd was unmapped.\nLock file for zarnd was deleted.\n");
    EXPECT_FALSE(std::filesystem::exists(lockPath()));

    ProgramRun again = zarnd({"-s"});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err, "Can't find running zarnd.\n");
}

TEST_F(ZarndDaemonMode, StaleLockFileIsTakenOver) {
    // A file nobody holds a lock on, naming a process that is long gone.
    {
        std::ofstream out(lockPath(), std::ios::binary);
        auto bytes = rnexec::encodeLockFile(999999);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // The test process created the file, so it is handed to the account the daemon runs under.
    handOver(lockPath(), account_);
    ProgramRun start = zarnd({});
    ASSERT_EQ(start.status, 0) << start.err;
    std::optional<std::int32_t> pid = lockedPid();
    ASSERT_TRUE(pid);
    EXPECT_NE(*pid, 999999);
    EXPECT_EQ(kill(*pid, 0), 0);
    EXPECT_EQ(zarnd({"-s"}).status, 0);

    // Stopping with only a stale file cleans up and succeeds.
    {
        std::ofstream out(lockPath(), std::ios::binary);
        auto bytes = rnexec::encodeLockFile(999999);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    handOver(lockPath(), account_);
    // No "was stopped" line is expected, since no process holds the lock. A stale file still gives
    // status 0, while a missing one gives 1.
    ProgramRun stop = zarnd({"-s"});
    EXPECT_EQ(stop.status, 0) << stop.err;
    EXPECT_EQ(stop.out, "Service zarnd was unmapped.\nLock file for zarnd was deleted.\n");
    EXPECT_FALSE(std::filesystem::exists(lockPath()));
}

TEST_F(ZarndDaemonMode, LinkAtTheLockPathIsNotFollowed) {
    std::string target = run_ + "/target";
    // The target does not exist, so a daemon that followed the link while creating its lock file
    // would create the target, which the check below would show.
    std::filesystem::create_symlink(target, lockPath());
    ProgramRun start = zarnd({});
    EXPECT_EQ(start.status, 1);
    EXPECT_EQ(start.err, "Can't create lock file for zarnd.\n");
    EXPECT_FALSE(std::filesystem::exists(target));
    ProgramRun stop = zarnd({"-s"});
    EXPECT_EQ(stop.status, 1);
    EXPECT_EQ(stop.err, "Invalid lock file. Can't find running zarnd.\n");
    std::filesystem::remove(lockPath());
}

TEST_F(ZarndDaemonMode, ClientFindsADaemonRestartedOnAnotherPort) {
    ASSERT_EQ(zarnd({}).status, 0);
    rnexec::ServerRecord server;
    std::string message;
    ASSERT_TRUE(rnexec::initAddress(server, "localhost", message)) << message;
    server.localSocket.clear();
    // The stub's exit=4 comes back as the exit code, which proves that the stage really ran.
    StageOutcome first = stage(server, "2 exit=4");
    ASSERT_EQ(first.error, 0) << first.message;
    EXPECT_EQ(first.exitCode, 4);
    std::uint16_t firstPort = server.address.port;
    EXPECT_NE(firstPort, 0);

    ASSERT_EQ(zarnd({"-s"}).status, 0);
    ASSERT_EQ(zarnd({}).status, 0);
    // The record still holds the first daemon's port, and that daemon is gone; the client has to
    // find the new one by itself.
    StageOutcome second = stage(server, "3 exit=5");
    ASSERT_EQ(second.error, 0) << second.message;
    EXPECT_EQ(second.exitCode, 5);
    EXPECT_EQ(zarnd({"-s"}).status, 0);
}

}  // namespace
}  // namespace zarn::test
