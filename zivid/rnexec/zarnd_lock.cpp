// The lock file of zarnd.
//
//   offset  size  field
//   0       4     pid   process id of the daemon, little-endian int32
//   4       4     port  loopback TCP port it serves, little-endian int32,
//                       0..65535; 0 while it has none
#include "zivid/rnexec/zarnd_lock.h"

#include "zivid/endian.h"

#include <fcntl.h>

namespace zarn::rnexec {

std::vector<std::uint8_t> encodeLockFile(const LockRecord& record) {
    ByteWriter out;
    out.i32(record.pid);
    out.i32(record.port);
    return out.take();
}

std::optional<LockRecord> decodeLockFile(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != kLockFileSize && bytes.size() != kPidOnlyLockFileSize) return std::nullopt;
    ByteReader in(bytes);
    LockRecord record;
    record.pid = in.i32();
    std::int32_t port = bytes.size() == kLockFileSize ? in.i32() : 0;
    if (!in.ok() || !in.at_end() || port < 0 || port > 65535) return std::nullopt;
    record.port = static_cast<std::uint16_t>(port);
    return record;
}

std::string dumpLockFile(const LockRecord& record) {
    return "pid " + std::to_string(record.pid) + "\nport " + std::to_string(record.port) + "\n";
}

std::optional<pid_t> lockHolder(int fd) {
    flock query{};
    query.l_type = F_WRLCK;
    query.l_whence = SEEK_SET;
    if (fcntl(fd, F_GETLK, &query) != 0 || query.l_type == F_UNLCK) return std::nullopt;
    return query.l_pid;
}

}  // namespace zarn::rnexec
