// The account behind a connecting uid, for the multi-user daemon's shares of
// its places: the user database first, then the subordinate-uid blocks.
#include "daemon/place_holder.h"

#include "daemon/accounts.h"
#include "zivid/trusted_open.h"

#include <unistd.h>

#include <charconv>
#include <vector>

namespace zarn::daemon {

namespace {

// Uids of no account share this many places in all: enough for a caller
// whose account the database cannot tell right now, too few to lock others out.
constexpr std::size_t kNoAccountPlaces = 4;
// The subordinate-uid file is root's and small; a larger one is not read.
constexpr std::size_t kSubuidLimit = 1 << 20;

std::optional<uid_t> accountUid(std::string_view nameOrNumber) {
    unsigned long number = 0;
    auto [end, error] = std::from_chars(nameOrNumber.data(), nameOrNumber.data() + nameOrNumber.size(), number);
    if (error == std::errc() && end == nameOrNumber.data() + nameOrNumber.size()) return static_cast<uid_t>(number);
    std::optional<Account> account = accountNamed(std::string(nameOrNumber));
    if (!account) return std::nullopt;
    return account->uid;
}

// The file's text, when it is root's regular file (the daemon that asks
// runs as root) of at most kSubuidLimit bytes.
std::string readSmallFile(const std::string& path) {
    CheckedFile file = openCheckedFile(path);
    if (!file || static_cast<std::size_t>(file.info.st_size) > kSubuidLimit) return {};
    std::string text;
    char chunk[4096];
    for (ssize_t n; (n = read(file.fd.get(), chunk, sizeof chunk)) > 0 && text.size() <= kSubuidLimit;)
        text.append(chunk, static_cast<std::size_t>(n));
    return text.size() <= kSubuidLimit ? text : std::string();
}

std::optional<unsigned long long> number(std::string_view text) {
    unsigned long long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<uid_t> subordinateOwner(uid_t uid, std::string_view subuidText, AccountUidLookup lookup) {
    while (!subuidText.empty()) {
        std::size_t newline = subuidText.find('\n');
        std::string_view line = subuidText.substr(0, newline);
        subuidText = newline == std::string_view::npos ? std::string_view() : subuidText.substr(newline + 1);
        std::size_t first = line.find(':');
        std::size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
        if (second == std::string_view::npos) continue;
        std::optional<unsigned long long> start = number(line.substr(first + 1, second - first - 1));
        std::optional<unsigned long long> count = number(line.substr(second + 1));
        if (!start || !count || uid < *start || uid - *start >= *count) continue;
        if (std::optional<uid_t> owner = lookup(line.substr(0, first))) return owner;
    }
    return std::nullopt;
}

uid_t placeHolderOf(uid_t uid, const std::string& subuidFile) {
    if (accountOf(uid)) return uid;
    return subordinateOwner(uid, readSmallFile(subuidFile), accountUid).value_or(kNoAccountHolder);
}

std::size_t placesAllowed(uid_t holder, std::size_t perAccount) {
    return holder == kNoAccountHolder ? kNoAccountPlaces : perAccount;
}

}  // namespace zarn::daemon
