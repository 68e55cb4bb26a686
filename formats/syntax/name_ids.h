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
// The name index of a NameId in a module of `globals` global names: the
// globals by their line, local k after them as globals + k. Wide, so that
// a damaged id cannot overflow; the caller checks it against the module's
// names.
inline std::int64_t nameIndexOfId(std::int32_t id, std::int32_t globals) {
    return id >= kLocalBase ? static_cast<std::int64_t>(globals) + id - kLocalBase : id;
}
// The NameId of name index `index` in a module of `globals` global names.
inline std::int32_t nameIdOfIndex(std::int32_t index, std::int32_t globals) {
    return index < globals ? index : index - globals + kLocalBase;
}
// A value that did not fold to an integer constant (bounds, DO values).
inline constexpr std::int32_t kNotConstant = 2147483647;

}  // namespace zarn
