// The remote-execution client: one fresh RPC client per call, the start of a
// program with its streams accepted back on the caller's loopback socket,
// signals and exit codes.
#include "zivid/rnexec/client.h"

#include "zivid/rnexec/handshake.h"
#include "zivid/rnexec/run_directory.h"
#include "zivid/rnexec/socket_owner.h"
#include "zivid/rnexec/zarnd_lock.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

namespace zarn::rnexec {

namespace {

constexpr std::uint32_t kLoopback = INADDR_LOOPBACK;  // 127.0.0.1
constexpr u_int kBufferSize = 16000;
// Longest accepted argument token and number of arguments after the code.
constexpr std::size_t kMaxToken = 507;
constexpr std::size_t kMaxArguments = 97;

std::string localHostName() {
    std::vector<char> name(256);
    if (gethostname(name.data(), name.size() - 1) != 0) return {};
    name.back() = '\0';
    return name.data();
}

bool isLoopbackName(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return false;
    bool loopback = false;
    for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
        auto* in = reinterpret_cast<sockaddr_in*>(a->ai_addr);
        if ((ntohl(in->sin_addr.s_addr) >> 24) == 127) loopback = true;
    }
    freeaddrinfo(found);
    return loopback;
}

struct ClientDeleter {
    void operator()(CLIENT* client) const { clnt_destroy(client); }
};
using ClientHandle = std::unique_ptr<CLIENT, ClientDeleter>;

using Clock = std::chrono::steady_clock;

// How long a connection to the daemon may take to be made: a daemon that
// cannot take it by then is reported, never waited for longer.
constexpr auto kConnectBound = std::chrono::seconds(5);
// How long the empty call that asks whether a daemon answers may wait.
constexpr int kProbeSeconds = 5;

int remainingMs(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

// Waits until `fd` is ready for `events` or the deadline passes.
bool waitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        int n = poll(&p, 1, remainingMs(deadline));
        if (n > 0) return true;
        if (n == 0) return false;
        if (errno != EINTR) return false;
    }
}

bool waitReadable(int fd, Clock::time_point deadline) { return waitFor(fd, POLLIN, deadline); }

