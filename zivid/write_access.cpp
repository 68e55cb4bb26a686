// The rule of whose write a mode grants, read from the account database.
#include "zivid/write_access.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <vector>

namespace zarn {

namespace {

// The system keeps one position per process for a walk over every account;
// the GUI may judge a directory on its main thread while a client call on
// its worker thread judges the daemon's run directory, and two walks at
// once would each skip accounts.
std::mutex accountWalk;

// Is `name` an account of the user's own (the same user number)?
bool isUsersAccount(const char* name) {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    return getpwnam_r(name, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
           found->pw_uid == geteuid();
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
        const int error = getpwent_r(&entry, buffer.data(), buffer.size(), &account);
        if (error == ERANGE) {
            // The entry is read again into a larger buffer.
            buffer.resize(buffer.size() * 2);
            continue;
        }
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
    if (getgrgid_r(group, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return false;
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
