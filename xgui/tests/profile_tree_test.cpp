// The GUI's copy of the profile tree, profile versions read through the file
// layer, and the checks of the numbers among the settings.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "profiles/funstd_writer.h"
#include "testing/temp_dir.h"
#include "xgui/core/option_checks.h"
#include "xgui/core/profile_tree.h"
#include "zivid/funstd.h"

namespace zarn::xgui {
namespace {

FunStdItem profile(const char* name, std::string text, std::uint8_t kind = kFunStdProfile) {
    FunStdItem item;
    item.name = name;
    item.comment = std::string("about ") + name;
    item.kind = kind;
    item.text = std::move(text);
    return item;
}

FunStdItem group(const char* name, std::vector<FunStdItem> children) {
    FunStdItem item;
    item.name = name;
    item.comment = std::string("group ") + name;
    item.children = std::move(children);
    return item;
}

// A database with a group of two profiles (one shown but not offered) and a
// nested group, and a second top-level group.
std::string writeDatabase(const zarn::test::TempDir& dir) {
    const std::vector<FunStdItem> top = {
        group("G", {profile("ok", "# a comment\n$VERSION \tok,2026\n$NET1:0:1:1;\n"),
                    profile("off", "$VERSION off,1999\n", 3),
                    group("sub", {profile("deep", "$VERSION \t \n"), profile("bare", "$TICKS_PER_SECOND:1\n")})}),
        group("H", {profile("h1", "$VERSION h1\n")}),
    };
    const FunStdImage image = FunStd_writeImage(top);
    EXPECT_EQ(image.error, FunStdWriteError::none);
    const std::string path = dir.file("fun.std");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.bytes.data()),
                                                static_cast<std::streamsize>(image.bytes.size()));
    return path;
}

TEST(ProfileTreeTest, PathsResolveToNodesOrToTheirError) {
    zarn::test::TempDir dir;
    const std::string db = writeDatabase(dir);
    const std::string plain = dir.write("plain.prf", "$VERSION plain one\n");
    // A pipe with no writer at the profile's name is refused, never waited on.
    const std::string pipe = dir.file("pipe.std");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0666), 0);
    struct Case {
        std::string path;
        const char* node;  // name of the node found; null: none
        int error;
    };
    const Case cases[] = {
        {db, nullptr, 0},  // the root: checked below
        {db + "/G/ok", "ok", 0},
        {db + "/G/sub", "sub", 0},
        {db + "/G/sub/deep", "deep", 0},
        {db + "/G/none/deep", nullptr, 14},
        {db + "/G/ok/below", nullptr, 14},
        {db + "/G//ok", nullptr, 14},
        {dir.file("missing.std") + "/G/ok", nullptr, 5},
        {dir.path(), nullptr, 5},       // a directory is no database
        {plain, nullptr, 0},            // a plain profile: no tree, nothing wrong
        {plain + "/G", nullptr, 5},
        {pipe, nullptr, 5},
        {pipe + "/G/ok", nullptr, 5},
    };
    alarm(60);  // a reader that waits on the pipe ends the test here
    for (const Case& c : cases) {
        ProfileTree tree;
        funstd_errno = 99;
        ProfileNode* node = FunStd_open_tree(tree, c.path);
        EXPECT_EQ(funstd_errno, c.error) << c.path;
        if (c.path == db) {
            ASSERT_NE(node, nullptr);
            EXPECT_EQ(node, tree.root.get());
            EXPECT_EQ(node->name, db);
            continue;
        }
        if (c.node == nullptr) {
            EXPECT_EQ(node, nullptr) << c.path;
            EXPECT_EQ(tree.root, nullptr) << c.path;
            continue;
        }
        ASSERT_NE(node, nullptr) << c.path;
        EXPECT_EQ(node->name, c.node);
        EXPECT_EQ(tree.current, node);
        EXPECT_EQ(Profile_Path(*node), c.path);
    }
    alarm(0);
    EXPECT_EQ(funstd_errstring, "** Funstd error **: Can't open file " + pipe + "/G/ok\n");
    funstd_errno = 0;
}

