// Golden dumps of the data-usage files of small projects: the real zarn.san
// and zarn.dan run on each project of dan/tests/projects, and the parts of
// the database dump that zarn.dan wrote are compared with expected.dump.
// Set ZARN_UPDATE_GOLDEN=1 to rewrite the goldens after a deliberate change.
#include <cstdlib>

#include "dan/tests/support.h"

namespace zarn::test {
namespace {

fs::path danProjects() { return fs::path(ZARN_SOURCE_DIR) / "dan" / "tests" / "projects"; }

// The module headers, the data-usage part of every module, and what follows
// the last module (0.VER and 0.LEN).
std::string dataUsageDump(const std::string& dump) {
    std::istringstream in(dump);
    std::string out;
    bool keep = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("module ", 0) == 0) {
            out += line + "\n";
            keep = false;
        } else if (line == "  data usage" || line.rfind("0.VER", 0) == 0 || line.rfind("PROBLEM", 0) == 0) {
            keep = true;
        }
        if (keep) out += line + "\n";
    }
    return out;
}

class DanGolden : public ::testing::TestWithParam<std::string> {};

TEST_P(DanGolden, DataUsageFilesMatchTheirDump) {
    fs::path source = danProjects() / GetParam();
    DanProject p;
    for (const auto& entry : fs::directory_iterator(source))
        if (entry.path().extension() == ".f") fs::copy(entry.path(), p.dir() / entry.path().filename());
    RunResult run = p.both();
    ASSERT_EQ(run.status, 0) << run.output;
    RunResult check = dumpDatabase(p.dir(), p.db(), true);
    EXPECT_EQ(check.status, 0) << check.output;
    std::string actual = dataUsageDump(dumpDatabase(p.dir(), p.db()).output);
    fs::path golden = source / "expected.dump";
    if (std::getenv("ZARN_UPDATE_GOLDEN") != nullptr) writeText(golden, actual);
    EXPECT_EQ(actual, readText(golden));
}

std::vector<std::string> projectNames() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(danProjects()))
        if (entry.is_directory()) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

INSTANTIATE_TEST_SUITE_P(Projects, DanGolden, ::testing::ValuesIn(projectNames()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace zarn::test
