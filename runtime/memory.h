/* What the runtime tells the kernel about a generated program's memory
   (memory.c). */
#ifndef ZARN_MEMORY_H
#define ZARN_MEMORY_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Asks for large pages under the program's zero-initialised static data,
   where a Fortran program keeps its large arrays and COMMON blocks, before
   the program first touches it. */
void zarn_advise_static_memory(void);

/* The same for a large buffer of the runtime's own, just allocated. */
void zarn_advise_buffer(void *data, size_t length);

#ifdef __cplusplus
}
#endif

#endif
