// The lock file and run directory of zarnd. Whether a daemon runs is the
// fcntl lock it holds on the file for its whole life: a file without a lock
// is a leftover and is taken over, so a crash never blocks the next start,
// and "-s" signals only the process the kernel names as the lock's holder.
#include "daemon/lock_file.h"

#include "zivid/rnexec/protocol.h"
#include "zivid/rnexec/zarnd_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace zarn::daemon {

namespace {

bool waitReleased(int fd, std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (!rnexec::lockHolder(fd)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return !rnexec::lockHolder(fd);
}

}  // namespace

LockResult LockFile::acquire(const std::string& path) {
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd) {
        if (errno != EEXIST) return LockResult::Failed;
        // A link is never followed, so a planted one cannot aim the daemon
        // at another file.
        fd.reset(::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
        if (!fd) return LockResult::Failed;
        struct stat info{};
        if (fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid())
            return LockResult::Failed;
    }
    flock lock{};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fcntl(fd.get(), F_SETLK, &lock) != 0)
        return errno == EACCES || errno == EAGAIN ? LockResult::Running : LockResult::Failed;
    fd_ = std::move(fd);
    path_ = path;
    return LockResult::Acquired;
}

bool LockFile::write(const rnexec::LockRecord& record) {
    std::vector<std::uint8_t> bytes = rnexec::encodeLockFile(record);
    if (ftruncate(fd_.get(), 0) != 0) return false;
    return pwrite(fd_.get(), bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size());
}

void LockFile::remove() {
    if (!fd_) return;
    struct stat mine{}, there{};
    if (fstat(fd_.get(), &mine) == 0 && lstat(path_.c_str(), &there) == 0 && mine.st_ino == there.st_ino &&
        mine.st_dev == there.st_dev)
        unlink(path_.c_str());
    fd_.reset();
}

int stopService(const std::string& path, bool unmap) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) {
        if (errno == ENOENT) std::fputs("Can't find running zarnd.\n", stderr);
        else if (errno == ELOOP) std::fputs("Invalid lock file. Can't find running zarnd.\n", stderr);
        else std::fputs("Can't stop zarnd. Permission denied.\n", stderr);
        return 1;
    }
    std::uint8_t bytes[rnexec::kLockFileSize + 1];
    ssize_t n = read(fd.get(), bytes, sizeof bytes);
    struct stat info{};
    if (fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || n < 0 ||
        !rnexec::decodeLockFile(std::span<const std::uint8_t>(bytes, static_cast<std::size_t>(n)))) {
        std::fputs("Invalid lock file. Can't find running zarnd.\n", stderr);
        return 1;
    }
    if (std::optional<pid_t> holder = rnexec::lockHolder(fd.get())) {
        if (kill(*holder, SIGTERM) != 0) {
            std::fputs("Can't stop zarnd. Permission denied.\n", stderr);
            return 1;
        }
        if (!waitReleased(fd.get(), std::chrono::seconds(5))) {
            kill(*holder, SIGKILL);
            waitReleased(fd.get(), std::chrono::seconds(5));
        }
        std::fputs("Service zarnd was stopped.\n", stdout);
    }
    // The per-user daemon is found through this file alone: deleting it
    // below takes the service off the map, whether or not it ended well.
    if (unmap) std::fputs("Service zarnd was unmapped.\n", stdout);
    if (unlink(path.c_str()) != 0 && errno != ENOENT) {
        std::fputs("Can't stop zarnd. Permission denied.\n", stderr);
        return 1;
    }
    std::fputs("Lock file for zarnd was deleted.\n", stdout);
    return 0;
}

}  // namespace zarn::daemon
