/* The message layer of libZARN.a over MPI, on two communicators of its own:
   - "packets" carries packets of up to 16 KiB (a longer one sends its first
     16 KiB there) and END messages.  One receive is always posted on it, so
     a packet lands in place without a probe and an extra copy;
   - "bulk" carries the rest of a long packet and its segments (tag SEGMENT,
     in the order they were sent, per node) and broadcasts.
   Sends are non-blocking, from buffers the layer keeps until they are
   delivered.  Segments go straight from the program's memory, and are
   received straight into it.  While a node waits for its segments to
   leave, or for a message, it takes what arrives off the wire and keeps
   it, so two nodes never wait for each other; segments only after a
   while, since one taken early costs a copy its reader would not make. */
#define _POSIX_C_SOURCE 200809L

#include <limits.h>
#include <mpi.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "transport.h"

enum {
    kChunk = 16 * 1024,              /* the longest message on "packets" */
    kSegmentThreshold = 32 * 1024,   /* items from this size on travel as segments */
    kPoolKeep = 8,                   /* spare buffers kept for the next packets */
    kPoolLargest = 4 * 1024 * 1024,  /* larger spare buffers go back to the system */
    kSpinsPerBulkLook = 64,          /* polls of "packets" for one look at "bulk" */
    kPatienceMicroseconds = 20000,   /* a wait before segments are taken early ... */
    kPatienceBytesPerMicrosecond = 100, /* ... and longer for long sends of one's own */
};

/* A packet's bytes while sends of them are in flight. */
typedef struct shared_buffer {
    zarn_bytes bytes;
    int references;
} shared_buffer;

/* A message of "bulk" taken off the wire before its reader asked for it. */
typedef struct drained_segment {
    unsigned char *data;
    uint64_t length;
    struct drained_segment *next;
} drained_segment;

static struct {
    MPI_Comm packets, bulk;
    int joined;
    int we_initialized;
    int node, nodes;

    MPI_Request *requests;  /* sends in flight, with the buffers they read */
    shared_buffer **owners;
    int pending, pending_capacity;
    shared_buffer *pool[kPoolKeep];
    int pool_count;

    MPI_Request posted;           /* the receive always posted on "packets" */
    zarn_message *posted_message; /* the message it fills */
    zarn_message *spare_messages; /* chunk-sized messages to post next */

    zarn_message *inbox_head, *inbox_tail;           /* taken off the wire, not handed over */
    drained_segment **drained_head, **drained_tail;  /* per node */
} T = {.posted = MPI_REQUEST_NULL};

static void *allocate(size_t bytes) {
    void *p = malloc(bytes ? bytes : 1);
    if (!p) zarn_fatal("out of memory for %zu bytes", bytes);
    return p;
}

/* A datatype and count for `length` contiguous bytes, of any length. */
static void byte_type(uint64_t length, MPI_Datatype *type, int *count) {
    if (length <= INT_MAX) {
        *type = MPI_BYTE;
        *count = (int)length;
        return;
    }
    const uint64_t block = (uint64_t)1 << 30;
    MPI_Datatype blocks;
    MPI_Type_contiguous((int)block, MPI_BYTE, &blocks);
    int lengths[2] = {(int)(length / block), (int)(length % block)};
    MPI_Aint displacements[2] = {0, (MPI_Aint)(length / block * block)};
    MPI_Datatype types[2] = {blocks, MPI_BYTE};
    MPI_Type_create_struct(lengths[1] ? 2 : 1, lengths, displacements, types, type);
    MPI_Type_commit(type);
    MPI_Type_free(&blocks);
    *count = 1;
}

/* A datatype and count for `count` elements of `size` bytes, element k at
   first + k * stride (stride above 0). */
