/* The thin layer under the runtime library that moves messages between
   the nodes of a job: transport_mpi.c over MPI, transport_pvm.c over PVM 3.
   Each libZARN.a holds runtime.c, packet.c and one of the two. */
#ifndef ZARN_TRANSPORT_H
#define ZARN_TRANSPORT_H

#include <stddef.h>

#include "packet.h"
#include "zarn_runtime.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Kinds of messages; the message layers use them as tags. */
enum zarn_message_kind {
    ZARN_MSG_PACKET = 1,     /* a point-to-point packet */
    ZARN_MSG_SEGMENT = 2,    /* a large item of a packet (inside the transport only) */
    ZARN_MSG_BROADCAST = 3,  /* a broadcast packet */
    ZARN_MSG_END = 4,        /* a node ends normally; the master's answer lets it go */
    ZARN_MSG_EXITED = 5,     /* the message layer saw node `source` end */
    ZARN_MSG_ABORT = 6,      /* a worker ends the whole job: the master does it, with its status */
    ZARN_MSG_TREE = 8,       /* a broadcast its receiver passes on down the tree (runtime.c) */
    ZARN_MSG_BROADCAST_SEGMENT = 9  /* a large item of a broadcast (inside the transport only) */
};

/* A message as the layer hands it over; zarn_tr_release gives it back. */
typedef struct zarn_message {
    int kind;
    int source;  /* node number */
    int framed;  /* 1: a sealed message (packet.h); 0: the inline bytes of a packet alone */
    unsigned char *data;
    size_t length;
    size_t capacity;  /* of data, for the layer's reuse */
    struct zarn_message *next;
} zarn_message;

/* Joins the job (model 1 DYNAMIC, 0 FLOW; worker_program as zarn_setup)
   and tells this node's number and the number of nodes. */
void zarn_tr_setup(int dynamic, int worker_program, int *node, int *nodes);

/* Whether every node of the job runs on this node's host. */
int zarn_tr_one_host(void);

/* Items of at least this many bytes travel as segments; 0: none does. */
size_t zarn_tr_segment_threshold(void);

/* Sends a packet, not sealed: the layer seals it when it sends it framed.
   It may swap the packet's byte buffer for another; it returns once the
   packet's segment bytes are no longer needed, and never waits for a node
   that does not receive. */
void zarn_tr_send(int node, int kind, zarn_outgoing *packet);

/* Sends one packet, not sealed, to several nodes.  A broadcast (kind
   ZARN_MSG_BROADCAST) may hold segments, which go to every node from the
   packet's segment bytes: it then returns, as zarn_tr_send does, once those
   are no longer needed.  A packet its receivers pass on has no segments. */
void zarn_tr_send_many(const int *nodes, int count, int kind, zarn_outgoing *packet);

/* Sends a message received whole (zarn_tr_complete) on, as it came, to
   several nodes; returns once its bytes are no longer needed. */
void zarn_tr_forward(const int *nodes, int count, int kind, const zarn_message *message);

/* The next message of any kind but ZARN_MSG_SEGMENT from any node, waiting
   for it; zarn_tr_poll does not wait and answers NULL when none is there. */
zarn_message *zarn_tr_receive(void);
zarn_message *zarn_tr_poll(void);

/* A long packet or broadcast may arrive in two parts: this gathers the
   rest.  It is called on the packets of one node in the order they
   arrived, and on its broadcasts in the order they arrived, before they
   are read or dropped. */
void zarn_tr_complete(zarn_message *packet);

/* Gives a message back to the layer once it is read or dropped. */
void zarn_tr_release(zarn_message *message);

/* Where the reader of a packet from `source` gets its segments, and the
   reader of a broadcast from `source` (kind ZARN_MSG_BROADCAST) its own. */
zarn_segment_source zarn_tr_segments(int source);
zarn_segment_source zarn_tr_broadcast_segments(int source);

/* Waits until every message sent has left this node's hands. */
void zarn_tr_flush(void);

/* Leaves the message layer after a normal end. */
void zarn_tr_finish(void);

/* Ends the whole job with `status`. */
ZARN_NORETURN void zarn_tr_abort(int status);

/* Provided by the runtime for the transports: reports a fault of this node
   on stderr and ends the whole job. */
ZARN_NORETURN void zarn_fatal(const char *format, ...) __attribute__((format(printf, 1, 2)));

#ifdef __cplusplus
}
#endif

#endif
