/* The routines of libZARN.a that generated Fortran programs call: start-up,
   packets between the master (node 0) and the workers, broadcasts, the
   clock, and the end of a node or of the whole job.  The message layer sits
   below, in transport.h; packets are byte buffers, in packet.h.

   How a job ends:
   - normally: every worker sends END to the master and waits for its answer
     before it leaves, so the master never waits for results a node will not
     send; the master (on the FLOW model after sending the stop packet to
     every worker) answers each END and leaves last;
   - with a non-zero stop code or a fault: the whole job ends at once with a
     non-zero status.  A stopping worker asks the master to end the job
     (ABORT), so that the master first reports the error packet the worker
     may have sent just before; it ends the job itself when the master has
     not done so within a few seconds. */
#define _POSIX_C_SOURCE 200809L

#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "memory.h"
#include "packet.h"
#include "transport.h"
#include "zarn_codes.h"
#include "zarn_runtime.h"

enum {
    kAnyNode = -1,
    kFaultStatus = 2,          /* exit status of a job ended by a fault of the runtime */
    kWorkerGraceSeconds = 5,   /* how long a stopping worker lets the master end the job */
};

enum broadcast_role { kNoBroadcast, kBroadcastRoot, kBroadcastReceiver, kBroadcastBystander };

static struct runtime {
    int ready;
    int dynamic;  /* DYNAMIC model: every node runs the master program */
    int node, nodes;
    size_t threshold;

    int sending, send_to;
    zarn_outgoing out;

    int receiving, receive_from;
    zarn_message *in_message;
    zarn_incoming in;

    enum broadcast_role broadcast;
    int broadcast_by_tree;  /* this node's broadcasts go down a tree, not to every receiver from here */
    int broadcast_root, broadcast_first, broadcast_last;
    zarn_outgoing broadcast_out;
    zarn_message *broadcast_message;
    zarn_incoming broadcast_in;

    unsigned char *busy;   /* per worker: it holds work and owes the master its results */
    uint64_t *taken_at;    /* per worker: when it was last taken, counted in takings */
    uint64_t takings;
    unsigned char *ended;  /* per node: it has ended */
    int ended_count;
    int next_worker;
    int current_worker;
    int stopping;      /* this node is ending normally */
    int end_answered;  /* a stopping worker: the master let it go */

    zarn_message *queue_head, *queue_tail;  /* received, not yet asked for */
    struct timespec clock_origin;
} R = {.node = -1, .next_worker = 1};

/* Fortran output is buffered by the Fortran run-time library; a job that
   ends abnormally would lose what the program printed last. */
extern void _gfortran_flush_i4(int32_t *unit) __attribute__((weak));

static void flush_output(void) {
    if (_gfortran_flush_i4) _gfortran_flush_i4(NULL);
    fflush(NULL);
}

void zarn_fatal(const char *format, ...) {
    flush_output();
    va_list args;
    va_start(args, format);
    fprintf(stderr, "zarn: node %d: ", R.node);
    vfprintf(stderr, format, args);
    fputc('\n', stderr);
    va_end(args);
    fflush(stderr);
    if (R.ready) zarn_tr_abort(kFaultStatus);
    exit(kFaultStatus);
}

static void require_setup(const char *routine) {
    if (!R.ready) zarn_fatal("%s is called before zarn_setup", routine);
}

static void check_packet(zarn_packet_status status, const char *routine, int node) {
    if (status != ZARN_PACKET_OK) zarn_fatal("%s: %s (node %d)", routine, zarn_packet_status_text(status), node);
}

static int64_t stride_of(const int32_t *skip, const int32_t *size) { return ((int64_t)*skip + 1) * *size; }

/* ---- messages received but not yet asked for ---- */

/* Starts reading a message: a packet or broadcast gathered whole first. */
static zarn_packet_status open_message(zarn_incoming *in, zarn_message *m) {
    zarn_tr_complete(m);
    if (m->framed) return zarn_in_open(in, m->data, m->length);
    zarn_in_open_inline(in, m->data, m->length);
    return ZARN_PACKET_OK;
}

