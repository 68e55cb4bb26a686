// Whole runs of zarn.san over the fixture projects: each project's database,
// dumped as text, must equal its golden dump, and the invariants between
// the files must hold. Set ZARN_UPDATE_GOLDEN=1 to rewrite the goldens after
// a deliberate change (and review the difference).
#include <cstdlib>

#include "san/tests/support.h"

namespace zarn::test {
namespace {

struct Project {
    const char* name;
    const char* what;
};

// One line per project.
const Project kProjects[] = {
    {"include_comments", "several files, nested and empty INCLUDE files, comments between units"},
    {"common_blocks", "invariant, varying and blank COMMON blocks, member maps"},
    {"parameters", "PARAMETER chains, folded and adjustable array bounds"},
    {"stmt_functions", "statement functions expanded at their references"},
    {"io_lists", "READ and WRITE with implied DO, controls of OPEN, INQUIRE, CLOSE"},
    {"calls", "CALL with arrays and expressions, user and standard functions, EXTERNAL"},
    {"equivalence", "EQUIVALENCE groups, SAVE and DATA"},
    {"control_flow", "labels, GO TO forms, arithmetic and logical IF, STOP under IF, DO WHILE"},
    {"pragmas", "every pragma kind and its byte stream"},
    {"pragma_errors", "every pragma diagnostic; no database"},
    {"costs", "cost estimates from the test profile"},
    {"block_data", "a BLOCK DATA unit"},
    {"card_forms", "every card form: comment characters, tab, '&' and '!' cards, columns 73-80"},
};

class OutProjects : public ::testing::TestWithParam<Project> {};

TEST_P(OutProjects, DumpMatchesGolden) {
    Scratch scratch;
    fs::path source = projectsDir() / GetParam().name;
    fs::path work = scratch.path() / "work";
    fs::copy(source, work, fs::copy_options::recursive);
    fs::path db = scratch.path() / "db";
    RunResult run = runSan(work, db, projectInputs(source));
    int expected = fs::exists(source / "status") ? std::stoi(readText(source / "status")) : 0;
    EXPECT_EQ(run.status, exitCode(expected)) << run.output;

    std::string actual = "== messages\n" + run.output;
    if (expected == 0) {
        RunResult dump = dumpDatabase(work, db);
        ASSERT_EQ(dump.status, 0);
        actual += "== database\n" + dump.output;
        RunResult check = dumpDatabase(work, db, true);
        EXPECT_EQ(check.status, 0) << "invariants broken:\n" << check.output;
    } else {
        // The global files are written only after an error-free run.
        for (const char* name : {"0.gn", "0.mod"}) EXPECT_FALSE(fs::exists(db / name)) << name;
        EXPECT_TRUE(fs::exists(db / "0.ver"));
    }
    SCOPED_TRACE(GetParam().what);
    expectGolden(actual, source / "expected.dump");
}

INSTANTIATE_TEST_SUITE_P(Projects, OutProjects, ::testing::ValuesIn(kProjects),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zarn::test
