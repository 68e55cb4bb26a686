// The user database's answers for the daemon: one loop that grows the
// buffer until the entry fits, for both kinds of question.
#include "daemon/accounts.h"

#include <pwd.h>

#include <cerrno>
#include <vector>

namespace zarn::daemon {

namespace {

// `ask(entry, buffer, size, found)` is getpwnam_r or getpwuid_r with its key.
template <typename Ask>
std::optional<Account> lookUp(Ask ask) {
    std::vector<char> buffer(4096);
    for (;;) {
        passwd entry{};
        passwd* found = nullptr;
        int error = ask(&entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error != 0 || found == nullptr) return std::nullopt;
        return Account{entry.pw_name, entry.pw_uid, entry.pw_gid, entry.pw_dir, entry.pw_shell};
    }
}

}  // namespace

std::optional<Account> accountNamed(const std::string& name) {
    if (name.empty()) return std::nullopt;
    return lookUp([&name](passwd* entry, char* buffer, std::size_t size, passwd** found) {
        return getpwnam_r(name.c_str(), entry, buffer, size, found);
    });
}

std::optional<Account> accountOf(uid_t uid) {
    return lookUp([uid](passwd* entry, char* buffer, std::size_t size, passwd** found) {
        return getpwuid_r(uid, entry, buffer, size, found);
    });
}

}  // namespace zarn::daemon
