/* Advice to the kernel about the memory of a generated program.  On a
   virtual machine the first touch of a page of new memory can cost tens
   of microseconds, and in the DYNAMIC model every node touches every
   array of the program; with transparent huge pages given on request
   ("madvise", the common default) one fault then serves 2 MiB instead of
   4 KiB.  The advice changes no value the program sees. */
#define _GNU_SOURCE

#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>

#include "memory.h"

/* Ends of the zero-initialised data of the executable, from the linker;
   weak, so a link without them leaves the memory as it is. */
extern char __bss_start __attribute__((weak));
extern char _end __attribute__((weak));

enum { kLargePage = 2 * 1024 * 1024 };

static int advice_wanted(void) {
    const char *choice = getenv("ZARN_HUGE_PAGES");
    return !(choice && choice[0] == '0');
}

/* Only whole large pages inside [first, last): advice past either end
   would reach memory that is not the program's to advise. */
static void advise(uintptr_t first, uintptr_t last) {
#ifdef MADV_HUGEPAGE
    first = (first + kLargePage - 1) & ~(uintptr_t)(kLargePage - 1);
    last &= ~(uintptr_t)(kLargePage - 1);
    if (last > first) (void)madvise((void *)first, last - first, MADV_HUGEPAGE);
#else
    (void)first, (void)last;
#endif
}

void zarn_advise_static_memory(void) {
    if (!&__bss_start || !&_end || !advice_wanted()) return;
    advise((uintptr_t)&__bss_start, (uintptr_t)&_end);
}

void zarn_advise_buffer(void *data, size_t length) {
    if (length < 2 * (size_t)kLargePage || !advice_wanted()) return;
    advise((uintptr_t)data, (uintptr_t)data + length);
}
