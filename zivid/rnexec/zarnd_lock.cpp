// The lock file of zarnd.
//
//   offset  size  field
//   0       4     pid   process id of the daemon, little-endian int32
//   4       4     port  loopback TCP port it serves under inetd,
//                       little-endian int32, 0..65535; 0 when it serves
//                       none (a detached daemon, whose socket is zarnd.sock
//                       beside the file, or one started on a connection)
#include "zivid/rnexec/zarnd_lock.h"

#include "zivid/trusted_open.h"
#include "zivid/endian.h"
#include "zivid/write_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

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

std::optional<LockHolder> lockHolder(int fd) {
    flock query{};
    query.l_type = F_WRLCK;
    query.l_whence = SEEK_SET;
    if (fcntl(fd, F_GETLK, &query) != 0 || query.l_type != F_WRLCK) return std::nullopt;
    if (query.l_pid <= 0) {
        // Held, from a PID namespace this one cannot see into. Its account
        // cannot be looked up; but a write lock needs the file open for
        // writing, which a file of this account's that grants no other
        // account write permission (a group of the account's alone may
        // write) allows this account alone.
        struct stat file{};
        if (fstat(fd, &file) != 0 || file.st_uid != geteuid() || othersCanWrite(file))
            return std::nullopt;
        return LockHolder{0};
    }
    // And only a process of this account: another's lock on a leftover it
    // could open is no daemon of ours, to wait for or to signal.
    struct stat process{};
    const std::string entry = "/proc/" + std::to_string(query.l_pid);
    if (stat(entry.c_str(), &process) != 0 || process.st_uid != geteuid()) return std::nullopt;
    return LockHolder{query.l_pid};
}

OpenedLockFile openLockFile(const std::string& path) {
    OpenedLockFile opened;
    CheckedFile file = openCheckedFile(path);
    opened.error = file.error;
    switch (file.refusal) {
        case TrustRefusal::none: break;
        case TrustRefusal::absent:
            opened.state = file.error == ENOENT ? LockFileState::Missing : LockFileState::Unreadable;
            return opened;
        case TrustRefusal::unreadable: opened.state = LockFileState::Unreadable; return opened;
        default: opened.state = LockFileState::Untrusted; return opened;
    }
    opened.fd = std::move(file.fd);
    // One byte more than a record, so that a longer file is seen as such.
    std::array<std::uint8_t, kLockFileSize + 1> bytes{};
    ssize_t n = pread(opened.fd.get(), bytes.data(), bytes.size(), 0);
    std::optional<LockRecord> record =
        n < 0 ? std::nullopt : decodeLockFile(std::span<const std::uint8_t>(bytes.data(), static_cast<std::size_t>(n)));
    opened.state = record ? LockFileState::Read : LockFileState::Damaged;
    if (record) opened.record = *record;
    return opened;
}

}  // namespace zarn::rnexec