TEST(ProfileTreeTest, TheTreeKeepsOrderKindsAndComments) {
    zarn::test::TempDir dir;
    const std::string db = writeDatabase(dir);
    // A profile handle someone else has open keeps its reader state.
    FunStdReader& reader = funstd_reader();
    reader.database_path = "someone's entry";
    ProfileTree tree;
    ProfileNode* ok = FunStd_open_tree(tree, db + "/G/ok");
    EXPECT_EQ(reader.database_path, "someone's entry");
    EXPECT_EQ(reader.funstd_begin, nullptr);
    reader.database_path.clear();
    ASSERT_NE(ok, nullptr);
    const ProfileNode& g = *ok->parent;
    ASSERT_EQ(g.children.size(), 3u);
    EXPECT_EQ(g.comment, "group G");
    EXPECT_EQ(g.children[1].name, "off");
    EXPECT_EQ(g.children[0].kind, ProfileKind::Profile);
    EXPECT_EQ(g.children[1].kind, ProfileKind::Unavailable);
    EXPECT_EQ(g.children[2].kind, ProfileKind::Group);
    EXPECT_EQ(g.children[2].children[1].parent, &g.children[2]);
    EXPECT_EQ(g.parent, tree.root.get());
    EXPECT_EQ(tree.root->children[1].children[0].name, "h1");
    EXPECT_EQ(ok->comment, "about ok");
    FunStd_close_tree(tree);
    EXPECT_EQ(tree.root, nullptr);
    EXPECT_EQ(tree.current, nullptr);
}

TEST(ProfileTreeTest, DamagedDatabaseIsRefusedWithTheReadersCode) {
    zarn::test::TempDir dir;
    const std::string db = writeDatabase(dir);
    std::ifstream in(db, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Cut inside the second record: its sibling chain leads past the end.
    const std::string cut = dir.write("cut.std", bytes.substr(0, 40));
    ProfileTree tree;
    EXPECT_EQ(FunStd_open_tree(tree, cut + "/G/ok"), nullptr);
    EXPECT_EQ(funstd_errlevel(funstd_errno), 1) << funstd_errstring;
    EXPECT_EQ(tree.root, nullptr);
    const std::string empty = dir.write("empty.std", "#ZARN5");
    EXPECT_EQ(FunStd_open_tree(tree, empty), nullptr);
    EXPECT_EQ(funstd_errno, 10);
    funstd_errno = 0;
}

TEST(ProfileTreeTest, VersionLines) {
    zarn::test::TempDir dir;
    const std::string db = writeDatabase(dir);
    struct Case {
        std::string path;
        int result;
        const char* version;
    };
    const Case cases[] = {
        {db + "/G/ok", kVersionRead, "ok,2026"},
        {db + "/G/sub/deep", kVersionRead, ""},  // blanks and tabs only
        {db + "/G/sub/bare", kVersionMissing, ""},
        {db + "/G/sub", kVersionCannotOpen, ""},  // a group has no text
        {db + "/G/gone", kVersionCannotOpen, ""},
        {dir.write("plain.prf", "# machine\n$VERSION   plain one\n"), kVersionRead, "plain one"},
        {dir.write("none.prf", "$NET1:0:1:1;\n"), kVersionMissing, ""},
    };
    for (const Case& c : cases) {
        std::string version = "old";
        EXPECT_EQ(Get_Profile_Version(c.path, version), c.result) << c.path;
        EXPECT_EQ(version, c.version) << c.path;
    }
    EXPECT_STREQ(versionFailureText(kVersionMissing), "Can't determine version of profile");
    EXPECT_STREQ(versionFailureText(kVersionCannotOpen), "Can't open requested profile");
    funstd_errno = 0;
}

// The tree reader and the version reader open the profile the one way the
// stages do: a pipe with no writer or a device at its name is refused at once
// with the reader's message naming the path, and a good profile, also under
// a link, is found and read alike by both.
TEST(ProfileTreeTest, BothReadersRefuseAPipeOrADeviceAndReadTheSameProfile) {
    zarn::test::TempDir dir;
    const std::string db = writeDatabase(dir);
    const std::string plain = dir.write("plain.prf", "$VERSION plain one\n");
    const std::string link = dir.file("link.std");
    ASSERT_EQ(symlink(db.c_str(), link.c_str()), 0);
    const std::string pipe = dir.file("pipe.std");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0666), 0);
    alarm(60);  // a reader that waits on the pipe ends the test here
    for (const std::string& path : {pipe, pipe + "/G/ok", std::string("/dev/null"), std::string("/dev/zero"),
                                    std::string("/dev/zero/G/ok")}) {
        const std::string message = "** Funstd error **: Can't open file " + path + "\n";
        ProfileTree tree;
        EXPECT_EQ(FunStd_open_tree(tree, path), nullptr) << path;
        EXPECT_EQ(funstd_errno, 5) << path;
        EXPECT_EQ(funstd_errstring, message);
        funstd_errno = 0;
        funstd_errstring.clear();
        std::string version = "old";
        EXPECT_EQ(Get_Profile_Version(path, version), kVersionCannotOpen) << path;
        EXPECT_EQ(version, "");
        EXPECT_EQ(funstd_errstring, message);
        funstd_errno = 0;
    }
    alarm(0);
    struct Good {
        std::string path;
        const char* node;  // null: a plain profile, no tree
        const char* version;
    };
    const Good good[] = {{db + "/G/ok", "ok", "ok,2026"}, {link + "/H/h1", "h1", "h1"}, {plain, nullptr, "plain one"}};
    for (const Good& g : good) {
        ProfileTree tree;
        ProfileNode* node = FunStd_open_tree(tree, g.path);
        EXPECT_EQ(funstd_errno, 0) << g.path;
        if (g.node == nullptr) {
            EXPECT_EQ(node, nullptr) << g.path;
        } else {
            ASSERT_NE(node, nullptr) << g.path;
            EXPECT_EQ(node->name, g.node);
            EXPECT_EQ(Profile_Path(*node), g.path);
        }
        std::string version;
        EXPECT_EQ(Get_Profile_Version(g.path, version), kVersionRead) << g.path;
        EXPECT_EQ(version, g.version);
    }
}

