// Start-up, transports and the service loop of zarnd. Signals are taken
// from a descriptor inside the loop, so the child table, the connections
// and the idle timer change only between two requests.
#include "daemon/service.h"

#include "daemon/accounts.h"
#include "daemon/lock_file.h"
#include "daemon/log.h"
#include "daemon/procedures.h"
#include "daemon/rpc_server.h"
#include "zivid/rnexec/run_directory.h"
#include "zivid/rnexec/socket_owner.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zarn::daemon {

namespace {

using Clock = std::chrono::steady_clock;

// Under inetd the daemon ends when idle: checked this long after the last
// request, and again this long later while a started program runs.
constexpr auto kIdleCheck = std::chrono::seconds(40);
constexpr auto kBusyCheck = std::chrono::seconds(300);

// Connections the kernel queues for a listening socket before they are
// accepted.
constexpr int kListenBacklog = 128;

enum class Mode { Daemon, Inetd };

struct Transport {
    UniqueFd fd;
    bool local = false;      // a local (Unix) socket: callers known by the kernel
    bool listening = true;   // false: inetd handed over one connection
    std::uint16_t port = 0;   // a listening loopback socket's port, for the lock file
    std::string socketPath;  // a local socket's file, removed at the end
};

std::string hostName() {
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) != 0) return "localhost";
    return name;
}

// Descriptors 0 to 2 always lead somewhere, so no socket of the daemon
// can become a started program's standard stream by accident.
void fillStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1) continue;
        int null = ::open("/dev/null", O_RDWR);
        if (null >= 0 && null != fd) {
            dup2(null, fd);
            close(null);
        }
    }
}

void nullStandardDescriptors() {
    int null = ::open("/dev/null", O_RDWR);
    if (null < 0) return;
    for (int fd = 0; fd <= 2; ++fd) dup2(null, fd);
    if (null > 2) close(null);
}

