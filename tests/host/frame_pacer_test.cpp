/*
 * Drives FramePacer with a FakeClock moved by hand, checking how many whole frame periods it
 * reports due on the fast counter and on the millisecond clock, how a counter that runs backwards
 * or jumps far ahead is reported, and that init fails when neither clock can be used.
 */
#include "FakeClock.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(FramePacer, CountsWholeFramePeriodsOnTheCounter) {
    FakeClock clock;
    FramePacer pacer(clock);
    ASSERT_TRUE(pacer.init(60.0, 1));
    EXPECT_FALSE(pacer.usesMsClock());
    const s64 frame = 1000000000 / 60; // 16666666 ticks
    EXPECT_EQ(pacer.framesDue(), 0u);
    // One tick short of a frame is nothing; the tick that completes it makes one due.
    clock.now += frame - 1;
    EXPECT_EQ(pacer.framesDue(), 0u);
    clock.now += 1;
    EXPECT_EQ(pacer.framesDue(), 1u);
    clock.now += 4 * frame;
    EXPECT_EQ(pacer.framesDue(), 5u);
    // advance takes run frames off the count: 5 due, 1 run, 4 left.
    pacer.advance(1);
    EXPECT_EQ(pacer.framesDue(), 4u);
    pacer.reset();
    EXPECT_EQ(pacer.framesDue(), 0u);
    EXPECT_EQ(pacer.nextDue(), clock.now + frame);
}

TEST(FramePacer, ACounterThatRanBackwardsByAFrameAsksForAReset) {
    FakeClock clock;
    FramePacer pacer(clock);
    ASSERT_TRUE(pacer.init(50.0, 1));
    clock.now -= 1000; // less than a frame: nothing due
    EXPECT_EQ(pacer.framesDue(), 0u);
    clock.now -= 20000000;
    // 20000000 ns is one 50 Hz frame; with the earlier 1000 the counter is more than a frame
    // behind, which is reported as UINT32_MAX.
    EXPECT_EQ(pacer.framesDue(), UINT32_MAX);
    clock.now += s64{1} << 62; // far more frames than 32 bits hold
    EXPECT_EQ(pacer.framesDue(), UINT32_MAX);
}

TEST(FramePacer, MillisecondClockWithoutAFastCounter) {
    FakeClock clock;
    clock.frequency = 1000;
    clock.ms = 0xFFFFFFF0u; // wraps within the first frame
    FramePacer pacer(clock);
    ASSERT_TRUE(pacer.init(60.0, 1));
    EXPECT_TRUE(pacer.usesMsClock());
    EXPECT_EQ(clock.periodsBegun, 1);
    clock.ms += 16; // 16000 us: less than 16666
    EXPECT_EQ(pacer.framesDue(), 0u);
    clock.ms += 1;
    EXPECT_EQ(pacer.framesDue(), 1u);
    clock.ms += 100;
    // 117 ms in all holds 7 whole frames: 117000 / 16666 = 7.02.
    EXPECT_EQ(pacer.framesDue(), 7u);
    pacer.shutdown();
    EXPECT_EQ(clock.periodsEnded, 1);
    EXPECT_EQ(pacer.framesDue(), 0u);

    // At 50 frames a second a frame is 20000 us.
    ASSERT_TRUE(pacer.init(50.0, 1));
    clock.ms += 39;
    // 39000 us over 20000 us a frame gives 1.
    EXPECT_EQ(pacer.framesDue(), 1u);
}

TEST(FramePacer, RefusedTimerResolutionFailsInit) {
    FakeClock clock;
    clock.frequency = 0;
    clock.periodGranted = false;
    FramePacer pacer(clock);
    // No fast counter and the resolution refused leaves no clock to pace with.
    EXPECT_FALSE(pacer.init(60.0, 1));
    EXPECT_FALSE(pacer.isActive());
    EXPECT_EQ(pacer.framesDue(), 0u);
}

} // namespace
