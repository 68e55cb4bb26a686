// The rule of whose write a mode grants, read from the account database.
#include "zivid/write_access.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <mutex>

namespace zarn {

namespace {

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

class SystemAccounts final : public AccountSource {
public:
    std::optional<gid_t> primaryGroupOf(uid_t user) override {
        std::vector<char> buffer(16384);
        passwd entry{};
        passwd* found = nullptr;
        const int error = lookUpGrowing(buffer, [&](char* data, std::size_t size) {
            return getpwuid_r(user, &entry, data, size, &found);
        });
        if (error != 0 || found == nullptr) return std::nullopt;
        return found->pw_gid;
    }

    std::optional<uid_t> userNamed(const std::string& name) override {
        std::vector<char> buffer(16384);
        passwd entry{};
        passwd* found = nullptr;
        const int error = lookUpGrowing(buffer, [&](char* data, std::size_t size) {
            return getpwnam_r(name.c_str(), &entry, data, size, &found);
        });
        if (error != 0 || found == nullptr) return std::nullopt;
        return found->pw_uid;
    }

    std::optional<std::vector<std::string>> membersOf(gid_t group) override {
        std::vector<char> buffer(65536);
        struct group entry{};
        struct group* found = nullptr;
        const int error = lookUpGrowing(buffer, [&](char* data, std::size_t size) {
            return getgrgid_r(group, &entry, data, size, &found);
        });
        if (error != 0 || found == nullptr) return std::nullopt;
        std::vector<std::string> members;
        for (char** member = found->gr_mem; member != nullptr && *member != nullptr; ++member)
            members.emplace_back(*member);
        return members;
    }

    bool walkAccounts(const std::function<bool(uid_t, gid_t)>& visit) override {
        const std::lock_guard<std::mutex> hold(walk_);
        std::vector<char> buffer(16384);
        passwd entry{};
        passwd* account = nullptr;
        bool whole = false;
        setpwent();
        for (;;) {
            // An entry too large for the buffer is not skipped: the walk
            // reads it again into the larger one.
            const int error = lookUpGrowing(buffer, [&](char* data, std::size_t size) {
                return getpwent_r(&entry, data, size, &account);
            });
            // The end is ENOENT, or no entry without an error; any other
            // answer stopped the walk before it, with accounts unread.
            if (error == ENOENT || (error == 0 && account == nullptr)) {
                whole = true;
                break;
            }
            if (error != 0) break;
            if (!visit(account->pw_uid, account->pw_gid)) {
                whole = true;
                break;
            }
        }
        endpwent();
        return whole;
    }

private:
    // A walk over every account (setpwent, getpwent_r, endpwent) moves the
    // one position the C library keeps for the whole process, not one per
    // thread; getpwent_r makes only the entry's storage the caller's. The
    // GUI may judge a directory on its main thread while a client call on
    // its worker thread judges the daemon's run directory, and two walks at
    // once would each skip the accounts the other read. So every walk holds
    // this lock from setpwent to endpwent.
    std::mutex walk_;
};

// Is `group` the user's private group: the user's own (its primary group,
// or one that lists the user), and no other account a member of it?
bool isPrivateGroup(gid_t group, AccountSource& accounts) {
    const uid_t me = geteuid();
    const std::optional<std::vector<std::string>> members = accounts.membersOf(group);
    if (!members) return false;
    bool listsUser = false;
    for (const std::string& member : *members) {
        const std::optional<uid_t> user = accounts.userNamed(member);
        if (!user || *user != me) return false;
        listsUser = true;
    }
    // The user's own primary group by a direct lookup: a directory service
    // may leave the user's account out of a walk of the accounts.
    const std::optional<gid_t> primary = accounts.primaryGroupOf(me);
    if (!listsUser && primary != group) return false;
    // No other account may have the group as its primary group. Only a walk
    // that read every account proves it: one that stopped on an error, or a
    // source that listed no account at all, leaves the others unknown.
    bool listed = false;
    bool another = false;
    const bool whole = accounts.walkAccounts([&](uid_t user, gid_t primaryGroup) {
        listed = true;
        another = primaryGroup == group && user != me;
        return !another;
    });
    return whole && listed && !another;
}

}  // namespace

AccountSource& systemAccounts() {
    static SystemAccounts accounts;
    return accounts;
}

bool othersCanWrite(const struct stat& info) { return othersCanWrite(info, systemAccounts()); }

bool othersCanWrite(const struct stat& info, AccountSource& accounts) {
    if ((info.st_mode & S_IWOTH) != 0) return true;
    return (info.st_mode & S_IWGRP) != 0 && !isPrivateGroup(info.st_gid, accounts);
}

}  // namespace zarn
