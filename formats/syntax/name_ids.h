// How every record of the syntax database names a name: a global name by
// its 0.gn line, a local name by 10000 + its %d.ln line, and a few fixed
// numbers for the pseudo-names and for an argument that is no name.
#pragma once

#include <cstdint>

namespace zarn {

inline constexpr std::int32_t kFilePseudoName = 0;   // 0.gn line "_file": input/output
inline constexpr std::int32_t kStopPseudoName = 1;   // 0.gn line "_stop": STOP and PAUSE
inline constexpr std::int32_t kGotoNameId = -1;      // a pragma's zarn_goto
inline constexpr std::int32_t kLocalBase = 10000;    // NameId of local k is kLocalBase + k
inline constexpr std::int32_t kNoName = 32004;       // an argument that is no name
// A value that did not fold to an integer constant (bounds, DO values).
inline constexpr std::int32_t kNotConstant = 2147483647;

}  // namespace zarn
