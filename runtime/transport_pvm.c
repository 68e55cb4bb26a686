/* The message layer of libZARN.a over PVM 3.  The program started by hand
   (by ./LOAD) is node 0: it reads the number of nodes from ZARN_NODES and
   spawns the others, the worker program beside it on the FLOW model and
   itself on the DYNAMIC model, then tells every node the task table.  PVM
   buffers every send, so no send waits for its receiver; it also reports
   the end of a task, so a node that dies never leaves another waiting.  The
   output of every node goes to node 0's standard output. */
#define _POSIX_C_SOURCE 200809L

#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <pvm3.h>

#include "transport.h"

enum {
    kTagSetup = 0x5a524e01,  /* node 0 tells a spawned node the task table */
    kTagExited = 0x5a524e02, /* PVM reports the end of a task */
};

static struct {
    int joined;
    int node, nodes;
    int *tids;  /* per node */
} T;

static int node_of(int tid) {
    for (int k = 0; k < T.nodes; ++k)
        if (T.tids[k] == tid) return k;
    return -1;
}

static void allocate_table(int nodes) {
    T.nodes = nodes;
    T.tids = calloc((size_t)nodes, sizeof *T.tids);
    if (!T.tids) zarn_fatal("out of memory at start-up");
}

/* The path of the program that spawned nodes run. */
static char *spawn_path(int dynamic) {
    static char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0 || (size_t)n >= sizeof path - 8) zarn_fatal("cannot find the path of this program");
    path[n] = '\0';
    if (dynamic) return path;
    char *slash = strrchr(path, '/');
    strcpy(slash + 1, "worker");
    return path;
}

static void start_nodes(int dynamic, int worker_program) {
    if (worker_program)
        zarn_fatal("the worker program of a FLOW program is started by its master program; start the program "
                   "with ./LOAD <nodes>");
    const char *text = getenv("ZARN_NODES");
    char *end = NULL;
    errno = 0;
    long nodes = text ? strtol(text, &end, 10) : 0;
    if (!text || end == text || *end != '\0' || errno != 0 || nodes < 1 || nodes > 65536)
        zarn_fatal("ZARN_NODES does not give the number of nodes; start the program with ./LOAD <nodes>");
    allocate_table((int)nodes);
    T.tids[0] = pvm_mytid();
    T.node = 0;
    if (nodes == 1) return;
    pvm_setopt(PvmShowTids, 0);
    pvm_catchout(stdout);
    char *path = spawn_path(dynamic);
    if (access(path, X_OK) != 0) zarn_fatal("cannot start %s: %s", path, strerror(errno));
    int started = pvm_spawn(path, NULL, PvmTaskDefault, "", (int)nodes - 1, T.tids + 1);
    if (started < (int)nodes - 1) {
        for (int k = 1; k <= started; ++k) pvm_kill(T.tids[k]);
        zarn_fatal("PVM started %s of the %ld nodes asked for", started > 0 ? "only some" : "none", nodes);
    }
    pvm_notify(PvmTaskExit, kTagExited, (int)nodes - 1, T.tids + 1);
    for (int k = 1; k < nodes; ++k) {
        int node = k, count = (int)nodes;
        pvm_initsend(PvmDataRaw);
        pvm_pkint(&count, 1, 1);
        pvm_pkint(&node, 1, 1);
        pvm_pkint(T.tids, count, 1);
        pvm_send(T.tids[k], kTagSetup);
    }
}

static void join_nodes(int parent) {
    int count = 0, node = 0;
    if (pvm_recv(parent, kTagSetup) < 0) zarn_fatal("no task table came from the master");
    pvm_upkint(&count, 1, 1);
    pvm_upkint(&node, 1, 1);
    if (count < 2 || node < 1 || node >= count) zarn_fatal("a damaged task table came from the master");
    allocate_table(count);
    pvm_upkint(T.tids, count, 1);
    T.node = node;
    pvm_notify(PvmTaskExit, kTagExited, 1, &T.tids[0]);
}

void zarn_tr_setup(int dynamic, int worker_program, int *node, int *nodes) {
    pvm_setopt(PvmAutoErr, 0);
    if (pvm_mytid() < 0) zarn_fatal("no PVM virtual machine runs here; start the program with ./LOAD <nodes>");
    T.joined = 1;
    pvm_setopt(PvmRoute, PvmRouteDirect);
    int parent = pvm_parent();
    if (parent < 0) start_nodes(dynamic, worker_program);
    else join_nodes(parent);
    *node = T.node;
    *nodes = T.nodes;
}

int zarn_tr_one_host(void) {
    for (int k = 1; k < T.nodes; ++k)
        if (pvm_tidtohost(T.tids[k]) != pvm_tidtohost(T.tids[0])) return 0;
    return 1;
}

