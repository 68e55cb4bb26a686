// Shared pieces of the daemon's tests: accounts, the test installation,
// zarnd started as a program, and the client run as an account.
#include "daemon/tests/harness.h"

#include "testing/child.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

namespace zarn::test {

namespace {

std::string zarndPath() { return std::string(ZARN_TREE_DIR) + "/zarnd"; }

// Drops from root to `account` for good; nothing to do when not root.
void becomeAccount(const Account& account) {
    // Without root the account cannot be changed, so a child started by an ordinary user simply
    // goes on as that user.
    if (geteuid() != 0 || account.uid == 0) return;
    // Groups go first because setgroups and setgid need the privilege that setuid gives up. If one
    // of them fails, the child ends with status 120 rather than running the test's work as root.
    if (setgroups(0, nullptr) != 0 || setgid(account.gid) != 0 || setuid(account.uid) != 0) _exit(120);
}

// The pointer arrays borrow the strings of `args`, `environment` and `program`, which stay alive
// until execve replaces the process. The program gets exactly `environment`, nothing inherited.
// Coming back from execve means it failed, and _exit(127) keeps the forked copy from running on
// into the test code.
[[noreturn]] void execZarnd(const std::vector<std::string>& args, const std::vector<std::string>& environment) {
    std::string program = zarndPath();
    std::vector<char*> argv{program.data()};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
}

}  // namespace

// getpwnam answers in static storage that the next lookup may overwrite, so the fields are copied
// into an Account of their own.
std::optional<Account> lookupAccount(const std::string& name) {
    passwd* entry = getpwnam(name.c_str());
    if (entry == nullptr) return std::nullopt;
    return Account{entry->pw_name, entry->pw_uid, entry->pw_gid, entry->pw_dir};
}

Account perUserAccount() {
    if (geteuid() == 0) return *lookupAccount("nobody");
    passwd* entry = getpwuid(geteuid());
    return Account{entry->pw_name, entry->pw_uid, entry->pw_gid, entry->pw_dir};
}

// Changes owner and group only; the mode stays as the caller set it. Does nothing when not root,
// where the path already belongs to the user running the tests.
void handOver(const std::string& path, const Account& account) {
    if (geteuid() == 0 && chown(path.c_str(), account.uid, account.gid) != 0) ADD_FAILURE() << "chown " << path;
}

// With tag "a" in process 4711 the names are zarnax4711 and zarnag4711. ADD_FAILURE does not leave
// the constructor, so each failed check returns by itself and leaves `account_` empty.
ScratchAccount::ScratchAccount(const std::string& tag)
    : userName_("zarn" + tag + "x" + std::to_string(getpid())), groupName_("zarn" + tag + "g" + std::to_string(getpid())) {
    if (geteuid() != 0) {
        ADD_FAILURE() << "a second account needs root, as scripts/test runs";
        return;
    }
    for (const char* tool : {"/usr/sbin/useradd", "/usr/sbin/groupadd", "/usr/sbin/userdel", "/usr/sbin/groupdel"})
        if (access(tool, X_OK) != 0) {
            ADD_FAILURE() << "a second account needs " << tool;
            return;
        }
    // Clears an account or group of the same name left over from an earlier process with this pid,
    // on which groupadd or useradd would fail.
    remove();
    // The group has to exist before useradd can name it with -G. -M creates no home directory, so
    // the path given with -d is merely recorded.
    if (runProgram({"/usr/sbin/groupadd", groupName_}, logs_.file("groupadd.out")) != 0 ||
        runProgram({"/usr/sbin/useradd", "-M", "-d", "/home/" + userName_, "-G", groupName_, userName_},
                   logs_.file("useradd.out")) != 0) {
        ADD_FAILURE() << "useradd failed: " << logs_.read("groupadd.out") << logs_.read("useradd.out");
        return;
    }
    // The system picks the uid and gid, so they are read back by name.
    account_ = lookupAccount(userName_);
    if (group* entry = getgrnam(groupName_.c_str())) group_ = entry->gr_gid;
}

ScratchAccount::~ScratchAccount() {
    if (geteuid() == 0) remove();
}

void ScratchAccount::remove() {
    // Each half is looked up before it is deleted, so this also works when nothing was made or
    // only the group was.
    if (lookupAccount(userName_)) runProgram({"/usr/sbin/userdel", userName_}, logs_.file("userdel.out"));
    if (getgrnam(groupName_.c_str()) != nullptr) runProgram({"/usr/sbin/groupdel", groupName_}, logs_.file("groupdel.out"));
}

TestInstallation::TestInstallation() {
    namespace fs = std::filesystem;
    path_ = dir_.file("zarn");
    fs::create_directory(path_);
    // Search permission without read: another account can pass through to the installation but
    // cannot list the directory above it.
    fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::permissions(path_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    // Every stage name, and one name of a program outside the system, which
    // must not run although it is there.
    for (const char* name : {"zarn.san", "zarn.dan", "zarn.pan", "zarn.tan", "zarn.gen", "zarn.mak", "san"}) {
        fs::copy_file(ZARND_STAGE_STUB, path_ + "/" + name);
        // Set explicitly so that the account zarnd drops to can read and execute the copy,
        // whatever mode the stub was built with.
        fs::permissions(path_ + "/" + name, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                                fs::perms::others_read | fs::perms::others_exec);
    }
}

std::vector<std::string> daemonEnvironment(const std::string& installation, const std::string& runDirectory) {
    // The whole environment is spelled out here, so settings of the user running the tests do not
    // reach the daemon.
    std::vector<std::string> environment = {"ZARN=" + installation, "ZARND_RUNDIR=" + runDirectory,
                                            "PATH=/usr/bin:/bin"};
    // Sanitizer options are the exception and are passed on when set, so that an instrumented
    // zarnd follows the same settings as the tests.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char* value = std::getenv(name)) environment.push_back(std::string(name) + "=" + value);
    return environment;
}

ProgramRun runZarnd(const std::vector<std::string>& args, const std::vector<std::string>& environment,
                    const Account* account) {
    ChildRun child = runChild([&] {
        int null = ::open("/dev/null", O_RDONLY);
        // If descriptor 0 was closed, open returns 0 and /dev/null is already standard input;
        // closing it then would undo that.
        if (null > 0) {
            dup2(null, 0);
            close(null);
        }
        if (account != nullptr) becomeAccount(*account);
        execZarnd(args, environment);
    });
    ProgramRun run;
    // A normal exit gives 0 to 255, including 120 from becomeAccount and 127 from execZarnd. Any
    // other end leaves the -1, which no exit status can equal.
    if (child.exited) run.status = child.status & 0xff;
    run.out = child.out;
    run.err = child.err;
    return run;
}

InetdDaemon::InetdDaemon(const TestInstallation& installation, const Account& account)
    : InetdDaemon(installation.path(), account) {}

InetdDaemon::InetdDaemon(const std::string& installation, const Account& account) {
    namespace fs = std::filesystem;
    fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
    runDirectory_ = dir_.file("run");
    fs::create_directory(runDirectory_);
    // Closed to everyone but its owner, which handOver then makes the daemon's account.
    fs::permissions(runDirectory_, fs::perms::owner_all);
    handOver(runDirectory_, account);

    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port in `address` is still zero at bind, so the kernel picks a free one and getsockname
    // writes it back. Tests running side by side therefore do not compete for a fixed port.
    // Listening before the fork lets clients connect at once; they queue until the daemon accepts.
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 16) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ADD_FAILURE() << "no listening socket for zarnd";
        return;
    }
    port_ = ntohs(address.sin_port);
    std::vector<std::string> environment = daemonEnvironment(installation, runDirectory_);
    std::fflush(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        dup2(listener, 0);
        close(listener);
        becomeAccount(account);
        execZarnd({}, environment);
    }
    // From here the socket lives only in the child, so connections are refused once zarnd has
    // ended instead of hanging in the queue.
    close(listener);
}