/* Drops a message; the rest of a packet or broadcast and the segments of a
   packet are taken off the message layer, so their sender does not wait
   for them forever. */
static void drop_message(zarn_message *m) {
    if (m->kind == ZARN_MSG_PACKET || m->kind == ZARN_MSG_BROADCAST || m->kind == ZARN_MSG_TREE) {
        zarn_incoming in;
        zarn_segment_source source =
            m->kind == ZARN_MSG_PACKET ? zarn_tr_segments(m->source) : zarn_tr_broadcast_segments(m->source);
        zarn_packet_status status = open_message(&in, m);
        zarn_packet_status closed = zarn_in_close(&in, status == ZARN_PACKET_OK ? &source : NULL);
        check_packet(status != ZARN_PACKET_OK ? status : closed, "dropping a packet", m->source);
    }
    zarn_tr_release(m);
}

static void drop_queue(void) {
    while (R.queue_head) {
        zarn_message *m = R.queue_head;
        R.queue_head = m->next;
        drop_message(m);
    }
    R.queue_tail = NULL;
}

static void mark_ended(int node) {
    if (node < 0 || node >= R.nodes || R.ended[node]) return;
    R.ended[node] = 1;
    R.ended_count++;
}

static void send_small(int node, int kind) {
    zarn_outgoing out = {0};
    zarn_tr_send(node, kind, &out);
    zarn_out_free(&out);
}

/* A packet holding one status, as ABORT carries it. */
static void send_status(int node, int kind, int32_t status) {
    zarn_outgoing out = {0};
    check_packet(zarn_out_put(&out, &status, 1, 4, 4, 0), "sending", node);
    zarn_tr_send(node, kind, &out);
    zarn_out_free(&out);
}

static int32_t status_of(zarn_message *m) {
    zarn_incoming in;
    int32_t status = 1;
    if (open_message(&in, m) != ZARN_PACKET_OK || zarn_in_get(&in, &status, 1, 4, 4, NULL) != ZARN_PACKET_OK ||
        status == 0)
        status = 1;
    zarn_in_close(&in, NULL);
    return status;
}

/* Handles END, EXITED and ABORT; answers whether the message was one. */
static int handle_control(zarn_message *m) {
    int node = m->source;
    int control = m->kind == ZARN_MSG_END || m->kind == ZARN_MSG_EXITED || m->kind == ZARN_MSG_ABORT;
    if (control && (node < 0 || node >= R.nodes)) {
        zarn_tr_release(m);
        return 1;
    }
    if (m->kind == ZARN_MSG_ABORT) {
        /* The worker has said why on its own standard error. */
        int32_t status = status_of(m);
        zarn_tr_release(m);
        flush_output();
        zarn_tr_abort(status);
    }
    if (m->kind == ZARN_MSG_END) {
        zarn_tr_release(m);
        if (R.node != ZARN_MASTER_NODE) {
            if (node == ZARN_MASTER_NODE) R.end_answered = 1;
            return 1;
        }
        if (R.busy[node] && !R.stopping)
            zarn_fatal("worker %d ended before it sent back the results of its work", node);
        R.busy[node] = 0;
        mark_ended(node);
        send_small(node, ZARN_MSG_END);
        return 1;
    }
    if (m->kind == ZARN_MSG_EXITED) {
        zarn_tr_release(m);
        if (R.ended[node]) return 1;
        mark_ended(node);
        if (node == ZARN_MASTER_NODE) zarn_fatal("the master ended, so this worker ends too");
        zarn_fatal("node %d ended without finishing its part of the job", node);
    }
    return 0;
}

/* What a node waits for: a message of `kind` from `source` (or any node),
   or, when `other_kind` is not 0, one of `other_kind` from `other_source`. */
typedef struct wanted {
    int kind, source;
    int other_kind, other_source;
} wanted;

