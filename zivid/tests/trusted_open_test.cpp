// The open-and-check step of the files that steer a run: what another
// account can plant at such a name (a link, a pipe, a device, a directory,
// a file of its own) is refused by kind, without blocking, and what is
// accepted comes back open.
#include "zivid/trusted_open.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "testing/temp_dir.h"
#include "zivid/nfile_os.h"

namespace zarn {
namespace {

TEST(TrustedOpen, RefusesWhatAnotherAccountCanPlant) {
    test::TempDir dir;
    const std::string own = dir.write("own.ini", "[Options]\n");
    const std::string secret = dir.write("secret", "private\n");
    ASSERT_EQ(symlink(secret.c_str(), dir.file("link.ini").c_str()), 0);
    // No writer ever comes: an open that waited for one would hang here.
    ASSERT_EQ(mkfifo(dir.file("fifo.ini").c_str(), 0666), 0);
    const std::string foreign = dir.write("foreign.ini", "[Options]\n");
    // Another account's file: a chown only root may make; without root the
    // installation's /etc/passwd stands for one.
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown(foreign.c_str(), 65534, 65534), 0);
    }
    const std::string others = root ? foreign : "/etc/passwd";

    const OpenRules named{TrustedOwner::anyone, true, false};
    const OpenRules installation{TrustedOwner::userOrRoot, false, false};
    struct Case {
        std::string path;
        OpenRules rules;
        TrustRefusal refusal;
        std::string why;
    };
    const Case cases[] = {
        {own, {}, TrustRefusal::none, ""},
        {dir.file("link.ini"), {}, TrustRefusal::link, "it is a symbolic link"},
        {dir.file("fifo.ini"), {}, TrustRefusal::notRegular, "it is not a regular file"},
        {dir.file("fifo.ini"), named, TrustRefusal::notRegular, "it is not a regular file"},
        {"/dev/zero", named, TrustRefusal::notRegular, "it is not a regular file"},
        {dir.path(), {}, TrustRefusal::notRegular, "it is not a regular file"},
        {dir.file("missing.ini"), {}, TrustRefusal::absent, "No such file or directory"},
        {secret + "/below", {}, TrustRefusal::absent, "Not a directory"},
        {others, {}, TrustRefusal::foreignOwner, "it belongs to another user"},
        {others, named, TrustRefusal::none, ""},
        // A link the user named himself is followed where the rules say so.
        {dir.file("link.ini"), named, TrustRefusal::none, ""},
        // The installation's files belong to root.
        {"/etc/passwd", installation, TrustRefusal::none, ""},
        // A lock file is opened for writing too, under the same checks.
        {own, OpenRules{TrustedOwner::user, false, true}, TrustRefusal::none, ""},
        {dir.file("link.ini"), OpenRules{TrustedOwner::user, false, true}, TrustRefusal::link, "it is a symbolic link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const CheckedFile file = openCheckedFile(c.path, c.rules);
        EXPECT_EQ(file.refusal, c.refusal);
        EXPECT_EQ(openRefusalText(file.refusal, file.error), c.why);
        // Open exactly when accepted: a refused descriptor is never handed on.
        EXPECT_EQ(file.fd.valid(), c.refusal == TrustRefusal::none);
    }

    const CheckedFile opened = openCheckedFile(own, OpenRules{TrustedOwner::user, false, true});
    ASSERT_TRUE(opened);
    EXPECT_TRUE(S_ISREG(opened.info.st_mode));
    EXPECT_EQ(opened.info.st_size, 10);
    EXPECT_EQ(fcntl(opened.fd.get(), F_GETFL) & O_ACCMODE, O_RDWR);
    EXPECT_NE(fcntl(opened.fd.get(), F_GETFD) & FD_CLOEXEC, 0);
}

// The step's own calls go through the file layer's seam: a failed open or a
// failed fstat is an unreadable file with the system's reason, and a
// descriptor opened before the failed fstat is not handed on.
TEST(TrustedOpen, FailedCallsAreUnreadableWithTheirReason) {
    test::TempDir dir;
    const std::string own = dir.write("own.ini", "[Options]\n");
    struct Case {
        OsCall call;
        int error;
        std::string why;
    };
    const Case cases[] = {
        {OsCall::open, EMFILE, "Too many open files"},
        {OsCall::fstat, EIO, "Input/output error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        os_fail_nth(c.call, 1, c.error);
        const CheckedFile file = openCheckedFile(own);
        EXPECT_EQ(os_calls(c.call), 1);
        os_fail_clear();
        EXPECT_EQ(file.refusal, TrustRefusal::unreadable);
        EXPECT_EQ(file.error, c.error);
        EXPECT_EQ(openRefusalText(file.refusal, file.error), c.why);
        EXPECT_FALSE(file.fd.valid());
    }
    EXPECT_TRUE(openCheckedFile(own));
}

}  // namespace
}  // namespace zarn