// Connects the non-blocking socket `fd` within the connect bound and makes
// it blocking again for the RPC library. A local socket whose queue is full
// refuses at once (EAGAIN) and is tried again until the bound.
bool connectBounded(int fd, const sockaddr* address, socklen_t length) {
    const auto deadline = Clock::now() + kConnectBound;
    for (;;) {
        if (connect(fd, address, length) == 0) break;
        if (errno == EINTR) continue;
        if (errno == EAGAIN) {
            if (Clock::now() >= deadline) {
                errno = ETIMEDOUT;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        if (errno != EINPROGRESS && errno != EALREADY) return false;
        if (!waitFor(fd, POLLOUT, deadline)) {
            errno = ETIMEDOUT;
            return false;
        }
        int error = 0;
        socklen_t errorLength = sizeof error;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &errorLength) != 0) return false;
        if (error != 0) {
            errno = error;
            return false;
        }
        break;
    }
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

std::string uidText(uid_t uid) { return "uid " + std::to_string(uid); }

constexpr std::string_view kNotRunning = "No zarnd of yours is running on this host: start zarnd as yourself.";

// Why no connection to a daemon could be made: for the account's own
// daemon, that none of its runs there (with the system's reason).
std::string notConnected(const ServerRecord& server, const std::string& where, bool own) {
    const std::string detail = server.hostName + ": " + where + ": " + std::strerror(errno);
    return own ? std::string(kNotRunning) + " (" + detail + ")" : detail;
}

// Where one call goes, found anew for each call: a daemon restarted since
// the last one is found where it is now, never looked for where it was.
struct Target {
    std::string localSocket;  // empty: TCP to 127.0.0.1:port
    uid_t owner = 0;          // who must serve the local socket
    std::uint16_t port = 0;
    bool own = true;          // the account's own daemon; else the multi-user one
    std::string lockFile;     // the own daemon's lock file, where it was found
    int pid = 0;              // the process its lock file names
};

// The daemon a call went to, as the user can find it again: its process
// and lock file, its socket or port.
std::string daemonName(const Target& target) {
    std::string where = target.localSocket.empty() ? "port 127.0.0.1:" + std::to_string(target.port)
                                                   : "socket " + target.localSocket;
    if (!target.own) return "the zarnd of every account (" + where + ")";
    if (!target.lockFile.empty())
        where = "process " + std::to_string(target.pid) + ", lock file " + target.lockFile + ", " + where;
    return "your zarnd (" + where + ")";
}

std::string noAnswerText(const Target& target, int seconds) {
    return daemonName(target) + " did not answer within " + std::to_string(seconds) + " s";
}

// A daemon's local socket: the multi-user daemon's, which runs as root, or
// the account's own daemon's, which runs as the account. A socket served by
// anyone else is an impostor's, whatever its name, and is left before
// anything is sent; the kernel names the server at once, accepted or not.
ClientHandle createLocal(const ServerRecord& server, const Target& target, std::string& message) {
    auto failed = [&] {
        message = notConnected(server, target.localSocket, target.own);
        return nullptr;
    };
    UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd) return failed();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (target.localSocket.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return failed();
    }
    std::memcpy(address.sun_path, target.localSocket.c_str(), target.localSocket.size() + 1);
    if (!connectBounded(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address)) return failed();
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (getsockopt(fd.get(), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return failed();
    if (credentials.uid != target.owner) {
        message = "The zarnd socket " + target.localSocket + " is served by " + uidText(credentials.uid) +
                  (!target.own ? std::string(", not by root")
                                     : ", not by you (" + uidText(target.owner) + ")") +
                  ": it is not used.";
        return nullptr;
    }
    netbuf buffer{sizeof address, sizeof address, &address};
    CLIENT* client = clnt_vc_create(fd.get(), &buffer, RNEXECPROG, RNEXECVERS, kBufferSize, kBufferSize);
    if (client == nullptr) return failed();
    clnt_control(client, CLSET_FD_CLOSE, nullptr);
    fd.release();
    return ClientHandle(client);
}

// This account's own daemon, from the lock file it holds in the account's
// run directory: the port it serves under inetd, or else its local socket
// beside the lock file. Nothing, with a message, when none runs there.
std::optional<Target> ownDaemon(std::string& message) {
    const std::string notRunning(kNotRunning);
    std::string why;
    std::optional<std::string> directory = runDirectory(false, false, why);
    if (!directory) {
        while (!why.empty() && why.back() == '\n') why.pop_back();
        std::replace(why.begin(), why.end(), '\n', ' ');
        message = notRunning + " (" + why + ")";
        return std::nullopt;
    }
    const std::string path = *directory + "/" + std::string(kLockFileName);
    OpenedLockFile lock = openLockFile(path);
    // Only a file of this account, locked by a live daemon, names one.
    if (lock.state != LockFileState::Read || !lockHolder(lock.fd.get())) {
        message = notRunning;
        return std::nullopt;
    }
    Target target;
    target.port = lock.record.port;
    target.lockFile = path;
    target.pid = lock.record.pid;
    if (target.port == 0) {
        target.localSocket = *directory + "/" + std::string(kUserSocketFileName);
        target.owner = geteuid();
    }
    return target;
}

std::optional<Target> findDaemon(const ServerRecord& server, std::string& message) {
    Target target;
    if (!server.localSocket.empty()) {
        target.localSocket = server.localSocket;
        target.own = false;
        return target;
    }
    if (server.address.port == 0) return ownDaemon(message);
    target.port = server.address.port;
    return target;
}

// The per-user daemon under inetd serves TCP as the account: before
// anything is sent, the kernel is asked whose socket answered. The daemon's
// end may not be accepted yet when the connection is made; an empty call
// makes sure it is before the owner is asked again.
bool daemonIsOurs(CLIENT* client, const Target& target, int seconds, std::string& message, bool& silent) {
    int fd = -1;
    if (!clnt_control(client, CLGET_FD, reinterpret_cast<char*>(&fd))) return false;
    std::optional<uid_t> owner = peerSocketOwner(fd);
    if (owner == geteuid()) return true;
    if (!null_1(client)) {
        rpc_err error{};
        clnt_geterr(client, &error);
        if (error.re_status == RPC_TIMEDOUT) {
            silent = true;
            message = noAnswerText(target, seconds);
            return false;
        }
    }
    if (std::optional<uid_t> again = peerSocketOwner(fd)) owner = again;
    if (owner == geteuid()) return true;
    message = "The zarnd at 127.0.0.1:" + std::to_string(target.port) + " runs as " +
              (owner ? uidText(*owner) : std::string("an account the kernel does not name")) +
              ", not as you (" + uidText(geteuid()) + "): it is not used.";
    return false;
}

// A client of the per-user daemon under inetd, whose calls wait `seconds`
// at most for their answer; `silent` when it took the connection but did
// not answer the empty call that makes sure whose it is.
ClientHandle createTcp(const ServerRecord& server, const Target& target, std::string& message, int seconds,
                       bool& silent) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(target.port);
    address.sin_addr.s_addr = htonl(server.address.address);
    UniqueFd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd || !connectBounded(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address)) {
        message = notConnected(server, "127.0.0.1:" + std::to_string(target.port), true);
        return nullptr;
    }
    netbuf buffer{sizeof address, sizeof address, &address};
    ClientHandle client(clnt_vc_create(fd.get(), &buffer, RNEXECPROG, RNEXECVERS, kBufferSize, kBufferSize));
    if (!client) {
        message = clnt_spcreateerror(server.hostName.c_str());
        return nullptr;
    }
    clnt_control(client.get(), CLSET_FD_CLOSE, nullptr);
    fd.release();
    timeval bound{seconds, 0};
    clnt_control(client.get(), CLSET_TIMEOUT, reinterpret_cast<char*>(&bound));
    if (!daemonIsOurs(client.get(), target, seconds, message, silent)) return nullptr;
    return client;
}