static int matches(const zarn_message *m, wanted w) {
    if (m->kind == w.kind && (w.source == kAnyNode || m->source == w.source)) return 1;
    return w.other_kind != 0 && m->kind == w.other_kind && m->source == w.other_source;
}

/* The next message that `w` names, oldest first, waiting for it and
   keeping others for later. */
static zarn_message *take_either(wanted w, const char *routine) {
    const int source = w.source;
    zarn_message *previous = NULL;
    for (zarn_message *m = R.queue_head; m; previous = m, m = m->next) {
        if (!matches(m, w)) continue;
        if (previous) previous->next = m->next;
        else R.queue_head = m->next;
        if (R.queue_tail == m) R.queue_tail = previous;
        m->next = NULL;
        return m;
    }
    for (;;) {
        if (source != kAnyNode && R.ended[source] && (w.other_kind == 0 || R.ended[w.other_source]))
            zarn_fatal("%s: waits for node %d, which has ended", routine, source);
        if (source == kAnyNode && R.ended_count == R.nodes - 1)
            zarn_fatal("%s: waits for a packet, and every other node has ended", routine);
        zarn_message *m = zarn_tr_receive();
        if (handle_control(m)) continue;
        if (matches(m, w)) return m;
        m->next = NULL;
        if (R.queue_tail) R.queue_tail->next = m;
        else R.queue_head = m;
        R.queue_tail = m;
    }
}

static zarn_message *take(int kind, int source, const char *routine) {
    return take_either((wanted){kind, source, 0, 0}, routine);
}

/* Whether this node's broadcasts go down the tree (see the broadcasts below).
   Between hosts, a root sending to every receiver itself would send the
   whole message once per receiver over its own link.  On one host the
   receivers copy from the root's memory at once, which measured faster
   here than passing the message on from node to node; ZARN_BROADCAST=tree
   or flat chooses by hand. */
static int broadcast_by_tree(void) {
    const int one_host = zarn_tr_one_host();
    const char *choice = getenv("ZARN_BROADCAST");
    if (choice && strcmp(choice, "tree") == 0) return 1;
    if (choice && strcmp(choice, "flat") == 0) return 0;
    return !one_host;
}

/* ---- start-up and node numbers ---- */

void zarn_setup_(const int32_t *model, const int32_t *worker_program, const int32_t *memory) {
    (void)memory;
    if (R.ready) zarn_fatal("zarn_setup is called a second time");
    if (*model != 0 && *model != 1) zarn_fatal("zarn_setup: model %d is neither 0 (FLOW) nor 1 (DYNAMIC)", *model);
    clock_gettime(CLOCK_MONOTONIC, &R.clock_origin);
    zarn_advise_static_memory();
    R.dynamic = *model == 1;
    zarn_tr_setup(R.dynamic, *worker_program != 0, &R.node, &R.nodes);
    R.ready = 1;
    if (!R.dynamic && *worker_program != 0 && R.node == ZARN_MASTER_NODE)
        zarn_fatal("the worker program of a FLOW program runs on node 0, where the master program "
                   "belongs; start the program with ./LOAD <nodes>");
    if (!R.dynamic && *worker_program == 0 && R.node != ZARN_MASTER_NODE)
        zarn_fatal("the master program of a FLOW program runs on node %d, where the worker program "
                   "belongs; start the program with ./LOAD <nodes>", R.node);
    R.busy = calloc((size_t)R.nodes, 1);
    R.taken_at = calloc((size_t)R.nodes, sizeof *R.taken_at);
    R.ended = calloc((size_t)R.nodes, 1);
    if (!R.busy || !R.taken_at || !R.ended) zarn_fatal("zarn_setup: out of memory");
    R.threshold = zarn_tr_segment_threshold();
    R.broadcast_by_tree = broadcast_by_tree();
}

int32_t zarn_total_proc_(void) {
    require_setup("zarn_total_proc");
    return R.nodes;
}

int32_t zarn_current_proc_(void) {
    require_setup("zarn_current_proc");
    return R.node;
}

