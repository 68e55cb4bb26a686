// The order in which zarn.dan visits the modules: callers first in pass 1
// (aliases and argument lengths flow down the calls), callees first in pass
// 2 (summaries flow up), and the chain of calls that the recursion report
// prints when pass 1 finds a cycle. Computed from the call graph alone, in
// time linear in its size, with the visiting order of repeated sweeps over
// the 0.mln order.
#pragma once

#include <vector>

#include "dan/state.h"

namespace zarn::dan {

// Pass 1: list indexes (positions in 0.mln) in the order they become ready,
// and the lists never ready (in a call cycle or below one), in 0.mln order.
struct Pass1Order {
    std::vector<int> order;
    std::vector<int> leftOver;
};
Pass1Order CallOrder_pass1(const CallGraph& graph);

// Pass 2: list indexes in the order they become ready (every callee done).
// `after`, when given, holds per list index more module numbers that list
// is to follow (the routines its dummy procedures stand for); should they
// close a cycle, the order is the call graph's alone.
std::vector<int> CallOrder_pass2(const CallGraph& graph, const std::vector<std::vector<int>>& after = {});

// The recursion report's chain over the left-over lists: the start list and
// every list printed after it. The chain follows each list's first callee
// among the modules that lead into a cycle; it ends when it comes back to the
// start or, for a cycle below another cycle, at the first list printed twice.
// An empty chain means no start was found.
struct RecursionChain {
    int start = -1;
    std::vector<int> chain;
};
RecursionChain CallOrder_recursion(const CallGraph& graph, const std::vector<int>& leftOver);

}  // namespace zarn::dan
