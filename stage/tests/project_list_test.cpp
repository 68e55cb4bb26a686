// The line rule of project lists: comments, blanks around and inside names,
// and the squeezed form that older lists rely on.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <set>

#include "stage/project_list.h"
#include "testing/files.h"
#include "testing/temp_dir.h"

namespace zarn {
namespace {

TEST(ProjectList, LineRule) {
    const std::set<std::string> files = {"/src/My Src/sweep.f", "subdir/s.f", "a.f"};
    auto exists = [&](const std::string& name) { return files.count(name) > 0; };
    struct Case {
        const char* line;
        const char* name;  // nullptr: the line holds no name
    };
    const Case cases[] = {
        {"/src/My Src/sweep.f", "/src/My Src/sweep.f"},  // a blank inside a name stays
        {"  \t/src/My Src/sweep.f \r", "/src/My Src/sweep.f"},
        {"sub dir / s.f", "subdir/s.f"},               // written for readers that dropped every blank
        {"missing file.f", "missing file.f"},           // neither form exists: as written, for the error
        {"a.f", "a.f"},
        {"", nullptr},
        {" \t ", nullptr},
        {"# a.f", nullptr},
        {"  ;a.f", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const auto name = Prj_lineName(c.line, exists);
        if (c.name == nullptr) {
            EXPECT_FALSE(name.has_value());
        } else {
            ASSERT_TRUE(name.has_value());
            EXPECT_EQ(*name, c.name);
        }
    }
}

// Whatever a list's name leads to, reading it ends soon with its lines or a
// reason: a device gives bytes without end, a pipe without a writer none.
TEST(ProjectList, ReadingIsBounded) {
    test::TempDir dir;
    test::writeText(dir.file("list.prj"), "a.f\n\n  b.f\r\nlast.f");
    test::writeText(dir.file("runaway.prj"), std::string(kPrjLineLimit + 1, 'x'));
    test::writeText(dir.file("longest.prj"), std::string(kPrjLineLimit, 'x') + "\n");
    // A line that the reader gets in two pieces, from either side of a
    // 64 KiB read: its length is the sum of both.
    std::string shortLines;
    for (int i = 0; i < 16000; ++i) shortLines += "a.f\n";
    test::writeText(dir.file("spanning.prj"), shortLines + std::string(kPrjLineLimit, 'x') + "\nb.f\n");
    test::writeText(dir.file("spanning-runaway.prj"), shortLines + std::string(kPrjLineLimit + 1, 'x') + "\n");
    ASSERT_EQ(mkfifo(dir.file("fifo.prj").c_str(), 0600), 0);
    struct Case {
        std::string path;
        std::string refusal;
        std::size_t lines;
    };
    const Case cases[] = {
        {dir.file("list.prj"), "", 4},
        {dir.file("longest.prj"), "", 1},
        {dir.file("runaway.prj"), "line 1 is longer than 4096 characters", 0},
        {dir.file("spanning.prj"), "", 16002},
        {dir.file("spanning-runaway.prj"), "line 16001 is longer than 4096 characters", 0},
        {"/dev/zero", "it is not a regular file", 0},
        {dir.file("fifo.prj"), "it is not a regular file", 0},
        {dir.path(), "it is not a regular file", 0},
        {dir.file("missing.prj"), "No such file or directory", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::vector<std::string> lines;
        EXPECT_EQ(Prj_readLines(c.path, lines), c.refusal);
        if (c.refusal.empty()) {
            EXPECT_EQ(lines.size(), c.lines);
        }
    }
}

}  // namespace
}  // namespace zarn
