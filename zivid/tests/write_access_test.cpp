// Whose write a mode grants, judged from an account database that has
// entries larger than the first buffer each lookup reads them into: a
// private group whose entry is large is still the user's own.
#include "zivid/write_access.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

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
