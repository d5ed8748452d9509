// A timed single-producer, single-consumer ring of sound-register writes.
//
// The emulation thread pushes each write stamped with its emulated time (32.32 Maria clocks)
// and advances the producer time as emulation progresses; the sound thread pops the writes
// that fall before the end of each output sample. Pushes take no lock; advance, clear and
// setMaxLag are made under the sound lock, which the consumer also holds.
#pragma once

#include "common/Types.h"

#include <atomic>
#include <memory>

class AudioEventQueue {
public:
    /// Largest payload an event may carry.
    static constexpr u32 mMAX_EVENT_SIZE = 8;

    /// One event; `pop` hands out a copy, so the producer may reuse the ring slot at once.
    struct Slot {
        u64 time;
        u8 payload[mMAX_EVENT_SIZE];
    };

    /// Allocates the ring once; a queue whose allocation failed (or whose event size is over
    /// the limit) accepts nothing and yields nothing.
    AudioEventQueue(u32 capacity, u32 eventSize);

    /// Copies `eventSize` bytes of payload into the ring; false when invalid or full.
    bool push(u64 time, const void* payload);
    /// Moves the producer time on by `clocks` (32.32).
    void advance(u64 clocks) {
        if (valid) producerTime += clocks;
    }
    /// Takes the oldest event if it is due before `renderTime` (or synthesis lags too far).
    bool pop(u64 renderTime, Slot* out);
    /// How many of the next `samples` samples of `period` (32.32) each would pop nothing, with
    /// the consumer time moved on as those pops would have moved it; 0 when the next sample
    /// must go through `pop`.
    u32 skipQuiet(u64 period, u32 samples);
    u64 getTime() const { return consumerTime; }
    void setMaxLag(u64 lag) { maxLag = lag; }
    /// Drops every event and sets both clocks to 0.
    void clear();
    /// Drops every event and sets both clocks (a saved place in the stream); push refills it.
    void restart(u64 consumer, u64 producer) {
        clear();
        consumerTime = consumer;
        producerTime = producer;
    }

    /// The events not yet taken (sound lock held): how many, and the n-th oldest.
    u32 getPendingCount() const {
        const u32 read = readIndex.load(std::memory_order_acquire);
        const u32 write = writeIndex.load(std::memory_order_acquire);
        return write >= read ? write - read : write + capacity - read;
    }
    const Slot& getPending(u32 n) const {
        const u32 at = readIndex.load(std::memory_order_acquire) + n;
        return slots[at >= capacity ? at - capacity : at];
    }
    u64 getProducerTime() const { return producerTime; }

    bool isValid() const { return valid; }
    u32 getCapacity() const { return capacity; }

private:
    bool valid = false;
    std::unique_ptr<Slot[]> slots;
    u32 capacity = 0;
    u32 eventSize = 0;
    std::atomic<u32> readIndex{0};
    std::atomic<u32> writeIndex{0};
    u64 consumerTime = 0;
    u64 producerTime = 0;
    u64 maxLag = 0;
};
