// The per-level tables of pass 2 (levels 0, the DO loops, and the statement
// level S): their creation for a loaded module, the accessors the level
// analyses share, and the seam through which the swap file takes part.
#pragma once

#include <cstdint>

#include "dan/state.h"
#include "formats/data/recurrence_file.h"
#include "formats/syntax/ins_record.h"
#include "formats/syntax/pragma_body.h"
#include "formats/syntax/type_codes.h"

namespace zarn::dan {

inline constexpr std::int32_t moduleEndLine = 32003;

// The swap file's part in loop entry and exit (IO.SWP).
class SwapHooks {
public:
    virtual ~SwapHooks() = default;
    virtual void loopEntry(int currentLevel) = 0;  // before a loop level opens
    virtual void out(int level) = 0;
    virtual void inAll(int level) = 0;
    virtual void inCells(int level) = 0;
    virtual void memCheck() = 0;
};

// Creates every per-level table of the loaded module with nloops + 2
// entries: rows, sections and (with recurrences) cells of levels 0 and S,
// the open-loop stack and the loop records. Called by the loader in pass 2.
void Levels_create(Dan& d);

// Recurrence kind of name n at a level (0 for globals and missing cells).
[[nodiscard]] std::uint8_t Levels_recKind(const Dan& d, int level, std::int64_t n);
RecCell& Levels_cell(Dan& d, int level, std::int64_t n);
RecCell& Levels_stmtCell(Dan& d, std::int64_t n);
inline void Rec_dropForm(RecCell& c) {
    c.text.reset();
    c.deps.clear();
}

// A DO loop's numbers, by level.
inline const DoLoop& Levels_loop(const Dan& d, std::int64_t level) { return d.mod.loops[static_cast<std::size_t>(level)]; }
inline bool Levels_isArray(const Dan& d, std::int64_t n) {
    return n >= d.mod.G && n < d.mod.N && d.mod.isArr[static_cast<std::size_t>(n)] != 0;
}
inline int Levels_control(const Dan& d) { return d.mod.N - 1; }

// Emits the LIN progress token and FIL when the file changed.
void Levels_reportPosition(Dan& d);

}  // namespace zarn::dan
