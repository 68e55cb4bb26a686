/* A node's doorbell: one word in memory that the nodes of a host share, on
   which a node that has waited long enough for a message sleeps, and which a
   node that sends it a message rings (doorbell.c). */
#ifndef ZARN_DOORBELL_H
#define ZARN_DOORBELL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The room a doorbell takes, aligned to it: a cache line of its own. */
enum { ZARN_BELL_BYTES = 64 };

typedef struct zarn_doorbell zarn_doorbell;

/* Makes a bell of the ZARN_BELL_BYTES at `room`, not rung and not armed. */
zarn_doorbell *zarn_bell_init(void *room);

/* Before a node sleeps: marks its bell asleep and answers the count of rings
   to sleep on.  The node must look for its message once more after this
   call, since a message sent just before found the bell not yet armed. */
uint32_t zarn_bell_arm(zarn_doorbell *bell);

/* Sleeps until the bell is rung after `seen`, or `microseconds` pass (the
   only wake-up of a message that comes from another host or rings nothing);
   answers the count of rings to sleep on next. */
uint32_t zarn_bell_sleep(zarn_doorbell *bell, uint32_t seen, double microseconds);

/* The wait is over: senders need not ring any more. */
void zarn_bell_disarm(zarn_doorbell *bell);

/* Wakes the bell's node if it sleeps, or is about to, waiting for what the
   caller has just sent it. */
void zarn_bell_ring(zarn_doorbell *bell);

#ifdef __cplusplus
}
#endif

#endif
