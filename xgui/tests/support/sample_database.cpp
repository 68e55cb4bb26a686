#include "xgui/tests/support/sample_database.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "testing/files.h"
#include "testing/profiles.h"
#include "testing/run.h"
#include "testing/temp_dir.h"

namespace zarn::xgui::test {

std::string SampleDatabase::command() const {
    return "database -m" + database + " -np8 -2sf -f &" + database + "/project.prj";
}

SampleDatabase convertProgram(const std::string& directory, const std::vector<std::string>& files) {
    std::vector<std::string> arguments = {"-FS" + zarn::test::profileWithFreeNetwork(), "-full", "-savetmp", "-mdb"};
    arguments.insert(arguments.end(), files.begin(), files.end());
    const auto run = zarn::test::runProgram(std::string(ZARN_TREE_DIR) + "/zarn", arguments, directory,
                                            {{"ZARN", std::string(ZARN_TREE_DIR)}, {"HOME", directory}});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    SampleDatabase sample;
    sample.directory = directory;
    sample.database = directory + "/db";
    sample.schedule = zarn::test::readText(directory + "/ZARN/project.prj.SCH");
    return sample;
}

const SampleDatabase& sampleDatabase() {
    namespace fs = std::filesystem;
    // Kept to the end of the process; the directory goes with it.
    static std::unique_ptr<zarn::test::TempDir> dir;
    static SampleDatabase sample;
    if (dir) return sample;
    dir = std::make_unique<zarn::test::TempDir>();
    const fs::path example = fs::path(ZARN_SOURCE_DIR) / "examples/heat";
    for (const char* name : {"heat.f", "sweep.f", "totals.f", "grid.inc"})
        fs::copy_file(example / name, fs::path(dir->path()) / name);
    sample = convertProgram(dir->path(), {"heat.f", "sweep.f", "totals.f"});
    return sample;
}

}  // namespace zarn::xgui::test
