/* How long a waiting node tests for its message before it sleeps
   (polling.c): long enough to catch the answers that come soon, where the
   node has a processor no one else wants, and no longer. */
#ifndef ZARN_POLLING_H
#define ZARN_POLLING_H

#ifdef __cplusplus
extern "C" {
#endif

enum {
    ZARN_POLL_SHORTEST = 100,   /* microseconds a wait always tests before it sleeps */
    ZARN_POLL_LONGEST = 1000,   /* microseconds a wait tests at most */
    ZARN_CONTENTION_SPAN = 4000, /* microseconds over which a node's wait for a processor is measured */
    ZARN_WAKE_DELAY = 50         /* microseconds a woken node may wait for an idle processor */
};

/* The poll window of the next wait, after a wait that lasted `waited`
   microseconds with this `window`: a wait that slept but would have ended
   within ZARN_POLL_LONGEST of polling lengthens it to cover such a wait; a
   longer wait, which polling could not have caught, halves it.  The answer
   lies between ZARN_POLL_SHORTEST and ZARN_POLL_LONGEST. */
double zarn_poll_window_after(double window, double waited);

/* How much of its time a node spends waiting for a processor it wants,
   beyond what wake-ups cost: `share` as it was, updated with the last
   `span` microseconds, in which the node waited `run_delay` microseconds
   for a processor over `slices` times it ran.  Each wake-up from a sleep
   waits a little even on an idle machine (ZARN_WAKE_DELAY at most, allowed
   per slice).  Each span moves the share a quarter of the way, so a lucky
   span on a busy machine does not let the node poll. */
double zarn_contention_after(double share, double run_delay, double slices, double span);

/* Whether a node with that share of its time waiting for a processor
   shares it with others that want it: then a node that polls takes it from
   them. */
int zarn_processor_contended(double share);

/* From the text of /proc/<pid>/schedstat ("<run> <run delay> <slices>",
   times in nanoseconds): the time the process has waited for a processor
   in microseconds, and the times it ran.  Answers 0, or -1 when the text
   is not of that form. */
int zarn_schedstat_read(const char *text, double *run_delay, double *slices);

#ifdef __cplusplus
}
#endif

#endif
