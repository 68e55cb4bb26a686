// Tests of the poll window of a waiting node (polling.c): it follows the
// waits that polling catches, never grows past its bound however its waits
// run, and falls back once the waits are longer than polling can catch.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "polling.h"

namespace {

TEST(PollWindow, FollowsCatchableWaitsWithinItsBounds) {
    double window = ZARN_POLL_SHORTEST;
    // Each wait ends just after the window, but within what polling may
    // catch: the window chases it, up to its bound.
    for (int i = 0; i < 100; ++i) {
        window = zarn_poll_window_after(window, std::fmin(window + 1, ZARN_POLL_LONGEST));
        ASSERT_LE(window, ZARN_POLL_LONGEST);
        ASSERT_GE(window, ZARN_POLL_SHORTEST);
    }
    EXPECT_EQ(window, ZARN_POLL_LONGEST);
    // A wait polling catches leaves it alone.
    EXPECT_EQ(zarn_poll_window_after(400, 250), 400);
    // One that slept 300 us is covered next time.
    EXPECT_GE(zarn_poll_window_after(ZARN_POLL_SHORTEST, 300), 300);
    // Waits longer than any window halve it, down to the shortest.
    for (int i = 0; i < 20; ++i) window = zarn_poll_window_after(window, 1e6);
    EXPECT_EQ(window, ZARN_POLL_SHORTEST);
    // A window that is no number (a damaged clock reading) starts again from the shortest.
    EXPECT_EQ(zarn_poll_window_after(std::nan(""), 50), ZARN_POLL_SHORTEST);
    EXPECT_EQ(zarn_poll_window_after(ZARN_POLL_SHORTEST, std::nan("")), ZARN_POLL_SHORTEST);
}

// What the kernel tells of a node's waits for a processor.
TEST(PollWindow, ReadsTheKernelsAccountOfWaitsForAProcessor) {
    struct Case {
        std::string text;
        int answer;
        double run_delay, slices;
    };
    const Case cases[] = {
        {"15149477 921881 4\n", 0, 921.881, 4},
        {"0 0 0", 0, 0, 0},
        {"", -1, 0, 0},
        {"garbage", -1, 0, 0},
        {"15149477\n", -1, 0, 0},
        {"15149477 921881\n", -1, 0, 0},
        {"12 -5 3\n", -1, 0, 0},
    };
    for (const Case& c : cases) {
        double run_delay = 0, slices = 0;
        EXPECT_EQ(zarn_schedstat_read(c.text.c_str(), &run_delay, &slices), c.answer) << c.text;
        EXPECT_DOUBLE_EQ(run_delay, c.run_delay) << c.text;
        EXPECT_DOUBLE_EQ(slices, c.slices) << c.text;
    }
}

// A node starts as if its processor were taken and polls longer only once
// it has seen it free for a while; the wake-ups of a node that sleeps and
// wakes every 200 microseconds on an idle machine do not count as taken,
// and on a busy machine a lucky span now and then does not let it poll.
TEST(PollWindow, PollsLongerOnlyWhileItsProcessorIsFree) {
    const double kSpan = ZARN_CONTENTION_SPAN;
    const double kIdleWakeUps = 20 * 30.0;  // 20 wake-ups of 30 us in a span
    double share = 1;
    int spans = 0;
    while (zarn_processor_contended(share) && spans < 100) {
        share = zarn_contention_after(share, kIdleWakeUps, 20, kSpan);
        ++spans;
    }
    EXPECT_GT(spans, 1);
    EXPECT_LT(spans, 20);
    // A busy machine: each span 10 slices 250 us late, every fourth span free.
    for (int i = 0; i < 100; ++i) {
        share = i % 4 == 3 ? zarn_contention_after(share, 0, 10, kSpan) : zarn_contention_after(share, 2500, 10, kSpan);
        if (i >= 4) {
            EXPECT_TRUE(zarn_processor_contended(share)) << i;
        }
    }
    // Nonsense in, a share of 0 to 1 out.
    share = zarn_contention_after(std::nan(""), 1e12, 1, 1);
    EXPECT_EQ(share, 1);
    share = zarn_contention_after(0, std::nan(""), 1, kSpan);
    EXPECT_EQ(share, 0);
    EXPECT_EQ(zarn_contention_after(0.5, 100, 1, 0), 0.5);
}

}  // namespace