int32_t zarn_get_cur_wrk_(void) {
    require_setup("zarn_get_cur_wrk");
    return R.current_worker;
}

double zarn_clock_(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)(now.tv_sec - R.clock_origin.tv_sec) * 1e6 + (double)(now.tv_nsec - R.clock_origin.tv_nsec) / 1e3;
}

/* ---- point to point ---- */

static void check_node(int node, const char *routine) {
    if (node < 0 || node >= R.nodes)
        zarn_fatal("%s: there is no node %d; the job has nodes 0 to %d", routine, node, R.nodes - 1);
    if (node == R.node) zarn_fatal("%s: node %d names itself", routine, node);
}

/* A free worker, taken round the workers from the one after the last taken;
   -1 when none is free. */
static int take_free_worker(void) {
    int workers = R.nodes - 1;
    for (int i = 0; i < workers; ++i) {
        int k = 1 + (R.next_worker - 1 + i) % workers;
        if (R.busy[k] || R.ended[k]) continue;
        R.next_worker = k % workers + 1;
        R.busy[k] = 1;
        R.taken_at[k] = ++R.takings;
        return k;
    }
    return -1;
}

/* The busy worker taken earliest; -1 when none is busy.  The master takes
   the results of work it handed out in the order it handed it out, whatever
   order they arrive in: a reduction split in three parts or more is then
   added up in the same order on every run (floating-point addition is not
   associative, and a program that compares such a sum exactly, as a step
   size control may, would otherwise take another path from run to run). */
static int earliest_busy_worker(void) {
    int earliest = -1;
    for (int k = 1; k < R.nodes; ++k)
        if (R.busy[k] && (earliest < 0 || R.taken_at[k] < R.taken_at[earliest])) earliest = k;
    return earliest;
}

int32_t zarn_start_send_(const int32_t *node) {
    require_setup("zarn_start_send");
    if (R.sending) zarn_fatal("zarn_start_send: the packet to node %d is still open", R.send_to);
    int to = *node;
    if (to == kAnyNode) {
        if (R.node != ZARN_MASTER_NODE) zarn_fatal("zarn_start_send: only the master hands work to a free worker");
        if (R.nodes < 2) zarn_fatal("zarn_start_send: the job has no worker");
        to = take_free_worker();
        if (to < 0) {
            for (int k = 1; k < R.nodes; ++k)
                if (R.busy[k]) return ZARN_WAIT_STATE;  /* its results will come: receive them */
            zarn_fatal("zarn_start_send: every worker has ended");
        }
    } else {
        check_node(to, "zarn_start_send");
        if (R.ended[to]) zarn_fatal("zarn_start_send: node %d has ended", to);
    }
    R.sending = 1;
    R.send_to = to;
    R.current_worker = to;
    zarn_out_clear(&R.out);
    return ZARN_NORMAL_STATE;
}

void zarn_net_send_(const void *first, const int32_t *count, const int32_t *skip, const int32_t *size) {
    if (!R.sending) zarn_fatal("zarn_net_send: no packet is open; zarn_start_send opens one");
    check_packet(zarn_out_put(&R.out, first, *count, *size, stride_of(skip, size), R.threshold), "zarn_net_send",
                 R.send_to);
}

void zarn_stop_send_(void) {
    if (!R.sending) return;
    zarn_tr_send(R.send_to, ZARN_MSG_PACKET, &R.out);
    zarn_out_clear(&R.out);
    R.sending = 0;
}

void zarn_start_receive_(const int32_t *node) {
    require_setup("zarn_start_receive");
    if (R.receiving) zarn_fatal("zarn_start_receive: the packet from node %d is still open", R.receive_from);
    int from = *node;
    if (from != kAnyNode) check_node(from, "zarn_start_receive");
    if (from == kAnyNode && R.node == ZARN_MASTER_NODE) {
        int earliest = earliest_busy_worker();
        if (earliest >= 0) from = earliest;
    }
    zarn_message *m = take(ZARN_MSG_PACKET, from, "zarn_start_receive");
    from = m->source;
    zarn_packet_status status = open_message(&R.in, m);
    R.in_message = m;
    R.receiving = 1;
    R.receive_from = from;
    check_packet(status, "zarn_start_receive", from);
    if (R.node == ZARN_MASTER_NODE) R.busy[from] = 0;
    R.current_worker = from;
}

