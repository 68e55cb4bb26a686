/*
 * Runs the installed driver on Fortran sources in a temporary directory and hands out where the
 * resulting database lies, along with the text of its schedule report. Both ready-made samples go
 * through convertProgram and differ in their sources and in the profile they are converted under.
 * Each is held in function-local statics together with its directory, so the files stay on disk
 * for as long as tests may hold the returned reference.
 */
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

// The path follows -m and & without a space: a database in /t/db gives "database -m/t/db -np8 -2sf
// -f &/t/db/project.prj".
std::string SampleDatabase::command() const {
    return "database -m" + database + " -np8 -2sf -f &" + database + "/project.prj";
}

SampleDatabase convertProgram(const std::string& directory, const std::vector<std::string>& files, bool ownProfile) {
    std::vector<std::string> arguments = {"-full", "-savetmp", "-mdb"};
    // Without this argument the driver falls back on its default profile, which is what
    // `ownProfile` asks for.
    if (!ownProfile) arguments.insert(arguments.begin(), "-FS" + zarn::test::profileWithFreeNetwork());
    arguments.insert(arguments.end(), files.begin(), files.end());
    const auto run = zarn::test::runProgram(std::string(ZARN_TREE_DIR) + "/zarn", arguments, directory,
                                            {{"ZARN", std::string(ZARN_TREE_DIR)}, {"HOME", directory}});
    // An EXPECT, since ASSERT cannot be used in a function that returns a value: after a failed
    // run the paths are still filled in and the report is still read.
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
    // The directory doubles as the mark that the sample was made. It is set before the conversion,
    // so a failed one is not tried again by later callers.
    if (dir) return sample;
    dir = std::make_unique<zarn::test::TempDir>();
    const fs::path example = fs::path(ZARN_SOURCE_DIR) / "examples/heat";
    // The sources are copied so that the driver works in the temporary directory and not in the
    // source tree. grid.inc must lie beside the others but is not named to the driver.
    for (const char* name : {"heat.f", "sweep.f", "totals.f", "grid.inc"})
        fs::copy_file(example / name, fs::path(dir->path()) / name);
    sample = convertProgram(dir->path(), {"heat.f", "sweep.f", "totals.f"});
    return sample;
}

const SampleDatabase& tinyAndLargeTimes() {
    static std::unique_ptr<zarn::test::TempDir> dir;
    static SampleDatabase sample;
    if (dir) return sample;
    dir = std::make_unique<zarn::test::TempDir>();
    // The nest of loops 10, 20 and 30 makes 20000 * 2000 * 2000 = 8e10 iterations, while loops 40,
    // 50 and 60 make 2, 3 and 4. The text is fixed-form Fortran: labels stay within the first five
    // columns and statements start in the seventh, so the spaces matter.
    zarn::test::writeText(std::filesystem::path(dir->path()) / "wide.f",
                          "      PROGRAM WIDE\n"
                          "      DOUBLE PRECISION A(2000,2000), B(2000,2000), S, X\n"
                          "      COMMON /BIG/ A, B\n"
                          "      INTEGER I, J, K, N\n"
                          "      N = 2000\n"
                          "      X = 1.0D0\n"
                          "      CALL TINY(X)\n"
                          "      DO 30 K = 1, 20000\n"
                          "         DO 20 J = 1, N\n"
                          "            DO 10 I = 1, N\n"
                          "               A(I, J) = A(I, J) + B(I, J) * 0.5D0\n"
                          "   10       CONTINUE\n"
                          "   20    CONTINUE\n"
                          "   30 CONTINUE\n"
                          "      S = 0.0D0\n"
                          "      DO 40 I = 1, 2\n"
                          "         S = S + A(I, 1)\n"
                          "   40 CONTINUE\n"
                          "      DO 50 I = 1, 3\n"
                          "         B(I, 1) = B(I, 1) + 1.0D0\n"
                          "   50 CONTINUE\n"
                          "      PRINT *, S, X\n"
                          "      END\n"
                          "      SUBROUTINE TINY(X)\n"
                          "      DOUBLE PRECISION X, Y(4)\n"
                          "      INTEGER I\n"
                          "      DO 60 I = 1, 4\n"
                          "         Y(I) = X\n"
                          "   60 CONTINUE\n"
                          "      X = Y(1) + Y(4)\n"
                          "      END\n");
    sample = convertProgram(dir->path(), {"wide.f"}, true);
    return sample;
}

}  // namespace zarn::xgui::test