InetdDaemon::~InetdDaemon() {
    if (pid_ <= 0) return;
    // A SIGTERM before the daemon has even reached its own code ends it as
    // it ends any program: the stop waits until it has taken its lock file
    // (or has ended), from which on a stop must end it cleanly. A test that
    // is over within the daemon's start would otherwise fail by chance.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (siginfo_t info{}; !std::filesystem::exists(runDirectory_ + "/zarnd.lock") &&
                           std::chrono::steady_clock::now() < end;) {
        // With WNOHANG, waitid also returns 0 when the child is still running; a zero si_pid is
        // what tells the two cases apart, so it is cleared before each call.
        info.si_pid = 0;
        // WNOWAIT leaves an ended child unreaped, so that stopChild below can still collect its
        // wait status.
        if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const std::optional<int> status = stopChild(pid_, 20);
    if (!status) {
        ADD_FAILURE() << "zarnd did not end on SIGTERM";
    } else if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
        ADD_FAILURE() << "zarnd ended with wait status " << *status;
    }
    EXPECT_FALSE(std::filesystem::exists(runDirectory_ + "/zarnd.lock")) << "the lock file outlived zarnd";
}

rnexec::ServerRecord InetdDaemon::server() const {
    rnexec::ServerRecord server;
    server.hostName = "localhost";
    server.address.family = AF_INET;
    // Address and port are both in host byte order here: INADDR_LOOPBACK is defined so, and
    // `port_` went through ntohs.
    server.address.address = INADDR_LOOPBACK;
    server.address.port = port_;
    return server;
}

