// zarnd as a detached daemon: its lock file, the stop with -s, a client that
// finds its own daemon through the lock file (also after a restart on
// another port), the daemons of two accounts side by side, and impostors
// of the daemon refused with a message. Nothing here depends on the host's
// portmapper or on any other daemon running on the host.
#include "daemon/tests/harness.h"
#include "testing/run.h"
#include "zivid/rnexec/zarnd_lock.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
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

// A process of `account` that holds an fcntl lock of `type` (F_WRLCK, as a
// daemon holds its lock file, or F_RDLCK) on `path` until destroyed.
std::unique_ptr<AccountProcess> lockAs(const Account& account, const std::string& path, short type) {
    auto holder = std::make_unique<AccountProcess>(account, [path, type](int ready) {
        int fd = ::open(path.c_str(), (type == F_WRLCK ? O_RDWR : O_RDONLY) | O_CLOEXEC);
        struct flock lock{};
        lock.l_type = type;
        lock.l_whence = SEEK_SET;
        if (fd < 0 || fcntl(fd, F_SETLK, &lock) != 0) return;
        (void)!write(ready, "x", 1);
        pause();
    });
    EXPECT_TRUE(holder->ready(20)) << "the lock on " << path << " was not taken";
    return holder;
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
    // from its run directory alone.
    StageOutcome stage(const std::string& command) {
        return decodeOutcome(runAsAccount(account_, [&] {
            setenv("ZARND_RUNDIR", run_.c_str(), 1);
            std::string message;
            rnexec::ServerRecord server;
            if (!rnexec::initAddress(server, "localhost", message)) {
                std::printf("-99 -1 0 %zu 0 0\n%s", message.size(), message.c_str());
                return;
            }
            std::fputs(encodeOutcome(runStage(server, command, testOptions(account_.name, true))).c_str(), stdout);
        }));
    }
    // Holds the account's lock file as a daemon would, from a process of
    // the account, until destroyed.
    std::unique_ptr<AccountProcess> holdLock() const { return lockAs(account_, lockPath(), F_WRLCK); }
    const Account& account() const { return account_; }

private:
    Account account_;
    std::string run_;
    std::vector<std::string> environment_;
};

// zarnd run by `daemon`'s account from a PID namespace made for this run
// (as in a container that shares the run directory), where the kernel names
// the holder of a lock taken outside pid 0; nothing, with `refused` saying
// why, when the system refuses the namespace. Anything else the child
// gives, nothing at all included, is what zarnd did there.
std::optional<ProgramRun> zarndInOwnPidNamespace(DetachedDaemon& daemon, const std::vector<std::string>& args,
                                                 std::string& refused) {
    const std::string text = runAsAccount(Account{"root", 0, 0, "/"}, [&] {
        if (!enterOwnNamespaces(CLONE_NEWPID)) {
            std::printf("no namespace: %s\n", std::strerror(errno));
            return;
        }
        const ProgramRun run = daemon.zarnd(args);
        std::printf("%d\n%s", run.status, run.err.c_str());
    });
    if (text.starts_with("no namespace: ")) {
        refused = text;
        return std::nullopt;
    }
    ProgramRun run;
    const std::size_t end = text.find('\n');
    if (end == std::string::npos || end == 0 || text.find_first_not_of("-0123456789") < end) {
        ADD_FAILURE() << "no exit status from zarnd in its namespace: \"" << text << "\"";
        run.status = -1000;
        return run;
    }
    run.status = std::stoi(text.substr(0, end));
    run.err = text.substr(end + 1);
    return run;
}

