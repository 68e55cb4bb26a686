// Whose write a mode grants, judged from an account database that has
// entries larger than the first buffer each lookup reads them into (a
// private group whose entry is large is still the user's own), and from an
// account source whose walk errs or leaves accounts out.
#include "zivid/write_access.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "testing/child.h"
#include "testing/run.h"
#include "testing/temp_dir.h"

namespace zarn {
namespace {

// An account of the user's whose name alone is larger than any first buffer
// (its passwd entry too): the group that lists it is larger still. Listing
// only it, the group is the user's own; listing another account after it,
// the group is shared, so the whole entry was read. The account files are
// the test's own, mounted over /etc for a child alone.
TEST(WriteAccess, LargeEntriesAreReadWhole) {
    test::TempDir dir;
    const std::string own(100000, 'z');
    const std::string passwd = dir.write("passwd", "root:x:0:0::/root:/bin/sh\n" + own + ":x:" +
                                                       std::to_string(geteuid()) +
                                                       ":0::/:/bin/sh\nnobody:x:65534:65534::/:/bin/sh\n");
    struct Case {
        const char* what;
        std::string members;
        const char* othersWrite;
    };
    const Case cases[] = {
        {"the user's large private group", own, "no\n"},
        {"a large group with another member", own + ",nobody", "yes\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string group = dir.write("group", "big:x:4242:" + c.members + "\n");
        const test::ChildRun judged = test::runChild([&] {
            if (!test::mountFilesPrivately({{passwd, "/etc/passwd"}, {group, "/etc/group"}})) {
                std::printf("no mount namespace of its own\n");
                return;
            }
            struct stat info{};
            info.st_mode = S_IFDIR | 0775;
            info.st_uid = geteuid();
            info.st_gid = 4242;
            std::printf("%s\n", othersCanWrite(info) ? "yes" : "no");
        });
        EXPECT_TRUE(judged.returned) << judged.err;
        EXPECT_EQ(judged.out, c.othersWrite);
    }
}

}  // namespace
}  // namespace zarn

namespace zarn {
namespace {

// An account source made of a table, whose walk can err or leave accounts
// out as a directory service's may.
struct Account {
    std::string name;
    uid_t user;
    gid_t primary;
};

enum class Walk {
    whole,          // every account, then the end
    errsAtOnce,     // an error before the first account
    errsMidway,     // an error after the first two accounts
    listsNothing,   // the end before any account: the source lists none
    leavesOutUser,  // every account but the user's own (a directory service)
};

class TableAccounts final : public AccountSource {
public:
    TableAccounts(std::vector<Account> accounts, std::map<gid_t, std::vector<std::string>> groups, Walk walk)
        : accounts_(std::move(accounts)), groups_(std::move(groups)), walk_(walk) {}

    std::optional<gid_t> primaryGroupOf(uid_t user) override {
        for (const Account& account : accounts_)
            if (account.user == user) return account.primary;
        return std::nullopt;
    }
    std::optional<uid_t> userNamed(const std::string& name) override {
        for (const Account& account : accounts_)
            if (account.name == name) return account.user;
        return std::nullopt;
    }
    std::optional<std::vector<std::string>> membersOf(gid_t group) override {
        const auto found = groups_.find(group);
        if (found == groups_.end()) return std::nullopt;
        return found->second;
    }
    bool walkAccounts(const std::function<bool(uid_t, gid_t)>& visit) override {
        if (walk_ == Walk::errsAtOnce) return false;
        if (walk_ == Walk::listsNothing) return true;
        std::size_t shown = 0;
        for (const Account& account : accounts_) {
            if (walk_ == Walk::errsMidway && shown == 2) return false;
            if (walk_ == Walk::leavesOutUser && account.user == geteuid()) continue;
            ++shown;
            if (!visit(account.user, account.primary)) return true;
        }
        return true;
    }

private:
    std::vector<Account> accounts_;
    std::map<gid_t, std::vector<std::string>> groups_;
    Walk walk_;
};

// The answer the rule must give, from the whole table: group write is the
// user's alone when the group is the user's (primary or listing the user),
// every member is the user, no other account has it as its primary group,
// and the source let that be known (its walk neither erred nor listed
// nothing).
bool othersMayWrite(const std::vector<Account>& accounts, const std::map<gid_t, std::vector<std::string>>& groups,
                    gid_t group, Walk walk) {
    if (walk == Walk::errsAtOnce || walk == Walk::errsMidway || walk == Walk::listsNothing) return true;
    const auto entry = groups.find(group);
    if (entry == groups.end()) return true;
    const uid_t me = geteuid();
    std::set<std::string> myNames;
    bool mine = false;
    for (const Account& account : accounts) {
        if (account.user == me) myNames.insert(account.name);
        if (account.user == me && account.primary == group) mine = true;
        if (account.user != me && account.primary == group) return true;
    }
    for (const std::string& member : entry->second) {
        if (myNames.count(member) == 0) return true;
        mine = true;
    }
    return !mine;
}

// The rule against its oracle on every group of a small account table and
// every way a walk may end: a group whose sharing a walk cannot prove
// absent (an error on the way, a source that lists no account) is shared,
// whatever else is known; a walk that leaves out the user's own account
// (found by a direct lookup) still proves the user's private group, and
// still finds another account's primary group. Write for others is always
// another's.
TEST(WriteAccess, GroupsJudgedOnlyByWhatTheAccountSourceProves) {
    const uid_t me = geteuid();
    const uid_t other = me + 1;
    // 500 the user's private group; 501 lists only the user; 502 lists the
    // user and another; 503 is another account's primary group, which the
    // user is listed in; 504 the primary group of an account after the
    // midway error; 505 has no entry.
    const std::vector<Account> accounts{
        {"root", 0 == me ? other + 1 : 0, 0}, {"me", me, 500}, {"other", other, 503}, {"late", other + 2, 504}};
    const std::map<gid_t, std::vector<std::string>> groups{
        {500, {}}, {501, {"me"}}, {502, {"me", "other"}}, {503, {"me"}}, {504, {"me"}}};
    struct Expect {
        gid_t group;
        bool sharedWhenWhole;  // what the whole walk shows, stated here too
    };
    const Expect expects[] = {{500, false}, {501, false}, {502, true}, {503, true}, {504, true}, {505, true}};
    for (const Walk walk : {Walk::whole, Walk::errsAtOnce, Walk::errsMidway, Walk::listsNothing, Walk::leavesOutUser}) {
        TableAccounts source(accounts, groups, walk);
        for (const Expect& expect : expects) {
            SCOPED_TRACE("group " + std::to_string(expect.group) + ", walk " + std::to_string(static_cast<int>(walk)));
            const bool oracle = othersMayWrite(accounts, groups, expect.group, walk);
            if (walk == Walk::whole || walk == Walk::leavesOutUser) {
                EXPECT_EQ(oracle, expect.sharedWhenWhole);
            }
            struct stat info{};
            info.st_uid = me;
            info.st_gid = expect.group;
            info.st_mode = S_IFDIR | 0775;
            EXPECT_EQ(othersCanWrite(info, source), oracle);
            info.st_mode = S_IFDIR | 0755;
            EXPECT_FALSE(othersCanWrite(info, source));
            info.st_mode = S_IFDIR | 0757;
            EXPECT_TRUE(othersCanWrite(info, source));
        }
    }
}

}  // namespace
}  // namespace zarn
