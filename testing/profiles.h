// The default profile without its cost of starting the parallel job: the
// tests that run whole pipelines on programs of a few lines (gains of
// microseconds) run under it, so that those programs are still converted.
#pragma once

#include <string>

namespace zarn::test {

inline std::string profileWithoutJobStart() {
    return std::string(ZARN_BINARY_DIR) + "/testing/generic-f77-no-job-start.txt";
}

// The same with a network whose messages cost nothing: every loop worth any
// time is split. For whole-pipeline tests of programs whose loops move more
// than they compute (the bundled example), which the real rows rightly keep
// sequential.
inline std::string profileWithFreeNetwork() {
    return std::string(ZARN_BINARY_DIR) + "/testing/generic-f77-free-network.txt";
}

}  // namespace zarn::test
