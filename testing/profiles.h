// The default profile without its cost of starting the parallel job: the
// tests that run whole pipelines on programs of a few lines (gains of
// microseconds) run under it, so that those programs are still converted.
#pragma once

#include <string>

namespace zarn::test {

inline std::string profileWithoutJobStart() {
    return std::string(ZARN_BINARY_DIR) + "/testing/generic-f77-no-job-start.txt";
}

}  // namespace zarn::test
