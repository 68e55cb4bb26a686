// Memory probe and tick.
#include "dan/program/memory.h"

#include <cstdlib>

#include "stage/names.h"
#include "stage/progress.h"

namespace zarn::dan {

// An installed probe overrides the library's; ticks compare with the last remembered reading, not
// the previous one, so slow drift adds up past 5000.
long Mem_probe(const Dan& d) { return d.memoryProbe ? d.memoryProbe() : Mem_avail(); }

long Mem_tick(Dan& d) {
    long probe = Mem_probe(d);
    if (std::labs(probe - d.lastMemoryTick) > 5000) {
        d.lastMemoryTick = probe;
        Progress_put(progressMemory, static_cast<long>(probe));
    }
    return probe;
}

}  // namespace zarn::dan
