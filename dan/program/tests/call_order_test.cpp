// Visiting order of the two passes and the chain of the recursion report,
// on call graphs given as 0.mln lists.
#include <gtest/gtest.h>

#include <vector>

#include "dan/program/call_order.h"

namespace zarn::dan {
namespace {

// Lists {module, callees...} in 0.mln order.
CallGraph graph(const std::vector<std::vector<int>>& lists) {
    CallGraph g;
    for (const auto& list : lists) {
        g.modNumbers.push_back(list.front());
        g.calleeLists.emplace_back(list.begin() + 1, list.end());
        g.calleeCounts.push_back(static_cast<int>(list.size()) - 1);
    }
    return g;
}

std::vector<int> numbers(const CallGraph& g, const std::vector<int>& positions) {
    std::vector<int> out;
    for (int i : positions) out.push_back(g.modNumbers[static_cast<std::size_t>(i)]);
    return out;
}

TEST(DanCallOrder, CallersFirstThenCalleesFirst) {
    struct Case {
        const char* name;
        std::vector<std::vector<int>> lists;
        std::vector<int> pass1;
        std::vector<int> pass2;
    };
    const Case cases[] = {
        // MAIN=5 calls S=6 and T=7, T calls S: S waits for T.
        {"main, s, t", {{5, 6, 7}, {6}, {7, 6}}, {5, 7, 6}, {6, 7, 5}},
        // A module made ready later in a sweep follows at once.
        {"chain in file order", {{2, 3}, {3, 4}, {4}}, {2, 3, 4}, {4, 3, 2}},
        // Against the file order every sweep processes one module.
        {"chain against file order", {{4}, {3, 4}, {2, 3}}, {2, 3, 4}, {4, 3, 2}},
        {"callees outside the project are 0", {{2, 0, 3}, {3, 0}}, {2, 3}, {3, 2}},
        {"one unit", {{2}}, {2}, {2}},
    };
    for (const Case& c : cases) {
        CallGraph g = graph(c.lists);
        Pass1Order one = CallOrder_pass1(g);
        EXPECT_EQ(numbers(g, one.order), c.pass1) << c.name;
        EXPECT_TRUE(one.leftOver.empty()) << c.name;
        EXPECT_EQ(numbers(g, CallOrder_pass2(g)), c.pass2) << c.name;
    }
}

// A routine whose dummy procedures stand for other routines follows them
// in pass 2, though no call list names them; routines to follow that
// would close a cycle leave the order of the calls alone.
TEST(DanCallOrder, RoutinesBoundToDummiesComeFirstInPass2) {
    struct Case {
        const char* name;
        std::vector<std::vector<int>> lists;
        std::vector<std::vector<int>> after;
        std::vector<int> pass2;
    };
    const Case cases[] = {
        // MAIN=5 calls APPLY=6, whose dummy stands for TALLY=7.
        {"apply after tally", {{5, 6}, {6}, {7}}, {{}, {7}, {}}, {7, 6, 5}},
        // TALLY calls APPLY too: APPLY cannot wait for it.
        {"a cycle keeps the calls' order", {{5, 6}, {6}, {7, 6}}, {{}, {7}, {}}, {6, 7, 5}},
    };
    for (const Case& c : cases) {
        CallGraph g = graph(c.lists);
        EXPECT_EQ(numbers(g, CallOrder_pass2(g, c.after)), c.pass2) << c.name;
    }
}

TEST(DanCallOrder, RecursionChains) {
    struct Case {
        const char* name;
        std::vector<std::vector<int>> lists;
        std::vector<int> processed;  // pass 1 before the cycle stops it
        int start;
        std::vector<int> chain;
    };
    const Case cases[] = {
        // A=2 and B=3 call each other; B comes second, so the report starts at B.
        {"a to b to a", {{2, 3}, {3, 2}}, {}, 3, {2, 3}},
        {"main above a cycle", {{9, 2}, {2, 3}, {3, 2}}, {9}, 2, {3, 2}},
        {"cycle below a cycle", {{9, 2}, {2, 3}, {3, 2, 4}, {4, 5}, {5, 4}}, {9}, 2, {3, 2}},
        {"modules above a cycle are processed", {{9, 2}, {2, 4}, {4, 5}, {5, 4}}, {9, 2}, 4, {5, 4}},
        {"only the entry reaching a cycle is followed", {{9, 2}, {2, 6, 3}, {3, 2}, {6}}, {9}, 2, {3, 2}},
        {"lower cycle reached from a higher one", {{9, 7}, {7, 2}, {2, 7, 4}, {4, 5}, {5, 4}}, {9}, 7, {2, 7}},
        // The start's first callee leads into a cycle that never comes back:
        // the chain ends at the first module printed a second time.
        {"first callee leads into a lower cycle", {{9, 2}, {2, 4, 3}, {3, 2}, {4, 5}, {5, 4}}, {9}, 2, {4, 5, 4}},
    };
    for (const Case& c : cases) {
        CallGraph g = graph(c.lists);
        Pass1Order one = CallOrder_pass1(g);
        EXPECT_EQ(numbers(g, one.order), c.processed) << c.name;
        ASSERT_FALSE(one.leftOver.empty()) << c.name;
        RecursionChain r = CallOrder_recursion(g, one.leftOver);
        ASSERT_GE(r.start, 0) << c.name;
        EXPECT_EQ(g.modNumbers[static_cast<std::size_t>(r.start)], c.start) << c.name;
        EXPECT_EQ(numbers(g, r.chain), c.chain) << c.name;
    }
}

TEST(DanCallOrder, LongChainsCostTheirLength) {
    // Ten thousand modules, each calling the next, listed backwards: the
    // sweeps would take ten thousand passes over ten thousand lists.
    std::vector<std::vector<int>> lists;
    const int count = 10000;
    for (int k = count - 1; k >= 0; --k) {
        std::vector<int> list{100 + k};
        if (k + 1 < count) list.push_back(100 + k + 1);
        lists.push_back(list);
    }
    CallGraph g = graph(lists);
    Pass1Order one = CallOrder_pass1(g);
    ASSERT_EQ(one.order.size(), static_cast<std::size_t>(count));
    EXPECT_EQ(g.modNumbers[static_cast<std::size_t>(one.order.front())], 100);
    EXPECT_EQ(g.modNumbers[static_cast<std::size_t>(CallOrder_pass2(g).front())], 100 + count - 1);
}

}  // namespace
}  // namespace zarn::dan
