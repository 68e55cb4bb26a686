// The level analyses on old-style Fortran that no one here wrote for them:
// every program of the front end's robust corpus and every fixture project
// goes through zarn.san, and every module of its database is walked, its
// loops closed and its %d.REC written and read back. Sanitizers watch.
#include <gtest/gtest.h>

#include "dan/levels/tests/walk_driver.h"
#include "zivid/nfile.h"

namespace zarn::dan::test {
namespace {

fs::path frontEndTests() { return fs::path(ZARN_SOURCE_DIR) / "san" / "tests"; }

class Corpus : public WalkTest {
protected:
    // Walks every module of a database; returns how many were walked.
    int walkAll(const Database& d) {
        int walked = 0;
        auto globals = readLines(d.db / "0.gn");
        for (std::size_t g = 0; g < globals.size(); ++g) {
            if (!fs::exists(d.db / (std::to_string(g) + ".ins"))) continue;
            Module m;
            loadModule(m, d, static_cast<int>(g), {});
            std::string dump = recDump(m, d);
            EXPECT_EQ(m.p.lev.loopDepth, 0) << globals[g];
            EXPECT_EQ(m.p.lev.levelCount, m.p.lev.nloops) << globals[g];
            EXPECT_NE(dump.find("rec level 0:"), std::string::npos) << globals[g];
            ++walked;
        }
        return walked;
    }

    zarn::test::Scratch scratch;
};

TEST_F(Corpus, EveryProgramOfTheRobustCorpus) {
    fs::path work = scratch.path() / "work";
    fs::copy(frontEndTests() / "robust_corpus", work, fs::copy_options::recursive);
    for (const auto& entry : fs::directory_iterator(work)) {
        if (entry.path().extension() != ".f") continue;
        SCOPED_TRACE(entry.path().filename().string());
        Database d{work, work / ("db_" + entry.path().stem().string())};
        auto run = zarn::test::runSan(work, d.db, {entry.path().filename().string(), "-f", "-cont19"});
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_GT(walkAll(d), 0);
    }
}

TEST_F(Corpus, EveryFixtureProject) {
    for (const auto& entry : fs::directory_iterator(frontEndTests() / "projects")) {
        if (!entry.is_directory()) continue;
        SCOPED_TRACE(entry.path().filename().string());
        fs::path work = scratch.path() / entry.path().filename();
        fs::copy(entry.path(), work, fs::copy_options::recursive);
        Database d{work, work / "db"};
        auto args = zarn::test::projectInputs(work);
        args.push_back("-f");
        auto run = zarn::test::runSan(work, d.db, args);
        // Projects that show the front end's own errors write no database.
        if (run.status != 0) continue;
        walkAll(d);
    }
}

}  // namespace
}  // namespace zarn::dan::test
