// The pipeline end to end on the bundled example, as a user runs it: `zarn`
// in a directory of sources runs every stage program the build makes; once
// all are built, `make` builds the parallel program in ZARN/ and `./LOAD 2`
// must print what the sequential program prints.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "testing/child.h"
#include "testing/files.h"
#include "testing/temp_dir.h"
#include "testing/profiles.h"

namespace zarn::test {
namespace {

namespace fs = std::filesystem;

const fs::path kTree = ZARN_TREE_DIR;
const fs::path kExample = fs::path(ZARN_SOURCE_DIR) / "examples" / "heat";
const fs::path kIncludeFixture = fs::path(ZARN_SOURCE_DIR) / "pipeline" / "tests" / "data" / "include";

// The stage programs on the driver's way, and the number its stage file
// holds after each (the information collector, 5, runs only with -full).
struct Stage {
    const char* program;
    int stageFile;
};
constexpr Stage kStages[] = {{"zarn.san", 1}, {"zarn.dan", 2}, {"zarn.pan", 3},
                             {"zarn.tan", 4}, {"zarn.gen", 6}, {"zarn.mak", 7}};
constexpr std::size_t kStageCount = std::size(kStages);

// How many stages, from the first, the build makes: the driver runs these
// and stops at the next with its message.
std::size_t leadingBuiltStages() {
    std::vector<std::string> built;
    std::istringstream list(ZARN_BUILT_STAGES);
    for (std::string name; std::getline(list, name, ',');) built.push_back(name);
    std::size_t count = 0;
    while (count < kStageCount && count < built.size() && built[count] == kStages[count].program) ++count;
    return count;
}

struct Outcome {
    int status = -1;  // exit status, or 1000 + signal
    std::string output;
};

class Pipeline : public ::testing::Test {
protected:
    void SetUp() override {
        for (const auto& entry : fs::directory_iterator(kExample)) {
            const std::string extension = entry.path().extension().string();
            if (extension == ".f" || extension == ".inc") fs::copy(entry.path(), fs::path(dir_.path()) / entry.path().filename());
        }
        // The installation, and a home directory without settings of the user's.
        ::setenv("ZARN", kTree.c_str(), 1);
        ::setenv("HOME", dir_.path().c_str(), 1);
    }

    // Runs `argv` in `cwd` and ends it with SIGALRM after `seconds`.
    Outcome run(const std::vector<std::string>& argv, const fs::path& cwd, unsigned seconds) {
        const std::string log = dir_.file("run.log");
        const pid_t pid = startProgram(argv, log, cwd.string(), seconds);
        Outcome outcome;
        int status = 0;
        if (pid > 0 && waitpid(pid, &status, 0) == pid) {
            outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
        }
        outcome.output = readText(log);
        return outcome;
    }

#if defined(ZARN_PIPELINE_COMPLETE)
    // `zarn <sources>` in `cwd`, make in its target directory ZARN/ and
    // `./LOAD 2` there; returns what the parallel program printed.
    std::string parallelRun(const std::vector<std::string>& sources, const fs::path& cwd) {
        // The example's loops move more than they compute: the real rows keep
        // them sequential. Its parallel program is what is checked here.
        std::vector<std::string> argv = {(kTree / "zarn").string(), "-FS" + profileWithFreeNetwork()};
        argv.insert(argv.end(), sources.begin(), sources.end());
        const Outcome zarn = run(argv, cwd, 300);
        driverOutput_ = zarn.output;
        EXPECT_EQ(zarn.status, 0) << zarn.output;
        const fs::path target = cwd / "ZARN";
        const Outcome make = run({"/usr/bin/make"}, target, 300);
        EXPECT_EQ(make.status, 0) << make.output;
        const Outcome parallel = run({(target / "LOAD").string(), "2"}, target, 120);
        EXPECT_EQ(parallel.status, 0) << parallel.output;
        return parallel.output;
    }
    std::string driverOutput_;
#endif

    TempDir dir_;
};

TEST_F(Pipeline, DriverRunsEveryBuiltStageOnTheExample) {
    const std::size_t built = leadingBuiltStages();
    ASSERT_GE(built, 3u) << "the build makes at least the three analysis stages";
    const Outcome zarn = run({(kTree / "zarn").string(), "-savetmp", "-FS" + profileWithFreeNetwork(), "heat.f",
                              "sweep.f", "totals.f"},
                             dir_.path(), 300);
    const std::string stageFile = readText(dir_.file("zarn.tmp/stage"));
    if (built < kStageCount) {
        EXPECT_EQ(zarn.status, 250) << zarn.output;
        const std::string missing = (kTree / kStages[built].program).string();
        EXPECT_NE(zarn.output.find("Installation problem: ZARN 77 module: \"" + missing + "\" not found"),
                  std::string::npos)
            << zarn.output;
        EXPECT_EQ(stageFile, std::to_string(kStages[built - 1].stageFile) + "\n") << zarn.output;
    } else {
        EXPECT_EQ(zarn.status, 0) << zarn.output;
        EXPECT_NE(zarn.output.find("Success. Files generated by ZARN 77 are in"), std::string::npos) << zarn.output;
    }
    // What the stages left in the database is sound.
    const Outcome check =
        run({(fs::path(ZARN_BINARY_DIR) / "formats" / "zarn_dbdump").string(), "--check", "zarn.tmp"}, dir_.path(), 60);
    EXPECT_EQ(check.status, 0) << check.output;
}

#if defined(ZARN_PIPELINE_COMPLETE)
// The whole way: the parallel program, built by the Makefile the pipeline
// wrote, gives the sequential program's answers on two nodes.
TEST_F(Pipeline, ParallelExampleOnTwoNodesPrintsTheSequentialAnswers) {
    EXPECT_EQ(parallelRun({"heat.f", "sweep.f", "totals.f"}, dir_.path()), readText(kExample / "expected.out"));
}

// The user's include files stay where they are: the generated sources carry
// what they declare, so make in the target directory needs none of them,
// wherever the sources and the driver's working directory lie.
TEST_F(Pipeline, IncludeFilesOfTheSourcesAreNotNeededInTheTargetDirectory) {
    const fs::path root = dir_.path();
    fs::copy(kIncludeFixture / "src", root / "src", fs::copy_options::recursive);
    fs::create_directory(root / "run");
    // The sequential program, compiled where the sources are; the compiler
    // looks for the nested include in the directory given with -I.
    const Outcome compiled = run({"/usr/bin/gfortran", "-std=legacy", "-Iinc", "-o", (root / "sequential").string(),
                                  "prog.f", "sumup.f"},
                                 root / "src", 120);
    ASSERT_EQ(compiled.status, 0) << compiled.output;
    const Outcome sequential = run({(root / "sequential").string()}, root, 60);
    ASSERT_EQ(sequential.status, 0) << sequential.output;

    EXPECT_EQ(parallelRun({"../src/prog.f", "../src/sumup.f"}, root / "run"), sequential.output);
    EXPECT_EQ(driverOutput_.find("no such file"), std::string::npos) << driverOutput_;
    for (const char* name : {"dims.inc", "more.inc", "inc"})
        EXPECT_FALSE(fs::exists(root / "run" / "ZARN" / name)) << name;
}
#endif

}  // namespace
}  // namespace zarn::test
