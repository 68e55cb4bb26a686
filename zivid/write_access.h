// Who besides the user can write in a file or directory, judged from its
// mode, owner group and the account database: the one rule of the claim of
// a build's directories (core/), the GUI's work tree and the daemon's run
// directory and lock file, so that no door refuses what another accepts.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zarn {

// Where the rule reads the accounts and groups: the C library's account
// database, or a stand-in that a test makes err or leave accounts out.
class AccountSource {
public:
    virtual ~AccountSource() = default;
    // The primary group of the account `user`, looked up directly; nothing
    // when it cannot be.
    virtual std::optional<gid_t> primaryGroupOf(uid_t user) = 0;
    // The user number of the account named `name`; nothing when it cannot
    // be looked up.
    virtual std::optional<uid_t> userNamed(const std::string& name) = 0;
    // The names `group` lists as its members; nothing when the group cannot
    // be looked up.
    virtual std::optional<std::vector<std::string>> membersOf(gid_t group) = 0;
    // Shows `visit` every account (its user number and primary group) until
    // it answers false. True only when the walk ended at the source's end,
    // or where `visit` stopped it: false when a lookup erred on the way.
    virtual bool walkAccounts(const std::function<bool(uid_t user, gid_t primary)>& visit) = 0;
};

// The C library's account database.
AccountSource& systemAccounts();

// Can an account other than the effective user write in what `info`
// describes? Write for others always counts. Group write counts only when
// the group is the user's alone: the user's primary group (looked up
// directly) or one that lists the user, that lists no other account, and
// that a whole walk of the accounts shows to be no other account's primary
// group. What cannot be proved counts as shared: a group that cannot be
// looked up, a walk that stops on an error, one that lists no account.
[[nodiscard]] bool othersCanWrite(const struct stat& info);
[[nodiscard]] bool othersCanWrite(const struct stat& info, AccountSource& accounts);

}  // namespace zarn
