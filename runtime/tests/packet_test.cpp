// Tests of the packets of the runtime library (packet.c): items of any
// stride written and read back, a reader that splits the stream otherwise
// than the writer, reads past the end, damaged messages, and segments,
// which a fake message layer here delivers straight or whole.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <numeric>
#include <string>
#include <vector>

#include "packet.h"

namespace {

// A sealed packet's message, and the segments it names as the message
// layer would carry them: gathered into bytes, in order.
struct Sent {
    std::vector<unsigned char> message;
    std::deque<std::vector<unsigned char>> segments;
};

// The fake message layer: hands out the segments of one packet, and
// records how the reader asked for each.
struct FakeLayer {
    explicit FakeLayer(std::deque<std::vector<unsigned char>> sent = {}) : segments(std::move(sent)) {}

    std::deque<std::vector<unsigned char>> segments;
    std::string asked;  // "d" per direct receive, "f" per fetch
    bool fail = false;

    static int direct(void* context, int, void* first, int64_t count, int64_t size, int64_t stride) {
        auto* self = static_cast<FakeLayer*>(context);
        self->asked += "d";
        if (self->fail || self->segments.empty()) return -1;
        std::vector<unsigned char> bytes = std::move(self->segments.front());
        self->segments.pop_front();
        if (bytes.size() != static_cast<size_t>(count * size)) return -1;
        for (int64_t k = 0; k < count; ++k)
            std::memcpy(static_cast<unsigned char*>(first) + k * stride, bytes.data() + k * size, size);
        return 0;
    }
    static int fetch(void* context, int, uint64_t length, unsigned char** data) {
        auto* self = static_cast<FakeLayer*>(context);
        self->asked += "f";
        if (self->fail || self->segments.empty() || self->segments.front().size() != length) return -1;
        *data = static_cast<unsigned char*>(std::malloc(length));
        std::memcpy(*data, self->segments.front().data(), length);
        self->segments.pop_front();
        return 0;
    }
    zarn_segment_source source() { return {this, 1, direct, fetch}; }
};

Sent seal(zarn_outgoing& out) {
    EXPECT_EQ(zarn_out_seal(&out), ZARN_PACKET_OK);
    Sent sent;
    sent.message.assign(out.bytes.data, out.bytes.data + out.bytes.length);
    for (size_t i = 0; i < out.segment_count; ++i) {
        const unsigned char* bytes = zarn_out_segment(&out, i);
        sent.segments.emplace_back(bytes, bytes + out.segments[i].length);
    }
    return sent;
}

// The address of element 0 of an item of `count` elements spaced `step`
// elements apart in `array`, as a Fortran program passes it: for a
// negative step the first element is the last in memory.
template <typename T>
T* firstOf(std::vector<T>& array, int count, int step) {
    return step >= 0 ? array.data() : array.data() + static_cast<size_t>(-step) * (count - 1);
}

struct Layout {
    int count;
    int step;  // elements from one element to the next: skip + 1
};

TEST(Packet, ItemsOfAnyStrideComeBackAsTheyWent) {
    // Steps of 1, 2, -1, -3 and 0 (one element sent again and again),
    // an empty item, and one that grows the buffer many times.
    const Layout layouts[] = {{1, 1}, {7, 1}, {5, 2}, {6, -1}, {4, -3}, {3, 0}, {0, 1}, {100000, 3}};
    for (int threshold : {0, 40}) {
        SCOPED_TRACE("segments from " + std::to_string(threshold) + " bytes");
        std::vector<std::vector<double>> sources;
        zarn_outgoing out = {};
        for (const Layout& l : layouts) {
            std::vector<double> a(static_cast<size_t>(l.count) * (l.step == 0 ? 1 : std::abs(l.step)) + 1);
            std::iota(a.begin(), a.end(), 1000.0 * sources.size());
            ASSERT_EQ(zarn_out_put(&out, firstOf(a, l.count, l.step), l.count, 8, 8 * l.step, threshold),
                      ZARN_PACKET_OK);
            sources.push_back(std::move(a));
        }
        int32_t tail = 77;
        ASSERT_EQ(zarn_out_put(&out, &tail, 1, 4, 4, threshold), ZARN_PACKET_OK);
        Sent sent = seal(out);

        FakeLayer layer(sent.segments);
        zarn_segment_source source = layer.source();
        zarn_incoming in;
        ASSERT_EQ(zarn_in_open(&in, sent.message.data(), sent.message.size()), ZARN_PACKET_OK);
        for (size_t i = 0; i < std::size(layouts); ++i) {
            const Layout& l = layouts[i];
            std::vector<double> b(sources[i].size(), -1.0);
            ASSERT_EQ(zarn_in_get(&in, firstOf(b, l.count, l.step), l.count, 8, 8 * l.step, &source), ZARN_PACKET_OK)
                << "item " << i;
            for (int k = 0; k < l.count; ++k) {
                const ptrdiff_t at = (l.step >= 0 ? 0 : -l.step * (l.count - 1)) + static_cast<ptrdiff_t>(k) * l.step;
                ASSERT_EQ(b[at], sources[i][at]) << "item " << i << " element " << k;
            }
        }
        int32_t back = 0;
        ASSERT_EQ(zarn_in_get(&in, &back, 1, 4, 4, &source), ZARN_PACKET_OK);
        EXPECT_EQ(back, 77);
        EXPECT_EQ(zarn_in_remaining(&in), 0u);
        EXPECT_EQ(zarn_in_close(&in, &source), ZARN_PACKET_OK);
        // Only the large items of positive step travel as segments, each
        // received straight into the reader's array.
        EXPECT_EQ(layer.asked, threshold ? "ddd" : "");
        zarn_out_free(&out);
    }
}

// A routine may send a local array and return, or fill a buffer, put it,
// and fill it again, before the packet goes: every item, a large one too,
// goes as it was when it was put.
TEST(Packet, ItemsGoAsTheyWereWhenPut) {
    for (int threshold : {0, 64}) {
        SCOPED_TRACE("segments from " + std::to_string(threshold) + " bytes");
        zarn_outgoing out = {};
        std::vector<double> buffer(16);
        std::vector<std::vector<double>> put;
        for (int round = 0; round < 3; ++round) {
            std::iota(buffer.begin(), buffer.end(), 100.0 * round);
            ASSERT_EQ(zarn_out_put(&out, buffer.data(), 16, 8, 8, threshold), ZARN_PACKET_OK);  // whole
            ASSERT_EQ(zarn_out_put(&out, buffer.data() + 1, 8, 8, 16, threshold), ZARN_PACKET_OK);  // odd elements
            put.push_back(buffer);
        }
        std::fill(buffer.begin(), buffer.end(), -1.0);
        Sent sent = seal(out);
        EXPECT_EQ(sent.segments.size(), threshold ? 6u : 0u);
        FakeLayer layer(sent.segments);
        zarn_segment_source source = layer.source();
        zarn_incoming in;
        ASSERT_EQ(zarn_in_open(&in, sent.message.data(), sent.message.size()), ZARN_PACKET_OK);
        for (const std::vector<double>& want : put) {
            std::vector<double> whole(16), odd(8);
            ASSERT_EQ(zarn_in_get(&in, whole.data(), 16, 8, 8, &source), ZARN_PACKET_OK);
            ASSERT_EQ(zarn_in_get(&in, odd.data(), 8, 8, 8, &source), ZARN_PACKET_OK);
            EXPECT_EQ(whole, want);
            for (int k = 0; k < 8; ++k) EXPECT_EQ(odd[k], want[2 * k + 1]);
        }
        EXPECT_EQ(zarn_in_close(&in, &source), ZARN_PACKET_OK);
        zarn_out_free(&out);
    }
}

TEST(Packet, BareAndSealedFormsOfAPacket) {
    zarn_outgoing out = {};
    size_t length = 99;
    EXPECT_EQ(zarn_out_inline(&out, &length), nullptr);
    EXPECT_EQ(length, 0u);
    const int32_t values[2] = {0x01020304, 5};
    ASSERT_EQ(zarn_out_put(&out, values, 2, 4, 4, 0), ZARN_PACKET_OK);
    // Bare: the inline bytes alone, read back as they are.
    const unsigned char* bare = zarn_out_inline(&out, &length);
    ASSERT_EQ(length, 8u);
    EXPECT_EQ(std::vector<unsigned char>(bare, bare + length), (std::vector<unsigned char>{4, 3, 2, 1, 5, 0, 0, 0}));
    zarn_incoming in;
    zarn_in_open_inline(&in, bare, length);
    int32_t back[2] = {0, 0};
    ASSERT_EQ(zarn_in_get(&in, back, 2, 4, 4, nullptr), ZARN_PACKET_OK);
    EXPECT_EQ(back[0], values[0]);
    EXPECT_EQ(zarn_in_get(&in, back, 1, 4, 4, nullptr), ZARN_PACKET_PAST_END);
    EXPECT_EQ(zarn_in_close(&in, nullptr), ZARN_PACKET_OK);
    // Sealed: the length in front, the trailer behind.
    Sent sent = seal(out);
    const std::vector<unsigned char> want = {20, 0, 0, 0, 0, 0, 0, 0,   // length of the message
                                             4, 3, 2, 1, 5, 0, 0, 0,    // the two values
                                             0, 0, 0, 0};               // no segment
    EXPECT_EQ(sent.message, want);
    zarn_out_clear(&out);
    Sent empty = seal(out);
    EXPECT_EQ(empty.message, (std::vector<unsigned char>{12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    zarn_out_free(&out);
}

TEST(Packet, ReaderMaySplitTheStreamOtherwise) {
    // 40 doubles written as one segment are read as 3, then 37 backwards
    // into every second slot.
    std::vector<double> a(40);
    std::iota(a.begin(), a.end(), 1.0);
    zarn_outgoing out = {};
    ASSERT_EQ(zarn_out_put(&out, a.data(), 40, 8, 8, 300), ZARN_PACKET_OK);
    Sent sent = seal(out);
    ASSERT_EQ(sent.segments.size(), 1u);
    FakeLayer layer(sent.segments);
    zarn_segment_source source = layer.source();
    zarn_incoming in;
    ASSERT_EQ(zarn_in_open(&in, sent.message.data(), sent.message.size()), ZARN_PACKET_OK);
    std::vector<double> first(3), rest(74, 0.0);
    ASSERT_EQ(zarn_in_get(&in, first.data(), 3, 8, 8, &source), ZARN_PACKET_OK);
    ASSERT_EQ(zarn_in_get(&in, &rest[72], 37, 8, -16, &source), ZARN_PACKET_OK);
    EXPECT_EQ(first, (std::vector<double>{1, 2, 3}));
    for (int k = 0; k < 37; ++k) ASSERT_EQ(rest[72 - 2 * k], 4.0 + k);
    EXPECT_EQ(layer.asked, "f");  // fetched whole once, then copied from
    EXPECT_EQ(zarn_in_close(&in, &source), ZARN_PACKET_OK);
    zarn_out_free(&out);
}

TEST(Packet, ReadPastTheEndChangesNothing) {
    zarn_outgoing out = {};
    const int32_t v[3] = {1, 2, 3};
    ASSERT_EQ(zarn_out_put(&out, v, 3, 4, 4, 0), ZARN_PACKET_OK);
    Sent sent = seal(out);
    zarn_incoming in;
    ASSERT_EQ(zarn_in_open(&in, sent.message.data(), sent.message.size()), ZARN_PACKET_OK);
    int32_t back[4] = {-1, -1, -1, -1};
    EXPECT_EQ(zarn_in_get(&in, back, 4, 4, 4, nullptr), ZARN_PACKET_PAST_END);
    EXPECT_EQ(back[0], -1);
    EXPECT_EQ(zarn_in_get(&in, back, 3, 4, 4, nullptr), ZARN_PACKET_OK);
    EXPECT_EQ(zarn_in_get(&in, back, 1, 1, 1, nullptr), ZARN_PACKET_PAST_END);
    EXPECT_EQ(zarn_in_close(&in, nullptr), ZARN_PACKET_OK);
    zarn_out_free(&out);
}

TEST(Packet, ItemsOfNegativeOrHugeSizeAreRefused) {
    zarn_outgoing out = {};
    double d = 0;
    EXPECT_EQ(zarn_out_put(&out, &d, 1, -8, 8, 0), ZARN_PACKET_BAD_ITEM);
    EXPECT_EQ(zarn_out_put(&out, &d, INT64_MAX / 2, 4, 4, 0), ZARN_PACKET_BAD_ITEM);
    EXPECT_EQ(zarn_out_put(&out, &d, -5, 8, 8, 0), ZARN_PACKET_OK);  // an empty section
    EXPECT_EQ(out.bytes.length, 0u);
    zarn_out_free(&out);
}

// A message with one 64-byte segment after 4 inline bytes, then damaged.
TEST(Packet, DamagedMessagesAreRefused) {
    std::vector<double> big(8, 2.5);
    int32_t small = 9;
    zarn_outgoing out = {};
    ASSERT_EQ(zarn_out_put(&out, &small, 1, 4, 4, 64), ZARN_PACKET_OK);
    ASSERT_EQ(zarn_out_put(&out, big.data(), 8, 8, 8, 64), ZARN_PACKET_OK);
    const std::vector<unsigned char> good = seal(out).message;  // 8 + 4 + 16 + 4 bytes
    zarn_out_free(&out);
    ASSERT_EQ(good.size(), 32u);
    struct Damage {
        const char* what;
        size_t at;  // byte to set, or the length to cut to when `cut`
        unsigned char value;
        bool cut;
    };
    const Damage damages[] = {
        {"shorter than a length and a count", 11, 0, true},
        {"length field disagrees", 0, 31, false},
        {"more segments than the message holds", 28, 2, false},
        {"segment placed past the inline bytes", 12, 5, false},
        {"segment of no bytes", 20, 0, false},
    };
    for (const Damage& d : damages) {
        std::vector<unsigned char> bad = good;
        if (d.cut) {
            bad.resize(d.at);
            bad[0] = static_cast<unsigned char>(d.at);
        } else {
            bad[d.at] = d.value;
        }
        zarn_incoming in;
        EXPECT_EQ(zarn_in_open(&in, bad.data(), bad.size()), ZARN_PACKET_DAMAGED) << d.what;
        FakeLayer layer;
        zarn_segment_source source = layer.source();
        EXPECT_EQ(zarn_in_close(&in, &source), ZARN_PACKET_OK) << d.what;
        EXPECT_EQ(layer.asked, "") << d.what << ": a damaged table takes nothing off the wire";
    }
}

TEST(Packet, ClosingTakesUnreadSegmentsOffTheWire) {
    std::vector<double> a(16, 1.0), b(16, 2.0), c(16, 3.0);
    zarn_outgoing out = {};
    for (auto* v : {&a, &b, &c}) ASSERT_EQ(zarn_out_put(&out, v->data(), 16, 8, 8, 100), ZARN_PACKET_OK);
    Sent sent = seal(out);
    ASSERT_EQ(sent.segments.size(), 3u);
    FakeLayer layer(sent.segments);
    zarn_segment_source source = layer.source();
    zarn_incoming in;
    ASSERT_EQ(zarn_in_open(&in, sent.message.data(), sent.message.size()), ZARN_PACKET_OK);
    double part[2];
    ASSERT_EQ(zarn_in_get(&in, part, 2, 8, 8, &source), ZARN_PACKET_OK);  // a part of the first
    EXPECT_EQ(zarn_in_close(&in, &source), ZARN_PACKET_OK);
    EXPECT_EQ(layer.asked, "fff");
    EXPECT_TRUE(layer.segments.empty());

    FakeLayer broken(sent.segments);
    broken.fail = true;
    zarn_segment_source failing = broken.source();
    ASSERT_EQ(zarn_in_open(&in, sent.message.data(), sent.message.size()), ZARN_PACKET_OK);
    EXPECT_EQ(zarn_in_get(&in, a.data(), 16, 8, 8, &failing), ZARN_PACKET_SEGMENT_FAILED);
    EXPECT_EQ(zarn_in_close(&in, &failing), ZARN_PACKET_SEGMENT_FAILED);
    zarn_out_free(&out);
}

}  // namespace
