// The claim and lock of a build's directories, for the driver and the GUI:
// the lock comes before any judgement of what the directory holds, so that
// a run finding another run's directory half cleared hears that it is in
// use, not that it cannot be read.
#include "core/directory_claim.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <vector>

#include "core/pipeline_files.h"
#include "zivid/nfile_os.h"
#include "zivid/path_names.h"
#include "zivid/trusted_open.h"
#include "zivid/write_access.h"

namespace fs = std::filesystem;

namespace zarn {

namespace {

DirectoryClaim failed(ClaimFailure failure, std::string name = {}, int error = 0) {
    DirectoryClaim claim;
    claim.failure = failure;
    claim.name = std::move(name);
    claim.error = error;
    return claim;
}

// Opens `dir` as a directory (never through a link for a database) and
// tries its lock; the descriptor, or -1 with the failure in `claim`.
int openAndLock(const std::string& dir, PipelineDirectory kind, LockInheritance inheritance, int operation,
                DirectoryClaim& claim) {
    const int noFollow = kind == PipelineDirectory::database ? O_NOFOLLOW : 0;
    const int noExec = inheritance == LockInheritance::none ? O_CLOEXEC : 0;
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | noFollow | noExec);
    if (fd < 0) {
        claim = failed(errno == ENOENT ? ClaimFailure::none : ClaimFailure::cannotCreate, {}, errno);
        return -1;
    }
    if (flock(fd, operation | LOCK_NB) != 0) {
        const int error = errno;
        close(fd);
        claim = failed(error == EWOULDBLOCK ? ClaimFailure::inUse : ClaimFailure::cannotCreate, {}, error);
        return -1;
    }
    return fd;
}

// Is the locked descriptor still the directory of that name? The run before
// may have removed it between our open and our lock.
bool stillNamed(int fd, const std::string& dir, PipelineDirectory kind) {
    struct stat locked {};
    struct stat named {};
    const int found = kind == PipelineDirectory::database ? lstat(dir.c_str(), &named) : stat(dir.c_str(), &named);
    return fstat(fd, &locked) == 0 && found == 0 && locked.st_dev == named.st_dev && locked.st_ino == named.st_ino;
}

// The accounts whose directories and links a way may pass: the user's own
// and root's, as for the files that steer a run.
bool trustedOwner(uid_t owner) { return isTrustedOwner(owner, TrustedOwner::userOrRoot); }

// May the directory `holder` (at `path`) keep its entry `entry` on the way
// to a directory of the user's? Only its owner, root and those who can
// write in it can rename or replace what it holds; the sticky bit leaves
// an entry to its own owner.
DirectoryClaim judgeHolder(const std::string& path, const struct stat& holder, const std::string& entryPath,
                           uid_t entryOwner) {
    if (!trustedOwner(holder.st_uid)) return failed(ClaimFailure::pathNotOwned, path);
    if (!othersCanWrite(holder)) return DirectoryClaim{};
    if ((holder.st_mode & S_ISVTX) == 0) return failed(ClaimFailure::othersCanRename, path);
    if (!trustedOwner(entryOwner)) return failed(ClaimFailure::foreignStep, entryPath);
    return DirectoryClaim{};
}

// The names of a path in order, to be walked one by one.
std::deque<std::string> pathDeque(const std::string& path) {
    std::vector<std::string> names = pathNames(path);
    return {std::make_move_iterator(names.begin()), std::make_move_iterator(names.end())};
}

// What `dir` (locked, or looked at) is to the pipeline: ours when it carries
// the mark of `kind`; free when it holds no file; otherwise another's. A
// directory without the mark holds the user's files, whatever their names:
// a `project.prj` there is the user's own list (often the very list the run
// reads), which the run would overwrite and remove with the database.
// `owner` is the directory's own account, from the locked descriptor.
DirectoryClaim judge(const std::string& dir, PipelineDirectory kind, uid_t owner) {
    // A directory of another account: what is written there can be replaced
    // by that account before the user's make, and what it plants there
    // steers what the user's run removes.
    if (owner != geteuid()) return failed(ClaimFailure::notOwned, dir);
    const MarkFile mark = readMarkFile(dir);
    const std::string markPath = dir + "/" + std::string(kDirectoryMarkName);
    switch (mark.state) {
        case MarkFile::State::notOwned: return failed(ClaimFailure::notOwned, markPath);
        case MarkFile::State::unreadable: return failed(ClaimFailure::unreadable, markPath, mark.error);
        case MarkFile::State::read:
            if (isMark(mark.bytes, kind)) return DirectoryClaim{};
            break;
        default: break;
    }
    // What a mark's writer stopped by a full disk or a kill left, the mark
    // cut short or its temporary, is the pipeline's: the claim clears it.
    const bool cutMark = mark.state == MarkFile::State::read && isCutMark(mark.bytes, kind);
    std::vector<DirectoryEntry> entries;
    if (!listEntries(dir, entries)) return failed(ClaimFailure::unreadable, dir, errno);
    for (const DirectoryEntry& entry : entries) {
        if (entry.kind == fs::file_type::regular &&
            ((cutMark && entry.name == kDirectoryMarkName) || isMarkLeftover(entry.name)))
            continue;
        // Subdirectories of a target are never touched; a database has none.
        if (kind == PipelineDirectory::database || entry.kind != fs::file_type::directory)
            return failed(ClaimFailure::foreign, entry.name);
    }
    return DirectoryClaim{};
}

}  // namespace