static void element_type(int64_t count, int64_t size, int64_t stride, MPI_Datatype *type, int *n) {
    if (stride == size) {
        byte_type((uint64_t)(count * size), type, n);
        return;
    }
    MPI_Datatype element;
    MPI_Type_contiguous((int)size, MPI_BYTE, &element);
    MPI_Type_create_hvector((int)count, 1, (MPI_Aint)stride, element, type);
    MPI_Type_commit(type);
    MPI_Type_free(&element);
    *n = 1;
}

static void free_type(MPI_Datatype *type) {
    if (*type != MPI_BYTE) MPI_Type_free(type);
}

static uint64_t get_u64(const unsigned char *p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

/* ---- sends in flight ---- */

static shared_buffer *pool_take(void) {
    if (T.pool_count > 0) return T.pool[--T.pool_count];
    shared_buffer *owner = allocate(sizeof *owner);
    memset(owner, 0, sizeof *owner);
    return owner;
}

static void release_owner(shared_buffer *owner) {
    if (--owner->references > 0) return;
    owner->bytes.length = 0;
    if (T.pool_count < kPoolKeep && owner->bytes.capacity <= kPoolLargest) {
        T.pool[T.pool_count++] = owner;
        return;
    }
    zarn_bytes_free(&owner->bytes);
    free(owner);
}

/* Takes the bytes of `packet`, which gets an empty buffer in exchange. */
static shared_buffer *take_bytes(zarn_outgoing *packet, int references) {
    shared_buffer *owner = pool_take();
    zarn_bytes spare = owner->bytes;
    owner->bytes = packet->bytes;
    owner->references = references;
    packet->bytes = spare;
    return owner;
}

static void progress(void) {
    if (T.pending == 0) return;
    int done_count = 0;
    int *done = allocate(sizeof(int) * (size_t)T.pending);
    MPI_Testsome(T.pending, T.requests, &done_count, done, MPI_STATUSES_IGNORE);
    free(done);
    if (done_count == MPI_UNDEFINED || done_count == 0) return;
    int kept = 0;
    for (int i = 0; i < T.pending; ++i) {
        if (T.requests[i] == MPI_REQUEST_NULL) {
            release_owner(T.owners[i]);
            continue;
        }
        T.requests[kept] = T.requests[i];
        T.owners[kept] = T.owners[i];
        kept++;
    }
    T.pending = kept;
}

/* Sends `length` bytes of the owner's buffer from `offset`. */
static void post(int node, MPI_Comm comm, int tag, shared_buffer *owner, size_t offset, size_t length) {
    MPI_Datatype type;
    int count;
    byte_type(length, &type, &count);
    MPI_Request request;
    MPI_Isend(owner->bytes.data + offset, count, type, node, tag, comm, &request);
    free_type(&type);
    int done = 0;
    MPI_Test(&request, &done, MPI_STATUS_IGNORE);
    if (done) {
        release_owner(owner);
        return;
    }
    if (T.pending == T.pending_capacity) {
        int capacity = T.pending_capacity ? T.pending_capacity * 2 : 16;
        MPI_Request *requests = realloc(T.requests, sizeof *requests * (size_t)capacity);
        if (requests) T.requests = requests;
        shared_buffer **owners = realloc(T.owners, sizeof *owners * (size_t)capacity);
        if (owners) T.owners = owners;
        if (!requests || !owners) zarn_fatal("out of memory for the sends in flight");
        T.pending_capacity = capacity;
    }
    T.requests[T.pending] = request;
    T.owners[T.pending] = owner;
    T.pending++;
}

/* ---- messages taken off the wire ---- */

static zarn_message *new_message(size_t capacity) {
    zarn_message *m = allocate(sizeof *m);
    memset(m, 0, sizeof *m);
    m->data = allocate(capacity);
    m->capacity = capacity;
    return m;
}

/* Posts the receive of "packets" unless it is posted.  Posting is left to
   the moment a node looks for messages, not done the moment one arrives,
   so that it does not delay the answer a node may send at once. */
static void post_receive(void) {
    if (T.posted != MPI_REQUEST_NULL) return;
    zarn_message *m = T.spare_messages;
    if (m) T.spare_messages = m->next;
    else m = new_message(kChunk);
    m->next = NULL;
    T.posted_message = m;
    MPI_Irecv(m->data, kChunk, MPI_BYTE, MPI_ANY_SOURCE, MPI_ANY_TAG, T.packets, &T.posted);
}

/* The message of "packets" that has arrived, if one has. */
static zarn_message *take_posted(void) {
    post_receive();
    int done = 0;
    MPI_Status status;
    MPI_Test(&T.posted, &done, &status);
    if (!done) return NULL;
    zarn_message *m = T.posted_message;
    T.posted_message = NULL;
    int length = 0;
    MPI_Get_count(&status, MPI_BYTE, &length);
    m->kind = status.MPI_TAG;
    m->source = status.MPI_SOURCE;
    m->length = (size_t)length;
    return m;
}

static void keep_segment(int source, unsigned char *data, uint64_t length) {
    drained_segment *d = allocate(sizeof *d);
    *d = (drained_segment){data, length, NULL};
    if (T.drained_tail[source]) T.drained_tail[source]->next = d;
    else T.drained_head[source] = d;
    T.drained_tail[source] = d;
}

static drained_segment *take_drained(int source) {
    drained_segment *d = T.drained_head[source];
    if (!d) return NULL;
    T.drained_head[source] = d->next;
    if (!d->next) T.drained_tail[source] = NULL;
    return d;
}

static double microseconds(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec * 1e6 + (double)now.tv_nsec / 1e3;
}

/* Takes one message of `tag` off "bulk", if one is there: a broadcast is
   handed back, a segment kept for its reader. */
static zarn_message *take_bulk(int tag, int *found) {
    MPI_Message message;
    MPI_Status status;
    *found = 0;
    MPI_Improbe(MPI_ANY_SOURCE, tag, T.bulk, found, &message, &status);
    if (!*found) return NULL;
    MPI_Count length = 0;
    MPI_Get_elements_x(&status, MPI_BYTE, &length);
    zarn_message *m = new_message((size_t)length);
    MPI_Datatype type;
    int count;
    byte_type((uint64_t)length, &type, &count);
    MPI_Mrecv(m->data, count, type, &message, MPI_STATUS_IGNORE);
    free_type(&type);
    if (status.MPI_TAG == ZARN_MSG_SEGMENT) {
        keep_segment(status.MPI_SOURCE, m->data, (uint64_t)length);
        free(m);
        return NULL;
    }
    m->kind = status.MPI_TAG;
    m->source = status.MPI_SOURCE;
    m->length = (size_t)length;
    return m;
}

static void inbox_add(zarn_message *m) {
    m->next = NULL;
    if (T.inbox_tail) T.inbox_tail->next = m;
    else T.inbox_head = m;
    T.inbox_tail = m;
}

static zarn_message *inbox_take(void) {
    zarn_message *m = T.inbox_head;
    if (!m) return NULL;
    T.inbox_head = m->next;
    if (!m->next) T.inbox_tail = NULL;
    m->next = NULL;
    return m;
}

/* Takes what has arrived off the wire into the inbox, and with
   `segments_too` the segments into their queues; answers whether anything
   had arrived. */
static int drain(int segments_too) {
    int any = 0, found = 0;
    zarn_message *m;
    while ((m = take_posted()) != NULL) {
        inbox_add(m);
        any = 1;
    }
    do {
        if ((m = take_bulk(ZARN_MSG_BROADCAST, &found)) != NULL) inbox_add(m);
        any |= found;
    } while (found);
    while (segments_too) {
        take_bulk(ZARN_MSG_SEGMENT, &found);
        if (!found) break;
        any = 1;
    }
    return any;
}

/* Waits until `count` sends of `bytes` in all complete, taking arriving
   messages meanwhile.  Waiting nodes poll the message layer, which gives
   the processor up between polls when the MPI is told to (Open MPI does
   on an oversubscribed host). */
static void wait_draining(int count, MPI_Request *requests, uint64_t bytes) {
    const double patience = kPatienceMicroseconds + (double)bytes / kPatienceBytesPerMicrosecond;
    const double start = microseconds();
    int segments_too = 0;
    for (int spins = 1;; ++spins) {
        int done = 0;
        MPI_Testall(count, requests, &done, MPI_STATUSES_IGNORE);
        if (done) return;
        if (!segments_too && spins % kSpinsPerBulkLook == 0) segments_too = microseconds() - start > patience;
        drain(segments_too);
    }
}

/* ---- the interface of transport.h ---- */

void zarn_tr_setup(int dynamic, int worker_program, int *node, int *nodes) {
    (void)dynamic;
    (void)worker_program;
    int initialized = 0;
    MPI_Initialized(&initialized);
    if (!initialized) {
        MPI_Init(NULL, NULL);
        T.we_initialized = 1;
    }
    MPI_Comm_dup(MPI_COMM_WORLD, &T.packets);
    MPI_Comm_dup(MPI_COMM_WORLD, &T.bulk);
    T.joined = 1;
    MPI_Comm_rank(T.packets, &T.node);
    MPI_Comm_size(T.packets, &T.nodes);
    T.drained_head = calloc((size_t)T.nodes, sizeof *T.drained_head);
    T.drained_tail = calloc((size_t)T.nodes, sizeof *T.drained_tail);
    if (!T.drained_head || !T.drained_tail) zarn_fatal("out of memory at start-up");
    post_receive();
    *node = T.node;
    *nodes = T.nodes;
}

size_t zarn_tr_segment_threshold(void) { return kSegmentThreshold; }

void zarn_tr_send(int node, int kind, zarn_outgoing *packet) {
    progress();
    size_t length = packet->bytes.length;
    shared_buffer *owner = take_bytes(packet, length > kChunk ? 2 : 1);
    if (length > kChunk) {
        post(node, T.packets, kind, owner, 0, kChunk);
        post(node, T.bulk, ZARN_MSG_SEGMENT, owner, kChunk, length - kChunk);
    } else {
        post(node, T.packets, kind, owner, 0, length);
    }
    if (packet->segment_count == 0) return;
    int count = (int)packet->segment_count;
    MPI_Request *requests = allocate(sizeof *requests * (size_t)count);
    uint64_t bytes = 0;
    for (int i = 0; i < count; ++i) {
        const zarn_segment_out *s = &packet->segments[i];
        MPI_Datatype type;
        int n;
        element_type(s->count, s->size, s->stride, &type, &n);
        MPI_Isend(s->first, n, type, node, ZARN_MSG_SEGMENT, T.bulk, &requests[i]);
        free_type(&type);
        bytes += (uint64_t)(s->count * s->size);
    }
    wait_draining(count, requests, bytes);
    free(requests);
}

void zarn_tr_send_many(const int *nodes, int count, int kind, zarn_outgoing *packet) {
    progress();
    size_t length = packet->bytes.length;
    shared_buffer *owner = take_bytes(packet, count);
    for (int i = 0; i < count; ++i) post(nodes[i], T.bulk, kind, owner, 0, length);
}

zarn_message *zarn_tr_receive(void) {
    progress();
    zarn_message *m = inbox_take();
    if (m) return m;
    double start = 0;
    for (int spins = 1;; ++spins) {
        if ((m = take_posted()) != NULL) return m;
        if (spins % kSpinsPerBulkLook == 0) {
            int found = 0;
            if ((m = take_bulk(ZARN_MSG_BROADCAST, &found)) != NULL) return m;
            if (start == 0) start = microseconds();
            if (microseconds() - start > kPatienceMicroseconds) {
                take_bulk(ZARN_MSG_SEGMENT, &found);
            }
        }
    }
}

zarn_message *zarn_tr_poll(void) {
    progress();
    drain(1);
    return inbox_take();
}

/* Receives the next message of tag SEGMENT from `source` on "bulk" into
   `length` bytes at `data`. */
static int receive_bulk(int source, unsigned char *data, uint64_t length) {
    MPI_Datatype type;
    int n;
    byte_type(length, &type, &n);
    MPI_Status status;
    MPI_Recv(data, n, type, source, ZARN_MSG_SEGMENT, T.bulk, &status);
    free_type(&type);
    MPI_Count received = 0;
    MPI_Get_elements_x(&status, MPI_BYTE, &received);
    return (uint64_t)received == length ? 0 : -1;
}

void zarn_tr_complete(zarn_message *packet) {
    if (packet->length != kChunk) return;  /* only a first part fills the posted receive */
    uint64_t length = get_u64(packet->data);
    if (length <= packet->length || length > SIZE_MAX) return;  /* whole, or damaged: the reader says so */
    unsigned char *whole = allocate((size_t)length);
    memcpy(whole, packet->data, packet->length);
    uint64_t rest = length - packet->length;
    int fits;
    drained_segment *d = take_drained(packet->source);
    if (d) {
        fits = d->length == rest;
        if (fits) memcpy(whole + packet->length, d->data, (size_t)rest);
        free(d->data);
        free(d);
    } else {
        fits = receive_bulk(packet->source, whole + packet->length, rest) == 0;
    }
    if (!fits) zarn_fatal("the rest of a packet from node %d does not fit it", packet->source);
    free(packet->data);
    packet->data = whole;
    packet->length = packet->capacity = (size_t)length;
}

void zarn_tr_release(zarn_message *message) {
    if (message->capacity == kChunk) {
        message->next = T.spare_messages;
        T.spare_messages = message;
        return;
    }
    free(message->data);
    free(message);
}

static int segment_direct(void *context, int source, void *first, int64_t count, int64_t size, int64_t stride) {
    (void)context;
    drained_segment *d = take_drained(source);
    if (d) {
        int fits = d->length == (uint64_t)(count * size);
        for (int64_t k = 0; fits && k < count; ++k)
            memcpy((unsigned char *)first + (ptrdiff_t)(k * stride), d->data + k * size, (size_t)size);
        free(d->data);
        free(d);
        return fits ? 0 : -1;
    }
    MPI_Datatype type;
    int n;
    element_type(count, size, stride, &type, &n);
    MPI_Status status;
    MPI_Recv(first, n, type, source, ZARN_MSG_SEGMENT, T.bulk, &status);
    free_type(&type);
    MPI_Count received = 0;
    MPI_Get_elements_x(&status, MPI_BYTE, &received);
    return received == count * size ? 0 : -1;
}

static int segment_fetch(void *context, int source, uint64_t length, unsigned char **data) {
    (void)context;
    drained_segment *d = take_drained(source);
    if (d) {
        *data = d->data;
        int fits = d->length == length;
        free(d);
        return fits ? 0 : -1;
    }
    *data = allocate((size_t)length);
    return receive_bulk(source, *data, length);
}

zarn_segment_source zarn_tr_segments(int source) {
    return (zarn_segment_source){NULL, source, segment_direct, segment_fetch};
}

void zarn_tr_flush(void) {
    const double start = microseconds();
    while (T.pending > 0) {
        progress();
        if (T.pending > 0) drain(microseconds() - start > kPatienceMicroseconds);
    }
}

void zarn_tr_finish(void) {
    zarn_tr_flush();
    if (T.posted != MPI_REQUEST_NULL) {
        MPI_Cancel(&T.posted);
        MPI_Wait(&T.posted, MPI_STATUS_IGNORE);
    }
    MPI_Comm_free(&T.packets);
    MPI_Comm_free(&T.bulk);
    T.joined = 0;
    if (T.we_initialized) MPI_Finalize();
}

void zarn_tr_abort(int status) {
    if (T.joined) MPI_Abort(MPI_COMM_WORLD, status);
    _exit(status);
}
