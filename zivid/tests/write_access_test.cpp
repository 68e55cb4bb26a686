// Whose write a mode grants, judged from an account database that has
// entries larger than the first buffer each lookup reads them into: a
// private group whose entry is large is still the user's own.
#include "zivid/write_access.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "testing/temp_dir.h"

namespace zarn {
namespace {

// What othersCanWrite says of a group-writable directory of group `group`,
// judged in a child process that sees `passwd` and `groups` as the account
// files (bound over /etc in a mount namespace of its own, so nothing outside
// it sees them); nothing when no such namespace can be made.
std::optional<bool> othersCanWriteWithAccounts(const test::TempDir& dir, const std::string& passwd,
                                               const std::string& groups, gid_t group) {
    const std::string passwdFile = dir.write("passwd", passwd);
    const std::string groupFile = dir.write("group", groups);
    const pid_t child = fork();
    if (child == 0) {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount(passwdFile.c_str(), "/etc/passwd", nullptr, MS_BIND, nullptr) != 0 ||
            mount(groupFile.c_str(), "/etc/group", nullptr, MS_BIND, nullptr) != 0)
            _exit(2);
        struct stat info{};
        info.st_mode = S_IFDIR | 0775;
        info.st_uid = geteuid();
        info.st_gid = group;
        _exit(othersCanWrite(info) ? 1 : 0);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 2)
        return std::nullopt;
    return WEXITSTATUS(status) == 1;
}

// An account of the user's whose name alone is larger than any first buffer
// (its passwd entry too): the group that lists it is larger still. Listing
// only it, the group is the user's own; listing another account after it,
// the group is shared, so the whole entry was read.
TEST(WriteAccess, LargeEntriesAreReadWhole) {
    if (geteuid() != 0) GTEST_SKIP() << "account files of a test's own need root, as scripts/test runs";
    test::TempDir dir;
    const std::string own(100000, 'z');
    const std::string passwd = "root:x:0:0::/root:/bin/sh\n" + own + ":x:" + std::to_string(geteuid()) +
                               ":0::/:/bin/sh\nnobody:x:65534:65534::/:/bin/sh\n";
    struct Case {
        const char* what;
        std::string members;
        bool othersWrite;
    };
    const Case cases[] = {
        {"the user's large private group", own, false},
        {"a large group with another member", own + ",nobody", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<bool> judged =
            othersCanWriteWithAccounts(dir, passwd, "big:x:4242:" + c.members + "\n", 4242);
        if (!judged) GTEST_SKIP() << "no mount namespace can be made here";
        EXPECT_EQ(*judged, c.othersWrite);
    }
}

}  // namespace
}  // namespace zarn
