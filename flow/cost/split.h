// The loop-splitting estimate: for one statement, what sending its data
// between the master and the workers costs, and for a parallel DO loop into
// how many parts it is best split and what one part costs to send.
#pragma once

#include <cstdint>

namespace zarn {

struct Prog;
struct Stat;

struct SplitTimes {
    std::int32_t optNumParts = 1;
    double wholeSendTime = 0;  // the whole input and output over all executions
    double partSendTime = 0;   // the packets of one part over all executions
    double timeFactor = 0;
    double balanceFactor = 0;
};

// With useOptimum set the per-part costs are for optNumParts parts, else for
// the number of parts the scheduler stored in the instruction's LB. The
// execution model must be DYNAMIC or FLOW.
SplitTimes Stat_splitTimes(const Stat* stat, const Prog* prog, int useOptimum);

}  // namespace zarn
