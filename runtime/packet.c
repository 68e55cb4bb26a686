/* Packets of the runtime library: growing byte buffers, strided copies in
   and out of the program's memory, and the trailer that places segments in
   the stream (layout in packet.h). */
#include "packet.h"

#include "memory.h"

#include <stdlib.h>
#include <string.h>

/* Bytes of the length in front, of the segment count at the end, and of one trailer entry (two
   u64). With 10 inline bytes and 2 segments a sealed message takes 8 + 10 + 2 * 16 + 4 = 54 bytes. */
enum { kPrefix = 8, kTrailerCount = 4, kTrailerEntry = 16 };

const char *zarn_packet_status_text(zarn_packet_status status) {
    switch (status) {
    case ZARN_PACKET_OK: return "no error";
    case ZARN_PACKET_NO_MEMORY: return "out of memory";
    case ZARN_PACKET_BAD_ITEM: return "an item of negative or too large size";
    case ZARN_PACKET_PAST_END: return "a read past the end of the packet";
    case ZARN_PACKET_DAMAGED: return "a damaged packet";
    case ZARN_PACKET_SEGMENT_FAILED: return "a segment the message layer could not deliver";
    }
    return "an unknown error";
}

/* Doubles the capacity from at least 256 until the need fits: 256 with 1000 needed goes to 512,
   then 1024. Growing may move `data`, so pointers into it must be taken again afterwards; on
   failure the buffer stays as it was. */
zarn_packet_status zarn_bytes_reserve(zarn_bytes *bytes, size_t more) {
    /* Compared by subtraction, since length + more could wrap round and look small enough. */
    if (more > SIZE_MAX - bytes->length) return ZARN_PACKET_NO_MEMORY;
    size_t needed = bytes->length + more;
    if (needed <= bytes->capacity) return ZARN_PACKET_OK;
    size_t capacity = bytes->capacity < 256 ? 256 : bytes->capacity;
    while (capacity < needed) capacity = capacity > SIZE_MAX / 2 ? needed : capacity * 2;
    unsigned char *grown = realloc(bytes->data, capacity);
    if (!grown) return ZARN_PACKET_NO_MEMORY;
    zarn_advise_buffer(grown, capacity);
    bytes->data = grown;
    bytes->capacity = capacity;
    return ZARN_PACKET_OK;
}

void zarn_bytes_free(zarn_bytes *bytes) {
    free(bytes->data);
    bytes->data = NULL;
    bytes->length = bytes->capacity = 0;
}

/* The byte count of an item, or -1 when it is negative or overflows. */
static int64_t item_bytes(int64_t count, int64_t size) {
    /* Tested before the count, so a negative size is refused even when there are no elements. */
    if (size < 0) return -1;
    if (count <= 0) return 0;
    int64_t total;
    return __builtin_mul_overflow(count, size, &total) ? -1 : total;
}

static const unsigned char *element_in(const void *first, int64_t k, int64_t stride) {
    /* A negative stride walks down from `first`: with stride -8, element 2 lies 16 bytes before
       it. */
    return (const unsigned char *)first + (ptrdiff_t)(k * stride);
}

static unsigned char *element_out(void *first, int64_t k, int64_t stride) {
    return (unsigned char *)first + (ptrdiff_t)(k * stride);
}

/* Little-endian fields, written out so the compiler makes each one load or
   store on a little-endian host: they lie on every packet's path. */
static void put_u32(unsigned char *p, uint32_t v) {
    p[0] = (unsigned char)v;
    p[1] = (unsigned char)(v >> 8);
    p[2] = (unsigned char)(v >> 16);
    p[3] = (unsigned char)(v >> 24);
}

static void put_u64(unsigned char *p, uint64_t v) {
    put_u32(p, (uint32_t)v);
    put_u32(p + 4, (uint32_t)(v >> 32));
}

