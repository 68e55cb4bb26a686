// The free-memory probe of zarn.dan. The stage library's probe always reports
// plenty; tests put a probe of their own into the state to drive the swap
// file and its progress texts.
#pragma once

#include "dan/state.h"

namespace zarn::dan {

// The probe's value now.
long Mem_probe(const Dan& d);
// Takes the probe and returns it; a change of more than 5000 since the last
// tick is remembered (and shown as a progress item that prints nothing).
long Mem_tick(Dan& d);

}  // namespace zarn::dan
