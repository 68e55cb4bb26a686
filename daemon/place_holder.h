// Whose place a connection of the multi-user daemon takes: the account
// behind the connecting uid. A user's subordinate uids (the blocks of
// /etc/subuid that let one account run processes as thousands of uids) are
// that user's, and uids of no account at all share one small quota, so one
// account cannot hold every place by connecting once from each of its uids.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zarn::daemon {

// The key every uid of no account and of no subordinate block shares.
inline constexpr uid_t kNoAccountHolder = static_cast<uid_t>(-1);

// The uid of the account a name or number in /etc/subuid names.
using AccountUidLookup = std::optional<uid_t> (*)(std::string_view nameOrNumber);

// The owner of `uid` by the lines of a subordinate-uid file
// ("owner:first:count", owner a name or a number), or nothing.
std::optional<uid_t> subordinateOwner(uid_t uid, std::string_view subuidText, AccountUidLookup lookup);

// Whose place a connection from `uid` takes: the uid itself when an account
// has it, else the owner of the subordinate block it is in, else
// kNoAccountHolder. Reads the user database and the subordinate-uid file.
uid_t placeHolderOf(uid_t uid, const std::string& subuidFile = "/etc/subuid");

// How many places one holder may take at once.
std::size_t placesAllowed(uid_t holder, std::size_t perAccount);

}  // namespace zarn::daemon
