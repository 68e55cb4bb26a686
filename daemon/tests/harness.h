// What the daemon's tests share: an unprivileged account to run the
// per-user daemon and its client under, a test installation holding the
// stage stub under every stage name, a daemon started under inetd's rules
// on a socket of the test's own, and a client run as the account in a
// forked child whose outcome comes back as text.
#pragma once

#include "testing/temp_dir.h"
#include "zivid/rnexec/client.h"

#include <sys/types.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zarn::test {

struct Account {
    std::string name;
    uid_t uid = 0;
    gid_t gid = 0;
    std::string home;
};

std::optional<Account> lookupAccount(const std::string& name);
// The account the per-user daemon runs under: this user, or "nobody" when
// the tests run as root.
Account perUserAccount();

// Makes `path` belong to `account` (when running as root) and readable.
void handOver(const std::string& path, const Account& account);

// An account made for a test with useradd (root only), with a group of
// its own beside its primary one, removed again when destroyed. Named after
// the test process and `tag`, so that tests running at once never share it.
class ScratchAccount {
public:
    explicit ScratchAccount(const std::string& tag);
    ~ScratchAccount();
    ScratchAccount(const ScratchAccount&) = delete;
    ScratchAccount& operator=(const ScratchAccount&) = delete;
    // Empty when it could not be made (the test has failed then).
    const std::optional<Account>& account() const { return account_; }
    gid_t extraGroup() const { return group_; }

private:
    void remove();
    std::string userName_, groupName_;
    TempDir logs_;
    std::optional<Account> account_;
    gid_t group_ = 0;
};

// A temporary installation: the stub under each stage name.
class TestInstallation {
public:
    TestInstallation();
    const std::string& path() const { return path_; }

private:
    TempDir dir_;
    std::string path_;
};

// The environment zarnd is started with.
std::vector<std::string> daemonEnvironment(const std::string& installation, const std::string& runDirectory);

// Runs zarnd with `args` as `account` (nullptr: as this process), standard
// input from /dev/null; its exit status, stdout and stderr.
struct ProgramRun {
    int status = -1;
    std::string out;
    std::string err;
};
ProgramRun runZarnd(const std::vector<std::string>& args, const std::vector<std::string>& environment,
                    const Account* account);

// zarnd under inetd's rules: a listening loopback socket as descriptor 0,
// no portmapper. Stopped (and waited for) when destroyed.
class InetdDaemon {
public:
    InetdDaemon(const TestInstallation& installation, const Account& account);
    // With an installation of the real stage programs.
    InetdDaemon(const std::string& installation, const Account& account);
    ~InetdDaemon();
    InetdDaemon(const InetdDaemon&) = delete;
    InetdDaemon& operator=(const InetdDaemon&) = delete;

    rnexec::ServerRecord server() const;
    pid_t pid() const { return pid_; }
    const std::string& runDirectory() const { return runDirectory_; }

private:
    TempDir dir_;
    std::string runDirectory_;
    std::uint16_t port_ = 0;
    pid_t pid_ = -1;
};

// What one started stage did, as the client saw it.
struct StageOutcome {
    int error = 0;
    int pid = -1;
    std::string out;
    std::string err;
    int exitCode = 0;
    std::string message;
};

// The start options of the tests: `account`, bounded waits.
rnexec::StartOptions testOptions(const std::string& account, bool separateErrorStream);

// Starts `commandText`, reads both streams to their end, fetches the exit
// code. Runs in the calling process.
StageOutcome runStage(rnexec::ServerRecord& server, const std::string& commandText,
                      const rnexec::StartOptions& options);

// Runs `body` in a forked child as `account` (dropping from root; as is
// otherwise) and returns what it printed on standard output.
std::string runAsAccount(const Account& account, const std::function<void()>& body);

// A process that runs `body` as `account` (dropping from root) in the
// background, until the body returns or the process is ended; ended
// (SIGTERM, then SIGKILL) and reaped when destroyed. The body writes a byte
// on the descriptor it is given once it is ready; ready() waits for it.
class AccountProcess {
public:
    AccountProcess(const Account& account, const std::function<void(int readyFd)>& body);
    ~AccountProcess();
    AccountProcess(const AccountProcess&) = delete;
    AccountProcess& operator=(const AccountProcess&) = delete;
    // Whether the body said it was ready within `seconds`.
    bool ready(int seconds);
    // The byte the body wrote to say it was ready, within `seconds`: a body
    // may say with it how it got there.
    std::optional<char> readyByte(int seconds);

private:
    pid_t pid_ = -1;
    int readyFd_ = -1;
};

// StageOutcome to and from text, to cross the fork.
std::string encodeOutcome(const StageOutcome& outcome);
StageOutcome decodeOutcome(const std::string& text);

// Lines of a stub's report that begin with `prefix` (for example "out env ").
std::vector<std::string> reportLines(const std::string& text, const std::string& prefix);

}  // namespace zarn::test
