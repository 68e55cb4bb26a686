// The client of the remote-execution daemon zarnd: start a stage program
// with its output streams connected back, send it a signal, collect its exit
// code. Everything a call needs is passed in (the server record, the
// listening socket); nothing is kept between calls but what the caller owns,
// and every wait is bounded (the connection to the daemon, each call, each
// back-connection). A caller with an event loop runs a call on a worker
// thread (background_call.h) and accepts the back-connections itself.
#pragma once

#include "zivid/rnexec/protocol.h"
#include "zivid/unique_fd.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarn::rnexec {

// Where the daemon is: one per execution host. Nothing of it changes with
// the calls: unless the caller names a port or socket, each call finds the
// account's own daemon anew through the lock file in its run directory, so
// a daemon restarted since is never looked for where it was.
struct ServerRecord {
    std::string hostName;
    RSockAddr address;        // loopback; a port given by the caller, or 0
    std::string localSocket;  // a multi-user daemon's socket; empty: the account's own daemon
    // Longest wait for the answer to a call. A stopped or hung daemon still
    // takes connections (the kernel queues them), so only this bound tells
    // that it is not answering.
    int answerSeconds = 25;
};

// How a call ended: answered; no daemon of the caller's could be reached;
// one took the call but gave no answer within the bound (stopped or hung);
// or it failed otherwise (the message says how).
enum class CallOutcome { answered, noDaemon, noAnswer, failed };

// Fills the record for `hostName` (empty: this host). Only this host can be
// served: another host is refused with a message, since nothing would prove
// to its daemon who is asking. A multi-user daemon's socket, when one is
// there, is preferred to the account's own daemon.
[[nodiscard]] bool initAddress(ServerRecord& server, const std::string& hostName, std::string& message);

// "name=value", or an empty text when the variable is unset.
std::string get_environment_string(const std::string& name);

// A command text split into its command code and the argument vector the
// daemon is sent: a placeholder for the program name, the arguments, an
// empty text. Nothing for a text without a non-zero code, with a token
// longer than 507 characters or with more than 97 arguments.
struct DecodedArguments {
    int code = 0;
    std::vector<std::string> args;
};
std::optional<DecodedArguments> decode_arguments(std::string_view commandText);

// The caller's listening socket for the programs' streams: loopback only,
// an ephemeral port, non-blocking (a connection that goes away between
// being seen and being accepted never blocks the caller).
class ListenSocket {
public:
    [[nodiscard]] static std::optional<ListenSocket> open(std::string& message);
    int fd() const { return fd_.get(); }
    const RSockAddr& address() const { return address_; }

private:
    UniqueFd fd_;
    RSockAddr address_;
};

struct StartOptions {
    std::string account;   // the account the program runs under
    std::string envstr;    // an assignment for the program, or empty
    std::string workdir;   // empty: the program's directory
    std::string instdir;   // the caller's installation directory
    int nice = 0;
    bool separateErrorStream = false;
    int acceptSeconds = 100;  // longest wait for each back-connection
};

struct StartedStage {
    // The started program's process id: set as soon as the daemon started
    // it, even when its streams then never came back.
    int pid = -1;
    UniqueFd out;  // the program's standard output (and error, unless separate)
    UniqueFd err;  // its standard error, when a separate stream was asked for
    // 0 when started and connected; else an errno value, kRefused for a
    // request the daemon refused, or the non-zero status word of the child.
    int error = 0;
    std::string message;  // what went wrong, for the caller to show
    // No daemon could be reached to send the request to (none runs, nobody
    // took the connection in time, or another account's answered): as
    // against one that refused, failed or timed out.
    bool noDaemon = false;
    // The daemon took the request but did not answer within the bound: it
    // may have started the program, so the request is not sent again.
    bool noAnswer = false;
    bool ok() const { return error == 0 && out.valid(); }
};

// Starts the program that `commandText` names (command code and switches,
// separated by blanks). The request is sent once: when the daemon may have
// received it, it is never sent again.
StartedStage rnexec(const ServerRecord& server, std::string_view commandText, const ListenSocket& listener,
                    const StartOptions& options);
// The same with the arguments as a vector: each element reaches the program
// as one argument, so a path with a blank stays whole.
StartedStage rnexec(const ServerRecord& server, int code, const std::vector<std::string>& arguments,
                    const ListenSocket& listener, const StartOptions& options);

// Only the request of a start: the daemon's answer, without waiting for the
// program's streams. A caller with an event loop accepts them itself on
// `listener` with a StageHandshake (handshake.h), moved on as input
// arrives, so that it never blocks while the program connects back. `pid`
// is set when the program was started (error 0).
StartedStage rnexec_request(const ServerRecord& server, int code, const std::vector<std::string>& arguments,
                            const ListenSocket& listener, const StartOptions& options);

// Whether a daemon of the caller's own answers at `server`: found and
// connected as a start would be, then sent the empty call, which must be
// answered within a few seconds (less when the record's bound is shorter).
// Anything but `answered` comes with `message` saying why; a daemon that
// did not answer is named (its process, lock file and socket, or its port).
// A make asks before it clears anything, so that a missing or stopped daemon
// costs nothing.
[[nodiscard]] CallOutcome daemonAnswers(const ServerRecord& server, std::string& message);

// Sends `signal` (2, 9 or 15) to a program this caller started: 0 without a
// call for a negative pid; -1 when the call failed (message tells why); else
// the daemon's errno value.
int rsendsignal(const ServerRecord& server, int pid, int signal, std::string& message);

// The exit code of a program this caller started: 0..255 as it exited,
// kSignalBase + n when signal n ended it, kNoExitCode when none can be had
// (the call failed, or the daemon has none). `outcome`, when given, tells
// a daemon that answered "none" from one that could not be asked.
int rgetexitcode(const ServerRecord& server, int pid, std::string& message, CallOutcome* outcome = nullptr);

}  // namespace zarn::rnexec
