// The daemon's log: syslog under the identity "rnexec", facility daemon.
// Start-up failures go out at error priority, refused requests at alert.
#pragma once

#include <syslog.h>

namespace zarn::daemon {

void openLog();
void logLine(int priority, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace zarn::daemon
