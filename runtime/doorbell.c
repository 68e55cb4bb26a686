/* Doorbells of the nodes of one host.  A waiting node that sleeps between
   tests of its message otherwise learns of the message only when its nap
   ends; on a loaded machine those late wake-ups add up along a level (each
   worker late for the end of one execution is late with its part of the
   next).  A sender that rings the sleeper's bell wakes it at once, through
   the kernel's futex, so a node may sleep while it waits and still answer
   as soon as its message is there. */
#define _GNU_SOURCE

#include "doorbell.h"

#include <stdatomic.h>
#include <time.h>

#ifdef __linux__
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

struct zarn_doorbell {
    _Atomic uint32_t rings;   /* counts the rings; the sleeper waits for it to change */
    _Atomic uint32_t asleep;  /* 1 while its node may sleep on it */
};

_Static_assert(sizeof(struct zarn_doorbell) <= ZARN_BELL_BYTES, "a doorbell fits its room");

zarn_doorbell *zarn_bell_init(void *room) {
    zarn_doorbell *bell = room;
    atomic_init(&bell->rings, 0);
    atomic_init(&bell->asleep, 0);
    return bell;
}

uint32_t zarn_bell_arm(zarn_doorbell *bell) {
    atomic_store(&bell->asleep, 1);
    /* The store above and the sender's message pass each other here: the
       sender, which sent before it looks at `asleep`, either sees the bell
       armed and rings, or sent early enough for the test after this call. */
    atomic_thread_fence(memory_order_seq_cst);
    return atomic_load(&bell->rings);
}

uint32_t zarn_bell_sleep(zarn_doorbell *bell, uint32_t seen, double microseconds) {
    long nanoseconds = (long)(microseconds * 1000);
    struct timespec pause = {nanoseconds / 1000000000L, nanoseconds % 1000000000L};
#ifdef __linux__
    /* Shared between processes: not FUTEX_PRIVATE_FLAG.  A ring that came
       after `seen` makes the call return at once. */
    syscall(SYS_futex, (uint32_t *)&bell->rings, FUTEX_WAIT, seen, &pause, NULL, 0);
#else
    (void)seen;
    nanosleep(&pause, NULL);
#endif
    return atomic_load(&bell->rings);
}

void zarn_bell_disarm(zarn_doorbell *bell) { atomic_store_explicit(&bell->asleep, 0, memory_order_relaxed); }

void zarn_bell_ring(zarn_doorbell *bell) {
    atomic_thread_fence(memory_order_seq_cst);
    if (!atomic_load(&bell->asleep)) return;
    atomic_fetch_add(&bell->rings, 1);
#ifdef __linux__
    syscall(SYS_futex, (uint32_t *)&bell->rings, FUTEX_WAKE, 1, NULL, NULL, 0);
#endif
}
