// Tests of the doorbells (doorbell.c) between two threads, as between two
// nodes of a host: a ring wakes a sleeper at once, a ring between arming
// and sleeping is not lost, and an unarmed bell is not rung.  Each sleep
// here would last a minute if the ring were lost, so a lost wake-up shows
// as a test that runs into its deadline, never as a measured time.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "doorbell.h"

namespace {

constexpr double kMinuteMicroseconds = 60e6;

struct Room {
    alignas(ZARN_BELL_BYTES) unsigned char bytes[ZARN_BELL_BYTES];
};

TEST(Doorbell, RingWakesTheSleeper) {
    Room room;
    zarn_doorbell* bell = zarn_bell_init(room.bytes);
    std::atomic<bool> asleep{false}, woken{false};
    std::thread sleeper([&] {
        std::uint32_t seen = zarn_bell_arm(bell);
        asleep = true;
        std::uint32_t after = zarn_bell_sleep(bell, seen, kMinuteMicroseconds);
        while (after == seen) after = zarn_bell_sleep(bell, seen, kMinuteMicroseconds);  // a spurious return
        zarn_bell_disarm(bell);
        woken = true;
    });
    while (!asleep) std::this_thread::yield();
    zarn_bell_ring(bell);
    sleeper.join();
    EXPECT_TRUE(woken);
}

// A ring between arming and sleeping moves the count past what the sleeper
// saw, so its sleep returns at once; a bell disarmed first is not rung, so
// a short sleep on it lasts to its end with the count unchanged.
TEST(Doorbell, OnlyAnArmedBellIsRung) {
    Room room;
    zarn_doorbell* bell = zarn_bell_init(room.bytes);
    std::uint32_t seen = zarn_bell_arm(bell);
    zarn_bell_ring(bell);
    EXPECT_NE(zarn_bell_sleep(bell, seen, kMinuteMicroseconds), seen);
    zarn_bell_disarm(bell);

    seen = zarn_bell_arm(bell);
    zarn_bell_disarm(bell);
    zarn_bell_ring(bell);
    EXPECT_EQ(zarn_bell_sleep(bell, seen, 1000), seen);
}

}  // namespace
