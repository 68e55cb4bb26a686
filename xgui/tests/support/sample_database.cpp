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
    const auto run = zarn::test::runProgram(
        std::string(ZARN_TREE_DIR) + "/zarn",
        {"-FS" + zarn::test::profileWithFreeNetwork(), "-full", "-savetmp", "-mdb", "heat.f", "sweep.f", "totals.f"},
        dir->path(), {{"ZARN", std::string(ZARN_TREE_DIR)}, {"HOME", dir->path()}});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    sample.directory = dir->path();
    sample.database = dir->file("db");
    sample.schedule = zarn::test::readText(dir->file("ZARN/project.prj.SCH"));
    return sample;
}

}  // namespace zarn::xgui::test
