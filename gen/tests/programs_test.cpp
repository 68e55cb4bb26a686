// Small Fortran programs of our own through the whole pipeline: the driver
// runs every stage, make builds the generated program, LOAD runs it under
// MPI, and it must print what the sequential program prints. Each case names
// the execution model and the node counts; every run has a deadline.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "testing/child.h"
#include "testing/files.h"
#include "testing/temp_dir.h"

namespace zarn {
namespace {

namespace fs = std::filesystem;

const fs::path kTree = ZARN_TREE_DIR;
const fs::path kPrograms = fs::path(ZARN_SOURCE_DIR) / "gen" / "tests" / "programs";
constexpr unsigned kDeadline = 240;

// Runs a program in a directory with a deadline; its exit status (-1 when
// it did not exit by itself) and its output.
int run(const std::vector<std::string>& argv, const std::string& dir, const std::string& output) {
    pid_t pid = test::startProgram(argv, output, dir, kDeadline);
    if (pid < 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct ProgramCase {
    const char* name;      // gen/tests/programs/<name>.f
    const char* model;     // driver switch choosing the model
    std::vector<int> nodes;
    const char* extra = nullptr;  // one more driver switch
};

class Programs : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(Programs, ParallelRunPrintsTheSequentialOutput) {
    const ProgramCase& c = GetParam();
    const std::string gfortran = test::findProgram("gfortran");
    ASSERT_FALSE(gfortran.empty()) << "gfortran is not installed";
    test::TempDir dir;
    const std::string source = std::string(c.name) + ".f";
    fs::copy_file(kPrograms / source, dir.file(source));
    ASSERT_EQ(run({gfortran, "-std=legacy", "-O", "-o", "sequential", source}, dir.path(), dir.file("gfortran.log")), 0)
        << dir.read("gfortran.log");
    ASSERT_EQ(run({dir.file("sequential")}, dir.path(), dir.file("sequential.out")), 0);
    const std::string expected = dir.read("sequential.out");

    ::setenv("ZARN", kTree.c_str(), 1);
    ::setenv("HOME", dir.path().c_str(), 1);
    std::vector<std::string> zarn = {(kTree / "zarn").string(), "-savetmp", c.model};
    if (c.extra) zarn.push_back(c.extra);
    zarn.push_back(source);
    int status = run(zarn, dir.path(), dir.file("zarn.log"));
    const std::string log = dir.read("zarn.log");
    ASSERT_EQ(status, 0) << log;
    const std::string target = dir.file("ZARN");
    ASSERT_NE(test::readText(target + "/master00.f").find("call zarn_exec_level_"), std::string::npos)
        << "nothing was placed on workers";
    ASSERT_EQ(run({test::findProgram("make")}, target, dir.file("make.log")), 0) << dir.read("make.log");
    for (int nodes : c.nodes) {
        SCOPED_TRACE(nodes);
        const std::string out = dir.file("run" + std::to_string(nodes) + ".out");
        EXPECT_EQ(run({target + "/LOAD", std::to_string(nodes)}, target, out), 0) << test::readText(out);
        EXPECT_EQ(test::readText(out), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pipeline, Programs,
    ::testing::Values(ProgramCase{"steps", "-2sf", {2, 3}}, ProgramCase{"steps", "-1sf", {3}},
                      ProgramCase{"dummies", "-2sf", {2}},
                      ProgramCase{"implicit", "-2sf", {2}, "-im"}),
    [](const ::testing::TestParamInfo<ProgramCase>& info) {
        std::string name = std::string(info.param.name) + (std::string(info.param.model) == "-2sf" ? "Flow" : "Dynamic");
        if (info.param.extra) name += "ImplicitNone";
        return name;
    });

}  // namespace
}  // namespace zarn