// A client for one call to `target`, whose calls wait `seconds` at most
// for their answer (the daemon's check of its caller, below, among them).
// The RPC library's timeout set here overrides the one each call passes.
ClientHandle connectTo(const ServerRecord& server, const Target& target, std::string& message, int seconds,
                       bool& silent) {
    if (target.localSocket.empty()) return createTcp(server, target, message, seconds, silent);
    ClientHandle client = createLocal(server, target, message);
    if (client) {
        timeval bound{seconds, 0};
        clnt_control(client.get(), CLSET_TIMEOUT, reinterpret_cast<char*>(&bound));
    }
    return client;
}

// One call of `stub` over a fresh client to the daemon found for it. The
// call is made once: its connection is bounded, the call itself by the RPC
// timeout, and a call that may have reached the daemon is never repeated.
template <typename Result>
std::optional<Result> call_rpc(const ServerRecord& server, const std::function<std::optional<Result>(CLIENT*)>& stub,
                               std::string& message, CallOutcome* outcome = nullptr, int seconds = 0) {
    errno = 0;
    if (seconds <= 0) seconds = server.answerSeconds;
    CallOutcome ended = CallOutcome::answered;
    std::optional<Result> result;
    std::optional<Target> target = findDaemon(server, message);
    ClientHandle client;
    bool silent = false;
    if (target) client = connectTo(server, *target, message, seconds, silent);
    if (!client) {
        ended = silent ? CallOutcome::noAnswer : CallOutcome::noDaemon;
    } else {
        result = stub(client.get());
        if (!result) {
            rpc_err error{};
            clnt_geterr(client.get(), &error);
            ended = error.re_status == RPC_TIMEDOUT ? CallOutcome::noAnswer : CallOutcome::failed;
            message = ended == CallOutcome::noAnswer ? noAnswerText(*target, seconds)
                                                     : clnt_sperror(client.get(), server.hostName.c_str());
            if (ended == CallOutcome::noAnswer) errno = ETIMEDOUT;
        }
    }
    if (outcome != nullptr) *outcome = ended;
    return result;
}

}  // namespace

