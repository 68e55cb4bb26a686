// The two points where the message system meets the file layer: the running
// program's module number and the exit that closes the layer's files.
#include <cstdio>
#include <cstdlib>

#include "stage/status_internal.h"

namespace zarn::status_internal {

int moduleNumber() { return 0; }

void exitThroughFileLayer(int status) {
    std::fflush(nullptr);
    std::exit(status);
}

}  // namespace zarn::status_internal
