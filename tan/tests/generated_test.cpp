// The generated program does what the schedule report says: a program whose
// only parallel level is a user's PARDO placed as one part goes through the
// driver's whole pipeline, is built with make and run under MPI, and prints
// what the sequential program prints.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include "tan/tests/pipeline_support.h"
#include "testing/child.h"

namespace zarn::test {
namespace {

// A generated program run under MPI, ended by SIGALRM should it hang.
RunResult runWithDeadline(const fs::path& cwd, const std::vector<std::string>& argv) {
    fs::path capture = cwd / ".output";
    RunResult result;
    pid_t pid = startProgram(argv, capture.string(), cwd.string(), 240);
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.status = WEXITSTATUS(status);
    result.output = readText(capture);
    fs::remove(capture);
    return result;
}

TEST(GeneratedProgram, RunsTheUserPardoOnAWorkerWithTheSequentialAnswers) {
    const std::string gfortran = findProgram("gfortran");
    ASSERT_FALSE(gfortran.empty()) << "gfortran is not installed";
    struct Case {
        const char* program;
        int level;  // the line of the level holding the user's PARDO
        const char* model;
        const char* nodes;
    };
    // pragsib: the PARDO's level also holds a call into a module with a
    // PARDO of its own, run by the master before the level's parts.
    for (const Case& c : {Case{"userpar", 10, "-2sf", "2"}, Case{"userpar", 10, "-1sf", "3"},
                          Case{"pragsib", 12, "-2sf", "2"}, Case{"pragsib", 12, "-1sf", "3"}}) {
        SCOPED_TRACE(std::string(c.program) + " " + c.model);
        TanProject p(c.program);
        const fs::path dir = p.src();
        const std::string source = std::string(c.program) + ".f";
        RunResult compiled = runIn(dir, {gfortran, "-std=legacy", "-O", "-o", "sequential", source});
        ASSERT_EQ(compiled.status, 0) << compiled.output;
        RunResult sequential = runIn(dir, {(dir / "sequential").string()});
        ASSERT_EQ(sequential.status, 0);

        setenv("HOME", dir.c_str(), 1);
        RunResult zarn = runIn(dir, {std::string(ZARN_TREE_DIR) + "/zarn", "-savetmp", "-ls", c.model, source});
        ASSERT_EQ(zarn.status, 0) << zarn.output;
        const fs::path target = dir / "ZARN";
        std::string sch = readText(target / "project.prj.SCH");
        EXPECT_TRUE(has(levelOfRow(sch, c.level), " PAR")) << sch;
        // The loop runs in a level routine the master starts on a worker.
        EXPECT_NE(readText(target / "master00.f").find("call zarn_exec_level_"), std::string::npos);

        RunResult make = runIn(target, {findProgram("make")});
        ASSERT_EQ(make.status, 0) << make.output;
        RunResult run = runWithDeadline(target, {(target / "LOAD").string(), c.nodes});
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output, sequential.output);
    }
}

}  // namespace
}  // namespace zarn::test
