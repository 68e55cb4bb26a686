// The lock file of the daemon zarnd: the running daemon's process id and,
// under inetd, the loopback port it serves (0 for a detached daemon, whose
// local socket zarnd.sock is beside the file, and for one inetd started on
// a connection). The fcntl lock that the daemon holds on the file, not its
// contents, says whether a daemon runs; the file sits in a
// directory only its account can write, so it is where that account's
// clients find their own daemon, with no host-wide registry in between.
#pragma once

#include "zivid/unique_fd.h"

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zarn::rnexec {

struct LockRecord {
    std::int32_t pid = 0;
    std::uint16_t port = 0;  // 0: no TCP service; the daemon's local socket is beside the file
};

inline constexpr std::size_t kLockFileSize = 8;
// The file of an earlier daemon: the pid alone.
inline constexpr std::size_t kPidOnlyLockFileSize = 4;

std::vector<std::uint8_t> encodeLockFile(const LockRecord& record);
// Nothing unless the bytes are exactly one record (or an earlier daemon's
// pid alone, read with port 0).
std::optional<LockRecord> decodeLockFile(std::span<const std::uint8_t> bytes);
std::string dumpLockFile(const LockRecord& record);

// Who holds the lock a daemon holds on its lock file.
struct LockHolder {
    // 0: a process in another PID namespace (a container sharing the run
    // directory), which the kernel does not name here; it can be neither
    // waited for by pid nor signalled.
    pid_t pid = 0;
    bool visible() const { return pid > 0; }
};

// The process of this account that holds a write lock on the open file
// `fd`, or nothing when none does: a live daemon holds its lock file so,
// and the lock goes with the process. A read lock, or a lock of another
// account's process, is no daemon's: whoever holds one is not named. A
// holder the kernel cannot name is a daemon when only this account may
// open the file for writing, which a write lock needs.
std::optional<LockHolder> lockHolder(int fd);

// A lock file opened for reading as the daemon's own account trusts it:
// never through a link, never blocking (a FIFO planted at the name), and
// only a regular file of this account, as the open descriptor shows.
enum class LockFileState {
    Read,       // `record` holds what it says
    Missing,    // nothing at the name
    Untrusted,  // a link, not a regular file, or another account's file
    Unreadable, // cannot be opened (errno in `error`)
    Damaged,    // not one record
};
struct OpenedLockFile {
    LockFileState state = LockFileState::Missing;
    UniqueFd fd;  // open unless Missing, Untrusted or Unreadable
    LockRecord record;
    int error = 0;
};
OpenedLockFile openLockFile(const std::string& path);

}  // namespace zarn::rnexec
