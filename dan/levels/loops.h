// DO-loop levels: the stack of open loops, entry and exit of a loop level
// with the folding of its rows, sections and recurrences into the enclosing
// level, exact, symbolic and estimated iteration counts, loop times, and
// the control texts of each DO loop read as linear forms.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "dan/levels/levels.h"

namespace zarn {
struct NFILE;
}

namespace zarn::dan {

// Opens a level for the DO statement just analysed; blockDepth is the new
// block depth (the loop body's).
void Loop_enter(Dan& d, int blockDepth);
// Whether nothing reads array `a` after loop `level` before writing it all
// again (the statement walk's liveness answers it).
using DeadAfterLoop = std::function<bool(int a, int level)>;
// Closes the innermost open loop; blockDepth is the block that holds its DO.
// An array the enclosing loop may leave partly unassigned is read by that
// loop, unless `deadAfter` says its value after the enclosing loop is dead.
void Loop_exit(Dan& d, int blockDepth, const DeadAfterLoop& deadAfter = {});

// Iteration count for shortest-path times and the zero-trip rule.
[[nodiscard]] std::int32_t Loop_count(const Dan& d, int loop);
// Estimated count of a loop whose start, end or step is not a number.
[[nodiscard]] std::int32_t Loop_boundsCount(Dan& d, int loop, std::int32_t var);
// The count of a loop whose bounds are values known when the program is
// compiled (PARAMETERs, variables set once from them, constants its
// callers pass); empty otherwise.
[[nodiscard]] std::optional<std::int32_t> Loop_knownCount(const Dan& d, int loop);
// The count of the loop as its exit takes it (before a pragma DO): exact,
// else estimated; halved when a jump leaves the loop; at least 1.
[[nodiscard]] std::int32_t Loop_exitCount(Dan& d, int loop);

// Parses the three control texts (start, end, step) of a loop's record
// into its linear forms.
void Loop_parseTexts(Dan& d, int loop);

// Reads a text as base + offset (base 0 a constant, a local INTEGER's name
// index, or kNoName when the text is not of that form).
[[nodiscard]] LinearForm Lin_parse(const Dan& d, std::string_view text);

// (end - start + step) / step in 64 bits; empty when the step is 0 or the
// count does not fit in 32 bits.
[[nodiscard]] std::optional<std::int32_t> Loop_tripCount(std::int64_t start, std::int64_t end, std::int64_t step);

// A DO WHILE loop: its variable is the control pseudo-name.
[[nodiscard]] bool Loop_isWhile(const Dan& d, int loop);

}  // namespace zarn::dan
