/* The message layer of libZARN.a over MPI, on two communicators of its own:
   - "packets" carries every message of up to 16 KiB and the first 16 KiB of
     a longer one.  One receive is always posted on it, so a message lands
     in place without a probe and an extra copy, and a waiting node waits
     for that receive alone.  A packet
     without segments that fits goes bare, its bytes alone (the tag is the
     kind of message); any other goes framed (packet.h), its tag the kind
     plus kFramed;
   - "bulk" carries the rest of a long packet and a packet's large items
     (tag SEGMENT, in the order they were sent, per node), the rest of a
     long broadcast (tag BROADCAST) and a broadcast's large items (tag
     BROADCAST_SEGMENT).  A node takes them off when it reads the packet or
     broadcast they belong to.
   Sends are non-blocking, from buffers the layer keeps until they are
   delivered, except for large items, which go from the packet's segment
   bytes (packet.h), so a send waits until they have left, and are received
   straight into the program's memory.  A node whose large items are
   not taken for a while sends their receiver a WAKE message on "packets";
   the receiver then takes that node's messages off "bulk" and keeps them,
   so two nodes never wait for each other.
   A waiting node does not hold a processor for long: it tests its requests
   for a while (polling.h: longer where its waits end soon and no other
   process wants its processor), then sleeps between tests, longer the
   longer it has waited (see rest()), so on a machine with more processes
   than processors the nodes that work get them.  A node that sends to a
   sleeping node of its own host rings its doorbell (doorbell.h), which
   wakes it at once. */
#define _POSIX_C_SOURCE 200809L

#include <fcntl.h>
#include <limits.h>
#include <mpi.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "doorbell.h"
#include "memory.h"
#include "polling.h"
#include "transport.h"

enum {
    kChunk = 16 * 1024,              /* the longest message on "packets" */
    kSegmentThreshold = 32 * 1024,   /* items from this size on travel as segments */
    kPoolKeep = 8,                   /* spare buffers kept for the next packets */
    kPoolLargest = 4 * 1024 * 1024,  /* larger spare buffers go back to the system */
    kPatienceMicroseconds = 20000,   /* a wait for one's large items before a WAKE ... */
    kPatienceBytesPerMicrosecond = 100, /* ... longer for long sends */
    kTagWake = 7,                    /* on "packets": take my messages off "bulk" */
    kNapShare = 8,                   /* past its poll window a wait sleeps 1/kNapShare of the time waited, */
    kNapLongest = 1000,              /* ... at most this long (microseconds) */
    kFramed = 16,                    /* added to the tag of a framed message */
    kEagerBytes = 4096,              /* longer messages are finished by their receiver (Open MPI's
                                        shared memory layer), which then rings their sender */
};

/* A packet's bytes while sends of them are in flight. */
typedef struct shared_buffer {
    zarn_bytes bytes;
    int references;
} shared_buffer;

/* A message of "bulk" taken off the wire before its reader asked for it. */
typedef struct drained_message {
    unsigned char *data;
    uint64_t length;
    struct drained_message *next;
} drained_message;

/* Per node and tag of "bulk", the messages taken off early, in order. */
typedef struct drained_queue {
    drained_message *head, *tail;
} drained_queue;

static struct {
    MPI_Comm packets, bulk;
    int joined;
    int we_initialized;
    int node, nodes;

    MPI_Request *requests;  /* sends in flight, with their buffers and receivers */
    shared_buffer **owners;
    int *receivers;
    int *completed;         /* room for MPI_Testsome's answer */
    int pending, pending_capacity;
    shared_buffer *pool[kPoolKeep];
    int pool_count;

    MPI_Request posted;            /* the receive posted on "packets" */
    zarn_message *posted_message;  /* the message it fills */
    zarn_message *spare_messages;  /* chunk-sized messages to post next */

    zarn_message *inbox_head, *inbox_tail;  /* taken off the wire, not handed over */
    MPI_Win bell_window;     /* the doorbells of this host's nodes */
    zarn_doorbell **bell_of; /* per node: its doorbell, NULL for a node of another host */
    zarn_doorbell *bell;     /* this node's; NULL without doorbells */
    drained_queue *segments, *broadcasts, *broadcast_segments;  /* per node */

