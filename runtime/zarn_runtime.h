/* The routines of libZARN.a as generated Fortran programs call them, in
   gfortran's calling convention: lower-case names with a trailing
   underscore, every argument passed by reference.  INTEGER is 4 bytes and
   DOUBLE PRECISION 8.  A buffer may be a CHARACTER variable: gfortran then
   passes its length as a hidden argument after the others, which these
   routines ignore.  runtime/README.md describes each routine. */
#ifndef ZARN_RUNTIME_H
#define ZARN_RUNTIME_H

#include <stdint.h>

#ifdef __cplusplus
#define ZARN_NORETURN [[noreturn]]
extern "C" {
#else
#define ZARN_NORETURN _Noreturn
#endif

/* Start-up: model 1 DYNAMIC, 0 FLOW; worker_program 1 in the FLOW worker
   program, 0 in the master program; memory, the program's estimate in
   bytes, is accepted and not used. */
void zarn_setup_(const int32_t *model, const int32_t *worker_program, const int32_t *memory);
int32_t zarn_total_proc_(void);
int32_t zarn_current_proc_(void);

/* Point to point: a packet to one node (-1: any free worker) ... */
int32_t zarn_start_send_(const int32_t *node);
void zarn_net_send_(const void *first, const int32_t *count, const int32_t *skip, const int32_t *size);
void zarn_stop_send_(void);
/* ... and the next packet from one node (-1: from any node). */
void zarn_start_receive_(const int32_t *node);
void zarn_net_receive_(void *first, const int32_t *count, const int32_t *skip, const int32_t *size);
void zarn_stop_receive_(void);

/* One packet from `root` to the nodes first to last. */
int32_t zarn_init_broadcast_(const int32_t *root, const int32_t *first, const int32_t *last);
void zarn_broadcast_(void *first, const int32_t *count, const int32_t *skip, const int32_t *size);
void zarn_stop_broadcast_(void);

double zarn_clock_(void);
int32_t zarn_get_cur_wrk_(void);

ZARN_NORETURN void zarn_exit_(void);
ZARN_NORETURN void zarn_stop_(const int32_t *code);

#ifdef __cplusplus
}
#endif

#endif