size_t zarn_tr_segment_threshold(void) { return 0; }

/* Puts `length` bytes in a new send buffer. */
static void pack_bytes(const unsigned char *data, size_t length) {
    if (length > INT_MAX) zarn_fatal("a packet of %zu bytes is too large for PVM", length);
    pvm_initsend(PvmDataRaw);
    if (length > 0) pvm_pkbyte((char *)data, (int)length, 1);
}

/* PVM carries a packet bare: without segments, it is its inline bytes. */
static void pack(const zarn_outgoing *packet) {
    size_t length;
    const unsigned char *data = zarn_out_inline(packet, &length);
    pack_bytes(data, length);
}

/* Sends the send buffer to several nodes. */
static void multicast(const int *nodes, int count, int kind) {
    int *tids = malloc(sizeof *tids * (size_t)count);
    if (!tids) zarn_fatal("out of memory for a broadcast");
    for (int i = 0; i < count; ++i) tids[i] = T.tids[nodes[i]];
    int result = pvm_mcast(tids, count, kind);
    free(tids);
    if (result < 0) zarn_fatal("PVM cannot send a broadcast");
}

void zarn_tr_send(int node, int kind, zarn_outgoing *packet) {
    pack(packet);
    if (pvm_send(T.tids[node], kind) < 0) zarn_fatal("PVM cannot send to node %d", node);
}

void zarn_tr_send_many(const int *nodes, int count, int kind, zarn_outgoing *packet) {
    pack(packet);
    multicast(nodes, count, kind);
}

void zarn_tr_forward(const int *nodes, int count, int kind, const zarn_message *message) {
    pack_bytes(message->data, message->length);
    multicast(nodes, count, kind);
}

/* The message in the active receive buffer `buffer`, or NULL for one that
   is not the runtime's. */
static zarn_message *unpack(int buffer) {
    int length = 0, tag = 0, tid = 0;
    pvm_bufinfo(buffer, &length, &tag, &tid);
    zarn_message *m = malloc(sizeof *m);
    if (!m) zarn_fatal("out of memory for a message");
    if (tag == kTagExited) {
        int dead = 0;
        pvm_upkint(&dead, 1, 1);
        *m = (zarn_message){ZARN_MSG_EXITED, node_of(dead), 0, NULL, 0, 0, NULL};
        return m;
    }
    int source = node_of(tid);
    int known = (tag >= ZARN_MSG_PACKET && tag <= ZARN_MSG_ABORT && tag != ZARN_MSG_EXITED) || tag == ZARN_MSG_TREE;
    if (source < 0 || !known || length < 0) {
        free(m);
        return NULL;
    }
    unsigned char *data = malloc(length > 0 ? (size_t)length : 1);
    if (!data) zarn_fatal("out of memory for a message of %d bytes", length);
    if (length > 0) pvm_upkbyte((char *)data, length, 1);
    *m = (zarn_message){tag, source, 0, data, (size_t)length, (size_t)length, NULL};
    return m;
}

zarn_message *zarn_tr_receive(void) {
    for (;;) {
        int buffer = pvm_recv(-1, -1);
        if (buffer < 0) zarn_fatal("PVM cannot receive (error %d)", buffer);
        zarn_message *m = unpack(buffer);
        if (m) return m;
    }
}

zarn_message *zarn_tr_poll(void) {
    for (;;) {
        int buffer = pvm_nrecv(-1, -1);
        if (buffer < 0) zarn_fatal("PVM cannot receive (error %d)", buffer);
        if (buffer == 0) return NULL;
        zarn_message *m = unpack(buffer);
        if (m) return m;
    }
}

void zarn_tr_complete(zarn_message *packet) { (void)packet; }

void zarn_tr_release(zarn_message *message) {
    free(message->data);
    free(message);
}

static int no_segment_direct(void *context, int source, void *first, int64_t count, int64_t size, int64_t stride) {
    (void)context, (void)source, (void)first, (void)count, (void)size, (void)stride;
    return -1;
}

static int no_segment_fetch(void *context, int source, uint64_t length, unsigned char **data) {
    (void)context, (void)source, (void)length, (void)data;
    return -1;
}

zarn_segment_source zarn_tr_segments(int source) {
    return (zarn_segment_source){NULL, source, no_segment_direct, no_segment_fetch};
}

zarn_segment_source zarn_tr_broadcast_segments(int source) { return zarn_tr_segments(source); }

void zarn_tr_flush(void) {}

void zarn_tr_finish(void) {
    T.joined = 0;
    pvm_exit();
}

void zarn_tr_abort(int status) {
    if (T.joined) {
        for (int k = 0; k < T.nodes; ++k)
            if (k != T.node && T.tids[k] > 0) pvm_kill(T.tids[k]);
        pvm_catchout(NULL);
        pvm_exit();
    }
    _exit(status);
}
