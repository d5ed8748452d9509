#include "sound/AudioEventQueue.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

constexpr u64 clocks(u64 n) {
    return n << 32;
}

TEST(AudioEventQueue, HoldsOneEventLessThanItsCapacity) {
    AudioEventQueue queue(16384, 2);
    const u8 event[2] = {0x15, 1};
    for (int i = 0; i < 16383; ++i) ASSERT_TRUE(queue.push(0, event)) << i;
    EXPECT_FALSE(queue.push(0, event));
    EXPECT_FALSE(queue.push(0, nullptr));
    AudioEventQueue invalid(16, 9); // payloads over the limit: accepts nothing
    EXPECT_FALSE(invalid.isValid());
    EXPECT_FALSE(invalid.push(0, event));
}

TEST(AudioEventQueue, TimingEdgeCases) {
    AudioEventQueue queue(8, 2);
    queue.setMaxLag(clocks(1000));
    const u8 event[2] = {0x17, 3};
    AudioEventQueue::Slot out;
    // Right after clear the producer time is 0: nothing is popped before the first advance.
    queue.push(0, event);
    EXPECT_FALSE(queue.pop(clocks(1), &out));
    EXPECT_EQ(queue.getTime(), 0u);
    queue.advance(clocks(100));
    // An event stamped exactly at the render time is not yet due.
    queue.clear();
    queue.advance(clocks(100));
    queue.push(clocks(10), event);
    EXPECT_FALSE(queue.pop(clocks(10), &out));
    EXPECT_EQ(queue.getTime(), clocks(10)); // the consumer moves on to the render time
    ASSERT_TRUE(queue.pop(clocks(11), &out));
    EXPECT_EQ(out.time, clocks(10));
    EXPECT_EQ(out.payload[1], 3);
    // Empty with the producer ahead: the consumer time stays.
    EXPECT_FALSE(queue.pop(clocks(20), &out));
    EXPECT_EQ(queue.getTime(), clocks(10));
    // Caught up with the producer: held at the producer time.
    EXPECT_FALSE(queue.pop(clocks(200), &out));
    EXPECT_EQ(queue.getTime(), clocks(100));
}

TEST(AudioEventQueue, LaggingConsumerTakesEventsEarly) {
    AudioEventQueue queue(8, 2);
    queue.setMaxLag(clocks(50));
    queue.advance(clocks(1000));
    const u8 event[2] = {0x19, 4};
    queue.push(clocks(900), event);
    AudioEventQueue::Slot out;
    EXPECT_TRUE(queue.pop(clocks(1), &out)); // 1000 clocks behind: taken at once
    EXPECT_EQ(queue.getTime(), clocks(900));
}

TEST(AudioEventQueue, OneProducerAndOneConsumerOnTwoThreads) {
    AudioEventQueue queue(64, 2);
    queue.advance(~0ull >> 1);
    constexpr int count = 5000;
    std::thread producer([&] {
        for (int i = 0; i < count; ++i) {
            const u8 event[2] = {static_cast<u8>(i), static_cast<u8>(i >> 8)};
            while (!queue.push(static_cast<u64>(i), event)) std::this_thread::yield();
        }
    });
    int next = 0;
    AudioEventQueue::Slot out;
    while (next < count) {
        if (!queue.pop(~0ull >> 2, &out)) continue;
        ASSERT_EQ(out.payload[0] | out.payload[1] << 8, next & 0xFFFF);
        ++next;
    }
    producer.join();
}

} // namespace
