// zarn.pan on every project the earlier stages accept: the front end's
// fixture projects and its corpus of old-style Fortran 77, run through the
// real zarn.san and zarn.dan, must be analysed to the end, listing included,
// without a fatal message or a sanitizer report.
#include <gtest/gtest.h>

#include "pan/tests/pan_support.h"

namespace zarn::test {
namespace {

class EveryProject : public ::testing::TestWithParam<FixtureProject> {};

TEST_P(EveryProject, IsAnalysedToTheEnd) {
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
    RunResult r = p.pan({"-info", "-np4"});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("**Fatal**"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("Sanitizer"), std::string::npos) << r.output;
    EXPECT_NE(p.listing().find(" PROCESSING MODULE: "), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Corpus, EveryProject, ::testing::ValuesIn(fixtureProjects()), fixtureTestName);


// Damaged database files: each input file of a module cut by a byte (its
// last record ends early), or with a huge count in its first field. The stage ends with a
// coded message (or runs on when the damage is harmless), never with a
// crash or a sanitizer report.
class DamagedDatabase : public ::testing::TestWithParam<const char*> {};

TEST_P(DamagedDatabase, EndsWithACodedMessage) {
    Scratch scratch;
    PanProject p(scratch.path());
    fs::path heat = fs::path(ZARN_SOURCE_DIR) / "pan" / "tests" / "projects" / "heat";
    for (const char* f : {"main.f", "init.f", "report.f"}) p.source(f, readText(heat / f));
    ASSERT_TRUE(p.analyse());
    fs::path file = p.db() / (std::to_string(p.module("*main")) + "." + GetParam());
    const std::string pristine = readText(file);
    ASSERT_GE(pristine.size(), 4u);
    for (int damage = 0; damage < 2; ++damage) {
        std::string bytes = pristine;
        if (damage == 0) bytes.pop_back();
        else bytes.replace(0, 4, std::string("\xff\xff\xff\x7f", 4));
        writeText(file, bytes);
        RunResult r = p.pan({"-info"});
        std::string label = "damage " + std::to_string(damage);
        EXPECT_TRUE(r.status == 0 || r.status == exitCode(-6)) << label << "\n" << r.output;
        EXPECT_EQ(r.output.find("Sanitizer"), std::string::npos) << label << "\n" << r.output;
        if (r.status != 0) {
            EXPECT_NE(r.output.find("**Fatal**"), std::string::npos) << label << "\n" << r.output;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryInput, DamagedDatabase,
                         ::testing::Values("ins", "ni", "io", "dio", "dhi", "dar", "ar", "tm0", "dt0", "rec", "eqv",
                                           "ln", "tln", "dln", "dcb", "ard", "do", "len"));

}  // namespace
}  // namespace zarn::test
