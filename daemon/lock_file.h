// Where the daemon keeps its lock file (and its local socket), the lock
// that says a daemon runs, and "zarnd -s", which stops the daemon that
// holds it.
#pragma once

#include "zivid/unique_fd.h"
#include "zivid/rnexec/zarnd_lock.h"

#include <sys/types.h>

#include <optional>
#include <string>

namespace zarn::daemon {

enum class LockResult { Acquired, Running, Failed };

class LockFile {
public:
    // Takes the lock at `path`: creates the file, or takes over a file no
    // daemon holds any more; Running when a live daemon holds it.
    [[nodiscard]] LockResult acquire(const std::string& path);
    [[nodiscard]] bool write(const rnexec::LockRecord& record);
    // Deletes the file while the lock is still held, if it is still ours.
    void remove();

private:
    UniqueFd fd_;
    std::string path_;
};

// "zarnd -s": stops the daemon that holds the lock at `path`, SIGTERM first
// and SIGKILL when it does not end; `unmap` (the per-user daemon, found
// through the lock file alone) says so when the file goes. The exit status;
// failures are told on standard error, the rest on standard output.
int stopService(const std::string& path, bool unmap);

}  // namespace zarn::daemon
