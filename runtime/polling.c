/* The poll window of a waiting node.  Polling catches an answer without a
   wake-up (a futex wake of a node whose processor went idle costs tens of
   microseconds here, more than a small message), but a polling node holds
   its processor: where the machine has more work than processors, the
   nodes that compute lose what the pollers take.  So a node polls longer
   only while its recent waits were of a length polling catches, and only
   while it gets a processor whenever it wants one. */
#include "polling.h"

#include <stdlib.h>

double zarn_poll_window_after(double window, double waited) {
    if (!(window >= ZARN_POLL_SHORTEST)) window = ZARN_POLL_SHORTEST;  /* NaN too */
    if (window > ZARN_POLL_LONGEST) window = ZARN_POLL_LONGEST;
    if (!(waited > window)) return window;  /* NaN too */
    if (waited > ZARN_POLL_LONGEST) {
        window /= 2;
        return window < ZARN_POLL_SHORTEST ? ZARN_POLL_SHORTEST : window;
    }
    /* A quarter more than the wait: its answers come a little earlier or
       later each time. */
    window = waited * 1.25;
    return window > ZARN_POLL_LONGEST ? ZARN_POLL_LONGEST : window;
}

double zarn_contention_after(double share, double run_delay, double slices, double span) {
    if (!(share >= 0 && share <= 1)) share = 1;
    if (!(span > 0)) return share;
    double last = (run_delay - slices * ZARN_WAKE_DELAY) / span;
    if (!(last > 0)) last = 0;  /* NaN too */
    if (last > 1) last = 1;
    return share + (last - share) / 4;
}

/* A twentieth of the time spent waiting for a processor beyond wake-ups is
   a machine whose processors are all taken. */
int zarn_processor_contended(double share) { return !(share <= 0.05); }

/* One count of the text and the blank after it; NULL for anything else. */
static const char *count_of(const char *text, unsigned long long *count) {
    if (*text < '0' || *text > '9') return NULL;
    char *end;
    *count = strtoull(text, &end, 10);
    return *end == ' ' || *end == '\n' || *end == 0 ? end : NULL;
}

int zarn_schedstat_read(const char *text, double *run_delay, double *slices) {
    unsigned long long run, delay, ran;
    if (!(text = count_of(text, &run)) || *text++ != ' ' || !(text = count_of(text, &delay)) || *text++ != ' ' ||
        !count_of(text, &ran))
        return -1;
    *run_delay = (double)delay / 1e3;
    *slices = (double)ran;
    return 0;
}