static uint32_t get_u32(const unsigned char *p) {
    /* Each byte is widened before its shift; left as a promoted int, a top byte of 128 or more
       shifted by 24 would not fit. */
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

static uint64_t get_u64(const unsigned char *p) { return (uint64_t)get_u32(p) | (uint64_t)get_u32(p + 4) << 32; }

/* Copies `count` elements of `size` bytes, element k at first + k * stride,
   to the end of `bytes`, one after the other. */
static zarn_packet_status append(zarn_bytes *bytes, const void *first, int64_t count, int64_t size, int64_t stride) {
    /* The product cannot overflow here, because zarn_out_put has already passed the same count and
       size through item_bytes. */
    const size_t total = (size_t)(count * size);
    zarn_packet_status status = zarn_bytes_reserve(bytes, total);
    if (status != ZARN_PACKET_OK) return status;
    /* Taken after the reserve, which may have moved the buffer. */
    unsigned char *to = bytes->data + bytes->length;
    if (stride == size) {
        memcpy(to, first, total);
    } else {
        /* The source steps by `stride`, the copy by `size`: with size 8 and stride 24, bytes at 0,
           24, 48 land at 0, 8, 16. A stride of 0 repeats one element. */
        for (int64_t k = 0; k < count; ++k) memcpy(to + k * size, element_in(first, k, stride), (size_t)size);
    }
    bytes->length += total;
    return ZARN_PACKET_OK;
}

/* A cleared packet gets the room of its length field with its first byte. */
static zarn_packet_status start_message(zarn_outgoing *out) {
    if (out->bytes.length >= kPrefix) return ZARN_PACKET_OK;
    zarn_packet_status status = zarn_bytes_reserve(&out->bytes, kPrefix);
    /* The room is counted but not filled; zarn_out_seal writes the length there once it is known. */
    if (status == ZARN_PACKET_OK) out->bytes.length = kPrefix;
    return status;
}

zarn_packet_status zarn_out_put(zarn_outgoing *out, const void *first, int64_t count, int64_t size,
                                int64_t stride, size_t threshold) {
    int64_t total = item_bytes(count, size);
    if (total < 0) return ZARN_PACKET_BAD_ITEM;
    if (total == 0) return ZARN_PACKET_OK;
    /* Matters where size_t is narrower than 64 bits; the casts to size_t below rely on it. */
    if ((uint64_t)total > SIZE_MAX) return ZARN_PACKET_NO_MEMORY;
    /* With a threshold of 4096, 512 elements of 8 bytes become a segment, while 511 of them (4088
       bytes) stay inline. */
    const int segment = threshold > 0 && (uint64_t)total >= threshold && stride > 0;
    /* The shortcut needs the length field in place and enough free room, so it can skip both
       start_message and the reserve. */
    if (!segment && stride == size && out->bytes.length >= kPrefix &&
        (size_t)total <= out->bytes.capacity - out->bytes.length) {
        memcpy(out->bytes.data + out->bytes.length, first, (size_t)total);  /* the common case */
        out->bytes.length += (size_t)total;
        return ZARN_PACKET_OK;
    }
    zarn_packet_status started = start_message(out);
    if (started != ZARN_PACKET_OK) return started;
    if (segment) {
        if (out->segment_count == out->segment_capacity) {
            size_t capacity = out->segment_capacity ? out->segment_capacity * 2 : 8;
            if (capacity > SIZE_MAX / sizeof *out->segments) return ZARN_PACKET_NO_MEMORY;
            zarn_segment_out *grown = realloc(out->segments, capacity * sizeof *grown);
            if (!grown) return ZARN_PACKET_NO_MEMORY;
            out->segments = grown;
            out->segment_capacity = capacity;
        }
        /* The bytes are gathered before the segment is counted, so a failure here leaves the table
           describing the earlier segments alone. */
        zarn_packet_status status = append(&out->segment_bytes, first, count, size, stride);
        if (status != ZARN_PACKET_OK) return status;
        /* The position leaves out the length field, and the offset steps back over the bytes
           append has just added. After 20 inline bytes a first segment of 4096 is {20, 0, 4096}; a
           second one put right after it has position 20 too. */
        out->segments[out->segment_count++] = (zarn_segment_out){
            out->bytes.length - kPrefix, out->segment_bytes.length - (size_t)total, (size_t)total};
        return ZARN_PACKET_OK;
    }
    return append(&out->bytes, first, count, size, stride);
}

/* Worked out from the offset at each call, because a later put may move the segment bytes. The
   pointer holds until the next put, clear or free. */
const unsigned char *zarn_out_segment(const zarn_outgoing *out, size_t i) {
    return out->segment_bytes.data + out->segments[i].offset;
}

/* Call it once per filling: each call adds a trailer after the current bytes, and zarn_out_clear
   makes the packet ready for new items. */
zarn_packet_status zarn_out_seal(zarn_outgoing *out) {
    if (out->segment_count == 0 && out->bytes.length >= kPrefix &&
        out->bytes.capacity - out->bytes.length >= kTrailerCount) {  /* the common case */
        put_u32(out->bytes.data + out->bytes.length, 0);
        out->bytes.length += kTrailerCount;
        put_u64(out->bytes.data, out->bytes.length);
        return ZARN_PACKET_OK;
    }
    /* The count must fit its u32 field, and the trailer's size must fit size_t. */
    if (out->segment_count > UINT32_MAX || out->segment_count > (SIZE_MAX - kTrailerCount) / kTrailerEntry)
        return ZARN_PACKET_NO_MEMORY;
    size_t trailer = out->segment_count * kTrailerEntry + kTrailerCount;
    zarn_packet_status status = start_message(out);
    /* All the room is reserved before the first entry is written, so a failure leaves no partial
       trailer. */
    if (status == ZARN_PACKET_OK) status = zarn_bytes_reserve(&out->bytes, trailer);
    if (status != ZARN_PACKET_OK) return status;
    unsigned char *p = out->bytes.data + out->bytes.length;
    for (size_t i = 0; i < out->segment_count; ++i, p += kTrailerEntry) {
        const zarn_segment_out *s = &out->segments[i];
        put_u64(p, s->position);
        put_u64(p + 8, (uint64_t)s->length);
    }
    /* The count goes last, where the reader finds it from the message's end before it knows how
       long the table is. */
    put_u32(p, (uint32_t)out->segment_count);
    out->bytes.length += trailer;
    put_u64(out->bytes.data, out->bytes.length);
    return ZARN_PACKET_OK;
}

const unsigned char *zarn_out_inline(const zarn_outgoing *out, size_t *length) {
    *length = out->bytes.length > kPrefix ? out->bytes.length - kPrefix : 0;
    return out->bytes.length > kPrefix ? out->bytes.data + kPrefix : NULL;
}

void zarn_out_clear(zarn_outgoing *out) {
    /* A packet that never had a buffer goes to 0 instead, and start_message makes the room later. */
    out->bytes.length = out->bytes.capacity >= kPrefix ? kPrefix : 0;  /* keeps the room of the length */
    out->segment_bytes.length = 0;
    out->segment_count = 0;
}

void zarn_out_free(zarn_outgoing *out) {
    zarn_bytes_free(&out->bytes);
    zarn_bytes_free(&out->segment_bytes);
    free(out->segments);
    out->segments = NULL;
    out->segment_count = out->segment_capacity = 0;
}

zarn_packet_status zarn_in_open(zarn_incoming *in, const unsigned char *data, size_t length) {
    memset(in, 0, sizeof *in);
    /* The size test must come first: it makes sure the length field and the count can be read at
       all. */
    if (length < kPrefix + kTrailerCount || get_u64(data) != length) return ZARN_PACKET_DAMAGED;
    size_t count = get_u32(data + length - kTrailerCount);
    /* Bounds the count by the bytes present, which keeps the subtraction below from wrapping and
       limits the allocation. A message of 54 bytes has room for (54 - 12) / 16 = 2 entries; with
       count 2 it leaves 10 inline bytes. */
    if (count > (length - kPrefix - kTrailerCount) / kTrailerEntry) return ZARN_PACKET_DAMAGED;
    in->data = data + kPrefix;
    in->inline_length = length - kPrefix - kTrailerCount - count * kTrailerEntry;
    if (count == 0) return ZARN_PACKET_OK;
    zarn_segment_in *segments = calloc(count, sizeof *segments);
    if (!segments) return ZARN_PACKET_NO_MEMORY;
    const unsigned char *p = in->data + in->inline_length;
    uint64_t previous = 0;
    for (size_t i = 0; i < count; ++i, p += kTrailerEntry) {
        zarn_segment_in *s = &segments[i];
        s->position = get_u64(p);
        s->length = get_u64(p + 8);
        /* Equal positions are valid, for segments put one after the other. A length of 0 is not,
           since zarn_out_put drops empty items. */
        if (s->position < previous || s->position > in->inline_length || s->length == 0 ||
            s->length > (uint64_t)INT64_MAX) {
            free(segments);  /* a damaged table names no segment to take off the wire */
            return ZARN_PACKET_DAMAGED;
        }
        previous = s->position;
    }
    /* Attached only after every entry has passed, so a refused table leaves `in` with no segments
       to free or fetch. */
    in->segments = segments;
    in->segment_count = count;
    return ZARN_PACKET_OK;
}

void zarn_in_open_inline(zarn_incoming *in, const unsigned char *data, size_t length) {
    memset(in, 0, sizeof *in);
    in->data = data;
    in->inline_length = length;
}

/* Whether the next bytes of the stream come from the current segment. */
static int in_segment(const zarn_incoming *in) {
    /* A segment's turn comes when exactly the inline bytes before it have been read; several may
       share that position and then follow in table order. */
    return in->segment < in->segment_count && in->segments[in->segment].position == in->read;
}

/* `data` is NULL after a direct receive, which free accepts. Setting `done` keeps zarn_in_close
   from fetching the segment a second time. */
static void finish_segment(zarn_incoming *in) {
    zarn_segment_in *s = &in->segments[in->segment];
    free(s->data);
    s->data = NULL;
    s->done = 1;
    in->segment++;
    in->segment_offset = 0;
}

/* Copies the next `length` bytes of the stream to `to`. */
static zarn_packet_status read_bytes(zarn_incoming *in, unsigned char *to, uint64_t length,
                                     const zarn_segment_source *source) {
    /* Each pass takes one run from a segment or from the inline bytes. With a segment of 100 bytes
       at position 4, a first read of 20 takes 4 inline bytes, then 16 of the segment, and leaves
       segment_offset at 16. */
    while (length > 0) {
        if (in_segment(in)) {
            zarn_segment_in *s = &in->segments[in->segment];
            /* The whole segment is fetched on its first use and kept across calls until its last
               byte is read. */
            if (!s->data) {
                if (!source || source->fetch(source->context, source->source, s->length, &s->data) != 0 || !s->data)
                    return ZARN_PACKET_SEGMENT_FAILED;
            }
            uint64_t take = s->length - in->segment_offset;
            if (take > length) take = length;
            memcpy(to, s->data + in->segment_offset, (size_t)take);
            in->segment_offset += take;
            if (in->segment_offset == s->length) finish_segment(in);
            to += take;
            length -= take;
            continue;
        }
        /* An inline run stops where the next segment belongs, or at the end of the inline bytes. */
        size_t end = in->segment < in->segment_count ? (size_t)in->segments[in->segment].position : in->inline_length;
        uint64_t take = end - in->read;
        /* No segment starts here, so an empty run means that both the segments and the inline
           bytes are used up. */
        if (take == 0) return ZARN_PACKET_PAST_END;
        if (take > length) take = length;
        memcpy(to, in->data + in->read, (size_t)take);
        in->read += (size_t)take;
        to += take;
        length -= take;
    }
    return ZARN_PACKET_OK;
}

uint64_t zarn_in_remaining(const zarn_incoming *in) {
    uint64_t remaining = in->inline_length - in->read;
    for (size_t i = in->segment; i < in->segment_count; ++i) remaining += in->segments[i].length;
    /* The offset belongs to the current segment, whose full length was just added; it is 0 when
       that segment is untouched or none is left. */
    return remaining - in->segment_offset;
}

zarn_packet_status zarn_in_get(zarn_incoming *in, void *first, int64_t count, int64_t size, int64_t stride,
                               const zarn_segment_source *source) {
    int64_t total = item_bytes(count, size);
    if (total < 0) return ZARN_PACKET_BAD_ITEM;
    if (total == 0) return ZARN_PACKET_OK;
    if (in->segment_count == 0 && stride == size && (uint64_t)total <= in->inline_length - in->read) {
        memcpy(first, in->data + in->read, (size_t)total);  /* the common case: all inline, contiguous */
        in->read += (size_t)total;
        return ZARN_PACKET_OK;
    }
    /* Checked before anything is copied, so a read that is too long changes neither the program's
       memory nor the place in the stream. */
    if ((uint64_t)total > zarn_in_remaining(in)) return ZARN_PACKET_PAST_END;
    if (in_segment(in) && in->segment_offset == 0 && stride > 0 && source) {
        zarn_segment_in *s = &in->segments[in->segment];
        /* The direct way needs a segment that is unfetched, unread and of exactly the requested
           size; otherwise its bytes pass through read_bytes. */
        if (!s->data && s->length == (uint64_t)total) {
            if (source->direct(source->context, source->source, first, count, size, stride) != 0)
                return ZARN_PACKET_SEGMENT_FAILED;
            finish_segment(in);
            return ZARN_PACKET_OK;
        }
    }
    if (stride == size) return read_bytes(in, first, (uint64_t)total, source);
    /* One element may straddle inline bytes and a segment, which read_bytes joins. If a fetch
       fails midway, the elements before it are already stored and read. */
    for (int64_t k = 0; k < count; ++k) {
        zarn_packet_status status = read_bytes(in, element_out(first, k, stride), (uint64_t)size, source);
        if (status != ZARN_PACKET_OK) return status;
    }
    return ZARN_PACKET_OK;
}

zarn_packet_status zarn_in_close(zarn_incoming *in, const zarn_segment_source *source) {
    zarn_packet_status status = ZARN_PACKET_OK;
    if (in->segment_count == 0) {
        memset(in, 0, sizeof *in);
        return status;
    }
    for (size_t i = 0; i < in->segment_count; ++i) {
        zarn_segment_in *s = &in->segments[i];
        /* Runs in table order, as the message layer hands segments over in the order sent. After a
           first failure nothing more is fetched, but the loop goes on to free what is held. */
        if (!s->done && !s->data && status == ZARN_PACKET_OK) {
            if (!source || source->fetch(source->context, source->source, s->length, &s->data) != 0)
                status = ZARN_PACKET_SEGMENT_FAILED;
        }
        free(s->data);
    }
    free(in->segments);
    /* Leaves no segments behind, so closing again takes the short path above and frees nothing
       twice. */
    memset(in, 0, sizeof *in);
    return status;
}