bool initAddress(ServerRecord& server, const std::string& hostName, std::string& message) {
    std::string local = localHostName();
    std::string host = hostName.empty() ? local : hostName;
    if (host != "localhost" && host != local && !isLoopbackName(host)) {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        addrinfo* found = nullptr;
        if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) {
            message = "Execution host " + host + " not found.";
            return false;
        }
        freeaddrinfo(found);
        message = "Execution host " + host +
                  " refused: stages run only on this host, since a daemon elsewhere could not tell who asks.";
        return false;
    }
    server = ServerRecord{};
    server.hostName = host;
    server.address.family = AF_INET;
    server.address.address = kLoopback;
    std::string socketPath = multiUserSocketPath();
    struct stat info{};
    if (stat(socketPath.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) server.localSocket = socketPath;
    return true;
}

std::string get_environment_string(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    return value == nullptr ? std::string() : name + "=" + value;
}

std::optional<DecodedArguments> decode_arguments(std::string_view text) {
    std::vector<std::string> tokens;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        std::size_t start = i;
        while (i < text.size() && text[i] != ' ') ++i;
        if (i > start) tokens.emplace_back(text.substr(start, i - start));
    }
    if (tokens.empty() || tokens.size() - 1 > kMaxArguments) return std::nullopt;
    // The code: a decimal number; 0, or no number, names nothing.
    const std::string& first = tokens.front();
    char* end = nullptr;
    errno = 0;
    long code = std::strtol(first.c_str(), &end, 10);
    if (end == first.c_str() || errno != 0 || code == 0 || code < INT32_MIN || code > INT32_MAX) return std::nullopt;
    DecodedArguments decoded;
    decoded.code = static_cast<int>(code);
    // Element 0 holds the program's place; the daemon puts the path there.
    decoded.args.push_back(std::string(first.size(), 'x'));
    for (std::size_t t = 1; t < tokens.size(); ++t) {
        if (tokens[t].size() > kMaxToken) return std::nullopt;
        decoded.args.push_back(std::move(tokens[t]));
    }
    decoded.args.emplace_back();
    return decoded;
}

