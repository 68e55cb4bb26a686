// The line rule of project lists: comments, blanks around and inside names,
// and the squeezed form that older lists rely on.
#include <gtest/gtest.h>

#include <set>

#include "stage/project_list.h"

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

}  // namespace
}  // namespace zarn