void zarn_net_receive_(void *first, const int32_t *count, const int32_t *skip, const int32_t *size) {
    if (!R.receiving) zarn_fatal("zarn_net_receive: no packet is open; zarn_start_receive opens one");
    zarn_segment_source source = zarn_tr_segments(R.receive_from);
    zarn_packet_status status = zarn_in_get(&R.in, first, *count, *size, stride_of(skip, size), &source);
    if (status == ZARN_PACKET_PAST_END)  /* a read past the end takes nothing */
        zarn_fatal("zarn_net_receive: %d elements of %d bytes are asked of a packet from node %d that holds "
                   "%llu more bytes", *count, *size, R.receive_from, (unsigned long long)zarn_in_remaining(&R.in));
    check_packet(status, "zarn_net_receive", R.receive_from);
}

void zarn_stop_receive_(void) {
    if (!R.receiving) return;
    zarn_segment_source source = zarn_tr_segments(R.receive_from);
    R.receiving = 0;
    zarn_packet_status status = zarn_in_close(&R.in, &source);
    zarn_tr_release(R.in_message);
    R.in_message = NULL;
    check_packet(status, "zarn_stop_receive", R.receive_from);
}

/* ---- broadcasts ---- */

/* A broadcast goes down a binomial tree over its receivers, so that it
   costs the root as many sends as the tree has levels, about log2 of the
   number of nodes, and not one per receiver.  The receivers, in increasing
   order of node number, have places 1 .. n-1 and the root place 0; the
   node at place p takes the broadcast from place p less its highest bit,
   and passes it on to places p + b for every power of two b above p (the
   largest first: its subtree is the deepest).  Every node works the tree
   out from the arguments of zarn_init_broadcast alone.  A root on one host
   (broadcast_by_tree), or one that knows of a receiver that has ended,
   sends to every live receiver itself, as kind BROADCAST, which no
   receiver passes on. */
typedef struct broadcast_tree {
    int *nodes;  /* by place: the root, then the receivers; then room for as many more */
    int places;
    int place;   /* of this node; -1 for a bystander */
} broadcast_tree;

static broadcast_tree tree_of(int root, int first, int last) {
    broadcast_tree t = {NULL, 0, -1};
    /* room for the places and, after them, a list of nodes to send to */
    t.nodes = malloc(sizeof(int) * 2 * (size_t)(R.nodes + 1));
    if (!t.nodes) zarn_fatal("zarn_init_broadcast: out of memory");
    t.nodes[t.places++] = root;
    for (int k = first; k <= last; ++k)
        if (k != root) t.nodes[t.places++] = k;
    for (int p = 0; p < t.places; ++p)
        if (t.nodes[p] == R.node) t.place = p;
    return t;
}

static int tree_parent(int place) {
    int high = 1;
    while (high * 2 <= place) high *= 2;
    return place - high;
}

/* The nodes a place passes the broadcast on to, deepest subtree first;
   answers how many. */
static int tree_children(const broadcast_tree *t, int place, int *children) {
    int low = 1;
    while (low <= place) low *= 2;
    int count = 0;
    for (int b = low; place + b < t->places; b *= 2) children[count++] = t->nodes[place + b];
    for (int i = 0; i < count / 2; ++i) {
        int swap = children[i];
        children[i] = children[count - 1 - i];
        children[count - 1 - i] = swap;
    }
    return count;
}

