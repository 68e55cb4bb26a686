// The rule of whose write a mode grants, read from the account database.
#include "zivid/write_access.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <mutex>
#include <vector>

namespace zarn {

namespace {

// A walk over every account (setpwent, getpwent_r, endpwent) moves the one
// position the C library keeps for the whole process, not one per thread;
// getpwent_r makes only the entry's storage the caller's. The GUI may judge
// a directory on its main thread while a client call on its worker thread
// judges the daemon's run directory, and two walks at once would each skip
// the accounts the other read. So every walk holds this lock from setpwent
// to endpwent.
std::mutex accountWalk;

// Runs `lookup(buffer, size)`, one of the C library's reentrant account
// lookups, and while it answers ERANGE (the entry does not fit) runs it
// again with a buffer twice the size, so that no entry is too large to be
// judged. Returns the lookup's last answer; `buffer` keeps its size for the
// next call.
template <typename Lookup>
int lookUpGrowing(std::vector<char>& buffer, Lookup lookup) {
    for (;;) {
        const int error = lookup(buffer.data(), buffer.size());
        if (error != ERANGE) return error;
        buffer.resize(buffer.size() * 2);
    }
}

// Is `name` an account of the user's own (the same user number)?
bool isUsersAccount(const char* name) {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    const int error = lookUpGrowing(buffer, [&](char* data, std::size_t size) {
        return getpwnam_r(name, &entry, data, size, &found);
    });
    return error == 0 && found != nullptr && found->pw_uid == geteuid();
}

// Has an account other than the user `group` as its primary group? `primary`
// says whether the user's own account has.
bool anotherHasAsPrimary(gid_t group, bool& primary) {
    const std::lock_guard<std::mutex> hold(accountWalk);
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* account = nullptr;
    bool another = false;
    setpwent();
    for (;;) {
        // An entry too large for the buffer is not skipped: the walk reads
        // it again into the larger one.
        const int error = lookUpGrowing(buffer, [&](char* data, std::size_t size) {
            return getpwent_r(&entry, data, size, &account);
        });
        if (error != 0 || account == nullptr) break;
        if (account->pw_gid != group) continue;
        if (account->pw_uid != geteuid()) {
            another = true;
            break;
        }
        primary = true;
    }
    endpwent();
    return another;
}

// Is `group` the user's private group: the user's own (its primary group,
// or one that lists the user), and no other account a member of it?
bool isPrivateGroup(gid_t group) {
    std::vector<char> buffer(65536);
    struct group entry{};
    struct group* found = nullptr;
    const int error = lookUpGrowing(buffer, [&](char* data, std::size_t size) {
        return getgrgid_r(group, &entry, data, size, &found);
    });
    if (error != 0 || found == nullptr) return false;
    bool listsUser = false;
    for (char** member = found->gr_mem; member != nullptr && *member != nullptr; ++member) {
        if (!isUsersAccount(*member)) return false;
        listsUser = true;
    }
    bool primary = false;
    if (anotherHasAsPrimary(group, primary)) return false;
    return primary || listsUser;
}

}  // namespace

bool othersCanWrite(const struct stat& info) {
    if ((info.st_mode & S_IWOTH) != 0) return true;
    return (info.st_mode & S_IWGRP) != 0 && !isPrivateGroup(info.st_gid);
}

}  // namespace zarn
