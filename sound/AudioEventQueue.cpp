#include "sound/AudioEventQueue.h"

#include <cstring>
#include <new>

AudioEventQueue::AudioEventQueue(u32 capacity, u32 eventSize) {
    if (capacity < 2 || eventSize == 0 || eventSize > mMAX_EVENT_SIZE) return;
    slots.reset(new (std::nothrow) Slot[capacity]());
    if (!slots) return;
    this->capacity = capacity;
    this->eventSize = eventSize;
    valid = true;
}

bool AudioEventQueue::push(u64 time, const void* payload) {
    if (!valid || payload == nullptr) return false;
    const u32 write = writeIndex.load(std::memory_order_relaxed);
    const u32 next = write + 1 == capacity ? 0 : write + 1;
    if (next == readIndex.load(std::memory_order_acquire)) return false;
    std::memcpy(slots[write].payload, payload, eventSize);
    slots[write].time = time;
    writeIndex.store(next, std::memory_order_release);
    return true;
}

bool AudioEventQueue::pop(u64 renderTime, Slot* out) {
    if (!valid) return false;
    if (producerTime < renderTime) {
        consumerTime = producerTime;
        return false;
    }
    const u32 read = readIndex.load(std::memory_order_relaxed);
    if (read == writeIndex.load(std::memory_order_acquire)) return false;
    const Slot& oldest = slots[read];
    const bool due = oldest.time < renderTime ||
                     static_cast<s64>(producerTime - consumerTime) > static_cast<s64>(maxLag);
    if (!due) {
        if (renderTime > consumerTime) consumerTime = renderTime;
        return false;
    }
    if (out != nullptr) *out = oldest;
    consumerTime = oldest.time;
    readIndex.store(read + 1 == capacity ? 0 : read + 1, std::memory_order_release);
    return true;
}

u32 AudioEventQueue::skipQuiet(u64 period, u32 samples) {
    if (!valid) return samples;
    if (period == 0) return 0;
    // A producer behind the sample's end holds the consumer at its time for the rest of the
    // block: nothing more is due until it publishes again, which takes the sound lock.
    if (producerTime < consumerTime + period) {
        consumerTime = producerTime;
        return samples;
    }
    // An empty queue or a lagging consumer: `pop` decides sample by sample.
    const u32 read = readIndex.load(std::memory_order_relaxed);
    if (read == writeIndex.load(std::memory_order_acquire)) return 0;
    if (static_cast<s64>(producerTime - consumerTime) > static_cast<s64>(maxLag)) return 0;
    // Every sample that ends at or before both the oldest event and the producer time only
    // moves the consumer to its end; the lag only shrinks meanwhile.
    const u64 limit = slots[read].time < producerTime ? slots[read].time : producerTime;
    if (limit < consumerTime + period) return 0;
    const u64 quiet = (limit - consumerTime) / period;
    const u32 run = quiet < samples ? static_cast<u32>(quiet) : samples;
    consumerTime += run * period;
    return run;
}

void AudioEventQueue::clear() {
    readIndex.store(writeIndex.load(std::memory_order_acquire), std::memory_order_release);
    consumerTime = 0;
    producerTime = 0;
}