int32_t zarn_init_broadcast_(const int32_t *root, const int32_t *first, const int32_t *last) {
    require_setup("zarn_init_broadcast");
    if (R.broadcast != kNoBroadcast)
        zarn_fatal("zarn_init_broadcast: the broadcast of node %d is still open", R.broadcast_root);
    if (*root < 0 || *root >= R.nodes)
        zarn_fatal("zarn_init_broadcast: there is no node %d; the job has nodes 0 to %d", *root, R.nodes - 1);
    R.broadcast_root = *root;
    R.broadcast_first = *first < 0 ? 0 : *first;
    R.broadcast_last = *last >= R.nodes ? R.nodes - 1 : *last;
    if (R.node == R.broadcast_root) {
        R.broadcast = kBroadcastRoot;
        zarn_out_clear(&R.broadcast_out);
    } else if (R.broadcast_first <= R.node && R.node <= R.broadcast_last) {
        broadcast_tree t = tree_of(R.broadcast_root, R.broadcast_first, R.broadcast_last);
        int parent = t.nodes[tree_parent(t.place)];
        zarn_message *m = take_either((wanted){ZARN_MSG_TREE, parent, ZARN_MSG_BROADCAST, R.broadcast_root},
                                      "zarn_init_broadcast");
        zarn_packet_status status = open_message(&R.broadcast_in, m);
        R.broadcast_message = m;
        R.broadcast = kBroadcastReceiver;
        check_packet(status, "zarn_init_broadcast", R.broadcast_root);
        if (m->kind == ZARN_MSG_TREE) {
            int *to = t.nodes + t.places;
            int count = tree_children(&t, t.place, to);
            if (count > 0) zarn_tr_forward(to, count, ZARN_MSG_TREE, m);
        }
        free(t.nodes);
    } else {
        R.broadcast = kBroadcastBystander;
    }
    return ZARN_NORMAL_STATE;
}

void zarn_broadcast_(void *first, const int32_t *count, const int32_t *skip, const int32_t *size) {
    int64_t stride = stride_of(skip, size);
    switch (R.broadcast) {
    case kNoBroadcast:
        zarn_fatal("zarn_broadcast: no broadcast is open; zarn_init_broadcast opens one");
    case kBroadcastRoot:
        /* A root that sends to every receiver itself sends large items as
           segments, which its receivers may take straight into their
           memory, as a packet does; one that sends down the tree packs
           them, since its receivers pass on what they received. */
        check_packet(zarn_out_put(&R.broadcast_out, first, *count, *size, stride,
                                  R.broadcast_by_tree ? 0 : R.threshold),
                     "zarn_broadcast", R.node);
        return;
    case kBroadcastReceiver: {
        zarn_segment_source source = zarn_tr_broadcast_segments(R.broadcast_root);
        zarn_packet_status status = zarn_in_get(&R.broadcast_in, first, *count, *size, stride, &source);
        if (status == ZARN_PACKET_PAST_END)
            zarn_fatal("zarn_broadcast: %d elements of %d bytes are asked of a broadcast from node %d that "
                       "holds %llu more bytes", *count, *size, R.broadcast_root,
                       (unsigned long long)zarn_in_remaining(&R.broadcast_in));
        check_packet(status, "zarn_broadcast", R.broadcast_root);
        return;
    }
    case kBroadcastBystander:
        return;
    }
}

void zarn_stop_broadcast_(void) {
    if (R.broadcast == kBroadcastRoot) {
        broadcast_tree t = tree_of(R.node, R.broadcast_first, R.broadcast_last);
        int *to = t.nodes + t.places;
        int live = 0;
        for (int p = 1; p < t.places; ++p)
            if (!R.ended[t.nodes[p]]) to[live++] = t.nodes[p];
        if (live == t.places - 1 && R.broadcast_by_tree) {
            int count = tree_children(&t, 0, to);
            if (count > 0) zarn_tr_send_many(to, count, ZARN_MSG_TREE, &R.broadcast_out);
        } else if (live > 0) {
            zarn_tr_send_many(to, live, ZARN_MSG_BROADCAST, &R.broadcast_out);
        }
        free(t.nodes);
        zarn_out_clear(&R.broadcast_out);
    } else if (R.broadcast == kBroadcastReceiver) {
        zarn_segment_source source = zarn_tr_broadcast_segments(R.broadcast_root);
        zarn_packet_status status = zarn_in_close(&R.broadcast_in, &source);
        zarn_tr_release(R.broadcast_message);
        R.broadcast_message = NULL;
        check_packet(status, "zarn_stop_broadcast", R.broadcast_root);
    }
    R.broadcast = kNoBroadcast;
}