class ZarndDaemonMode : public ::testing::Test {
protected:
    void SetUp() override {
        account_ = perUserAccount();
        fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::others_exec);
        run_ = ownRunDirectory(dir_, "run", account_);
        daemon_.emplace(installation_, account_, run_);
    }
    // A daemon of `owner` given the run directory `run` does not start,
    // saying that the run directory "is not <isNot>"; it leaves no lock file
    // there, and the client, finding none, looks no further. Returns the
    // start, for what else its message says.
    ProgramRun expectStartRefused(const Account& owner, const std::string& run, const std::string& isNot) {
        DetachedDaemon refused(installation_, owner, run);
        ProgramRun start = refused.zarnd({});
        EXPECT_EQ(start.status, 1);
        EXPECT_NE(start.err.find("run directory " + run + " is not " + isNot), std::string::npos) << start.err;
        EXPECT_FALSE(fs::exists(run + "/zarnd.lock"));
        const StageOutcome none = refused.stage("2 exit=0");
        EXPECT_NE(none.error, 0);
        EXPECT_NE(none.message.find("set ZARND_RUNDIR"), std::string::npos) << none.message;
        return start;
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
    // No port: the daemon serves a local socket beside its lock file that
    // only its account may reach.
    EXPECT_EQ(record->port, 0);
    const fs::file_status socket = fs::symlink_status(run_ + "/zarnd.user.sock");
    EXPECT_EQ(socket.type(), fs::file_type::socket);
    EXPECT_EQ(socket.permissions(), fs::perms::owner_read | fs::perms::owner_write);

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
    StageOutcome none = daemon_->stage("2 exit=0");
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

// A client finds its daemon anew at each call: one restarted since the
// last is found where it is now.
TEST_F(ZarndDaemonMode, ClientFindsARestartedDaemon) {
    ASSERT_EQ(daemon_->zarnd({}).status, 0);
    StageOutcome first = daemon_->stage("2 exit=4");
    ASSERT_EQ(first.error, 0) << first.message;
    EXPECT_EQ(first.exitCode, 4);

    ASSERT_EQ(daemon_->zarnd({"-s"}).status, 0);
    ASSERT_EQ(daemon_->zarnd({}).status, 0);
    StageOutcome second = daemon_->stage("3 exit=5");
    ASSERT_EQ(second.error, 0) << second.message;
    EXPECT_EQ(second.exitCode, 5);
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

    for (DetachedDaemon* daemon : {&*daemon_, &second}) {
        SCOPED_TRACE(daemon->account().name);
        StageOutcome outcome = daemon->stage("2 exit=3");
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
    {
        auto held = daemon_->holdLock();
        StageOutcome tcp = daemon_->stage("2 exit=0");
        EXPECT_NE(tcp.error, 0);
        EXPECT_EQ(tcp.pid, -1);
        EXPECT_NE(tcp.message.find("runs as uid 0, not as you"), std::string::npos) << tcp.message;

        // A held lock file without a port: the account's own daemon's
        // socket, here served by another account.
        {
            std::ofstream out(daemon_->lockPath(), std::ios::binary | std::ios::trunc);
            auto bytes = rnexec::encodeLockFile({getpid(), 0});
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        UniqueFd fake(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string fakePath = run_ + "/zarnd.user.sock";
        std::strcpy(address.sun_path, fakePath.c_str());
        ASSERT_EQ(bind(fake.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(chmod(fakePath.c_str(), 0666), 0);
        ASSERT_EQ(listen(fake.get(), 4), 0);
        StageOutcome local = daemon_->stage("2 exit=0");
        EXPECT_NE(local.error, 0);
        EXPECT_EQ(local.pid, -1);
        EXPECT_NE(local.message.find("is served by uid 0, not by you (uid " + std::to_string(account_.uid) + ")"),
                  std::string::npos)
            << local.message;
        fs::remove(fakePath);
    }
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

// A leftover lock file that other accounts may read (mode 0644, in a run
// directory they may enter): another account's read lock on it neither
// keeps the account's daemon from starting nor makes "-s" fail.
TEST_F(ZarndDaemonMode, ReadLockOfAnotherAccountOnALeftoverHoldsNothing) {
    ScratchAccount scratch("l");
    ASSERT_TRUE(scratch.account());
    fs::permissions(run_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    auto leftoverReadLocked = [&] {
        daemon_->writeStaleLock();
        fs::permissions(daemon_->lockPath(), fs::perms::owner_read | fs::perms::owner_write |
                                                 fs::perms::group_read | fs::perms::others_read);
        return lockAs(*scratch.account(), daemon_->lockPath(), F_RDLCK);
    };

    auto reader = leftoverReadLocked();
    ProgramRun start = daemon_->zarnd({});
    ASSERT_EQ(start.status, 0) << start.err;
    EXPECT_EQ(fs::status(daemon_->lockPath()).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    StageOutcome served = daemon_->stage("2 exit=6");
    EXPECT_EQ(served.error, 0) << served.message;
    EXPECT_EQ(served.exitCode, 6);
    ProgramRun stop = daemon_->zarnd({"-s"});
    EXPECT_EQ(stop.status, 0) << stop.err;
    EXPECT_EQ(stop.out, "Service zarnd was stopped.\nService zarnd was unmapped.\nLock file for zarnd was deleted.\n");

    // Only the read-locked leftover: nothing to stop, and it goes.
    reader = leftoverReadLocked();
    ProgramRun cleanUp = daemon_->zarnd({"-s"});
    EXPECT_EQ(cleanUp.status, 0) << cleanUp.err;
    EXPECT_EQ(cleanUp.out, "Service zarnd was unmapped.\nLock file for zarnd was deleted.\n");
    EXPECT_FALSE(fs::exists(daemon_->lockPath()));
}

// The account's daemon seen from a PID namespace of its own (zarnd run in
// a container that shares the run directory): the kernel names the holder
// of its lock pid 0 there. It is a running daemon all the same: a second
// start is refused, and "-s", which has no pid to signal, says so and
// leaves the file.
TEST_F(ZarndDaemonMode, DaemonOutsideThePidNamespaceStillHoldsTheLock) {
    daemon_->writeStaleLock();
    std::string refused;
    auto fromOwnNamespace = [&](const std::vector<std::string>& args) {
        return zarndInOwnPidNamespace(*daemon_, args, refused);
    };
    // Only the making of the namespace may skip: what zarnd does in it is
    // the test. With nothing holding the lock, "-s" there clears it.
    const std::optional<ProgramRun> cleanUp = fromOwnNamespace({"-s"});
    if (!cleanUp) GTEST_SKIP() << refused;
    ASSERT_EQ(cleanUp->status, 0) << cleanUp->err;
    daemon_->writeStaleLock();

    auto held = daemon_->holdLock();
    const std::optional<ProgramRun> start = fromOwnNamespace({});
    ASSERT_TRUE(start);
    EXPECT_EQ(start->status, 1);
    EXPECT_EQ(start->err, "Zarnd already running.\n");
    ASSERT_TRUE(daemon_->lockRecord());
    EXPECT_EQ(daemon_->lockRecord()->pid, 999999) << "the lock file was taken over";
    const std::optional<ProgramRun> stop = fromOwnNamespace({"-s"});
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->status, 1);
    EXPECT_EQ(stop->err, "Can't stop zarnd. It runs in another PID namespace: stop it from there.\n");
    EXPECT_TRUE(fs::exists(daemon_->lockPath()));
    // From where it runs, it is stopped.
    ProgramRun stopHere = daemon_->zarnd({"-s"});
    EXPECT_EQ(stopHere.status, 0) << stopHere.err;
    EXPECT_FALSE(fs::exists(daemon_->lockPath()));
}

// A run directory that another account made first: the start is refused
// and says how to choose another place.
TEST_F(ZarndDaemonMode, RunDirectoryOfAnotherAccountNamesTheWayOut) {
    ScratchAccount scratch("t");
    ASSERT_TRUE(scratch.account());
    const std::string taken = ownRunDirectory(dir_, "taken", *scratch.account());
    const ProgramRun start = expectStartRefused(account_, taken, "a directory of its own account");
    EXPECT_NE(start.err.find("set ZARND_RUNDIR to a directory of your own"), std::string::npos) << start.err;
}

// Group write is harmless when the group is the account's alone: under
// umask 002 an account with a group of its own keeps its run directory at
// 0775, and its daemon starts there, serves its stages and stops. A group
// with another member could put a lock file or socket of its own there: the
// start is refused and the client looks no further.
TEST_F(ZarndDaemonMode, GroupWriteOfTheRunDirectoryIsRefusedOnlyWhenTheGroupHasAnotherMember) {
    ScratchAccount scratch("g");
    ASSERT_TRUE(scratch.account());
    const Account& owner = *scratch.account();
    const mode_t umaskBefore = umask(002);
    struct RestoreUmask {
        mode_t mask;
        ~RestoreUmask() { umask(mask); }
    } restore{umaskBefore};
    auto runDirectoryOfGroup = [&](const std::string& name, gid_t group) {
        const std::string run = ownRunDirectory(dir_, name, owner);
        EXPECT_EQ(chown(run.c_str(), owner.uid, group), 0);
        EXPECT_EQ(chmod(run.c_str(), 0775), 0);
        return run;
    };

    // The account's primary group, which useradd made for it alone.
    DetachedDaemon own(installation_, owner, runDirectoryOfGroup("private", owner.gid));
    const ProgramRun start = own.zarnd({});
    ASSERT_EQ(start.status, 0) << start.err;
    EXPECT_EQ(fs::status(own.lockPath()).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    const StageOutcome served = own.stage("2 exit=7");
    EXPECT_EQ(served.error, 0) << served.message;
    EXPECT_EQ(served.exitCode, 7);
    const ProgramRun stop = own.zarnd({"-s"});
    EXPECT_EQ(stop.status, 0) << stop.err;
    EXPECT_EQ(stop.out, "Service zarnd was stopped.\nService zarnd was unmapped.\nLock file for zarnd was deleted.\n");

    // The fixture's account has this group as its primary one.
    ASSERT_NE(account_.uid, owner.uid);
    const std::string shared = runDirectoryOfGroup("shared", account_.gid);
    expectStartRefused(owner, shared, "a directory of its own account that only it can write");
}

// A lock file held from outside the PID namespace names a daemon only when
// no other account can open it for writing, which a write lock needs: one
// the account's own group may write in (umask 002) still names the daemon,
// so a start is refused and "-s" leaves it; one a group with another member
// may write in could hold that member's lock, and names none.
TEST_F(ZarndDaemonMode, LockFileOfAGroupOfItsOwnStillNamesTheDaemonOutsideThePidNamespace) {
    ScratchAccount scratch("n");
    ASSERT_TRUE(scratch.account());
    const Account& owner = *scratch.account();
    DetachedDaemon daemon(installation_, owner, ownRunDirectory(dir_, "ns", owner));
    struct Case {
        const char* what;
        gid_t group;
        bool held;
    };
    const Case cases[] = {{"the account's own group", owner.gid, true},
                          {"a group with another member", account_.gid, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        daemon.writeStaleLock();
        ASSERT_EQ(chown(daemon.lockPath().c_str(), owner.uid, c.group), 0);
        ASSERT_EQ(chmod(daemon.lockPath().c_str(), 0660), 0);
        auto holder = daemon.holdLock();
        std::string refused;
        const std::optional<ProgramRun> stop = zarndInOwnPidNamespace(daemon, {"-s"}, refused);
        if (!stop) GTEST_SKIP() << refused;
        if (c.held) {
            EXPECT_EQ(stop->status, 1);
            EXPECT_EQ(stop->err, "Can't stop zarnd. It runs in another PID namespace: stop it from there.\n");
            ASSERT_TRUE(daemon.lockRecord());
            EXPECT_EQ(daemon.lockRecord()->pid, 999999);
            const std::optional<ProgramRun> start = zarndInOwnPidNamespace(daemon, {}, refused);
            ASSERT_TRUE(start);
            EXPECT_EQ(start->status, 1);
            EXPECT_EQ(start->err, "Zarnd already running.\n");
            ASSERT_TRUE(daemon.lockRecord());
            EXPECT_EQ(daemon.lockRecord()->pid, 999999) << "the lock file was taken over";
        } else {
            // No daemon's: "-s" from there clears the file away.
            EXPECT_EQ(stop->status, 0) << stop->err;
            EXPECT_FALSE(fs::exists(daemon.lockPath()));
        }
        holder.reset();
        if (fs::exists(daemon.lockPath())) fs::remove(daemon.lockPath());
    }
}

// Another account floods whatever the daemon listens on with connections,
// as fast as one process can: the owner's stages are served meanwhile.
// When the daemon listened on a loopback port anyone could reach, the
// owner's calls finished only after the flood.
TEST_F(ZarndDaemonMode, AnotherAccountsFloodDoesNotStallTheOwner) {
    ScratchAccount scratch("f");
    ASSERT_TRUE(scratch.account());
    // A run directory others may enter: only the socket's own mode keeps
    // them out.
    fs::permissions(run_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    ASSERT_EQ(daemon_->zarnd({}).status, 0);
    std::optional<rnexec::LockRecord> record = daemon_->lockRecord();
    ASSERT_TRUE(record);
    const std::uint16_t port = record->port;
    const std::string socketPath = run_ + "/zarnd.user.sock";
    // Connects and closes for at most a minute, or until ended.
    AccountProcess flooder(*scratch.account(), [&](int ready) {
        (void)!write(ready, "x", 1);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        sockaddr_in tcp{};
        tcp.sin_family = AF_INET;
        tcp.sin_port = htons(port);
        tcp.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sockaddr_un local{};
        local.sun_family = AF_UNIX;
        std::strcpy(local.sun_path, socketPath.c_str());
        while (std::chrono::steady_clock::now() < end) {
            for (int k = 0; k < 256; ++k) {
                int fd = socket(port != 0 ? AF_INET : AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
                if (port != 0) (void)connect(fd, reinterpret_cast<sockaddr*>(&tcp), sizeof tcp);
                else (void)connect(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
                close(fd);
            }
        }
    });
    ASSERT_TRUE(flooder.ready(20));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    // Three stages one after the other, each bounded generously: a stalled
    // daemon held each for many seconds.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const auto started = std::chrono::steady_clock::now();
        StageOutcome outcome = daemon_->stage("2 exit=" + std::to_string(round + 1));
        const auto took = std::chrono::steady_clock::now() - started;
        EXPECT_EQ(outcome.error, 0) << outcome.message;
        EXPECT_EQ(outcome.exitCode, round + 1) << outcome.message;
        EXPECT_LT(took, std::chrono::seconds(10)) << "the owner's stage waited for the flood";
    }
    EXPECT_EQ(daemon_->zarnd({"-s"}).status, 0);
}

}  // namespace
}  // namespace zarn::test
