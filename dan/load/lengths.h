// Byte lengths of variables, arrays and COMMON blocks: per module the length
// of every local name (%d.LEN, pass 1), and per global name the length
// gathered over all modules (0.LEN at the end of the run). Later stages
// estimate the cost of moving data from them.
#pragma once

#include <cstdint>

#include "dan/state.h"

namespace zarn::dan {

// The storage length of local i of the loaded module: its type size times
// its elements, or for an array with a bound that is not a constant the
// largest length a caller passed. Never negative: an empty extent gives 0,
// and a length beyond the 32-bit range is held at its largest value.
std::int32_t Len_local(const Dan& d, int i, std::int32_t passed);

// Pass 1, module m loaded: local lengths into m's length vector, the
// module's share of the global lengths, and %d.LEN.
void Len_compute(Dan& d, int m);

// After pass 2: 0.LEN.
void Len_writeGlobal(Dan& d);

}  // namespace zarn::dan