/* ---- the end of a node or of the job ---- */

static void close_open_packets(void) {
    if (R.receiving) zarn_stop_receive_();
    if (R.broadcast == kBroadcastReceiver) zarn_stop_broadcast_();
    R.broadcast = kNoBroadcast;
    R.sending = 0;
}

ZARN_NORETURN static void leave(void) {
    drop_queue();
    zarn_tr_flush();
    flush_output();
    zarn_tr_finish();
    exit(0);
}

/* The master ends normally: on the FLOW model it sends every worker the stop
   packet; then it waits until every worker has ended. */
ZARN_NORETURN static void master_ends(void) {
    if (!R.dynamic) {
        int32_t stop = ZARN_STOP_PACKET;
        for (int k = 1; k < R.nodes; ++k) {
            if (R.ended[k]) continue;
            zarn_out_clear(&R.out);
            check_packet(zarn_out_put(&R.out, &stop, 1, 4, 4, 0), "zarn_stop", k);
            zarn_tr_send(k, ZARN_MSG_PACKET, &R.out);
        }
        zarn_out_clear(&R.out);
    }
    drop_queue();
    while (R.ended_count < R.nodes - 1) {
        zarn_message *m = zarn_tr_receive();
        if (!handle_control(m)) drop_message(m);
    }
    leave();
}

/* A worker ends normally: it tells the master and waits for its answer. */
ZARN_NORETURN static void worker_ends(void) {
    drop_queue();
    send_small(ZARN_MASTER_NODE, ZARN_MSG_END);
    while (!R.end_answered) {
        zarn_message *m = zarn_tr_receive();
        if (!handle_control(m)) drop_message(m);
    }
    leave();
}

ZARN_NORETURN static void end_normally(void) {
    R.stopping = 1;
    close_open_packets();
    if (R.node == ZARN_MASTER_NODE) master_ends();
    worker_ends();
}

ZARN_NORETURN static void end_job(int status) {
    flush_output();
    fprintf(stderr, "zarn: node %d ends the job with status %d\n", R.node, status);
    fflush(stderr);
    if (R.node != ZARN_MASTER_NODE && !R.ended[ZARN_MASTER_NODE]) {
        /* The master ends the job once it has taken what this worker sent
           last (an error packet); take what arrives meanwhile, so that the
           master is not stuck sending to this node. */
        send_status(ZARN_MASTER_NODE, ZARN_MSG_ABORT, status);
        zarn_tr_flush();
        struct timespec start, now, pause = {0, 10 * 1000 * 1000};
        clock_gettime(CLOCK_MONOTONIC, &start);
        do {
            zarn_message *m;
            while ((m = zarn_tr_poll()) != NULL) {
                if (m->kind == ZARN_MSG_EXITED && m->source == ZARN_MASTER_NODE) zarn_tr_abort(status);
                if (m->kind == ZARN_MSG_PACKET) drop_message(m);
                else zarn_tr_release(m);
            }
            nanosleep(&pause, NULL);
            clock_gettime(CLOCK_MONOTONIC, &now);
        } while (now.tv_sec - start.tv_sec < kWorkerGraceSeconds);
    }
    zarn_tr_abort(status);
}

void zarn_exit_(void) {
    require_setup("zarn_exit");
    end_normally();
}

void zarn_stop_(const int32_t *code) {
    require_setup("zarn_stop");
    if (*code == 0) end_normally();
    int status = (int)((uint32_t)*code & 0xff);
    end_job(status != 0 ? status : 1);
}
