// File streams on virtual files inside a container: the same stored forms
// and line readers as on plain files, and a last line without newline.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/libutil.h"
#include "zivid/nfile_os.h"
#include "zivid/nfile_virtual.h"
#include "zivid/tests/file_test_support.h"
#include "zivid/vstore.h"

namespace zarn {
namespace {

namespace fs = std::filesystem;

// A run of the front end (module 2) with virtual files on, in a directory
// of its own, ended as the program would end it.
class VirtualFSTest : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/zarn-base-virtual-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir_ = name;
        test::restart_file_layer(2, true);
    }
    void TearDown() override {
        CloseNfile(0);
        virtual_release_store(false);
        dava_use = 0;
        name_of_me = 0;
        fs::remove_all(dir_);
    }
    std::string path(const char* name) const { return (dir_ / name).string(); }

    fs::path dir_;
};

int strWrt(const Obj* o, FS* f) { return Str_wrt(static_cast<const Str*>(o), f); }
Obj* strRd(FS* f) { return Str_rd(f); }

TEST_F(VirtualFSTest, StoredFormsRoundTripThroughAContainer) {
    Str* text = Str_new_length(9);
    Str_as_s(text, "abc");
    Vec* bits = Vec_set(Vec_new_bits(70), 65);
    Lst* names = StrLst_new();
    for (const char* n : {"alpha", "", "gamma"}) StrLst_app(names, Str_new_s(n));

    FS* out = FS_open(path("12.ins").c_str(), "wb");
    ASSERT_TRUE(FS_isOpen(out));
    ASSERT_NE(out->fptr->container, nullptr) << "12.ins is a virtual file";
    EXPECT_EQ(Str_wrt(text, out), 1);
    EXPECT_EQ(Vec_wrt(bits, out), 1);
    EXPECT_EQ(Lst_wrt(names, out, strWrt), 1);
    EXPECT_EQ(FS_close(&out), 1);
    EXPECT_FALSE(fs::exists(dir_ / "12.ins"));

    FS* in = FS_open(path("12.ins").c_str(), "rb");
    Str* text2 = Str_rd(in);
    Vec* bits2 = Vec_rd(in);
    Lst* names2 = Lst_rd(in, strRd);
    EXPECT_EQ(FS_eof(in), 1);
    EXPECT_EQ(FS_isError(in), 0);
    FS_close(&in);
    EXPECT_STREQ(Str_s(text2), "abc");
    EXPECT_EQ(Str_length(text2), 11);
    EXPECT_EQ(Vec_eq(bits2, bits), 1);
    EXPECT_EQ(StrLst_eq(names2, names), 1);
    Str_del(text);
    Str_del(text2);
    Vec_del(bits);
    Vec_del(bits2);
    StrLst_del(names);
    StrLst_del(names2);
}

TEST_F(VirtualFSTest, LineReadersKeepALastLineWithoutNewline) {
    std::string longLine(150, 'y');  // crosses several 64-byte blocks
    FS* out = FS_open(path("3.ins").c_str(), "wb");
    EXPECT_EQ(FS_printf(out, "a\n\n%s\nlast", longLine.c_str()), static_cast<int>(3 + longLine.size() + 5));
    FS_close(&out);

    FS* in = FS_open(path("3.ins").c_str(), "rb");
    Str* line = Str_new();
    std::vector<std::string> got;
    while (Str_gets(line, in)) got.push_back(Str_s(line));
    EXPECT_EQ(got, (std::vector<std::string>{"a", "", longLine, "last"}));
    long start = 0;
    EXPECT_EQ(FS_setpos(in, &start), 1);
    got.clear();
    while (!FS_eof(in)) got.push_back(Str_s(Str_get0s(line, in)));
    EXPECT_EQ(got, (std::vector<std::string>{"a", "", longLine, "last"}));
    FS_close(&in);
    Str_del(line);
}

// A program that ends well must leave its database on the disk: when 0.ext
// cannot be written at the end (a full disk), the end is a failure that
// names the file and the system's reason before the coded message.
TEST_F(VirtualFSTest, AGoodEndThatCannotWriteTheDatabaseFailsWithTheReason) {
    FS* out = FS_open(path("12.ins").c_str(), "wb");
    ASSERT_TRUE(FS_isOpen(out));
    EXPECT_EQ(FS_write(out, "abc", 3), 1);
    EXPECT_EQ(FS_close(&out), 1);
    EXPECT_EXIT(
        {
            os_fail_nth(OsCall::mkstemp, 1, ENOSPC);
            normalExitWithCode(0);
        },
        testing::ExitedWithCode(250),
        "^" + path("0.ext") + ": No space left on device\n0003 : \\*\\*Error\\*\\*: Unable to write database file\n$");
}

}  // namespace
}  // namespace zarn
