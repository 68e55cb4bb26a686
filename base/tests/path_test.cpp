// Paths: the split and merge tables, directory joins, ".." simplification,
// relative directories and the working directory.
#include <cmath>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "base/libpath.h"
#include "base/nonestdc.h"

namespace zarn {
namespace {

TEST(PathTest, SplitTable) {
    // The flags add up the parts found: 16 drive, 8 directory, 4 file, 2 extension, 1 wildcard.
    // The directory runs through the last slash, and the extension starts at the last dot after
    // it, so "libm.so.6" gives "libm.so" and ".6", "a.b/c" has no extension, and ".profile" is all
    // extension.
    struct Case { const char* text; const char* drive; const char* dir; const char* file; const char* ext; int flags; };
    const Case cases[] = {
        {"/usr/lib/libm.so.6", "", "/usr/lib/", "libm.so", ".6", 8 + 4 + 2},
        {"c:x.f", "c:", "", "x", ".f", 16 + 4 + 2},
        {"dir/sub/", "", "dir/sub/", "", "", 8},
        {"home/.profile", "", "home/", "", ".profile", 8 + 2},
        {"a.b/c", "", "a.b/", "c", "", 8 + 4},
        {"*.f", "", "", "*", ".f", 4 + 2 + 1},
        {"", "", "", "", "", 0},
    };
    for (const Case& c : cases) {
        Path* p = Path_new_s(c.text);
        EXPECT_STREQ(Str_s(&p->drive), c.drive) << c.text;
        EXPECT_STREQ(Str_s(&p->dir), c.dir) << c.text;
        EXPECT_STREQ(Str_s(&p->file), c.file) << c.text;
        EXPECT_STREQ(Str_s(&p->ext), c.ext) << c.text;
        EXPECT_STREQ(Str_s(&p->path), c.text) << "the merged text is the text itself";
        // This second split works on the text that the first one and its merge left behind, so it
        // also shows that the round trip loses nothing.
        EXPECT_EQ(Path_split(p), c.flags) << c.text;
        Path_del(p);
    }
    EXPECT_EXIT(Path_new_s(nullptr), testing::ExitedWithCode(250), "s != NULL");
    std::string drive, dir, name;
    EXPECT_EXIT(fnsplit("a", &drive, &dir, &name, nullptr), testing::ExitedWithCode(250), "Fals");
}

TEST(PathTest, MergeTable) {
    // The merge supplies the slash between directory and file when it is missing and does not
    // double one that is there.
    for (const char* dir : {"tmp", "tmp/"}) {
        Path* p = Path_new_ddfe("", dir, "a", ".b");
        EXPECT_STREQ(Path_s(p), "tmp/a.b") << dir;
        // Path_extfile builds its result in the path field, leaving out the directory. That field
        // therefore holds just "a.b" until a later merge rebuilds it from the parts.
        EXPECT_STREQ(Path_extfile(p), "a.b");
        EXPECT_STREQ(Str_s(&p->path), "a.b") << "a partial merge leaves its text";
        EXPECT_STREQ(Path_extdir(p), "tmp/");
        EXPECT_STREQ(Path_merge(p), "tmp/a.b");
        // Here a null argument keeps the part already stored: the file stays "a" while directory
        // and extension are replaced. The constructor below has no earlier parts to keep and
        // refuses null.
        EXPECT_STREQ(Path_merge_ddfe(p, nullptr, "/x/", nullptr, ".c"), "/x/a.c");
        Path_del(p);
    }
    EXPECT_EXIT(Path_new_ddfe("", nullptr, "a", ""), testing::ExitedWithCode(250),
                "drive != NULL && dir != NULL && file != NULL && ext != NULL");
}

TEST(PathTest, DirectoryJoins) {
    struct Case { const char* dir; const char* head; const char* joined; };
    // The join leaves exactly one slash at the seam, whichever side brings it. An empty directory
    // still gets a closing slash after the head, and an empty head changes nothing, so "x/" stays
    // relative.
    for (Case c : {Case{"x/", "/home", "/home/x/"}, Case{"/x/", "/home/", "/home/x/"}, Case{"/x/", "/home", "/home/x/"},
                   Case{"", "/home", "/home/"}, Case{"x/", "", "x/"}}) {
        Path* p = Path_new_ddfe("", c.dir, "f", "");
        Path_insdir(p, c.head);
        EXPECT_STREQ(Str_s(&p->dir), c.joined) << c.head << " + " << c.dir;
        Path_del(p);
    }
    Path* p = Path_new_s("/a/f.x");
    // The tail is appended as given: "/a/" and "sub" become "/a/sub" with no closing slash.
    Path_addir(p, "sub");
    EXPECT_STREQ(Str_s(&p->dir), "/a/sub");
    Path_insdirIfRelative(p, "/root");
    EXPECT_STREQ(Str_s(&p->dir), "/a/sub") << "absolute directories stay";
    // The new text replaces the absolute directory by "rel/", so the same call that did nothing
    // above now puts "/root/" in front.
    Path_as_s(p, "rel/f.x");
    Path_insdirIfRelative(p, "/root");
    EXPECT_STREQ(Path_s(p), "/root/rel/f.x");
    EXPECT_EXIT(Path_insdir(p, nullptr), testing::ExitedWithCode(250), "head != NULL");
    EXPECT_EXIT(Path_addir(p, nullptr), testing::ExitedWithCode(250), "tail != NULL");
    Path_del(p);
}

TEST(PathTest, SimplifyAndCompare) {
    struct Case { const char* text; const char* simple; };
    // Each ".." removes the name before it: in "a/b/c/../../d/" the two take away c and b, leaving
    // "a/d/". With no name left to remove, ".." stays, even directly under the root. Dots inside a
    // name such as "x..y" have no special meaning.
    for (Case c : {Case{"/a/b/../../c/f", "/c/f"}, Case{"a/../f", "f"}, Case{"../a/f", "../a/f"},
                   Case{"/../a/f", "/../a/f"}, Case{"./f", "f"}, Case{"x..y/f", "x..y/f"}, Case{"a/b/c/../../d/", "a/d/"}}) {
        Path* p = Path_new_s(c.text);
        EXPECT_STREQ(Path_simple(p), c.simple) << c.text;
        Path_del(p);
    }
    Path* a = Path_new_s("/a/b/../c.f");
    Path* b = Path_new_s("/a/c.f");
    EXPECT_EQ(Path_eq_P(a, b), 1);
    EXPECT_STREQ(Path_s(a), "/a/b/../c.f") << "compared on copies";
    EXPECT_EQ(Path_eq_P(nullptr, nullptr), 1);
    EXPECT_EQ(Path_eq_P(a, nullptr), 0);
    Path_del(a);
    Path_del(b);
}

TEST(PathTest, RelativeDirectoriesBetweenTwoDirectories) {
    struct Case { const char* from; const char* to; const char* relative; };
    // Leading directories common to both sides are dropped, then each one left in from becomes
    // "../" and the rest of to follows. From "/a/b/c" to "/a/d" only "/a" is shared, so b and c
    // give "../../" before "d/". Names are compared whole, which keeps "/a/b" from matching the
    // start of "/a/bc".
    for (Case c : {Case{"/a/b/c", "/a/d", "../../d/"}, Case{"/a/b", "/a/b/c", "c/"}, Case{"/a/b", "/a/bc", "../bc/"},
                   Case{"/a/b/", "/a/b", ""}, Case{"/x", "/y/z/", "../y/z/"}}) {
        Path* p = Path_new_s("keep.me");
        EXPECT_EQ(Path_betweenDirs(p, c.from, c.to), 0);
        EXPECT_STREQ(Path_s(p), c.relative) << c.from << " -> " << c.to;
        Path_del(p);
    }
    Path* p = Path_new_s("keep.me");
    // No relative way leads from one drive to another. The result 1 reports this and the path
    // keeps its old text, whereas a success (0) replaces the file name too.
    EXPECT_EQ(Path_betweenDirs(p, "c:/a", "d:/a"), 1);
    EXPECT_STREQ(Path_s(p), "keep.me");
    EXPECT_EXIT(Path_betweenDirs(p, "a", "/b"), testing::ExitedWithCode(250), "!Path_isRelative\\(fp\\)");
    EXPECT_EXIT(Path_betweenDirs(p, nullptr, "/b"), testing::ExitedWithCode(250), "from && to");
    Path_as_s(p, "/proj/src/main.f");
    // Only the directory is rewritten and the file name stays: from "/proj/build" one step up
    // reaches "/proj", then "src/" leads down to main.f.
    EXPECT_STREQ(Path_fromDir(p, "/proj/build"), "../src/main.f");
    Path_del(p);
}

TEST(PathTest, WorkingDirectory) {
    std::filesystem::path here = std::filesystem::current_path();
    Path* p = Path_new();
    EXPECT_EQ(std::string(Path_getCurDir(p)), here.string());
    // The working directory has no closing slash, so the split takes its last name as the file,
    // not as part of the directory.
    EXPECT_STREQ(Str_s(&p->file), here.filename().c_str());
    EXPECT_EQ(Path_isRelative(p), 0);
    Path_as_s(p, "/no/such/dir/x");
    EXPECT_EXIT(Path_changeDir(p), testing::ExitedWithCode(250), "1015 : \\*\\*Error\\*\\*: /no/such/dir/x: No such file");
    Path_del(p);
}

TEST(NonestdcTest, Helpers) {
    char text[] = "MiXed 1";
    // Both calls change the array in place, so strlwr starts from the upper-case text.
    EXPECT_STREQ(strupr(text), "MIXED 1");
    EXPECT_STREQ(strlwr(text), "mixed 1");
    EXPECT_EQ(strupr(nullptr), nullptr);
    EXPECT_EQ(abs_l(-5), 5);
    // The count limits the comparison: two bytes see "ab" on both sides, the third reaches c
    // against d.
    EXPECT_EQ(memeq("abc", "abd", 2), 1);
    EXPECT_EQ(memeq("abc", "abd", 3), 0);
    EXPECT_EQ(memeq(nullptr, nullptr, 0), 1);
    EXPECT_EQ(min_i(3, 4), 3);
    EXPECT_EQ(max_ul(3, 4), 4u);
    // Each comparison with NaN is false, so the choice falls to the second argument.
    EXPECT_TRUE(std::isnan(max_double(1.0, std::nan(""))));
    EXPECT_TRUE(std::isnan(min_double(1.0, std::nan("")))) << "unordered: the second wins";
}

}  // namespace
}  // namespace zarn
