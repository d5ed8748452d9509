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

namespace {

/// The events a block of samples takes, by sample, and the consumer time at the block's end.
struct Taken {
    std::vector<std::pair<unsigned, u8>> events;
    u64 end = 0;
    bool operator==(const Taken&) const = default;
};

void PrintTo(const Taken& t, std::ostream* os) {
    for (const auto& [sample, n] : t.events) *os << "event " << int(n) << " at " << sample << "; ";
    *os << "end " << (t.end >> 32) << ':' << (t.end & 0xFFFFFFFFu);
}

Taken consume(AudioEventQueue& queue, u64 period, unsigned samples, bool skipping) {
    Taken taken;
    for (unsigned i = 0; i < samples;) {
        u32 run = skipping ? queue.skipQuiet(period, samples - i) : 0;
        if (run == 0) {
            const u64 end = queue.getTime() + period;
            AudioEventQueue::Slot out;
            while (queue.pop(end, &out)) taken.events.emplace_back(i, out.payload[1]);
            run = 1;
        }
        i += run;
    }
    taken.end = queue.getTime();
    return taken;
}

} // namespace

TEST(AudioEventQueue, SkippingQuietSamplesTakesWhatPoppingEachSampleTakes) {
    struct Case {
        const char* name;
        std::vector<u64> eventTimes; // in clocks
        u64 producer;
        u64 maxLag;
    };
    const Case cases[] = {
        {"empty queue", {}, 5000, 100000},
        {"producer behind the block", {50, 120}, 300, 100000},
        {"events inside and at sample ends", {0, 37, 370, 371, 371, 1500, 2960}, 4000, 100000},
        {"lagging consumer", {10, 20, 3000, 3500}, 4000, 500},
        {"markers past the block", {4000, 4000}, 4000, 100000},
    };
    const u64 period = (clocks(1) * 37) + 0x9ABCDEF; // a fraction, as at 48 kHz
    for (const Case& c : cases) {
        AudioEventQueue stepped(64, 2), skipped(64, 2);
        for (AudioEventQueue* q : {&stepped, &skipped}) {
            q->setMaxLag(clocks(c.maxLag));
            u8 n = 0;
            for (u64 t : c.eventTimes) {
                const u8 event[2] = {0x17, n++};
                q->push(clocks(t), event);
            }
            q->advance(clocks(c.producer));
        }
        // Two blocks, so that the second starts where the first left the consumer.
        for (int block = 0; block < 2; ++block)
            EXPECT_EQ(consume(stepped, period, 60, false), consume(skipped, period, 60, true))
                << c.name << ", block " << block;
    }
}
