// The stages run through the daemon: each is started with an argument
// vector, its connections are accepted as they arrive (the event loop never
// waits for them), its two streams are read by input handlers, and when both
// have ended its exit code is fetched and its completion callback called.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "xgui/shell/application.h"
#include "xgui/shell/standins.h"

namespace zarn::xgui {
namespace {

// The soft limit of open files becomes the hard one: many sources, an editor
// or two and the stages' sockets must all fit.
void raiseFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
}

void stopWatching(ProcEntry& entry) {
    for (XtInputId* id : {&entry.handshakeInput, &entry.outInput, &entry.errInput}) {
        if (*id != 0) XtRemoveInput(*id);
        *id = 0;
    }
    if (entry.connectTimer != 0) XtRemoveTimeOut(entry.connectTimer);
    entry.connectTimer = 0;
}

std::vector<std::unique_ptr<ProcEntry>>::iterator findEntry(ProcessTable& table, const ProcEntry* entry) {
    return std::find_if(table.entries.begin(), table.entries.end(),
                        [entry](const std::unique_ptr<ProcEntry>& e) { return e.get() == entry; });
}

// What the pipeline's messages say of the last call: whether it reached a
// daemon, and the words naming one that did not answer. The client's words
// go to the log.
void noteCall(Application& app, rnexec::CallOutcome outcome, const std::string& message) {
    ProcessTable& table = app.stages.processes;
    table.noDaemon = outcome == rnexec::CallOutcome::noDaemon;
    table.silentDaemon = outcome == rnexec::CallOutcome::noAnswer ? message : std::string();
    if (outcome != rnexec::CallOutcome::answered && !message.empty()) Log_Append(app, message + "\n");
}

// Ends an entry: no more watching, streams closed, the stage killed when
// asked, its exit code collected from the daemon, the entry out of the table.
int finishEntry(Application& app, ProcEntry* entry, bool kill) {
    ProcessTable& table = app.stages.processes;
    auto at = findEntry(table, entry);
    if (at == table.entries.end()) return rnexec::kNoExitCode;
    std::unique_ptr<ProcEntry> owned = std::move(*at);
    table.entries.erase(at);
    stopWatching(*owned);
    owned->handshake.reset();
    owned->listener.reset();
    owned->err.reset();
    owned->out.reset();
    const int pid = owned->remotePid;
    if (pid < 0) return rnexec::kNoExitCode;
    const rnexec::ServerRecord server = table.server;
    int code = rnexec::kNoExitCode;
    std::string message;
    rnexec::CallOutcome outcome = rnexec::CallOutcome::answered;
    Wait_For_Daemon(app, [&server, pid, kill, &code, &message, &outcome] {
        if (kill) (void)rnexec::rsendsignal(server, pid, 9, message);
        code = rnexec::rgetexitcode(server, pid, message, &outcome);
    });
    noteCall(app, outcome, message);
    return code;
}

// The stage started but its streams never came back (or came back wrong):
// it is killed, and the caller hears of it.
void launchFailed(Application& app, ProcEntry* entry) {
    std::function<void()> failed = entry->launchFailed;
    (void)finishEntry(app, entry, true);
    if (failed) failed();
}

void streamEnded(Application& app, ProcEntry* entry, bool errorStream) {
    XtInputId& id = errorStream ? entry->errInput : entry->outInput;
    if (id != 0) XtRemoveInput(id);
    id = 0;
    (errorStream ? entry->errClosed : entry->outClosed) = true;
    if (!entry->outClosed || !entry->errClosed) return;
    // The callback runs after the entry is gone, so that it may start the
    // next stage at once.
    std::function<void(int)> completion = std::move(entry->completion);
    const int code = finishEntry(app, entry, entry->readFailed);
    if (completion) completion(code);
}

void readStream(Application& app, ProcEntry* entry, bool errorStream) {
    const int fd = errorStream ? entry->err.get() : entry->out.get();
    char buffer[1024];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n < 0) {
        const std::string text = std::strerror(errno);
        entry->readFailed = true;
        streamEnded(app, entry, errorStream);
        (void)Show_Message(app, Msg::CommunicationError, text.c_str());
        return;
    }
    if (n == 0) {
        streamEnded(app, entry, errorStream);
        return;
    }
    const std::string_view chunk(buffer, static_cast<std::size_t>(n));
    if (errorStream) {
        constexpr std::size_t kKeptErrors = 64 * 1024;
        std::string& kept = app.stages.processes.stageErrors;
        kept.append(chunk.substr(0, kKeptErrors - std::min(kKeptErrors, kept.size())));
        Log_Append(app, std::string(chunk));
    } else {
        Parse_Progress(app, chunk);
    }
}

void onError(XtPointer clientData, int*, XtInputId*) {
    auto* entry = static_cast<ProcEntry*>(clientData);
    readStream(*entry->app, entry, true);
}

void onOutput(XtPointer clientData, int*, XtInputId*) {
    auto* entry = static_cast<ProcEntry*>(clientData);
    readStream(*entry->app, entry, false);
}

// The handshake is done: the streams are the stage's, its output is
// watched from now on, the listening socket is closed.
void running(ProcEntry& entry) {
    Application& app = *entry.app;
    entry.out = entry.handshake->takeOutput();
    entry.err = entry.handshake->takeErrors();
    entry.handshake.reset();
    entry.listener.reset();
    if (entry.connectTimer != 0) XtRemoveTimeOut(entry.connectTimer);
    entry.connectTimer = 0;
    entry.outInput = XtAppAddInput(app.appContext, entry.out.get(), reinterpret_cast<XtPointer>(XtInputReadMask),
                                   onOutput, &entry);
    if (entry.err)
        entry.errInput = XtAppAddInput(app.appContext, entry.err.get(), reinterpret_cast<XtPointer>(XtInputReadMask),
                                       onError, &entry);
    else
        entry.errClosed = true;
}

