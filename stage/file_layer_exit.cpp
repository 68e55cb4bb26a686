// The two points where the message system meets the file layer: the running
// program's module number and the exit that closes the layer's files.
#include <cstdio>

#include "stage/status_internal.h"
#include "zivid/nfile.h"

namespace zarn::status_internal {

int moduleNumber() { return name_of_me; }

void exitThroughFileLayer(int status) {
    std::fflush(nullptr);
    nexit(status);
}

}  // namespace zarn::status_internal
