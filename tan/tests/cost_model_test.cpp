// The schedule is only as good as the installed default profile: with the
// times zarn.dan really estimates and the network rows of this machine, a
// loop with much work for every byte its parts move is split, and a sweep
// that moves 16 bytes for a few operations is not, on any number of nodes
// (its parallel program runs slower than the sequential one here; the
// benchmark gen/bench/run.sh shows both). Every stage is the real one.
#include <gtest/gtest.h>

#include "tan/tests/pipeline_support.h"

namespace zarn::test {
namespace {

TEST(CostModel, TheDefaultProfileSplitsHeavyLoopsAndKeepsTransferBoundSweepsSequential) {
    struct Case {
        const char* program;
        int loopLine;
        const char* result;
        int status;  // 127: nothing worth running in parallel
    };
    const Case cases[] = {{"product", 12, "PAR", 0}, {"sweep", 14, "seq", 127}};
    for (const Case& c : cases) {
        TanProject p(c.program);
        p.setProfile(installedProfile("Generic/f77"));
        p.analyse();
        for (int nodes : {4, 8}) {
            RunResult tan = p.schedule(nodes, {"-ls"});
            EXPECT_EQ(tan.status, c.status) << c.program << " on " << nodes << "\n" << tan.output;
            std::string sch = p.report(".SCH");
            EXPECT_EQ(resultOf(reportRow(sch, c.loopLine)), c.result) << c.program << " on " << nodes << "\n" << sch;
        }
    }
}

}  // namespace
}  // namespace zarn::test
