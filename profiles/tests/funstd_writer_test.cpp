// Tests of the fun.std writer and the manifest reader: the byte layout of a
// small tree, trees read back node by node and entry by entry through the
// profile reader, the reader's conversion of a type-4 image, and the refusals
// of both for input they cannot represent.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "zivid/funstd.h"
#include "profiles/funstd_writer.h"
#include "profiles/profile_sources.h"
#include "profiles/tests/profiles_test_support.h"

namespace zarn {
namespace {

using test::readEntry;
using test::TempDir;

// Leaves kind at FunStdItem's default, and the tests rely on that being the directory kind: the
// layout test expects kind byte 0 for G, and expectEntries descends into items marked
// kFunStdDirectory.
FunStdItem group(std::string name, std::string comment, std::vector<FunStdItem> children = {}) {
    FunStdItem item;
    item.name = std::move(name);
    item.comment = std::move(comment);
    item.children = std::move(children);
    return item;
}

FunStdItem profile(std::string name, std::string comment, std::string text) {
    FunStdItem item;
    item.name = std::move(name);
    item.comment = std::move(comment);
    item.kind = kFunStdProfile;
    item.text = std::move(text);
    return item;
}

// A group with one profile, then an empty group.
std::vector<FunStdItem> smallTree() {
    // The offsets in the layout test follow from the lengths here. A record is 20 bytes, then the
    // name and the comment with a newline each, then the text: G takes 20 + 2 + 2 = 24 bytes from
    // 6 to 30, and p takes 20 + 2 + 1 + 2 = 25 up to 55. A longer name moves the offsets after it.
    return {group("G", "g", {profile("p", "", "T\n")}), group("E", "")};
}

TEST(FunStdWriter, LaysOutRecordsWithWordsMostSignificantByteFirst) {
    const std::vector<std::uint8_t> expected = {
        '#', 'Z', 'A', 'R', 'N', '5',
        // G at 6: next sibling E at 55, first child at 30, directory
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 55, 0, 0, 0, 30, 0, 0, 0, 0, 'G', '\n', 'g', '\n',
        // p at 30: last of its level, text ends at 55, kind 2
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 55, 2, 0, 0, 0, 'p', '\n', '\n', 'T', '\n',
        // E at 55: last top-level node, no children
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'E', '\n', '\n'};
    FunStdImage image = FunStd_writeImage(smallTree());
    ASSERT_EQ(image.error, FunStdWriteError::none);
    EXPECT_EQ(image.bytes, expected);

    // Type 4 differs only in the header digit and the order of the words' bytes.
    std::vector<std::uint8_t> type4 = expected;
    type4[5] = '4';
    // Reverses the four words at the start of each record: G's sibling word at 14 turns from 0, 0,
    // 0, 55 into 55, 0, 0, 0. The kind byte at record + 16 stays where it is.
    for (std::size_t record : {6u, 30u, 55u})
        for (std::size_t word = record; word < record + 16; word += 4)
            std::swap(type4[word], type4[word + 3]), std::swap(type4[word + 1], type4[word + 2]);
    EXPECT_EQ(FunStd_writeImage(smallTree(), FunStdType::type4).bytes, type4);
}

// A tree with deep and wide levels, an empty group, a text without a final
// newline and an empty text.
std::vector<FunStdItem> mixedTree() {
    // The 1001 bytes of "top" exceed readEntry's 97-byte buffer, so that entry needs at least
    // eleven reads. The empty text of pvm checks that an entry of no bytes still opens and reads
    // back as an empty string.
    return {
        group("Generic", "Generic machines", {profile("f77", "default", "$VERSION one\nline two\n")}),
        group("Old", "old machines",
              {group("g77", "compiler",
                     {group("mpi", "", {group("mpich", "", {profile("p4", "deep", "p4 text\n")}),
                                        profile("lam", "", "no final newline")}),
                      profile("pvm", "", "")}),
               group("empty", "nothing below")}),
        profile("top", "a profile at the top level", std::string(1000, 'x') + "\n"),
    };
}

// Every information node's text, read back through nfopen, with its path.
void expectEntries(const std::filesystem::path& database, const std::vector<FunStdItem>& items,
                   const std::string& parent) {
    // Recurses with the joined path, so p4 is asked for as Old/g77/mpi/mpich/p4. An empty group
    // adds nothing to read.
    for (const FunStdItem& item : items) {
        std::string path = parent.empty() ? item.name : parent + "/" + item.name;
        if (item.kind == kFunStdDirectory) {
            expectEntries(database, item.children, path);
            continue;
        }
        std::optional<std::string> text = readEntry(database, path);
        // A fatal failure returns from this call alone. The caller's loop goes on, so an
        // unreadable entry hides just its later siblings.
        ASSERT_TRUE(text.has_value()) << path << ": " << funstd_errstring;
        EXPECT_EQ(*text, item.text) << path;
    }
}

TEST(FunStdWriter, ReaderWalksTheTreeAndReadsEveryEntryToItsEnd) {
    TempDir dir;
    auto database = dir.file("fun.std");
    FunStdImage image = FunStd_writeImage(mixedTree());
    ASSERT_EQ(image.error, FunStdWriteError::none);
    test::writeBytes(database, image.bytes);

    // Two routes over the same file: expectTree follows the node links and checks names, comments
    // and kinds, then expectEntries opens each profile by its path and checks the text.
    test::expectTree(database, mixedTree());
    expectEntries(database, mixedTree(), "");
}

TEST(FunStdWriter, ReaderConvertsTheType4ImageToTheType5Bytes) {
    TempDir dir;
    auto database = dir.file("fun.std");
    FunStdImage type5 = FunStd_writeImage(mixedTree());
    FunStdImage type4 = FunStd_writeImage(mixedTree(), FunStdType::type4);
    ASSERT_EQ(type4.error, FunStdWriteError::none);
    test::writeBytes(database, type4.bytes);

    // This read has to come before the byte comparison, because it is the step that makes the
    // reader convert the file; nothing else touches the database between writeBytes and readBytes.
    // The entry lies four groups deep, so several links are followed to reach it.
    std::optional<std::string> text = readEntry(database, "Old/g77/mpi/mpich/p4");
    ASSERT_TRUE(text.has_value()) << funstd_errstring;
    EXPECT_EQ(*text, "p4 text\n");
    EXPECT_EQ(test::readBytes(database), type5.bytes);
}

TEST(FunStdWriter, RefusesTreesTheReaderCannotTakeBack) {
    FunStdItem withChild = profile("p", "", "text");
    withChild.children.push_back(profile("q", "", ""));
    FunStdItem withText = group("g", "");
    withText.text = "text";
    // The where field holds the path of the refused node: an empty name below a gives "a/". An
    // empty where means that the place is not compared. The name with a NUL is built with an
    // explicit length of 3, as a plain literal would end at the NUL and pass as "a".
    struct Case {
        const char* what;
        std::vector<FunStdItem> tree;
        FunStdWriteError error;
        const char* where;
    } cases[] = {
        {"no node", {}, FunStdWriteError::emptyTree, ""},
        {"empty name", {group("a", "", {profile("", "", "")})}, FunStdWriteError::emptyName, "a/"},
        {"slash in a name", {profile("a/b", "", "")}, FunStdWriteError::badCharacter, "a/b"},
        {"newline in a comment", {group("a", "two\nlines")}, FunStdWriteError::badCharacter, "a"},
        {"NUL in a name", {group(std::string("a\0b", 3), "")}, FunStdWriteError::badCharacter, ""},
        {"name of 255", {group(std::string(255, 'n'), "")}, FunStdWriteError::lineTooLong, ""},
        {"comment of 255", {group("a", std::string(255, 'c'))}, FunStdWriteError::lineTooLong, "a"},
        {"text in a group", {withText}, FunStdWriteError::textInDirectory, "g"},
        {"children below a profile", {withChild}, FunStdWriteError::childrenInProfile, "p"},
    };
    for (const Case& c : cases) {
        FunStdImage image = FunStd_writeImage(c.tree);
        EXPECT_EQ(image.error, c.error) << c.what;
        EXPECT_TRUE(image.bytes.empty()) << c.what;
        if (*c.where) {
            EXPECT_EQ(image.where, c.where) << c.what;
        }
        EXPECT_FALSE(FunStd_writeErrorText(image).empty()) << c.what;
    }

    // The longest lines the reader takes back whole are accepted.
    std::vector<FunStdItem> longest = {profile(std::string(254, 'n'), std::string(254, 'c'), "t\n")};
    // One byte less than the two lineTooLong cases, so the limit is pinned from both sides: 254 is
    // accepted and 255 refused, for name and comment alike.
    FunStdImage image = FunStd_writeImage(longest);
    ASSERT_EQ(image.error, FunStdWriteError::none);
    TempDir dir;
    dir.write("fun.std", image.bytes);
    EXPECT_EQ(readEntry(dir.file("fun.std"), std::string(254, 'n')), "t\n");
}

TEST(ProfileManifest, BuildsTheTreeAndJoinsTheTextFiles) {
    TempDir dir;
    dir.write("head.txt", std::string("$VERSION x\n"));
    dir.write("tail.txt", std::string("i4+:1"));  // no final newline
    dir.write("profiles.txt", std::string("# comment\n\n"
                                                "group   A        | group a\n"
                                                "group   A/b      |\n"
                                                "profile A/b/p mpi head.txt tail.txt |  comment p  \n"
                                                "profile A/q   pvm tail.txt | q\n"));
    ProfileManifest manifest = ProfileManifest_read(dir.file("profiles.txt"), dir.path());
    ASSERT_EQ(manifest.error, "");
    // Fatal because the references and indexes below would run past the end of a shorter vector.
    ASSERT_EQ(manifest.tree.size(), 1u);
    const FunStdItem& a = manifest.tree[0];
    EXPECT_EQ(a.comment, "group a");
    ASSERT_EQ(a.children.size(), 2u);
    EXPECT_EQ(a.children[0].name, "b");
    EXPECT_EQ(a.children[0].comment, "");
    ASSERT_EQ(a.children[0].children.size(), 1u);
    EXPECT_EQ(a.children[0].children[0].comment, "comment p");
    // head.txt already ends in a newline and gets no second one. tail.txt lacks it and gets one,
    // so a part joined after it would start on a new line.
    EXPECT_EQ(a.children[0].children[0].text, "$VERSION x\ni4+:1\n");
    EXPECT_EQ(a.children[1].name, "q");

    ASSERT_EQ(manifest.profiles.size(), 2u);
    EXPECT_EQ(manifest.profiles[0].path, "A/b/p");
    EXPECT_EQ(manifest.profiles[0].tools, "mpi");
    EXPECT_EQ(manifest.profiles[1].tools, "pvm");
}

TEST(ProfileManifest, NamesTheLineOfAFault) {
    struct Case {
        const char* manifest;
        const char* error;  // expected ending of the message
    } cases[] = {
        {"group A\n", ":1: no '|' before the comment"},
        {"group A |\nfolder B |\n", ":2: a line must start with 'group' or 'profile'"},
        {"group A B |\n", ":1: 'group' takes one path"},
        {"profile A mpi |\n", ":1: 'profile' takes a path, a tools set and at least one text file"},
        {"profile A/p mpi t.txt |\n", ":1: no group \"A\" above \"A/p\""},
        {"group A |\ngroup A |\n", ":2: \"A\" appears twice"},
        {"group /A |\n", ":1: bad path \"/A\""},
        {"profile p mpi t.txt |\nprofile p/q mpi t.txt |\n", ":2: no group \"p\" above \"p/q\""},
        {"profile p mpi missing.txt |\n", "missing.txt cannot be read"},
        {"# nothing\n", ": no profile tree"},
    };
    TempDir dir;
    // t.txt exists so that the lines naming it fail for their path or group and not for an
    // unreadable part.
    dir.write("t.txt", std::string("x\n"));
    for (const Case& c : cases) {
        dir.write("profiles.txt", std::string(c.manifest));
        ProfileManifest manifest = ProfileManifest_read(dir.file("profiles.txt"), dir.path());
        std::string error = manifest.error;
        std::string ending = c.error;
        // Compares the ending alone, since the expected texts leave out the file name before the
        // line number. The length check comes first: with a shorter message the unsigned
        // subtraction would wrap and compare would throw std::out_of_range.
        EXPECT_TRUE(error.size() >= ending.size() && error.compare(error.size() - ending.size(), ending.size(), ending) == 0)
            << c.manifest << " gave: " << error;
        // Lines read before the fault must not survive it: where group A is given twice, the first
        // line is valid by itself, yet the tree has to be empty.
        EXPECT_TRUE(manifest.tree.empty()) << c.manifest;
    }
}

}  // namespace
}  // namespace zarn
