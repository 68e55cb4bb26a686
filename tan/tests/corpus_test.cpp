// zarn.tan on every project the earlier stages accept: the front end's
// fixture projects and its corpus of old-style Fortran 77, analysed by
// zarn.san, zarn.dan and zarn.pan as the driver runs them, must be
// scheduled to the end: status 0, or 127 with its message when nothing is
// worth running in parallel; never an internal error or a sanitizer report.
#include <gtest/gtest.h>

#include "pan/tests/pan_support.h"

namespace zarn::test {
namespace {

class EveryProject : public ::testing::TestWithParam<FixtureProject> {};

TEST_P(EveryProject, IsScheduledToTheEnd) {
    const FixtureProject& project = GetParam();
    Scratch scratch;
    fs::path work = scratch.path() / "work";
    fs::copy(project.dir, work, fs::copy_options::recursive);
    PanProject p(work);
    for (const std::string& input : project.inputs) p.source(input, readText(work / input));
    if (project.refusedOnPurpose) {
        EXPECT_FALSE(p.analyseWithStages()) << "the front end accepted its fixture of wrong pragmas";
        return;
    }
    ASSERT_TRUE(p.analyseWithStages()) << p.sanOutput << p.danOutput;
    RunResult pan = p.pan({"-info", "-par", "-norw", "-op1", "-np4"});
    ASSERT_EQ(pan.status, 0) << pan.output;
    // zarn.tan finds its installation as the driver makes it do.
    setenv("ZARN", ZARN_TREE_DIR, 1);
    for (const char* model : {"-1sf", "-2sf"}) {
        RunResult tan = runIn(work, {std::string(ZARN_TREE_DIR) + "/zarn.tan", "&" + (p.db() / "project.prj").string(),
                                     "-m" + p.db().string() + "/", "-tg" + p.out().string(), "-FS" + panProfile(), "-f",
                                     "-ls", model, "-np4"});
        // The DYNAMIC model may refuse a program whose I/O it cannot
        // broadcast (fatal 38, with its message); nothing else may end it.
        bool refused = tan.status == exitCode(-6) && tan.output.find("1538 : **Error**") != std::string::npos;
        EXPECT_TRUE(tan.status == 0 || tan.status == 127 || refused) << model << "\n" << tan.output;
        EXPECT_EQ(tan.output.find("Internal"), std::string::npos) << model << "\n" << tan.output;
        EXPECT_EQ(tan.output.find("Sanitizer"), std::string::npos) << model << "\n" << tan.output;
        if (refused) continue;
        EXPECT_NE(readText(p.out() / "project.prj.SCH").find("Scheduling of Level Parallel Form"), std::string::npos);
        EXPECT_TRUE(fs::exists(p.db() / "$$cflow$$.fls")) << model;
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, EveryProject, ::testing::ValuesIn(fixtureProjects()), fixtureTestName);

}  // namespace
}  // namespace zarn::test
