// The run directory of zarnd: per account, or the system's for the
// multi-user daemon, and never a place another account could write.
#include "zivid/rnexec/run_directory.h"

#include "zivid/rnexec/protocol.h"
#include "zivid/write_access.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace zarn::rnexec {

namespace {

bool safeDirectory(const std::string& path, uid_t owner, std::string& message) {
    struct stat info{};
    if (lstat(path.c_str(), &info) != 0) {
        message = "zarnd: run directory " + path + ": " + std::strerror(errno) + "\n";
        return false;
    }
    // Group write is harmless when the group is the account's alone (umask
    // 002 with a group of one's own), as for the directories a build uses.
    if (!S_ISDIR(info.st_mode) || info.st_uid != owner || othersCanWrite(info)) {
        message = "zarnd: run directory " + path + " is not a directory of its own account that only it can write\n";
        return false;
    }
    return true;
}

std::optional<std::string> ensureDirectory(const std::string& path, mode_t mode, bool create, uid_t owner,
                                           std::string& message) {
    bool usable = true;
    if (create && mkdir(path.c_str(), mode) != 0 && errno != EEXIST) {
        message = "zarnd: run directory " + path + ": " + std::strerror(errno) + "\n";
        usable = false;
    }
    if (usable && safeDirectory(path, owner, message)) return path;
    // Someone else may have made the place first (/tmp is everyone's): the
    // way out is another place, which the variable chooses.
    message += "zarnd: set " + std::string(kRunDirectoryVariable) +
               " to a directory of your own that only you can write, and use the same value for zarnd and its "
               "clients\n";
    return std::nullopt;
}

std::string variable(std::string_view name) {
    const char* value = std::getenv(std::string(name).c_str());
    return value != nullptr ? value : "";
}

// The multi-user daemon's directory: the system's, unless moved.
std::string systemRunDirectory() {
    const std::string moved = variable(kRunDirectoryVariable);
    return moved.empty() ? std::string(kSystemRunDirectory) : moved;
}

}  // namespace

std::optional<std::string> runDirectory(bool multiUser, bool create, std::string& message) {
    const uid_t uid = geteuid();
    if (multiUser) return ensureDirectory(systemRunDirectory(), 0755, create, uid, message);
    const std::string moved = variable(kRunDirectoryVariable);
    if (!moved.empty()) return ensureDirectory(moved, 0700, create, uid, message);
    if (const std::string runtime = variable("XDG_RUNTIME_DIR"); !runtime.empty())
        return ensureDirectory(runtime, 0700, false, uid, message);
    const std::string userRun = "/run/user/" + std::to_string(uid);
    struct stat info{};
    if (lstat(userRun.c_str(), &info) == 0) return ensureDirectory(userRun, 0700, false, uid, message);
    return ensureDirectory("/tmp/zarnd-" + std::to_string(uid), 0700, create, uid, message);
}

std::string multiUserSocketPath() { return systemRunDirectory() + "/" + std::string(kSocketFileName); }

}  // namespace zarn::rnexec
