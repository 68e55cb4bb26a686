// The user database as the daemon asks it: an account by name or by uid,
// through the reentrant calls, with room for entries of any size.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace zarn::daemon {

struct Account {
    std::string name;
    uid_t uid = 0;
    gid_t gid = 0;
    std::string home;
    std::string shell;
};

std::optional<Account> accountNamed(const std::string& name);
std::optional<Account> accountOf(uid_t uid);

}  // namespace zarn::daemon