std::optional<ListenSocket> ListenSocket::open(std::string& message) {
    ListenSocket listener;
    listener.fd_.reset(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!listener.fd_) {
        message = std::string("(listen socket creation):") + std::strerror(errno);
        return std::nullopt;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(kLoopback);
    if (bind(listener.fd_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener.fd_.get(), 5) != 0) {
        message = std::string("(listen socket binding):") + std::strerror(errno);
        return std::nullopt;
    }
    socklen_t length = sizeof address;
    if (getsockname(listener.fd_.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        message = std::string("(listen socket get info):") + std::strerror(errno);
        return std::nullopt;
    }
    listener.address_.family = AF_INET;
    listener.address_.port = ntohs(address.sin_port);
    listener.address_.address = kLoopback;
    return listener;
}

StartedStage rnexec(const ServerRecord& server, std::string_view commandText, const ListenSocket& listener,
                    const StartOptions& options) {
    std::optional<DecodedArguments> decoded = decode_arguments(commandText);
    if (!decoded) {
        StartedStage stage;
        stage.error = EINVAL;
        stage.message = "Invalid command: " + std::string(commandText);
        return stage;
    }
    std::vector<std::string> arguments(decoded->args.begin() + 1, decoded->args.end() - 1);
    return rnexec(server, decoded->code, arguments, listener, options);
}

StartedStage rnexec_request(const ServerRecord& server, int code, const std::vector<std::string>& arguments,
                            const ListenSocket& listener, const StartOptions& options) {
    StartedStage stage;
    const std::optional<std::string_view> program = programForCode(code);
    const std::string name = program ? std::string(*program) : "command " + std::to_string(code);
    bool valid = code != 0 && arguments.size() <= kMaxArguments;
    for (const std::string& argument : arguments)
        valid = valid && argument.size() <= kMaxToken && argument.find('\0') == std::string::npos;
    if (!valid) {
        stage.error = EINVAL;
        stage.message = "Invalid command for " + name + ".";
        return stage;
    }
    RNExec request;
    request.envstr = options.envstr;
    request.account = options.account;
    request.workdir = options.workdir;
    request.instdir = options.instdir;
    uid_t uid = getuid();
    pid_t pid = getpid();
    request.pid = mixProcessId(pid, uid);
    request.code = mixCommandCode(code, uid, pid);
    request.ioserver = listener.address();
    request.nice = options.nice;
    request.errstream = options.separateErrorStream ? 1 : 0;
    // Element 0 holds the program's place; the daemon puts the path there.
    request.args.push_back(std::to_string(code));
    request.args.insert(request.args.end(), arguments.begin(), arguments.end());
    request.args.emplace_back();

    CallOutcome outcome = CallOutcome::answered;
    std::optional<rnexec_res> result = call_rpc<rnexec_res>(
        server, [&request](CLIENT* client) { return rnexec_1(request, client); }, stage.message, &outcome);
    stage.noDaemon = outcome == CallOutcome::noDaemon;
    stage.noAnswer = outcome == CallOutcome::noAnswer;
    if (!result) {
        stage.error = errno != 0 ? errno : EIO;
        return stage;
    }
    if (result->errnum != 0) {
        stage.error = result->errnum;
        stage.message = result->errnum == kRefused ? "The daemon refused to start " + name + ": its reason is in the system log."
                                                   : "The daemon could not start " + name + ": " +
                                                         std::strerror(result->errnum);
        return stage;
    }
    stage.pid = result->pid;
    return stage;
}

StartedStage rnexec(const ServerRecord& server, int code, const std::vector<std::string>& arguments,
                    const ListenSocket& listener, const StartOptions& options) {
    StartedStage stage = rnexec_request(server, code, arguments, listener, options);
    if (stage.error != 0) return stage;

    auto deadline = Clock::now() + std::chrono::seconds(options.acceptSeconds);
    StageHandshake handshake(listener.fd(), listener.address().address, options.separateErrorStream, geteuid());
    while (handshake.step() != StageHandshake::Step::Done && handshake.step() != StageHandshake::Step::Failed) {
        if (!waitReadable(handshake.waitFd(), deadline)) break;
        handshake.advance();
    }
    if (handshake.step() != StageHandshake::Step::Done) {
        stage.error = handshake.step() == StageHandshake::Step::Failed ? handshake.error() : ETIMEDOUT;
        stage.message = "Program " + std::to_string(stage.pid) + " did not connect back: " +
                        std::strerror(stage.error > 0 ? stage.error : EIO);
        return stage;
    }
    stage.out = handshake.takeOutput();
    stage.err = handshake.takeErrors();
    return stage;
}

int rsendsignal(const ServerRecord& server, int pid, int signal, std::string& message) {
    if (pid < 0) return 0;
    RSendSignal record{pid, signal};
    std::optional<std::int32_t> result = call_rpc<std::int32_t>(
        server, [&record](CLIENT* client) { return rsendsignal_1(record, client); }, message);
    if (!result) return -1;
    errno = *result;
    return *result;
}

int rgetexitcode(const ServerRecord& server, int pid, std::string& message, CallOutcome* outcome) {
    // Asked twice, the second answer would be "no exit code": a lost reply
    // is not asked again, and the caller hears that the daemon was silent.
    std::optional<std::int32_t> result = call_rpc<std::int32_t>(
        server, [pid](CLIENT* client) { return rgetexitcode_1(pid, client); }, message, outcome);
    return result ? *result : kNoExitCode;
}

CallOutcome daemonAnswers(const ServerRecord& server, std::string& message) {
    CallOutcome outcome = CallOutcome::answered;
    (void)call_rpc<bool>(
        server, [](CLIENT* client) { return null_1(client) ? std::optional<bool>(true) : std::nullopt; }, message,
        &outcome, std::min(kProbeSeconds, server.answerSeconds));
    return outcome;
}

}  // namespace zarn::rnexec