TEST(OptionChecksTest, IntegersAndRanges) {
    const std::pair<const char*, std::optional<int>> texts[] = {
        {"12", 12}, {" -3 ", -3}, {"+7", 7}, {"", std::nullopt}, {"  ", std::nullopt}, {"1x", std::nullopt},
        {"x", std::nullopt}, {"99999999999", std::nullopt}, {"1 2", std::nullopt},
    };
    for (const auto& [text, value] : texts) EXPECT_EQ(Read_Integer(text), value) << '"' << text << '"';
    // The driver's ranges: what its command line refuses is refused here.
    EXPECT_FALSE(acceptsNumber(numberCheck("np"), 1));
    EXPECT_TRUE(acceptsNumber(numberCheck("np"), 2));
    EXPECT_FALSE(acceptsNumber(numberCheck("ps"), 0));
    EXPECT_FALSE(acceptsNumber(numberCheck("nCont"), 101));
    EXPECT_TRUE(acceptsNumber(numberCheck("nCont"), 0));
    EXPECT_FALSE(acceptsNumber(numberCheck("pp"), 0));
}

TEST(OptionChecksTest, RefusedNumbersOfAFileAreReadAsTheDefaults) {
    zarn::test::TempDir dir;
    const std::string file =
        dir.write("p.xzp", "[Options]\nnp=1\nps=0\nios=-4\nnpm=9\nnCont=101\npn=0\npp=0\nfc=gfortran\n");
    IniStore ini;
    Settings defaults;
    defaults.np = 6;
    Settings record;
    readSettingsKeys(ini, file, record, defaults);
    EXPECT_EQ(record.np, 6);
    EXPECT_EQ(record.ps, defaults.ps);
    EXPECT_EQ(record.ios, defaults.ios);
    EXPECT_EQ(record.npm, 9);
    EXPECT_EQ(record.nCont, defaults.nCont);
    EXPECT_EQ(record.Pn, defaults.Pn);
    EXPECT_EQ(record.Pp, defaults.Pp);
    EXPECT_EQ(record.fc, "gfortran");

    // A count above the file's own maximal count is refused as well: the
    // default count, or the maximal count when that is lower still.
    struct Above {
        const char* name;
        const char* text;
        int np;
    };
    const Above aboveTheMaximum[] = {{"above9.xzp", "[Options]\nnp=12\nnpm=9\n", 6},
                                     {"above4.xzp", "[Options]\nnp=12\nnpm=4\n", 4}};
    for (const auto& [name, text, np] : aboveTheMaximum) {
        Settings above;
        readSettingsKeys(ini, dir.write(name, text), above, defaults);
        EXPECT_EQ(above.np, np) << text;
    }
}

}  // namespace
}  // namespace zarn::xgui
