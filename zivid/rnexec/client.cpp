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

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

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

std::string uidText(uid_t uid) { return "uid " + std::to_string(uid); }

// The multi-user daemon runs as root: a socket served by anyone else is an
// impostor's, whatever its name, and is left before anything is sent.
ClientHandle createLocal(const ServerRecord& server, std::string& message) {
    auto failed = [&] {
        message = server.hostName + ": " + server.localSocket + ": " + std::strerror(errno);
        return nullptr;
    };
    UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) return failed();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (server.localSocket.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return failed();
    }
    std::memcpy(address.sun_path, server.localSocket.c_str(), server.localSocket.size() + 1);
    if (connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return failed();
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (getsockopt(fd.get(), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return failed();
    if (credentials.uid != 0) {
        message = "The zarnd socket " + server.localSocket + " is served by " + uidText(credentials.uid) +
                  ", not by root: it is not used.";
        return nullptr;
    }
    netbuf buffer{sizeof address, sizeof address, &address};
    CLIENT* client = clnt_vc_create(fd.get(), &buffer, RNEXECPROG, RNEXECVERS, kBufferSize, kBufferSize);
    if (client == nullptr) return failed();
    clnt_control(client, CLSET_FD_CLOSE, nullptr);
    fd.release();
    return ClientHandle(client);
}

// The port of this account's own daemon, from the lock file it holds in the
// account's run directory; 0, with a message, when none runs there.
std::uint16_t ownDaemonPort(std::string& message) {
    const std::string notRunning = "No zarnd of yours is running on this host: start zarnd as yourself.";
    std::string why;
    std::optional<std::string> directory = runDirectory(false, false, why);
    if (!directory) {
        message = notRunning + " (" + why.substr(0, why.find_last_not_of('\n') + 1) + ")";
        return 0;
    }
    const std::string path = *directory + "/" + std::string(kLockFileName);
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info{};
    // Only a file of this account, locked by a live daemon, names a port.
    if (!fd || fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid() ||
        !lockHolder(fd.get())) {
        message = notRunning;
        return 0;
    }
    std::array<std::uint8_t, kLockFileSize + 1> bytes{};
    ssize_t n = read(fd.get(), bytes.data(), bytes.size());
    std::optional<LockRecord> record =
        n < 0 ? std::nullopt : decodeLockFile(std::span<const std::uint8_t>(bytes.data(), static_cast<std::size_t>(n)));
    if (!record || record->port == 0) {
        message = notRunning + " (" + path + " names no port)";
        return 0;
    }
    return record->port;
}

// The per-user daemon runs as this account: before anything is sent, the
// kernel is asked whose socket answered. The daemon's end may not be
// accepted yet when the connection is made; an empty call makes sure it is
// before the owner is asked again.
bool daemonIsOurs(CLIENT* client, const ServerRecord& server, std::string& message) {
    int fd = -1;
    if (!clnt_control(client, CLGET_FD, reinterpret_cast<char*>(&fd))) return false;
    std::optional<uid_t> owner = peerSocketOwner(fd);
    if (owner == geteuid()) return true;
    (void)null_1(client);
    if (std::optional<uid_t> again = peerSocketOwner(fd)) owner = again;
    if (owner == geteuid()) return true;
    message = "The zarnd at 127.0.0.1:" + std::to_string(server.address.port) + " runs as " +
              (owner ? uidText(*owner) : std::string("an account the kernel does not name")) +
              ", not as you (" + uidText(geteuid()) + "): it is not used.";
    return false;
}

ClientHandle createTcp(ServerRecord& server, std::string& message) {
    if (server.address.port == 0) server.address.port = ownDaemonPort(message);
    if (server.address.port == 0) return nullptr;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(server.address.port);
    address.sin_addr.s_addr = htonl(server.address.address);
    int socket = RPC_ANYSOCK;
    ClientHandle client(clnttcp_create(&address, RNEXECPROG, RNEXECVERS, &socket, kBufferSize, kBufferSize));
    if (!client) {
        message = clnt_spcreateerror(server.hostName.c_str());
        return nullptr;
    }
    if (!daemonIsOurs(client.get(), server, message)) return nullptr;
    return client;
}

// One call of `stub` over a fresh client. When the client cannot be made
// (a daemon restarted on another port refuses the cached one), the lock
// file is read again and the call made once more; after a failed call it
// is repeated only when `repeatable`, since the daemon may have acted on it.
template <typename Result>
std::optional<Result> call_rpc(ServerRecord& server, const std::function<std::optional<Result>(CLIENT*)>& stub,
                               bool repeatable, std::string& message, bool* noDaemon = nullptr) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool last = attempt == 1 || !server.localSocket.empty();
        errno = 0;
        ClientHandle client = server.localSocket.empty() ? createTcp(server, message) : createLocal(server, message);
        if (!client) {
            if (noDaemon != nullptr) *noDaemon = last;
            if (last) return std::nullopt;
            server.address.port = 0;
            continue;
        }
        std::optional<Result> result = stub(client.get());
        if (result) return result;
        message = clnt_sperror(client.get(), server.hostName.c_str());
        if (last || !repeatable) return std::nullopt;
        server.address.port = 0;
    }
    return std::nullopt;
}

using Clock = std::chrono::steady_clock;

int remainingMs(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

// Waits until `fd` is readable or the deadline passes.
bool waitReadable(int fd, Clock::time_point deadline) {
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        int n = poll(&p, 1, remainingMs(deadline));
        if (n > 0) return true;
        if (n == 0) return false;
        if (errno != EINTR) return false;
    }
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

StartedStage rnexec(ServerRecord& server, std::string_view commandText, const ListenSocket& listener,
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

StartedStage rnexec_request(ServerRecord& server, int code, const std::vector<std::string>& arguments,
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

    std::optional<rnexec_res> result = call_rpc<rnexec_res>(
        server, [&request](CLIENT* client) { return rnexec_1(request, client); }, false, stage.message,
        &stage.noDaemon);
    if (!result) {
        stage.error = errno != 0 ? errno : EIO;
        return stage;
    }
    if (result->errnum != 0) {
        stage.error = result->errnum;
        stage.message = result->errnum == kRefused ? "The daemon refused to start " + name + "."
                                                   : "The daemon could not start " + name + ": " +
                                                         std::strerror(result->errnum);
        return stage;
    }
    stage.pid = result->pid;
    return stage;
}

StartedStage rnexec(ServerRecord& server, int code, const std::vector<std::string>& arguments,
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

int rsendsignal(ServerRecord& server, int pid, int signal, std::string& message) {
    if (pid < 0) return 0;
    RSendSignal record{pid, signal};
    std::optional<std::int32_t> result = call_rpc<std::int32_t>(
        server, [&record](CLIENT* client) { return rsendsignal_1(record, client); }, true, message);
    if (!result) return -1;
    errno = *result;
    return *result;
}

int rgetexitcode(ServerRecord& server, int pid, std::string& message) {
    // Asked twice, the second answer would be "no exit code"; a lost reply
    // is a failed stage either way, so the call is not repeated.
    std::optional<std::int32_t> result = call_rpc<std::int32_t>(
        server, [pid](CLIENT* client) { return rgetexitcode_1(pid, client); }, false, message);
    return result ? *result : kNoExitCode;
}

}  // namespace zarn::rnexec
