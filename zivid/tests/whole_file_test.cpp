// A new file made whole (os_create_file, the directory marks' writer) where
// the file system offers neither a rename that never replaces nor hard
// links: made at its name as the last way, never over anything there, and
// removed when its write fails; a writer killed there leaves a cut mark,
// which the next mark's writer clears as the pipeline's own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "testing/child.h"
#include "testing/files.h"
#include "testing/temp_dir.h"
#include "zivid/directory_mark.h"
#include "zivid/nfile_os.h"

namespace zarn {
namespace {

std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::set<std::string> namesIn(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

// File systems that refuse both ways, each as it says so: a local one
// without the rename flag and without hard links, an old kernel, a
// user-space file system that offers neither call.
struct Refusal {
    const char* what;
    int rename;
    int link;
};
const Refusal refusals[] = {
    {"no rename flag, no hard links", EINVAL, EPERM},
    {"an old kernel on a file system without hard links", ENOSYS, EOPNOTSUPP},
    {"a user-space file system without either call", ENOSYS, ENOSYS},
};

void refuseBothWays(const Refusal& refusal) {
    os_fail_nth(OsCall::rename, 1, refusal.rename, true);
    os_fail_also(OsCall::link, 1, refusal.link, true);
}

TEST(CreateFile, WithNeitherWayTheFileIsMadeAtItsName) {
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        test::TempDir dir;
        const std::string mark = dir.file(".zarn");
        const std::string planted = dir.file("planted");
        ASSERT_EQ(symlink(dir.file("nowhere").c_str(), planted.c_str()), 0);
        refuseBothWays(refusal);
        errno = 0;
        EXPECT_EQ(os_create_file(mark, bytesOf("the mark\n"), 0640), 0) << std::strerror(errno);
        // Never over what is at a name: a file, or a link to a missing one.
        EXPECT_EQ(os_create_file(mark, bytesOf("another\n"), 0640), -1);
        EXPECT_EQ(errno, EEXIST);
        EXPECT_EQ(os_create_file(planted, bytesOf("another\n"), 0640), -1);
        EXPECT_EQ(errno, EEXIST);
        os_fail_clear();
        EXPECT_EQ(test::readText(mark), "the mark\n");
        struct stat info {};
        ASSERT_EQ(stat(mark.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0640u);  // the mode asked for, whatever the umask
        EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{".zarn", "planted"}));
    }
}

// Every failure on the last way, of the calls it makes after the
// temporary's (the second of their kind), or of its own open, leaves
// nothing at the name and says why.
TEST(CreateFile, AFailedLastWayLeavesNothing) {
    struct Failure {
        OsCall call;
        long nth;
        int error;
    };
    const Failure failures[] = {
        {OsCall::open, 1, EACCES}, {OsCall::fchmod, 2, EPERM}, {OsCall::write, 2, ENOSPC},
        {OsCall::fsync, 2, EIO},   {OsCall::close, 2, EIO},
    };
    for (const Failure& failure : failures) {
        SCOPED_TRACE(static_cast<int>(failure.call));
        test::TempDir dir;
        refuseBothWays(refusals[0]);
        os_fail_also(failure.call, failure.nth, failure.error);
        errno = 0;
        const int result = os_create_file(dir.file(".zarn"), bytesOf("the mark\n"), 0644);
        const int error = errno;
        os_fail_clear();
        EXPECT_EQ(result, -1);
        EXPECT_EQ(error, failure.error);
        EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{});
    }
}

// A writer killed on the last way, before its write, leaves an empty mark
// at the name: the next claim's mark writer takes it for what it is, a mark
// cut short, and writes the mark whole.
TEST(CreateFile, AMarkCutOnTheLastWayIsWrittenWholeNextTime) {
    test::TempDir dir;
    const bool killed = test::killedWhenStopped([&] {
        refuseBothWays(refusals[0]);
        os_pause_nth(OsCall::write, 2);
        (void)createMark(dir.path(), PipelineDirectory::database);
    });
    ASSERT_TRUE(killed) << "the writer never reached the last way's write";
    EXPECT_EQ(test::readText(dir.file(".zarn")), "");
    refuseBothWays(refusals[0]);
    EXPECT_TRUE(createMark(dir.path(), PipelineDirectory::database));
    os_fail_clear();
    EXPECT_TRUE(carriesMark(dir.path(), PipelineDirectory::database));
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{".zarn"});
}

}  // namespace
}  // namespace zarn