    double poll_window;      /* how long the next wait tests before it sleeps (polling.h) */
    int processor_each;      /* this host has a processor for each node of the job on it */
    int schedstat;           /* /proc/self/schedstat, -1 where there is none */
    double sampled_at;       /* when this node's wait for a processor was last read, ... */
    double run_delay;        /* ... what it was then, */
    double slices;           /* ... the times it had run, */
    double contention;       /* the share of its time it waits for a processor (polling.h) */
    int contended;           /* ... more than an idle machine's wake-ups make it wait */
} T = {.posted = MPI_REQUEST_NULL, .bell_window = MPI_WIN_NULL, .poll_window = ZARN_POLL_SHORTEST, .schedstat = -1,
     .contention = 1, .contended = 1};

static void *allocate(size_t bytes) {
    void *p = malloc(bytes ? bytes : 1);
    if (!p) zarn_fatal("out of memory for %zu bytes", bytes);
    return p;
}

static double microseconds(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec * 1e6 + (double)now.tv_nsec / 1e3;
}

/* How long a node has waited.  MPI implementations wait by polling, which
   keeps a processor busy for as long as the wait lasts: a master waiting
   for its workers' results, or workers waiting for the next level, would
   take processors from the nodes that compute. */
typedef struct waiting {
    double since;   /* 0 before the first unanswered test */
    double window;  /* how long this wait tests before it sleeps; 0 until it has tested ZARN_POLL_SHORTEST */
    int armed;      /* this node's doorbell is armed for this wait */
    uint32_t rung;  /* the count of its rings to sleep on */
} waiting;

/* Whether this node may poll past ZARN_POLL_SHORTEST now: every node of
   the job on this host has a processor, and this node has hardly waited
   for its own lately (the kernel's account of its time on a run queue,
   read at most every ZARN_CONTENTION_SPAN; polling.h).  Where the kernel
   gives no such account, it never does. */
static int polls_longer(double now) {
    if (!T.processor_each || T.schedstat < 0) return 0;
    if (now - T.sampled_at < ZARN_CONTENTION_SPAN) return !T.contended;
    char text[128];
    ssize_t length = pread(T.schedstat, text, sizeof text - 1, 0);
    double delay, slices;
    if (length <= 0 || (text[length] = 0, zarn_schedstat_read(text, &delay, &slices) != 0)) {
        close(T.schedstat);
        T.schedstat = -1;
        return 0;
    }
    if (T.sampled_at != 0)
        T.contention = zarn_contention_after(T.contention, delay - T.run_delay, slices - T.slices, now - T.sampled_at);
    T.contended = zarn_processor_contended(T.contention);
    T.sampled_at = now;
    T.run_delay = delay;
    T.slices = slices;
    return !T.contended;
}

/* Called after each test that found nothing: at first returns at once, so a
   short wait costs no latency, and a message whose transfer needs both
   nodes to make progress (a long one, in pieces) flows at full speed once
   it has begun; past the wait's poll window (polling.h) it sleeps a share
   of the time waited so far, so a wait ends at most about 1/kNapShare (and
   never more than kNapLongest) later than its message arrived.  With a
   doorbell the node sleeps on it for as long: a sender of this host rings
   it awake at once, and the nap stays the wake-up of messages that ring
   nothing.  The caller ends every wait with rested(). */
static void rest(waiting *w) {
    double now = microseconds();
    if (w->since == 0) {
        w->since = now;
        return;
    }
    double waited = now - w->since;
    if (waited < ZARN_POLL_SHORTEST) return;
    if (w->window == 0) w->window = polls_longer(now) ? T.poll_window : ZARN_POLL_SHORTEST;
    if (waited < w->window) return;
    double nap = waited / kNapShare;
    if (nap > kNapLongest) nap = kNapLongest;
    if (T.bell) {
        if (!w->armed) {
            /* One more test before the first sleep: a message sent before
               the bell was armed rang nothing. */
            w->rung = zarn_bell_arm(T.bell);
            w->armed = 1;
            return;
        }
        w->rung = zarn_bell_sleep(T.bell, w->rung, nap);
        return;
    }
    struct timespec pause = {0, (long)(nap * 1000)};
    nanosleep(&pause, NULL);
}

