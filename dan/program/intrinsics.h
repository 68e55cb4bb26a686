// Functions the compilers offer beyond the profile's table of intrinsic
// functions whose result depends on their arguments alone (DFLOAT, IAND,
// ISHFT, ...). A routine outside the project may keep state no argument or
// COMMON block shows (a random-number generator, a timer, a file buffer),
// so a call of one stays in its place on the master; only these are known
// to keep none.
#pragma once

#include <string_view>

namespace zarn::dan {

// Whether `name` (any case) is such a function.
[[nodiscard]] bool Intrinsic_keepsNoState(std::string_view name);

}  // namespace zarn::dan
