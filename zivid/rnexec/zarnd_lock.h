// The lock file of the daemon zarnd: the running daemon's process id and the
// loopback port it serves. The fcntl lock that the daemon holds on the file,
// not its contents, says whether a daemon runs; the file sits in a
// directory only its account can write, so it is where that account's
// clients find their own daemon, with no host-wide registry in between.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zarn::rnexec {

struct LockRecord {
    std::int32_t pid = 0;
    std::uint16_t port = 0;  // 0: no TCP service to be found here (yet)
};

inline constexpr std::size_t kLockFileSize = 8;
// The file of an earlier daemon: the pid alone.
inline constexpr std::size_t kPidOnlyLockFileSize = 4;

std::vector<std::uint8_t> encodeLockFile(const LockRecord& record);
// Nothing unless the bytes are exactly one record (or an earlier daemon's
// pid alone, read with port 0).
std::optional<LockRecord> decodeLockFile(std::span<const std::uint8_t> bytes);
std::string dumpLockFile(const LockRecord& record);

// The process that holds a write-excluding fcntl lock on the open file `fd`,
// or nothing when no other process holds one: a live daemon holds its lock
// file so, and the lock goes with the process.
std::optional<pid_t> lockHolder(int fd);

}  // namespace zarn::rnexec