static void rested(waiting *w) {
    if (w->armed) zarn_bell_disarm(T.bell);
    w->armed = 0;
    if (w->since != 0) T.poll_window = zarn_poll_window_after(T.poll_window, microseconds() - w->since);
    w->since = 0;
    w->window = 0;
}

/* Wakes `node` if it sleeps waiting for what this node has just sent it or
   finished taking from it. */
static void ring(int node) {
    if (T.bell_of && node >= 0 && node < T.nodes && T.bell_of[node] && node != T.node) zarn_bell_ring(T.bell_of[node]);
}

/* MPI_Wait without holding a processor. */
static void wait_resting(MPI_Request *request, MPI_Status *status) {
    waiting w = {0};
    for (;;) {
        int done = 0;
        MPI_Test(request, &done, status);
        if (done) break;
        rest(&w);
    }
    rested(&w);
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
    if (!owner || --owner->references > 0) return;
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
    MPI_Testsome(T.pending, T.requests, &done_count, T.completed, MPI_STATUSES_IGNORE);
    if (done_count == MPI_UNDEFINED || done_count == 0) return;
    int kept = 0;
    for (int i = 0; i < T.pending; ++i) {
        if (T.requests[i] == MPI_REQUEST_NULL) {
            release_owner(T.owners[i]);
            continue;
        }
        T.requests[kept] = T.requests[i];
        T.owners[kept] = T.owners[i];
        T.receivers[kept] = T.receivers[i];
        kept++;
    }
    T.pending = kept;
}

/* Sends `length` bytes at `data` (of `owner`, released once sent, if any). */
static void post(int node, MPI_Comm comm, int tag, shared_buffer *owner, const unsigned char *data, size_t length) {
    MPI_Datatype type;
    int count;
    byte_type(length, &type, &count);
    MPI_Request request;
    MPI_Isend(data, count, type, node, tag, comm, &request);
    free_type(&type);
    ring(node);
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
        int *receivers = realloc(T.receivers, sizeof *receivers * (size_t)capacity);
        if (receivers) T.receivers = receivers;
        int *completed = realloc(T.completed, sizeof *completed * (size_t)capacity);
        if (completed) T.completed = completed;
        if (!requests || !owners || !receivers || !completed) zarn_fatal("out of memory for the sends in flight");
        T.pending_capacity = capacity;
    }
    T.requests[T.pending] = request;
    T.owners[T.pending] = owner;
    T.receivers[T.pending] = node;
    T.pending++;
}

static const unsigned char nothing = 0;

/* Whether a packet goes bare; then `data` and `length` give its bytes. */
static int bare(const zarn_outgoing *packet, const unsigned char **data, size_t *length) {
    *data = zarn_out_inline(packet, length);
    if (!*data) *data = &nothing;
    return packet->segment_count == 0 && *length <= kChunk;
}

/* Seals a packet to send it framed. */
static void seal(zarn_outgoing *packet) {
    zarn_packet_status status = zarn_out_seal(packet);
    if (status != ZARN_PACKET_OK) zarn_fatal("sealing a packet: %s", zarn_packet_status_text(status));
}

/* The rest of a long broadcast travels on "bulk" under one tag, whichever
   kind its first part has. */
static int is_broadcast(int kind) { return kind == ZARN_MSG_BROADCAST || kind == ZARN_MSG_TREE; }

/* Sends a framed message of kind `kind`: all of it on "packets", or its
   first part there and the rest on "bulk".  The owner has one reference
   per part. */
static void post_framed(int node, int kind, shared_buffer *owner) {
    const size_t length = owner->bytes.length;
    if (length <= kChunk) {
        post(node, T.packets, kind + kFramed, owner, owner->bytes.data, length);
        return;
    }
    post(node, T.packets, kind + kFramed, owner, owner->bytes.data, kChunk);
    post(node, T.bulk, is_broadcast(kind) ? ZARN_MSG_BROADCAST : ZARN_MSG_SEGMENT, owner,
         owner->bytes.data + kChunk, length - kChunk);
}

static int parts(size_t length) { return length > kChunk ? 2 : 1; }

