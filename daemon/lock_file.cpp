// The lock file and run directory of zarnd. Whether a daemon runs is the
// fcntl lock it holds on the file for its whole life: a file without a lock
// is a leftover and is taken over, so a crash never blocks the next start,
// and "-s" signals only the process the kernel names as the lock's holder.
#include "daemon/lock_file.h"

#include "zivid/trusted_open.h"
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
    // Twice at most: a leftover that only someone's read lock holds is put
    // aside once and the lock file made anew.
    for (int attempt = 0; attempt < 2; ++attempt) {
        UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        struct stat info{};
        if (!fd) {
            if (errno != EEXIST) return LockResult::Failed;
            // A link is never followed, so a planted one cannot aim the
            // daemon at another file; nor is a FIFO waited on.
            CheckedFile existing = openCheckedFile(path, OpenRules{TrustedOwner::user, false, true});
            if (!existing) return LockResult::Failed;
            fd = std::move(existing.fd);
            info = existing.info;
        }
        flock lock{};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        if (fcntl(fd.get(), F_SETLK, &lock) == 0) {
            // A leftover others could read (an earlier daemon's, or made by
            // hand) is theirs to read no more: only this account opens it.
            if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0 && fchmod(fd.get(), 0600) != 0) return LockResult::Failed;
            fd_ = std::move(fd);
            path_ = path;
            return LockResult::Acquired;
        }
        if (errno != EACCES && errno != EAGAIN) return LockResult::Failed;
        // A daemon of this account holds a write lock. Any other lock (a
        // read lock, or one that another account took on a leftover it
        // could open) is no daemon's, and must not keep the account's
        // daemon from starting: the file is made anew beside it.
        if (rnexec::lockHolder(fd.get())) return LockResult::Running;
        struct stat there{};
        if (attempt > 0 || fstat(fd.get(), &info) != 0 || lstat(path.c_str(), &there) != 0 ||
            info.st_ino != there.st_ino || info.st_dev != there.st_dev || unlink(path.c_str()) != 0)
            return LockResult::Failed;
    }
    return LockResult::Failed;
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
    rnexec::OpenedLockFile lock = rnexec::openLockFile(path);
    switch (lock.state) {
    case rnexec::LockFileState::Missing: std::fputs("Can't find running zarnd.\n", stderr); return 1;
    case rnexec::LockFileState::Untrusted:
    case rnexec::LockFileState::Damaged:
        std::fputs("Invalid lock file. Can't find running zarnd.\n", stderr);
        return 1;
    case rnexec::LockFileState::Unreadable: std::fputs("Can't stop zarnd. Permission denied.\n", stderr); return 1;
    case rnexec::LockFileState::Read: break;
    }
    // Only a write lock of this account's process is a daemon's: a lock
    // that another account took on a readable leftover names no daemon.
    if (std::optional<rnexec::LockHolder> holder = rnexec::lockHolder(lock.fd.get())) {
        // A daemon of another PID namespace has no pid here to signal; its
        // file stays, or a second daemon would start beside it.
        if (!holder->visible()) {
            std::fputs("Can't stop zarnd. It runs in another PID namespace: stop it from there.\n", stderr);
            return 1;
        }
        if (kill(holder->pid, SIGTERM) != 0) {
            std::fputs("Can't stop zarnd. Permission denied.\n", stderr);
            return 1;
        }
        if (!waitReleased(lock.fd.get(), std::chrono::seconds(5))) {
            kill(holder->pid, SIGKILL);
            // A daemon that holds its lock even now has not ended (held in
            // the kernel, or traced): it is not reported as stopped, and its
            // file stays, or a second daemon would start beside it.
            if (!waitReleased(lock.fd.get(), std::chrono::seconds(5))) {
                std::fprintf(stderr,
                             "Can't stop zarnd. Process %d has not ended after SIGKILL; its lock file %s stays.\n",
                             static_cast<int>(holder->pid), path.c_str());
                return 1;
            }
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