void onHandshake(XtPointer clientData, int*, XtInputId*);

// Watches the descriptor the handshake waits for, when it changed.
void watchHandshake(ProcEntry& entry) {
    const int fd = entry.handshake->waitFd();
    if (fd == entry.handshakeFd) return;
    if (entry.handshakeInput != 0) XtRemoveInput(entry.handshakeInput);
    entry.handshakeInput = 0;
    entry.handshakeFd = fd;
    if (fd >= 0)
        entry.handshakeInput = XtAppAddInput(entry.app->appContext, fd, reinterpret_cast<XtPointer>(XtInputReadMask),
                                             onHandshake, &entry);
}

void onHandshake(XtPointer clientData, int*, XtInputId*) {
    auto* entry = static_cast<ProcEntry*>(clientData);
    entry->handshake->advance();
    switch (entry->handshake->step()) {
    case rnexec::StageHandshake::Step::Done:
        watchHandshake(*entry);
        running(*entry);
        return;
    case rnexec::StageHandshake::Step::Failed: launchFailed(*entry->app, entry); return;
    default: watchHandshake(*entry); return;
    }
}

void onConnectTimeout(XtPointer clientData, XtIntervalId*) {
    auto* entry = static_cast<ProcEntry*>(clientData);
    entry->connectTimer = 0;
    launchFailed(*entry->app, entry);
}

}  // namespace

bool Connect_Daemon(Application& app, const std::string& host, const std::string& user) {
    // The account is sent with each start: the application's user name.
    (void)user;
    raiseFileLimit();
    std::string message;
    if (!rnexec::initAddress(app.stages.processes.server, host, message)) {
        std::printf("%s\n", message.c_str());
        return false;
    }
    // Each stage gets a listening socket of its own; one is opened here only
    // to learn at start whether it can be.
    if (!rnexec::ListenSocket::open(message)) {
        std::printf("%s\n", message.c_str());
        return false;
    }
    return true;
}

bool Launch_Stage(Application& app, int key, int code, const std::vector<std::string>& arguments,
                  std::function<void(int)> completion, std::function<void()> failed) {
    ProcessTable& table = app.stages.processes;
    table.noDaemon = false;
    table.silentDaemon.clear();
    table.stageErrors.clear();
    if (table.entries.size() >= ProcessTable::kMaxEntries) return false;
    char* cwd = getcwd(nullptr, 0);
    if (cwd == nullptr) return false;
    rnexec::StartOptions options;
    options.workdir = cwd;
    std::free(cwd);
    options.account = app.userName;
    options.envstr = rnexec::get_environment_string("ZARN");
    if (const char* zarn = std::getenv("ZARN")) options.instdir = zarn;
    options.separateErrorStream = true;

    std::string message;
    auto entry = std::make_unique<ProcEntry>();
    entry->listener = rnexec::ListenSocket::open(message);
    if (!entry->listener) {
        std::printf("%s\n", message.c_str());
        return false;
    }
    // The entry is not in the table yet: nothing but this call reaches its
    // listening socket while the call waits.
    const rnexec::ServerRecord server = table.server;
    const rnexec::ListenSocket& listener = *entry->listener;
    rnexec::StartedStage started;
    Wait_For_Daemon(app, [&] { started = rnexec::rnexec_request(server, code, arguments, listener, options); });
    if (started.error != 0) {
        const rnexec::CallOutcome outcome = started.noDaemon   ? rnexec::CallOutcome::noDaemon
                                            : started.noAnswer ? rnexec::CallOutcome::noAnswer
                                                               : rnexec::CallOutcome::failed;
        noteCall(app, outcome, started.message);
        return false;
    }
    entry->app = &app;
    entry->key = key;
    entry->remotePid = started.pid;
    entry->completion = std::move(completion);
    entry->launchFailed = std::move(failed);
    ProcEntry* raw = entry.get();
    table.entries.push_back(std::move(entry));
    raw->handshake.emplace(raw->listener->fd(), raw->listener->address().address, options.separateErrorStream,
                           geteuid());
    watchHandshake(*raw);
    raw->connectTimer = XtAppAddTimeOut(app.appContext, static_cast<unsigned long>(table.connectSeconds) * 1000,
                                        onConnectTimeout, raw);
    return true;
}

bool Daemon_Answers(Application& app) {
    const rnexec::ServerRecord server = app.stages.processes.server;
    std::string message;
    rnexec::CallOutcome outcome = rnexec::CallOutcome::answered;
    Wait_For_Daemon(app, [&server, &message, &outcome] { outcome = rnexec::daemonAnswers(server, message); });
    noteCall(app, outcome, message);
    return outcome == rnexec::CallOutcome::answered;
}

int Remove_Process(Application& app, int key, bool kill) {
    ProcessTable& table = app.stages.processes;
    auto at = std::find_if(table.entries.begin(), table.entries.end(),
                           [key](const std::unique_ptr<ProcEntry>& e) { return e->key == key; });
    if (at == table.entries.end()) return -1;
    return finishEntry(app, at->get(), kill);
}

void Kill_All_Processes(Application& app) {
    ProcessTable& table = app.stages.processes;
    while (!table.entries.empty()) (void)finishEntry(app, table.entries.front().get(), true);
}

int Count_Processes(Application& app) { return static_cast<int>(app.stages.processes.entries.size()); }

}  // namespace zarn::xgui
