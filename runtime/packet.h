/* Packets of the runtime library as byte buffers that grow: the outgoing
   packet that zarn_net_send and zarn_broadcast fill, and the reader of an
   incoming packet.  Independent of the message layer, so it is tested alone.

   A packet is a stream of bytes in the order the program put them.  Items
   of at least a threshold size may travel as segments, messages of their
   own; the packet's own message then holds the other ("inline") bytes,
   followed by a trailer that says where each segment belongs:

     u64 message length | inline bytes
       | per segment: u64 position, u64 length | u32 segment count

   (little-endian; a segment's position counts the inline bytes before it).
   The length in front lets a message layer carry a long message in two
   parts and put it together again.  A packet without segments may also
   travel bare, its inline bytes alone, when the message layer tells the
   two forms apart: most packets are small, and every byte counts there.
   The reader takes a segment straight into the program's memory when a
   request covers exactly that segment, and otherwise fetches it whole and
   copies from it, so the two sides need not split their items alike.

   Every item is copied out of the program's memory when it is put, a
   segment too (into the packet's own segment bytes): a Fortran procedure
   owns what it passes only for the length of the call, and the memory of
   an item may be gone or in other use by the time the packet is sent (a
   local array of a routine whose last statement sends the packet: the
   compiler may free its frame before that call, which it makes a jump). */
#ifndef ZARN_PACKET_H
#define ZARN_PACKET_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum zarn_packet_status {
    ZARN_PACKET_OK = 0,
    ZARN_PACKET_NO_MEMORY,      /* a buffer could not grow */
    ZARN_PACKET_BAD_ITEM,       /* a negative element size, or a size that overflows */
    ZARN_PACKET_PAST_END,       /* a read asks for more bytes than the packet holds */
    ZARN_PACKET_DAMAGED,        /* the trailer does not describe the message */
    ZARN_PACKET_SEGMENT_FAILED  /* the message layer could not deliver a segment */
} zarn_packet_status;

/* A text naming the status, for messages. */
const char *zarn_packet_status_text(zarn_packet_status status);

typedef struct zarn_bytes {
    unsigned char *data;
    size_t length;
    size_t capacity;
} zarn_bytes;

/* Makes room for `more` bytes after the current length. */
zarn_packet_status zarn_bytes_reserve(zarn_bytes *bytes, size_t more);
void zarn_bytes_free(zarn_bytes *bytes);

/* An item sent as a message of its own, its elements gathered one after
   the other in the packet's segment bytes. */
typedef struct zarn_segment_out {
    size_t position;  /* inline bytes that precede it */
    size_t offset;    /* where its bytes begin in the segment bytes */
    size_t length;    /* its bytes */
} zarn_segment_out;

typedef struct zarn_outgoing {
    zarn_bytes bytes;  /* the message: length, inline bytes, and the trailer once sealed */
    zarn_bytes segment_bytes;  /* every segment's bytes, in the order they were put */
    zarn_segment_out *segments;
    size_t segment_count;
    size_t segment_capacity;
} zarn_outgoing;

/* The bytes of segment `i`, as they were when the item was put. */
const unsigned char *zarn_out_segment(const zarn_outgoing *out, size_t i);

/* Appends `count` elements of `size` bytes, element k at first + k * stride
   (stride may be negative or 0), copying them: the program may change or
   free that memory as soon as the call returns.  An item of at least
   `threshold` bytes with a positive stride becomes a segment; a threshold
   of 0 keeps every item inline.  A count of 0 or less appends nothing. */
zarn_packet_status zarn_out_put(zarn_outgoing *out, const void *first, int64_t count, int64_t size,
                                int64_t stride, size_t threshold);

/* Appends the trailer and fills in the length: the message is then ready. */
zarn_packet_status zarn_out_seal(zarn_outgoing *out);

/* The inline bytes of a packet that is not sealed, for sending it bare
   when it has no segment; sets `length` (0 for an empty packet). */
const unsigned char *zarn_out_inline(const zarn_outgoing *out, size_t *length);

/* Empties the packet and keeps its memory for the next one. */
void zarn_out_clear(zarn_outgoing *out);
void zarn_out_free(zarn_outgoing *out);

typedef struct zarn_segment_in {
    uint64_t position;
    uint64_t length;
    unsigned char *data;  /* fetched whole, while it is being read */
    int done;             /* read, received straight into the program, or dropped */
} zarn_segment_in;

/* How the reader gets segments of the node `source` from the message layer;
   both return 0 on success.  Segments of one node arrive in the order they
   were sent, so the layer always delivers the next one of that node. */
typedef struct zarn_segment_source {
    void *context;
    int source;
    /* Receives the next segment straight into `count` elements of `size`
       bytes, element k at first + k * stride (stride above 0). */
    int (*direct)(void *context, int source, void *first, int64_t count, int64_t size, int64_t stride);
    /* Receives the next segment, of `length` bytes, into memory from malloc. */
    int (*fetch)(void *context, int source, uint64_t length, unsigned char **data);
} zarn_segment_source;

typedef struct zarn_incoming {
    const unsigned char *data;  /* the inline bytes, in the caller's message */
    size_t inline_length;
    zarn_segment_in *segments;
    size_t segment_count;
    size_t read;              /* inline bytes read */
    size_t segment;           /* the next segment in stream order */
    uint64_t segment_offset;  /* bytes read of it */
} zarn_incoming;

/* Checks the message `data` and reads it from its start; the message
   stays the caller's and must outlive the reading. */
zarn_packet_status zarn_in_open(zarn_incoming *in, const unsigned char *data, size_t length);

/* Reads a bare packet: `length` inline bytes at `data`, no segment. */
void zarn_in_open_inline(zarn_incoming *in, const unsigned char *data, size_t length);

/* Reads `count` elements of `size` bytes into the program's memory, element
   k at first + k * stride (stride may be negative or 0). */
zarn_packet_status zarn_in_get(zarn_incoming *in, void *first, int64_t count, int64_t size, int64_t stride,
                               const zarn_segment_source *source);

/* Bytes of the packet not read yet. */
uint64_t zarn_in_remaining(const zarn_incoming *in);

/* Ends the reading: segments not yet received are taken off the message
   layer and dropped, so their sender is not left waiting.  Frees what the
   reading allocated, not the message. */
zarn_packet_status zarn_in_close(zarn_incoming *in, const zarn_segment_source *source);

#ifdef __cplusplus
}
#endif

#endif
