// Every row of the differential harness that the quick test does not run:
// each program of gen/tests/programs (and the large old-style one) in each
// model on 2, 3 and 5 nodes, through the whole pipeline, make and MPI. A row
// the scheduler keeps sequential on purpose passes only as the program's
// "zarn-sequential" line says (the harness checks the message). These tests
// carry the label "slow"; the suite runs them like every other test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "gen/tests/harness_rows.h"
#include "testing/child.h"
#include "testing/files.h"
#include "testing/profiles.h"
#include "testing/temp_dir.h"

namespace zarn {
namespace {

namespace fs = std::filesystem;

const fs::path kTree = ZARN_TREE_DIR;
const fs::path kSource = ZARN_SOURCE_DIR;
constexpr unsigned kDeadline = 1200;

struct Row {
    std::string name;
    std::string model;
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name << ' ' << row.model; }

bool quick(const Row& row) {
    return std::any_of(test::kQuickHarnessRows.begin(), test::kQuickHarnessRows.end(), [&](const test::ProgramCase& c) {
        return row.name == c.name && row.model == c.model;
    });
}

// The programs as the harness finds them, sorted so that test names are stable.
std::vector<Row> slowRows() {
    std::vector<std::string> names = {"oldcode"};
    for (const auto& entry : fs::directory_iterator(kSource / "gen" / "tests" / "programs"))
        if (entry.path().extension() == ".f") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    std::vector<Row> rows;
    for (const auto& name : names)
        for (const char* model : {"flow", "dynamic"})
            if (Row row{name, model}; !quick(row)) rows.push_back(row);
    return rows;
}

class Harness : public ::testing::TestWithParam<Row> {};

TEST_P(Harness, RowPrintsTheSequentialOutputOrIsKeptSequentialOnPurpose) {
    const Row& row = GetParam();
    ASSERT_FALSE(test::findProgram("gfortran").empty()) << "gfortran is not installed";
    test::TempDir dir;
    ::setenv("ZARN", kTree.c_str(), 1);
    const int status = test::runProgram(
        {test::findProgram("bash"), (kSource / "gen" / "tools" / "differential.sh").string(), "-v", "-p", row.name,
         "-m", row.model, "-n", "2 3 5", "-t", "300", "-k", dir.file("work"), "-f", test::profileWithoutJobStart()},
        dir.file("table"), dir.path(), kDeadline);
    EXPECT_EQ(status, 0) << dir.read("table");
}

INSTANTIATE_TEST_SUITE_P(Pipeline, Harness, ::testing::ValuesIn(slowRows()),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             return test::rowTestName(info.param.name, info.param.model);
                         });

}  // namespace
}  // namespace zarn
