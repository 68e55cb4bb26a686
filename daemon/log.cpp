// The daemon's syslog lines.
#include "daemon/log.h"

#include <cstdarg>

namespace zarn::daemon {

// Sends printf-style lines to syslog, connecting at once and adding the process id.
void openLog() { openlog("rnexec", LOG_PID | LOG_NDELAY, LOG_DAEMON); }

void logLine(int priority, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    // The call leaves ap spent, fit only for va_end.
    vsyslog(priority, format, ap);
    va_end(ap);
}

}  // namespace zarn::daemon
