// pan_usage_fixture: writes the stand-in data-usage files into a syntax
// database, for benchmarks and debugging of zarn.pan before (or without)
// the data-usage stage.
//
//   pan_usage_fixture <database directory written with -f>
#include <cstdio>
#include <exception>

#include "pan/tests/usage_fixture.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pan_usage_fixture <database directory>\n");
        return 2;
    }
    try {
        zarn::test::writeUsageFiles(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pan_usage_fixture: %s\n", e.what());
        return 1;
    }
    return 0;
}
