// The bounded reader of files that steer a run: a refusal of the open step
// (base/tests/trusted_open_test.cpp) comes through with its reason, and a
// huge file or an endless line is refused without being kept.
#include "zivid/trusted_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "testing/temp_dir.h"

namespace zarn {
namespace {

TEST(TrustedFile, RefusesPlantedFilesAndFilesPastItsBounds) {
    test::TempDir dir;
    const std::string own = dir.write("own.ini", "[Options]\nkey=1\n");
    ASSERT_EQ(chmod(own.c_str(), 0640), 0);
    const std::string secret = dir.write("secret", "private\n");
    ASSERT_EQ(symlink(secret.c_str(), dir.file("link.ini").c_str()), 0);
    ASSERT_EQ(mkfifo(dir.file("fifo.ini").c_str(), 0666), 0);
    dir.write("big.ini", std::string(11, 'x'));
    dir.write("long.ini", "a\n" + std::string(9, 'x') + "\nb");
    dir.write("longest.ini", std::string(8, 'x') + "\n" + std::string(8, 'y'));

    const TrustRules small{TrustedOwner::user, 10, 8, false};
    struct Case {
        std::string path;
        TrustRules rules;
        TrustRefusal refusal;
        std::string why;
    };
    const Case cases[] = {
        {own, {}, TrustRefusal::none, ""},
        {dir.file("link.ini"), {}, TrustRefusal::link, "it is a symbolic link"},
        {dir.file("fifo.ini"), {}, TrustRefusal::notRegular, "it is not a regular file"},
        {dir.file("missing.ini"), {}, TrustRefusal::absent, "No such file or directory"},
        {dir.file("big.ini"), small, TrustRefusal::tooLarge, "it is larger than 10 bytes"},
        {dir.file("long.ini"), TrustRules{TrustedOwner::user, 100, 8, false}, TrustRefusal::lineTooLong, "line 2 is longer than 8 characters"},
        {dir.file("longest.ini"), TrustRules{TrustedOwner::user, 17, 8, false}, TrustRefusal::none, ""},
        // A link the user named himself is followed where the rules say so.
        {dir.file("link.ini"), TrustRules{TrustedOwner::anyone, 100, 0, true}, TrustRefusal::none, ""},
        // /dev/zero, were it followed, would never end.
        {"/dev/zero", TrustRules{TrustedOwner::anyone, 100, 0, true}, TrustRefusal::notRegular, "it is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const TrustedFile file = readTrustedFile(c.path, c.rules);
        EXPECT_EQ(file.refusal, c.refusal);
        EXPECT_EQ(file.why(), c.why);
        if (c.refusal != TrustRefusal::none) {
            EXPECT_TRUE(file.text.empty());
        }
    }
    EXPECT_EQ(readTrustedFile(own).text, "[Options]\nkey=1\n");
    EXPECT_EQ(readTrustedFile(own).mode, 0640u);
    EXPECT_EQ(readTrustedFile(dir.file("link.ini"), TrustRules{TrustedOwner::anyone, 100, 0, true}).text, "private\n");
}

TEST(TrustedFile, SplitsLines) {
    EXPECT_EQ(splitLines(""), std::vector<std::string>{});
    EXPECT_EQ(splitLines("a\n\nb\r\nc"), (std::vector<std::string>{"a", "", "b\r", "c"}));
    EXPECT_EQ(splitLines("a\n"), std::vector<std::string>{"a"});
}

}  // namespace
}  // namespace zarn
