// Damaged copies of a database file, and the check that a stage given one
// ends the way a user can act on: a coded message or a normal run, within a
// memory limit and a few seconds, never an abort or a sanitizer report.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "testing/run.h"

namespace zarn::test {

struct DamagedCopy {
    std::string label;  // what was done, e.g. "cut to 7", "word 12 = 0x7fffffff"
    std::string bytes;
};

// Deterministic damaged copies of `pristine`: cut short at several places,
// a garbage record appended, single bytes inverted, and 4-byte words
// replaced by huge, negative and large-but-plausible counts. A long file
// gives at most about `budget` copies, its places spread evenly over it.
std::vector<DamagedCopy> damagedCopies(const std::string& pristine, std::size_t budget);

// The memory and processor time every run on a damaged file must stay
// within (processor time, so that a busy machine does not fail a run).
inline constexpr long kDamageMemoryLimit = 1L << 30;
inline constexpr double kDamageSecondsLimit = 5.0;

// Runs `argv` in `cwd` under the memory limit.
RunResult runWithMemoryLimit(const std::vector<std::string>& argv, const std::string& cwd,
                             const Environment& env = {});

// Empty when the run ended acceptably: status 0, or a non-signal status with
// at least one coded message line ("NNNN : **Fatal**" or "**Error**"), no
// sanitizer or runtime-error report, within the memory and time limits.
// `warnedStatus`, when not 0, is a status the program ends with on purpose
// after a coded warning (the generator's 127: nothing was parallelized), so
// a coded "**Warning**" line is enough with it.
// The wall-clock time is not judged: the suite runs on busy machines.
// Otherwise what was wrong.
std::string damageVerdict(const RunResult& run, int warnedStatus = 0);

}  // namespace zarn::test