rnexec::StartOptions testOptions(const std::string& account, bool separateErrorStream) {
    rnexec::StartOptions options;
    options.account = account;
    options.separateErrorStream = separateErrorStream;
    options.acceptSeconds = 20;
    return options;
}

StageOutcome runStage(rnexec::ServerRecord& server, const std::string& commandText,
                      const rnexec::StartOptions& options) {
    StageOutcome outcome;
    std::string message;
    std::optional<rnexec::ListenSocket> listener = rnexec::ListenSocket::open(message);
    if (!listener) {
        // Set by the harness itself, when no listening socket could be opened and no stage was
        // asked for.
        outcome.error = -100;
        outcome.message = message;
        return outcome;
    }
    rnexec::StartedStage stage = rnexec::rnexec(server, commandText, *listener, options);
    outcome.error = stage.error;
    outcome.pid = stage.pid;
    outcome.message = stage.message;
    // `exitCode` is still 0 on this path although nothing ran, so a test has to look at `error`
    // first.
    if (!stage.ok()) return outcome;
    // Both streams to their end, as the GUI's input handlers read them.
    std::vector<std::pair<int, std::string*>> open = {{stage.out.get(), &outcome.out}};
    if (stage.err) open.push_back({stage.err.get(), &outcome.err});
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!open.empty() && std::chrono::steady_clock::now() < end) {
        std::vector<pollfd> fds;
        for (const auto& [fd, text] : open) fds.push_back({fd, POLLIN, 0});
        // Waking at least once a second lets the loop check its 60 second limit even when both
        // streams are silent. A timeout and an interrupted poll are both just tried again.
        if (poll(fds.data(), fds.size(), 1000) <= 0) continue;
        // `fds` mirrors `open` index by index. Going backwards keeps that true for the entries
        // still to come: if both streams end in one round, erasing entry 1 leaves entry 0 in
        // place.
        for (std::size_t i = fds.size(); i-- > 0;) {
            // Tests for any event, not just POLLIN, because a closed stream may report only a
            // hangup; the read then returns 0 and the stream is dropped.
            if (fds[i].revents == 0) continue;
            char buffer[1024];
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) open[i].second->append(buffer, static_cast<std::size_t>(n));
            else open.erase(open.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    stage.out.reset();
    stage.err.reset();
    outcome.exitCode = rnexec::rgetexitcode(server, stage.pid, outcome.message);
    return outcome;
}

std::string runAsAccount(const Account& account, const std::function<void()>& body) {
    ChildRun run = runChild([&] {
        becomeAccount(account);
        body();
    });
    // The failure is recorded in the parent, and whatever was printed is still returned, so
    // callers may get partial or empty text.
    if (!run.returned) ADD_FAILURE() << "the client's child did not finish: " << run.status << "\n" << run.err;
    return run.out;
}

AccountProcess::AccountProcess(const Account& account, const std::function<void(int readyFd)>& body) {
    int ready[2];
    // Close-on-exec keeps programs started by the body from holding the pipe open after the body's
    // process is gone.
    if (pipe2(ready, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipe for a background process";
        return;
    }
    // Empties the stdio buffers, so that a body which flushes its output does not print the
    // parent's pending text a second time.
    std::fflush(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        close(ready[0]);
        becomeAccount(account);
        body(ready[1]);
        // Ends the child here, so it does not return into the parent's test code or run its exit
        // handlers.
        _exit(0);
    }
    // With the parent's write end closed, a child that ends without a word shows up as end of file
    // instead of a wait until the timeout.
    close(ready[1]);
    readyFd_ = ready[0];
    if (pid_ < 0) ADD_FAILURE() << "fork failed";
}

AccountProcess::~AccountProcess() {
    if (readyFd_ >= 0) close(readyFd_);
    if (pid_ > 0) (void)stopChild(pid_, 10);
}

bool AccountProcess::ready(int seconds) { return readyByte(seconds).has_value(); }

std::optional<char> AccountProcess::readyByte(int seconds) {
    pollfd p{readyFd_, POLLIN, 0};
    char byte = 0;
    // Poll also succeeds on a hangup, but the read then gives 0 bytes and the result is empty. The
    // byte is consumed, so a second call waits for another one.
    if (readyFd_ >= 0 && poll(&p, 1, seconds * 1000) == 1 && read(readyFd_, &byte, 1) == 1) return byte;
    return std::nullopt;
}

// A header line of numbers and sizes, then the three texts end to end. Pid 42 exiting with 3 after
// printing "hi" and a newline becomes "0 42 3 0 3 0", a newline, then the output. The sizes let
// the texts contain spaces and newlines.
std::string encodeOutcome(const StageOutcome& o) {
    std::ostringstream text;
    text << o.error << ' ' << o.pid << ' ' << o.exitCode << ' ' << o.message.size() << ' ' << o.out.size() << ' '
         << o.err.size() << '\n'
         << o.message << o.out << o.err;
    return text.str();
}

StageOutcome decodeOutcome(const std::string& text) {
    StageOutcome o;
    std::istringstream in(text);
    std::size_t messageSize = 0, outSize = 0, errSize = 0;
    // Text without a full header, such as the empty output of a child that died early, becomes
    // error -1000 with the text kept in the message.
    if (!(in >> o.error >> o.pid >> o.exitCode >> messageSize >> outSize >> errSize)) {
        o.error = -1000;
        o.message = "no outcome: " + text;
        return o;
    }
    // Skips exactly the newline after the header; skipping all white space would eat into a
    // message or output that begins with some.
    in.get();
    auto take = [&in](std::size_t size) {
        std::string part(size, '\0');
        in.read(part.data(), static_cast<std::streamsize>(size));
        return part;
    };
    o.message = take(messageSize);
    o.out = take(outSize);
    o.err = take(errSize);
    return o;
}

// rfind with position 0 tests only the start of the line. With prefix "out env ", the line "out
// env A=1" yields "A=1"; lines keep their order, and an empty prefix returns all of them.
std::vector<std::string> reportLines(const std::string& text, const std::string& prefix) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0) lines.push_back(line.substr(prefix.size()));
    return lines;
}

}  // namespace zarn::test
