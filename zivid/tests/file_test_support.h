// Shared fixtures of the file layer tests: a scratch directory, a clean
// layer between tests, and a small builder of profile database images
// (types 4 and 5) laid out as the format prescribes. Whole files: testing/files.h.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "testing/files.h"
#include "zivid/endian.h"
#include "zivid/ext_table.h"
#include "zivid/funstd.h"
#include "zivid/nfile.h"
#include "zivid/nfile_os.h"
#include "zivid/nfile_virtual.h"
#include "zivid/vstore.h"

namespace zarn::test {

// Where tests that close many containers put them: a file system in memory
// when the machine has one (syncing there costs nothing), else the system's
// temporary directory.
inline std::filesystem::path scratch_root() {
    std::error_code ec;
    if (std::filesystem::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0) return "/dev/shm";
    return std::filesystem::temp_directory_path();
}

// Puts the file layer and the element store back in the state a new process
// starts in, so one test can play several program runs in turn.
inline void restart_file_layer(int module, bool virtual_files) {
    nfile_layer() = NfileLayer{};
    ext_reset_table();
    for (DavaContainer* c : {&dava_all, &dava_io, &dava_parser, &dava_gen, &dava_tmp}) {
        c->handle = -1;
        c->open_count = 0;
        c->read_only = 0;
    }
    *V_conf_ptr() = VConf{};
    dava_read_only = 0;
    name_of_me = module;
    dava_use = virtual_files ? 1 : 0;
    nfile_errno = 0;
}

// A test with its own directory and a file layer in its start state.
class FileLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/zarn-file-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir_ = name;
        dava_use = 0;
        name_of_me = 0;
        nfile_errno = 0;
        os_fail_clear();
    }
    void TearDown() override {
        os_fail_clear();
        dava_use = 1;  // so that closing the layer also closes what a test left open
        CloseNfile(1);
        dava_use = 0;
        nfile_layer() = NfileLayer{};
        ext_reset_table();
        FunStd_free_all_tree();
        funstd_errno = 0;
        funstd_errstring.clear();
        unsetenv("ZARN_DBASE_ENTRY");
        std::error_code ec;
        std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(dir_, ec);
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    std::filesystem::path dir_;
};

// A node of a test profile tree: a directory (children) or an entry (text).
struct ProfileNode {
    std::string name;
    std::string description;
    std::string info;  // the entry's text; empty for a directory
    std::vector<ProfileNode> children;
    bool is_entry() const { return children.empty() && !info.empty(); }
};

// Builds a tree database: header "#ZARN" + type digit, then the records in
// pre-order. Type 5 stores words 0-3 most significant byte first, type 4 in
// machine order.
class ProfileImage {
public:
    static std::vector<std::uint8_t> build(const std::vector<ProfileNode>& top, char type) {
        ProfileImage image(type);
        image.out_.bytes(std::string_view("#ZARN"));
        image.out_.u8(static_cast<std::uint8_t>(type));
        image.level(top);
        return image.out_.take();
    }

    static std::size_t size_of(const ProfileNode& n) {
        std::size_t s = 20 + n.name.size() + 1 + n.description.size() + 1 + n.info.size();
        for (const auto& c : n.children) s += size_of(c);
        return s;
    }

private:
    explicit ProfileImage(char type) : type_(type) {}

    void word(std::uint32_t v) {
        if (type_ == '4') out_.u32(v);
        else out_.u32be(v);
    }

    void level(const std::vector<ProfileNode>& nodes) {
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            const ProfileNode& n = nodes[i];
            std::size_t at = out_.size();
            std::size_t after = at + size_of(n);
            std::size_t text_start = at + 20 + n.name.size() + 1 + n.description.size() + 1;
            word(0);
            word(0);
            word(i + 1 < nodes.size() ? static_cast<std::uint32_t>(after) : 0);
            if (n.is_entry()) word(static_cast<std::uint32_t>(text_start + n.info.size()));
            else word(n.children.empty() ? 0 : static_cast<std::uint32_t>(text_start));
            out_.u8(n.is_entry() ? 1 : 0);
            out_.zeros(3);
            out_.bytes(n.name + "\n");
            out_.bytes(n.description + "\n");
            out_.bytes(n.info);
            level(n.children);
        }
    }

    char type_;
    ByteWriter out_;
};

}  // namespace zarn::test
