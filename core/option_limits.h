// The ranges of the numeric options that both the driver's command line and
// the GUI's options dialog check, so that a value one of them refuses never
// reaches a stage from the other.
#pragma once

#include <climits>
#include <stdexcept>
#include <string_view>

namespace zarn {

struct NumberOptionLimit {
    const char* key;     // the key of the Options section of the settings files
    const char* option;  // the stage switch the value is given with
    int lowest;
    int highest;

    constexpr bool accepts(long long value) const { return value >= lowest && value <= highest; }
};

inline constexpr NumberOptionLimit kNumberOptionLimits[] = {
    {"ps", "-ps", 1, INT_MAX},    // packet size in Kb
    {"ios", "-ios", 1, INT_MAX},  // I/O buffer size in Kb
    {"np", "-np", 2, INT_MAX},    // processors: a master and at least one worker
    {"npm", "-npm", 2, INT_MAX},
    {"pn", "-Pn", 1, INT_MAX},  // heaviest levels that get pragmas
    {"nCont", "-cont", 0, 100},  // continuation lines the syntax analysis takes
    // Optimization level: 0 without recurrence analysis, 1 with it; the
    // usage and the options dialog offer no other.
    {"op", "-op", 0, 1},
    // Percent of the weight that earns a pragma. The settings files hold whole
    // percents; the driver's command line also takes a fraction above 0.
    {"pp", "-Pp", 1, 100},
};

// The limit of a settings key, or null for a number that has none.
constexpr const NumberOptionLimit* findNumberOptionLimit(std::string_view key) {
    for (const NumberOptionLimit& limit : kNumberOptionLimits)
        if (key == limit.key) return &limit;
    return nullptr;
}

constexpr const NumberOptionLimit& numberOptionLimit(std::string_view key) {
    if (const NumberOptionLimit* limit = findNumberOptionLimit(key)) return *limit;
    throw std::logic_error("no limit for this option");
}

}  // namespace zarn
