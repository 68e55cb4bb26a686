// A stand-in for the data-usage files of a syntax database, for tests of the
// parallelism analysis that need inputs no real program gives (negative
// iteration counts, chosen recurrence classes, damaged files) or that run
// before the data-usage stage exists. It derives straightforward files from
// the names records of zarn.san: per statement the names it defines and
// uses and its array sections, per DO loop the union of its body with uses
// that the body assigns first left out, and neutral times.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace zarn::test {

struct Recurrence {
    int kind = 0;
    std::string text;           // for kinds above 63
    std::vector<std::string> uses;  // local names of the flag vector
};

struct UsageOptions {
    // Per module name (as in 0.gn), per region, per local name: a class.
    std::map<std::string, std::map<int, std::map<std::string, Recurrence>>> recurrences;
    // Per module name: groups of local names passed as the same actual.
    std::map<std::string, std::vector<std::vector<std::string>>> aliases;
    // Per module name, per region: the time record, replacing the default.
    struct Times {
        double numReps = 1;
        std::int32_t numIters = 0;
        double balance = 0;
        double time = 0;
    };
    std::map<std::string, std::map<int, Times>> regionTimes;
    // Modules (names as in 0.gn) that keep SAVE data: a length above 0.
    std::vector<std::string> savedModules;
    double meanExtent = 10.0;
    std::string version = "1.11";
};

// Writes the data-usage files for the syntax database in `dir`.
void writeUsageFiles(const std::string& dir, const UsageOptions& options = {});

}  // namespace zarn::test
