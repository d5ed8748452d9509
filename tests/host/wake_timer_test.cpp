#include "host/WakeTimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

s64 nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool waitFor(const std::atomic<int>& count, int atLeast) {
    for (int i = 0; i < 2000 && count.load() < atLeast; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return count.load() >= atLeast;
}

TEST(WakeTimer, WakesRepeatedlyAndStopsForGood) {
    std::atomic<int> wakes{0};
    WakeTimer timer;
    ASSERT_TRUE(timer.start([](void* count) { ++*static_cast<std::atomic<int>*>(count); }, &wakes));
    EXPECT_TRUE(timer.isRunning());
    // A frame due soon, and one long past: both are fine to hand over at any time.
    timer.setNextDue(nowNs() + 1000000);
    timer.setNextDue(nowNs() - 1000000000);
    EXPECT_TRUE(waitFor(wakes, 5));
    timer.stop();
    EXPECT_FALSE(timer.isRunning());
    const int stopped = wakes.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(wakes.load(), stopped);
    // It can start again after a stop.
    ASSERT_TRUE(timer.start([](void* count) { ++*static_cast<std::atomic<int>*>(count); }, &wakes));
    EXPECT_TRUE(waitFor(wakes, stopped + 1));
}

} // namespace