// A daemon's local socket: the kernel tells who connects. The multi-user
// daemon's may be reached by every account (mode 0666: who may do what is
// decided per request); the per-user daemon's only by its account (0600, in
// a run directory only the account can write), so no other account can
// even queue a connection there, let alone hold the owner's calls. The
// mode is set before the socket listens, so no one connects before it.
std::optional<std::string> openLocalService(Transport& transport, const std::string& path, mode_t mode) {
    struct stat info{};
    if (lstat(path.c_str(), &info) == 0) {
        if (!S_ISSOCK(info.st_mode)) return "cannot create local service: " + path + " is not a socket.";
        unlink(path.c_str());
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return "cannot create local service: " + path + " is too long.";
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    transport.fd.reset(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!transport.fd || bind(transport.fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        chmod(path.c_str(), mode) != 0 || listen(transport.fd.get(), kListenBacklog) != 0)
        return "cannot create local service: " + std::string(std::strerror(errno)) + ".";
    transport.local = true;
    transport.socketPath = path;
    return std::nullopt;
}

// Descriptor 0 as inetd handed it: a stream socket of the Internet family
// on the loopback address, listening or already connected.
std::optional<std::string> takeInetdSocket(Transport& transport) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    int type = 0;
    socklen_t typeLength = sizeof type;
    if (getsockname(0, reinterpret_cast<sockaddr*>(&address), &length) != 0 || address.sin_family != AF_INET ||
        getsockopt(0, SOL_SOCKET, SO_TYPE, &type, &typeLength) != 0 || type != SOCK_STREAM)
        return "could not create a handle";
    if ((ntohl(address.sin_addr.s_addr) >> 24) != 127) return "could not create a handle: not a loopback socket";
    int listening = 0;
    socklen_t listeningLength = sizeof listening;
    getsockopt(0, SOL_SOCKET, SO_ACCEPTCONN, &listening, &listeningLength);
    transport.fd.reset(fcntl(0, F_DUPFD_CLOEXEC, 3));
    if (!transport.fd) return "could not create a handle";
    transport.listening = listening != 0;
    if (transport.listening) transport.port = ntohs(address.sin_port);
    nullStandardDescriptors();
    return std::nullopt;
}

struct Service {
    Mode mode = Mode::Daemon;
    ServiceIdentity identity;
    Transport transport;
    LockFile lock;
    // The signal mask zarnd was started with, which the programs it starts get.
    sigset_t programMask{};
};

// The signals the service loop reads from a descriptor.
sigset_t handledSignals() {
    sigset_t handled;
    sigemptyset(&handled);
    for (int s : {SIGCHLD, SIGTERM, SIGINT, SIGHUP}) sigaddset(&handled, s);
    return handled;
}

// Blocked before the lock file is taken: a stop that comes while the
// service starts waits for its loop, which removes the socket and the lock
// file, instead of killing a daemon that leaves them behind.
void blockServiceSignals(Service& service) {
    const sigset_t handled = handledSignals();
    sigprocmask(SIG_BLOCK, &handled, &service.programMask);
}

int serve(Service& service, const sigset_t& programMask, int signals) {
    Procedures procedures(service.identity, programMask);
    RpcServer server(procedures);
    procedures.attach(server);
    if (!service.identity.multiUser) server.onlyAccount(service.identity.uid);
    if (service.transport.listening) server.addListener(std::move(service.transport.fd), service.transport.local);
    else server.addConnection(std::move(service.transport.fd), service.transport.local);

    const bool idleEnds = service.mode == Mode::Inetd;
    Clock::time_point idleCheck = Clock::now() + kIdleCheck;
    std::vector<int> fds;
    std::vector<pollfd> polled;
    for (;;) {
        fds.clear();
        server.pollSet(fds);
        polled.clear();
        polled.push_back({signals, POLLIN, 0});
        for (int fd : fds) polled.push_back({fd, POLLIN, 0});

        std::optional<Clock::time_point> wake = procedures.nextDeadline();
        if (std::optional<Clock::time_point> due = server.nextConnectionDeadline(); due && (!wake || *due < *wake))
            wake = due;
        if (idleEnds && (!wake || idleCheck < *wake)) wake = idleCheck;
        int timeout = -1;
        if (wake) {
            auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(*wake - Clock::now()).count();
            timeout = ms < 0 ? 0 : static_cast<int>(std::min<long long>(ms + 1, INT_MAX));
        }
        int n = poll(polled.data(), polled.size(), timeout);
        if (n < 0 && errno != EINTR) {
            logLine(LOG_ERR, "poll failed:%s", std::strerror(errno));
            return 1;
        }
        if (n > 0 && (polled[0].revents & POLLIN) != 0) {
            signalfd_siginfo info{};
            bool stop = false;
            while (read(signals, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
                if (info.ssi_signo == SIGCHLD) procedures.reap();
                else stop = true;
            }
            if (stop) return 0;
        }
        bool served = false;
        if (n > 0) {
            // Connections first, then listeners: a descriptor freed by a
            // closed connection is reused only by an accept after them.
            for (std::size_t i = fds.size(); i-- > 0;) {
                if (polled[i + 1].revents == 0) continue;
                server.ready(fds[i]);
                served = true;
            }
        }
        Clock::time_point now = Clock::now();
        procedures.expire(now);
        server.expireConnections(now);
        if (!idleEnds) continue;
        if (served && idleCheck < now + kIdleCheck) idleCheck = now + kIdleCheck;
        if (now >= idleCheck) {
            if (procedures.running() > 0) idleCheck = now + kBusyCheck;
            else if (server.connectionCount() > 0) idleCheck = now + kIdleCheck;
            else return 0;
        }
    }
}

// Runs the service with signals taken from a descriptor; cleans up after.
int runService(Service& service) {
    const sigset_t handled = handledSignals();
    signal(SIGPIPE, SIG_IGN);
    UniqueFd signals(signalfd(-1, &handled, SFD_CLOEXEC | SFD_NONBLOCK));
    std::string socketPath = service.transport.socketPath;
    if (!signals) {
        logLine(LOG_ERR, "cannot take signals:%s", std::strerror(errno));
        if (!socketPath.empty()) unlink(socketPath.c_str());
        service.lock.remove();
        return 1;
    }
    int status = serve(service, service.programMask, signals.get());
    if (!socketPath.empty()) unlink(socketPath.c_str());
    service.lock.remove();
    return status;
}

// Takes the lock for this process; the message for the caller, or nothing.
std::optional<std::string> takeLock(Service& service, const std::string& runDirectory) {
    switch (service.lock.acquire(runDirectory + "/" + std::string(rnexec::kLockFileName))) {
    case LockResult::Running: return "Zarnd already running.\n";
    case LockResult::Failed: return "Can't create lock file for zarnd.\n";
    case LockResult::Acquired: break;
    }
    if (!service.lock.write({getpid(), 0})) return "Can't create lock file for zarnd.\n";
    return std::nullopt;
}

// The lock file names the port once the service listens there.
std::optional<std::string> publishPort(Service& service) {
    if (service.transport.port == 0 || service.lock.write({getpid(), service.transport.port})) return std::nullopt;
    return "Can't create lock file for zarnd.\n";
}

int startInetd(Service& service, const std::string& runDirectory) {
    service.mode = Mode::Inetd;
    blockServiceSignals(service);
    openLog();
    if (service.identity.multiUser) {
        logLine(LOG_ERR, "could not create a handle: multi-user mode serves only its local socket");
        return 1;
    }
    if (auto error = takeInetdSocket(service.transport)) {
        logLine(LOG_ERR, "%s", error->c_str());
        return 1;
    }
    // A connection handed over alone (inetd without "wait" starts a daemon
    // for each) is judged before the lock is taken: one of another account
    // ends its daemon at once, instead of leaving it to hold the account's
    // lock, idle, against the owner's own next connection.
    if (!service.transport.listening) {
        const std::optional<uid_t> owner = rnexec::peerSocketOwner(service.transport.fd.get());
        if (owner != service.identity.uid) {
            logLine(LOG_ALERT, "connection from uid %ld refused", owner ? static_cast<long>(*owner) : -1L);
            return 1;
        }
    }
    if (auto error = takeLock(service, runDirectory)) {
        logLine(LOG_ERR, "%s", error->c_str());
        return 1;
    }
    if (auto error = publishPort(service)) {
        logLine(LOG_ERR, "%s", error->c_str());
        service.lock.remove();
        return 1;
    }
    return runService(service);
}

// Detaches: the daemon is a child that takes the lock and opens its
// service, then tells the starting process over a pipe whether it runs,
// so that the start's exit status and message are the daemon's own.
int startDaemon(Service& service, const std::string& runDirectory) {
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        std::perror("zarnd: cannot fork");
        return 1;
    }
    UniqueFd reader(report[0]), writer(report[1]);
    std::fflush(nullptr);
    // Blocked before the fork, so that the daemon has them blocked from its
    // first instruction; the starting process takes its own mask back.
    blockServiceSignals(service);
    pid_t child = fork();
    if (child != 0) sigprocmask(SIG_SETMASK, &service.programMask, nullptr);
    if (child < 0) {
        std::perror("zarnd: cannot fork");
        return 1;
    }
    if (child > 0) {
        writer.reset();
        std::string answer;
        char buffer[256];
        ssize_t n;
        while ((n = read(reader.get(), buffer, sizeof buffer)) > 0) answer.append(buffer, static_cast<std::size_t>(n));
        if (answer.empty()) {
            std::fputs("zarnd: the service did not start.\n", stderr);
            return 1;
        }
        if (answer[0] == '\0') return 0;
        std::fputs(answer.c_str(), stderr);
        return 1;
    }
    reader.reset();
    setsid();
    if (chdir("/") != 0) {
        std::perror("zarnd");
        return 1;
    }
    auto tell = [&writer](const std::string& text) {
        std::size_t done = 0;
        while (done < text.size()) {
            ssize_t n = write(writer.get(), text.data() + done, text.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        writer.reset();
    };
    if (auto error = takeLock(service, runDirectory)) {
        tell(*error);
        return 1;
    }
    std::optional<std::string> error =
        service.identity.multiUser
            ? openLocalService(service.transport, runDirectory + "/" + std::string(rnexec::kSocketFileName), 0666)
            : openLocalService(service.transport, runDirectory + "/" + std::string(rnexec::kUserSocketFileName),
                               0600);
    if (error) {
        service.lock.remove();
        tell(*error + "\n");
        return 1;
    }
    tell(std::string(1, '\0'));
    nullStandardDescriptors();
    openLog();
    return runService(service);
}

}  // namespace

std::optional<Settings> parseOptions(const std::vector<std::string>& args) {
    Settings settings;
    for (const auto& arg : args) {
        if (arg == "-s") settings.stop = true;
        else if (arg == "-m") settings.multiUser = true;
        else {
            std::fputs("Usage: zarnd [-m] [-s]\n", stderr);
            return std::nullopt;
        }
    }
    return settings;
}

int runZarnd(const Settings& settings) {
    fillStandardDescriptors();
    const bool root = geteuid() == 0;
    if (settings.multiUser && !root) {
        std::fputs("zarnd: -m serves every account and needs root.\n", stderr);
        return 1;
    }
    std::string message;
    std::optional<std::string> runDirectory = rnexec::runDirectory(settings.multiUser, true, message);
    if (settings.stop) {
        if (!runDirectory) {
            std::fputs("Can't find running zarnd.\n", stderr);
            return 1;
        }
        return stopService(*runDirectory + "/" + std::string(rnexec::kLockFileName), !settings.multiUser);
    }
    const char* zarn = std::getenv("ZARN");
    if (zarn == nullptr || *zarn == '\0') {
        std::fputs("zarnd: the variable ZARN must be set to the installation directory.\n", stderr);
        return -1;
    }
    if (root && !settings.multiUser) {
        std::fputs("zarnd: refusing to run as root; start it as the user it serves, or with -m to serve every "
                   "account.\n",
                   stderr);
        return 1;
    }
    char* resolved = realpath(zarn, nullptr);
    std::string installation = resolved != nullptr ? resolved : "";
    std::free(resolved);
    struct stat info{};
    if (installation.empty() || stat(installation.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        std::fprintf(stderr, "zarnd: the installation directory %s does not exist.\n", zarn);
        return -1;
    }
    if (!runDirectory) {
        std::fputs(message.c_str(), stderr);
        std::fputs("Can't create lock file for zarnd.\n", stderr);
        return 1;
    }
    std::optional<Account> account = accountOf(geteuid());
    if (!account) {
        std::fputs("zarnd: the account running zarnd is not in the user database.\n", stderr);
        return 1;
    }

    Service service;
    service.identity.multiUser = settings.multiUser;
    service.identity.uid = geteuid();
    service.identity.account = account->name;
    service.identity.installation = installation;
    service.identity.hostName = hostName();
    sockaddr_in address{};
    socklen_t length = sizeof address;
    bool inetd = getsockname(0, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    return inetd ? startInetd(service, *runDirectory) : startDaemon(service, *runDirectory);
}

}  // namespace zarn::daemon