namespace {

// The directory `name` of the directory `at` (a descriptor), opened for the
// walk alone: search permission is enough, and a link is never followed.
UniqueFd openStep(int at, const char* name) {
    return UniqueFd(openat(at, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// What the link `name` of the directory `at` holds, or the errno.
int readLinkAt(int at, const std::string& name, std::string& target) {
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t length = readlinkat(at, name.c_str(), buffer.data(), buffer.size());
        if (length < 0) return errno;
        if (static_cast<std::size_t>(length) < buffer.size()) {
            target.assign(buffer.data(), static_cast<std::size_t>(length));
            return 0;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// The working directory's real path, however long (the system's getcwd
// allocates what it needs).
int workingDirectory(std::string& cwd) {
    char* text = getcwd(nullptr, 0);
    if (text == nullptr) return errno;
    cwd = text;
    std::free(text);
    return 0;
}

}  // namespace

PathWalk walkPath(const std::string& path, const std::function<bool(const PathStep&)>& visit) {
    // Each name is looked at in the directory that holds it, through that
    // directory's descriptor: a path longer than the system takes whole
    // (PATH_MAX) is walked like any other, and each name is judged by the
    // system's own limit, not by one of ours.
    PathWalk walk;
    const auto stop = [&walk](PathStep step, int error) {
        walk.failed = std::move(step);
        walk.error = error;
        return walk;
    };
    PathStep step;
    const auto toRoot = [&step]() {
        step.holder = "/";
        UniqueFd root(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (root.valid() && fstat(root.get(), &step.holderInfo) != 0) root.reset();
        return root;
    };
    UniqueFd holder = toRoot();
    if (!holder.valid()) return stop(step, errno);
    std::string start = path;
    if (start.empty() || start.front() != '/') {
        std::string cwd;
        if (const int error = workingDirectory(cwd); error != 0) return stop(step, error);
        start = cwd + "/" + start;
    }
    std::deque<std::string> pending = pathDeque(start);
    int linksFollowed = 0;
    while (!pending.empty()) {
        const std::string name = pending.front();
        pending.pop_front();
        if (name == ".") continue;
        if (name == "..") {
            step.holder = fs::path(step.holder).parent_path().string();
            UniqueFd parent = openStep(holder.get(), "..");
            if (!parent.valid() || fstat(parent.get(), &step.holderInfo) != 0) return stop(step, errno);
            holder = std::move(parent);
            continue;
        }
        step.entry = (step.holder == "/" ? "" : step.holder) + "/" + name;
        step.entryInfo = {};
        step.linkTarget.clear();
        step.last = pending.empty();
        if (fstatat(holder.get(), name.c_str(), &step.entryInfo, AT_SYMLINK_NOFOLLOW) != 0) return stop(step, errno);
        if (S_ISLNK(step.entryInfo.st_mode)) {
            if (const int error = readLinkAt(holder.get(), name, step.linkTarget); error != 0) return stop(step, error);
        }
        if (visit && !visit(step)) {
            walk.stopped = true;
            return stop(step, 0);
        }
        if (S_ISLNK(step.entryInfo.st_mode)) {
            if (++linksFollowed > 40) return stop(step, ELOOP);
            if (!step.linkTarget.empty() && step.linkTarget.front() == '/') {
                holder = toRoot();
                if (!holder.valid()) return stop(step, errno);
            }
            std::deque<std::string> names = pathDeque(step.linkTarget);
            pending.insert(pending.begin(), names.begin(), names.end());
            continue;
        }
        if (pending.empty()) {
            walk.reached = step.entry;
            walk.failed = step;  // the last step, for a caller that judges it
            return walk;
        }
        if (!S_ISDIR(step.entryInfo.st_mode)) return stop(step, ENOTDIR);
        UniqueFd next = openStep(holder.get(), name.c_str());
        if (!next.valid() || fstat(next.get(), &step.holderInfo) != 0) return stop(step, errno);
        // What was judged is what is walked into: a name replaced since is
        // walked again from its new self on the next look.
        if (step.holderInfo.st_dev != step.entryInfo.st_dev || step.holderInfo.st_ino != step.entryInfo.st_ino)
            return stop(step, EAGAIN);
        holder = std::move(next);
        step.holder = step.entry;
    }
    walk.reached = step.holder;  // the root, or a path ending in "." or ".."
    walk.failed.holder = walk.failed.entry = step.holder;
    walk.failed.holderInfo = walk.failed.entryInfo = step.holderInfo;
    return walk;
}

DirectoryClaim checkUsersAlone(const std::string& dir, bool missingIsFine) {
    DirectoryClaim refusal;
    const PathWalk walk = walkPath(dir.empty() ? "." : dir, [&refusal](const PathStep& step) {
        refusal = judgeHolder(step.holder, step.holderInfo, step.entry, step.entryInfo.st_uid);
        // A link of another account chooses where the user's run writes.
        if (refusal.taken() && S_ISLNK(step.entryInfo.st_mode) && !trustedOwner(step.entryInfo.st_uid))
            refusal = failed(ClaimFailure::foreignStep, step.entry);
        return refusal.taken();
    });
    if (walk.stopped) return refusal;
    const PathStep& at = walk.failed;
    if (walk.error != 0) {
        // The directory about to be made is the user's: its holder decides.
        if (walk.error == ENOENT && at.last && missingIsFine) return judgeHolder(at.holder, at.holderInfo, at.entry, geteuid());
        const bool missing = walk.error == ENOENT || walk.error == ENOTDIR || walk.error == ELOOP;
        return failed(missing ? ClaimFailure::cannotCreate : ClaimFailure::unreadable, at.entry, walk.error);
    }
    if (!S_ISDIR(at.entryInfo.st_mode)) return failed(ClaimFailure::cannotCreate, at.entry, ENOTDIR);
    if (at.entryInfo.st_uid != geteuid()) return failed(ClaimFailure::notOwned, dir);
    if (othersCanWrite(at.entryInfo)) return failed(ClaimFailure::othersCanWrite, dir);
    return DirectoryClaim{};
}

int makeOwnDirectory(const std::string& dir) {
    // 0755, not 0777: the umask can take more away, never give group or
    // other write back.
    if (mkdir(dir.c_str(), 0755) != 0) return -1;
    // A default access list of the directory above may still grant it.
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat info {};
    const bool made = fstat(fd, &info) == 0 &&
                      ((info.st_mode & (S_IWGRP | S_IWOTH)) == 0 ||
                       fchmod(fd, info.st_mode & 07777 & ~static_cast<mode_t>(S_IWGRP | S_IWOTH)) == 0);
    const int error = errno;
    close(fd);
    errno = error;
    return made ? 0 : -1;
}

DirectoryClaim inspectDirectory(const std::string& dir, PipelineDirectory kind) {
    DirectoryClaim claim;
    // Shared: two runs looking at once do not take each other for a holder.
    const int fd = openAndLock(dir, kind, LockInheritance::none, LOCK_SH, claim);
    // Missing: the directory that would hold it is judged.
    if (fd < 0) {
        if (claim.taken()) return checkUsersAlone(dir, true);
        return claim;
    }
    if (DirectoryClaim route = checkUsersAlone(dir, false); !route.taken()) {
        close(fd);
        return route;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        const int error = errno;
        close(fd);
        return failed(ClaimFailure::unreadable, dir, error);
    }
    claim = judge(dir, kind, info.st_uid);
    close(fd);
    return claim;
}

DirectoryClaim claimAndLock(const std::string& dir, PipelineDirectory kind, LockInheritance inheritance) {
    // Nothing is made where another account could rename it away.
    if (DirectoryClaim route = checkUsersAlone(dir, true); !route.taken()) return route;
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (makeOwnDirectory(dir) != 0 && errno != EEXIST) return failed(ClaimFailure::cannotCreate, {}, errno);
        DirectoryClaim claim;
        const int fd = openAndLock(dir, kind, inheritance, LOCK_EX, claim);
        if (fd < 0) {
            if (claim.failure == ClaimFailure::none) continue;  // removed by the run that held it a moment ago
            return claim;
        }
        DirectoryLock lock(fd);
        // Judged again now that it is held: whatever took the name since is
        // judged too, and once the way passes no other account can change it.
        if (DirectoryClaim route = checkUsersAlone(dir, false); !route.taken()) return route;
        if (!stillNamed(fd, dir, kind)) continue;
        struct stat info {};
        if (fstat(fd, &info) != 0) return failed(ClaimFailure::unreadable, dir, errno);
        claim = judge(dir, kind, info.st_uid);
        if (!claim.taken()) return claim;
        // A directory found empty gets the mark; whatever took the mark's
        // name since (a link planted beside it) is not written through.
        if (!carriesMark(dir, kind) && !createMark(dir, kind))
            return failed(ClaimFailure::cannotMark, dir + "/" + std::string(kDirectoryMarkName), errno);
        claim.lock = std::move(lock);
        return claim;
    }
    return failed(ClaimFailure::inUse);
}

DirectoryClaim lockForRemoval(const std::string& dir, PipelineDirectory kind) {
    DirectoryClaim claim;
    const int fd = openAndLock(dir, kind, LockInheritance::none, LOCK_EX, claim);
    if (fd < 0) return claim;  // missing (none), in use, or not a directory
    DirectoryLock lock(fd);
    struct stat info {};
    if (!stillNamed(fd, dir, kind)) return failed(ClaimFailure::inUse);  // removed or replaced meanwhile
    if (fstat(fd, &info) != 0) return failed(ClaimFailure::unreadable, dir, errno);
    if (info.st_uid != geteuid()) return failed(ClaimFailure::notOwned, dir);
    claim.lock = std::move(lock);
    return claim;
}

TargetCleared clearTarget(const std::string& dir, const std::string& makefileName) {
    TargetCleared cleared;
    const auto fail = [&cleared](std::string path) {
        cleared.failed = std::move(path);
        cleared.error = errno;
        return cleared;
    };
    const TargetClearing plan = planTargetClearing(dir, makefileName);
    if (plan.unreadable) return fail(dir);
    if (!plan.refused.empty()) {
        cleared.refused = plan.refused;
        return cleared;
    }
    // The mark says the directory is the pipeline's (a claimed target has
    // it already); created once, never through a link at its name.
    if (!carriesMark(dir, PipelineDirectory::target) && !createMark(dir, PipelineDirectory::target) &&
        errno != EEXIST)
        return fail(dir + "/" + std::string(kDirectoryMarkName));
    // Kept aside first: a removal that fails later leaves the user's edits
    // under their new names, never lost.
    if (std::string failed; !keepTargetFilesAside(dir, plan.setAside, cleared.keptAside, failed)) return fail(failed);
    for (const std::string& name : plan.remove) {
        const std::string path = dir + "/" + name;
        if (os_unlink(path.c_str()) != 0 && errno != ENOENT) return fail(path);
    }
    if (std::string failed; !recordTargetFiles(dir, makefileName, targetFingerprints(dir, makefileName), failed))
        return fail(failed);
    return cleared;
}

std::string foreignEntryReason(const std::string& name) { return "it holds " + name + ", which ZARN 77 did not write"; }

std::string foreignDirectoryText(const std::string& dir, const std::string& name) {
    return "Directory " + dir + " is not used for ZARN 77 files: " + foreignEntryReason(name);
}

std::string claimRefusalReason(const DirectoryClaim& claim) {
    switch (claim.failure) {
        case ClaimFailure::foreign: return foreignEntryReason(claim.name);
        case ClaimFailure::unreadable: return claim.name + " cannot be read: " + std::strerror(claim.error);
        case ClaimFailure::notOwned:
            return claim.name.ends_with(kDirectoryMarkName) ? "its mark " + claim.name + " belongs to another account"
                                                             : "it belongs to another account";
        case ClaimFailure::othersCanWrite:
            return "other accounts can write in it: take their write permission away (chmod go-w " + claim.name + ")";
        case ClaimFailure::othersCanRename:
            return "other accounts can rename it, or a directory on its way, in " + claim.name +
                   ", which they can write in: take their write permission away (chmod go-w " + claim.name +
                   "), set its sticky bit (chmod +t " + claim.name + ") or choose another directory";
        case ClaimFailure::pathNotOwned:
            return "it lies below " + claim.name +
                   ", which belongs to another account: choose a directory below one of your own";
        case ClaimFailure::foreignStep:
            return "it is reached through " + claim.name +
                   ", which belongs to another account: remove it or choose another directory";
        default: return {};
    }
}

std::string claimFailureText(const std::string& dir, PipelineDirectory kind, const DirectoryClaim& claim) {
    const std::string what = kind == PipelineDirectory::database ? "Database directory " : "Target directory ";
    switch (claim.failure) {
        case ClaimFailure::none: return {};
        case ClaimFailure::inUse: return what + dir + " is in use by another ZARN 77 run";
        case ClaimFailure::cannotCreate:
            return "Unable to create directory " + dir + ": " + std::strerror(claim.error);
        case ClaimFailure::cannotMark: return "Can't write file: " + claim.name + ": " + std::strerror(claim.error);
        default: return "Directory " + dir + " is not used for ZARN 77 files: " + claimRefusalReason(claim);
    }
}

}  // namespace zarn
