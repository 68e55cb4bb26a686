// zarn.san with its working store paged in COMMON.ZRN (-fp-) writes the
// same database as with the store in memory, for every fixture project,
// with plain and with virtual files, and leaves no COMMON.ZRN behind.
#include <gtest/gtest.h>

#include <algorithm>

#include "san/tests/support.h"

namespace zarn::test {
namespace {

std::vector<std::string> projectNames() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(projectsDir()))
        if (entry.is_directory()) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Every file of a database directory, by name.
std::map<std::string, std::string> contents(const fs::path& db) {
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::directory_iterator(db)) out[entry.path().filename().string()] = readText(entry.path());
    return out;
}

class CorePagedRun : public ::testing::TestWithParam<std::string> {};

TEST_P(CorePagedRun, SameDatabaseAsInMemory) {
    Scratch scratch;
    fs::path source = projectsDir() / GetParam();
    fs::path work = scratch.path() / "work";
    fs::copy(source, work, fs::copy_options::recursive);
    for (bool plain : {true, false}) {
        std::map<std::string, std::string> databases[2];
        RunResult runs[2];
        for (int paged = 0; paged < 2; ++paged) {
            fs::path db = scratch.path() / (std::string(plain ? "plain" : "virtual") + (paged ? "_paged" : "_memory"));
            std::vector<std::string> args = projectInputs(source);
            if (plain) args.push_back("-f");
            args.push_back(paged ? "-fp-" : "-fp+");
            runs[paged] = runSan(work, db, args);
            EXPECT_FALSE(fs::exists(db / "COMMON.ZRN"));
            databases[paged] = contents(db);
        }
        EXPECT_EQ(runs[1].status, runs[0].status) << runs[1].output;
        EXPECT_EQ(runs[1].output, runs[0].output);
        EXPECT_FALSE(databases[0].empty());
        ASSERT_EQ(databases[1].size(), databases[0].size()) << (plain ? "plain" : "virtual");
        for (const auto& [name, bytes] : databases[0]) {
            if (!plain && name == "0.ext") continue;  // records which program wrote it, not what
            EXPECT_TRUE(databases[1][name] == bytes) << name << (plain ? " (plain)" : " (virtual)");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Projects, CorePagedRun, ::testing::ValuesIn(projectNames()));

}  // namespace
}  // namespace zarn::test