static void send_wake(int node) { post(node, T.packets, kTagWake, NULL, &nothing, 0); }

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

static zarn_message *posted_arrived(const MPI_Status *status) {
    zarn_message *m = T.posted_message;
    T.posted_message = NULL;
    int length = 0;
    MPI_Get_count(status, MPI_BYTE, &length);
    m->framed = status->MPI_TAG >= kFramed;
    m->kind = m->framed ? status->MPI_TAG - kFramed : status->MPI_TAG;
    m->source = status->MPI_SOURCE;
    m->length = (size_t)length;
    if (m->length > kEagerBytes) ring(m->source);
    return m;
}

/* The message of "packets" that has arrived, if one has; with `wait`, the
   next one that arrives. */
static zarn_message *take_posted(int wait) {
    post_receive();
    MPI_Status status;
    if (wait) {
        wait_resting(&T.posted, &status);
    } else {
        int done = 0;
        MPI_Test(&T.posted, &done, &status);
        if (!done) return NULL;
    }
    return posted_arrived(&status);
}

static void queue_add(drained_queue *queue, unsigned char *data, uint64_t length) {
    drained_message *d = allocate(sizeof *d);
    *d = (drained_message){data, length, NULL};
    if (queue->tail) queue->tail->next = d;
    else queue->head = d;
    queue->tail = d;
}

static drained_message *queue_take(drained_queue *queue) {
    drained_message *d = queue->head;
    if (!d) return NULL;
    queue->head = d->next;
    if (!d->next) queue->tail = NULL;
    return d;
}

/* Where the messages of `tag` on "bulk" from `source` wait once taken off
   the wire early. */
static drained_queue *drained_of(int tag, int source) {
    if (tag == ZARN_MSG_BROADCAST) return &T.broadcasts[source];
    if (tag == ZARN_MSG_BROADCAST_SEGMENT) return &T.broadcast_segments[source];
    return &T.segments[source];
}

/* Takes the messages of `source` that are on "bulk" off the wire and keeps
   them for their readers, so that the node can finish its sends. */
static void drain_bulk(int source) {
    for (;;) {
        int found = 0;
        MPI_Message message;
        MPI_Status status;
        MPI_Improbe(source, MPI_ANY_TAG, T.bulk, &found, &message, &status);
        if (!found) return;
        MPI_Count length = 0;
        MPI_Get_elements_x(&status, MPI_BYTE, &length);
        unsigned char *data = allocate((size_t)length);
        MPI_Datatype type;
        int count;
        byte_type((uint64_t)length, &type, &count);
        MPI_Mrecv(data, count, type, &message, MPI_STATUS_IGNORE);
        free_type(&type);
        ring(source);
        queue_add(drained_of(status.MPI_TAG, source), data, (uint64_t)length);
    }
}

/* Handles a WAKE; answers whether the message was one. */
static int woken(zarn_message *m) {
    if (m->kind != kTagWake) return 0;
    if (m->source >= 0 && m->source < T.nodes) drain_bulk(m->source);
    zarn_tr_release(m);
    return 1;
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

/* Takes what has arrived on "packets" into the inbox. */
static void drain_packets(void) {
    zarn_message *m;
    while ((m = take_posted(0)) != NULL)
        if (!woken(m)) inbox_add(m);
}

/* Waits until `count` sends to `node` of `bytes` in all complete, taking
   arriving messages meanwhile, and waking the receiver now and then. */
static void wait_draining(int node, int count, MPI_Request *requests, uint64_t bytes) {
    const double patience = kPatienceMicroseconds + (double)bytes / kPatienceBytesPerMicrosecond;
    double since = microseconds();
    waiting w = {0};
    for (;;) {
        int done = 0;
        MPI_Testall(count, requests, &done, MPI_STATUSES_IGNORE);
        if (done) break;
        drain_packets();
        if (microseconds() - since > patience) {
            send_wake(node);
            since = microseconds();
        }
        rest(&w);
    }
    rested(&w);
}

/* Gives every node of this host a doorbell in memory they share.  Without
   such memory (an MPI that cannot give it) the nodes nap as they wait, and
   a node of another host never rings. */
static void set_up_doorbells(void) {
    MPI_Comm host;
    if (MPI_Comm_split_type(T.packets, MPI_COMM_TYPE_SHARED, 0, MPI_INFO_NULL, &host) != MPI_SUCCESS) return;
    MPI_Comm_set_errhandler(host, MPI_ERRORS_RETURN);
    int host_size = 0;
    MPI_Comm_size(host, &host_size);
    long processors = sysconf(_SC_NPROCESSORS_ONLN);
    T.processor_each = processors > 0 && host_size <= processors;
    void *mine = NULL;
    if (MPI_Win_allocate_shared(ZARN_BELL_BYTES, 1, MPI_INFO_NULL, host, &mine, &T.bell_window) != MPI_SUCCESS) {
        T.bell_window = MPI_WIN_NULL;
        MPI_Comm_free(&host);
        return;
    }
    T.bell = zarn_bell_init(mine);
    T.bell_of = calloc((size_t)T.nodes, sizeof *T.bell_of);
    if (!T.bell_of) zarn_fatal("out of memory at start-up");
    MPI_Group job_group, host_group;
    MPI_Comm_group(T.packets, &job_group);
    MPI_Comm_group(host, &host_group);
    for (int r = 0; r < host_size; ++r) {
        int node = MPI_UNDEFINED;
        MPI_Group_translate_ranks(host_group, 1, &r, job_group, &node);
        MPI_Aint size = 0;
        int unit = 0;
        void *bell = NULL;
        if (node == MPI_UNDEFINED || MPI_Win_shared_query(T.bell_window, r, &size, &unit, &bell) != MPI_SUCCESS ||
            size < ZARN_BELL_BYTES)
            continue;
        T.bell_of[node] = bell;
    }
    MPI_Group_free(&job_group);
    MPI_Group_free(&host_group);
    /* No node rings another before that one has set its bell up. */
    MPI_Barrier(host);
    MPI_Comm_free(&host);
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
    T.segments = calloc((size_t)T.nodes, sizeof *T.segments);
    T.broadcasts = calloc((size_t)T.nodes, sizeof *T.broadcasts);
    T.broadcast_segments = calloc((size_t)T.nodes, sizeof *T.broadcast_segments);
    if (!T.segments || !T.broadcasts || !T.broadcast_segments) zarn_fatal("out of memory at start-up");
    set_up_doorbells();
    T.schedstat = open("/proc/self/schedstat", O_RDONLY | O_CLOEXEC);
    post_receive();
    *node = T.node;
    *nodes = T.nodes;
}

int zarn_tr_one_host(void) {
    MPI_Comm host;
    int size = 0;
    MPI_Comm_split_type(T.packets, MPI_COMM_TYPE_SHARED, 0, MPI_INFO_NULL, &host);
    MPI_Comm_size(host, &size);
    MPI_Comm_free(&host);
    return size == T.nodes;
}

size_t zarn_tr_segment_threshold(void) { return kSegmentThreshold; }

/* Sends the segments of `packet` to `node` under `tag` on "bulk", from the
   packet's segment bytes, into `requests` (one per segment); answers their
   bytes. */
static uint64_t post_segments(int node, int tag, const zarn_outgoing *packet, MPI_Request *requests) {
    uint64_t bytes = 0;
    for (size_t i = 0; i < packet->segment_count; ++i) {
        const uint64_t length = packet->segments[i].length;
        MPI_Datatype type;
        int n;
        byte_type(length, &type, &n);
        MPI_Isend(zarn_out_segment(packet, i), n, type, node, tag, T.bulk, &requests[i]);
        free_type(&type);
        ring(node);
        bytes += length;
    }
    return bytes;
}

/* Once a packet's segments have left: its segment bytes are kept for the
   next packet unless they are larger than a spare buffer may be, so that
   one large send does not hold its copy for the rest of the run. */
static void segments_sent(zarn_outgoing *packet) {
    if (packet->segment_bytes.capacity > kPoolLargest) zarn_bytes_free(&packet->segment_bytes);
}

void zarn_tr_send(int node, int kind, zarn_outgoing *packet) {
    progress();
    const unsigned char *data;
    size_t length;
    if (bare(packet, &data, &length)) {
        post(node, T.packets, kind, take_bytes(packet, 1), data, length);
        return;
    }
    seal(packet);
    post_framed(node, kind, take_bytes(packet, parts(packet->bytes.length)));
    int count = (int)packet->segment_count;
    MPI_Request *requests = allocate(sizeof *requests * (size_t)count);
    uint64_t bytes = post_segments(node, ZARN_MSG_SEGMENT, packet, requests);
    wait_draining(node, count, requests, bytes);
    free(requests);
    segments_sent(packet);
}

void zarn_tr_send_many(const int *nodes, int count, int kind, zarn_outgoing *packet) {
    progress();
    const unsigned char *data;
    size_t length;
    if (bare(packet, &data, &length)) {
        shared_buffer *owner = take_bytes(packet, count);
        for (int i = 0; i < count; ++i) post(nodes[i], T.packets, kind, owner, data, length);
        return;
    }
    seal(packet);
    const int segments = (int)packet->segment_count;
    shared_buffer *owner = take_bytes(packet, count * parts(packet->bytes.length));
    for (int i = 0; i < count; ++i) post_framed(nodes[i], kind, owner);
    if (segments == 0) return;
    if (kind != ZARN_MSG_BROADCAST) zarn_fatal("a packet passed on down a tree holds large items");
    /* Every receiver's copy of the large items is under way before the
       first is waited for: on one host they copy from this memory at once. */
    MPI_Request *requests = allocate(sizeof *requests * (size_t)segments * (size_t)count);
    uint64_t bytes = 0;
    for (int i = 0; i < count; ++i)
        bytes = post_segments(nodes[i], ZARN_MSG_BROADCAST_SEGMENT, packet, requests + (size_t)i * segments);
    for (int i = 0; i < count; ++i) wait_draining(nodes[i], segments, requests + (size_t)i * segments, bytes);
    free(requests);
    segments_sent(packet);
}

void zarn_tr_forward(const int *nodes, int count, int kind, const zarn_message *message) {
    progress();
    const size_t length = message->length;
    const size_t first = length > kChunk ? kChunk : length;
    const int tag = message->framed ? kind + kFramed : kind;
    MPI_Request *requests = allocate(sizeof *requests * (size_t)count * 2);
    int posted = 0;
    for (int i = 0; i < count; ++i) {
        MPI_Isend(message->data, (int)first, MPI_BYTE, nodes[i], tag, T.packets, &requests[posted++]);
        ring(nodes[i]);
        if (length == first) continue;
        MPI_Datatype type;
        int n;
        byte_type((uint64_t)(length - first), &type, &n);
        MPI_Isend(message->data + first, n, type, nodes[i], ZARN_MSG_BROADCAST, T.bulk, &requests[posted++]);
        free_type(&type);
        ring(nodes[i]);
    }
    /* Each receiver gets its copy whole before the next is waited for, so
       one that is slow to take its copy is woken alone. */
    for (int i = 0, at = 0; i < count; ++i) {
        int parts_of = length == first ? 1 : 2;
        wait_draining(nodes[i], parts_of, requests + at, (uint64_t)length);
        at += parts_of;
    }
    free(requests);
}

zarn_message *zarn_tr_receive(void) {
    progress();
    for (;;) {
        zarn_message *m = inbox_take();
        if (!m) m = take_posted(1);
        if (!woken(m)) return m;
    }
}

zarn_message *zarn_tr_poll(void) {
    progress();
    drain_packets();
    return inbox_take();
}

/* Receives the next message of `tag` from `source` on "bulk" into `first`
   as `n` of `type` (freed here), without holding a processor while it
   comes, and wakes the sender, which may sleep until it is taken: 0 when
   exactly `length` bytes came. The rest of a whole message and a segment
   are awaited here alike; drain_bulk takes what has come already. */
static int receive_typed(int source, int tag, void *first, MPI_Datatype type, int n, uint64_t length) {
    MPI_Status status;
    MPI_Request request;
    MPI_Irecv(first, n, type, source, tag, T.bulk, &request);
    free_type(&type);
    wait_resting(&request, &status);
    ring(source);
    MPI_Count received = 0;
    MPI_Get_elements_x(&status, MPI_BYTE, &received);
    return (uint64_t)received == length ? 0 : -1;
}

/* Receives the next message of `tag` from `source` on "bulk", of `length`
   bytes, into `data`. */
static int receive_bulk(int source, int tag, unsigned char *data, uint64_t length) {
    MPI_Datatype type;
    int n;
    byte_type(length, &type, &n);
    return receive_typed(source, tag, data, type, n, length);
}

void zarn_tr_complete(zarn_message *message) {
    if (!message->framed || message->length != kChunk) return;  /* only a first part fills the posted receive */
    uint64_t length = get_u64(message->data);
    if (length <= message->length || length > SIZE_MAX) return;  /* whole, or damaged: the reader says so */
    int tag = is_broadcast(message->kind) ? ZARN_MSG_BROADCAST : ZARN_MSG_SEGMENT;
    drained_queue *queue = drained_of(tag, message->source);
    unsigned char *whole = allocate((size_t)length);
    zarn_advise_buffer(whole, (size_t)length);
    memcpy(whole, message->data, message->length);
    uint64_t rest = length - message->length;
    int fits;
    drained_message *d = queue_take(queue);
    if (d) {
        fits = d->length == rest;
        if (fits) memcpy(whole + message->length, d->data, (size_t)rest);
        free(d->data);
        free(d);
    } else {
        fits = receive_bulk(message->source, tag, whole + message->length, rest) == 0;
    }
    if (!fits) zarn_fatal("the rest of a message from node %d does not fit it", message->source);
    free(message->data);
    message->data = whole;
    message->length = message->capacity = (size_t)length;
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

/* The segment readers; `context` points to the tag of the segments on
   "bulk" (a packet's or a broadcast's). */
static const int kSegmentTag = ZARN_MSG_SEGMENT, kBroadcastSegmentTag = ZARN_MSG_BROADCAST_SEGMENT;

static int segment_direct(void *context, int source, void *first, int64_t count, int64_t size, int64_t stride) {
    const int tag = *(const int *)context;
    drained_message *d = queue_take(drained_of(tag, source));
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
    return receive_typed(source, tag, first, type, n, (uint64_t)(count * size));
}

static int segment_fetch(void *context, int source, uint64_t length, unsigned char **data) {
    const int tag = *(const int *)context;
    drained_message *d = queue_take(drained_of(tag, source));
    if (d) {
        *data = d->data;
        int fits = d->length == length;
        free(d);
        return fits ? 0 : -1;
    }
    *data = allocate((size_t)length);
    return receive_bulk(source, tag, *data, length);
}

zarn_segment_source zarn_tr_segments(int source) {
    return (zarn_segment_source){(void *)&kSegmentTag, source, segment_direct, segment_fetch};
}

zarn_segment_source zarn_tr_broadcast_segments(int source) {
    return (zarn_segment_source){(void *)&kBroadcastSegmentTag, source, segment_direct, segment_fetch};
}

void zarn_tr_flush(void) {
    double since = microseconds();
    waiting w = {0};
    while (T.pending > 0) {
        progress();
        if (T.pending == 0) break;
        drain_packets();
        if (microseconds() - since > kPatienceMicroseconds) {
            for (int i = 0; i < T.pending; ++i) send_wake(T.receivers[i]);
            since = microseconds();
        }
        rest(&w);
    }
    rested(&w);
}

void zarn_tr_finish(void) {
    zarn_tr_flush();
    if (T.posted != MPI_REQUEST_NULL) {
        MPI_Cancel(&T.posted);
        MPI_Wait(&T.posted, MPI_STATUS_IGNORE);
    }
    /* The bells' window is left to MPI_Finalize: freeing it waits for
       every node of the host, and a node that ends early would poll there
       until the last one ends. */
    free(T.bell_of);
    T.bell_of = NULL;
    T.bell = NULL;
    if (T.schedstat >= 0) close(T.schedstat);
    T.schedstat = -1;
    MPI_Comm_free(&T.packets);
    MPI_Comm_free(&T.bulk);
    T.joined = 0;
    if (T.we_initialized) MPI_Finalize();
}

void zarn_tr_abort(int status) {
    if (T.joined) MPI_Abort(MPI_COMM_WORLD, status);
    _exit(status);
}
