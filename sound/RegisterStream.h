// The emulation side of a sound chip's event queue: register writes stamped with emulated
// time, and the markers that publish emulation's progress to the sound thread 240 times per
// emulated second.
#pragma once

#include "common/ClockRates.h"
#include "common/Record.h"
#include "common/Types.h"
#include "sound/AudioEventQueue.h"
#include "sound/SoundHost.h"

class RegisterStream {
public:
    /// Register number of the progress markers; they change nothing when popped.
    static constexpr u8 mMARKER = 0xFF;

    /// Writes the queue holds at most; a saved stream takes 10 bytes for each.
    static constexpr u32 mCAPACITY = 16384;

    RegisterStream() : queue(mCAPACITY, 2) {}

    /// Queues a register write at the current emulated time (no lock: single producer).
    void push(u8 reg, u8 value) {
        const u8 event[2] = {reg, value};
        queue.push(eventTime, event);
    }
    /// Queues a register write at time 0, for restoring registers after a restart.
    void pushAtStart(u8 reg, u8 value) {
        const u8 event[2] = {reg, value};
        queue.push(0, event);
    }
    /// Advances emulated time by whole Maria clocks and publishes every 1/240 s.
    void clock(u32 clocks) {
        eventTime += static_cast<u64>(clocks) << 32;
        flushAccumulator += static_cast<u64>(clocks) << 32;
        if (flushAccumulator > flushPeriod) [[unlikely]]
            publish();
    }
    /// The fewest whole clocks after which `clock` publishes.
    u32 clocksToPublish() const {
        if (flushAccumulator > flushPeriod) return 0;
        const u64 left = ((flushPeriod - flushAccumulator) >> 32) + 1;
        return left > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<u32>(left);
    }
    /// Pushes a progress marker and moves the producer time on by one period.
    void publish() {
        SoundLockGuard lock;
        const u8 marker[2] = {mMARKER, mMARKER};
        queue.push(eventTime, marker);
        queue.advance(flushPeriod);
        flushAccumulator -= flushPeriod;
    }
    /// Live play, at the end of a frame: moves the producer time up to now, so that the sound
    /// thread may synthesise every write made so far without waiting for the next
    /// publication, and lets synthesis lag at most `lag` (32.32 clocks) from then on.
    void handOver(u64 lag) {
        SoundLockGuard lock;
        if (flushAccumulator != 0) {
            const u8 marker[2] = {mMARKER, mMARKER};
            queue.push(eventTime, marker);
            queue.advance(flushAccumulator);
            flushAccumulator = 0;
        }
        queue.setMaxLag(lag);
    }
    /// Takes the region's rates and lets synthesis lag at most two frames. Call under the
    /// sound lock.
    void configure(const ClockRates_s& rates) {
        flushPeriod = (static_cast<u64>(rates.pacedHz) << 32) / 240;
        queue.setMaxLag(static_cast<u64>(2) * rates.frameClocks << 32);
    }
    /// Drops every queued write and starts time again at 0. Call under the sound lock.
    void restart() {
        queue.clear();
        eventTime = 0;
        flushAccumulator = 0;
    }

    bool isValid() const { return queue.isValid(); }

    /// Bytes that saveSynthesis writes now: the clocks and the writes not yet heard.
    std::size_t synthesisSize() const { return 36 + queue.getPendingCount() * 10u; }
    /// Both sides' place in the stream and the queued writes (sound lock held), so that the
    /// sound of a restored machine continues as it would have.
    void saveSynthesis(RecordWriter& w) const {
        w.put64(eventTime);
        w.put64(flushAccumulator);
        w.put64(queue.getTime());
        w.put64(queue.getProducerTime());
        const u32 count = queue.getPendingCount();
        w.put32(count);
        for (u32 n = 0; n < count; ++n) {
            const AudioEventQueue::Slot& event = queue.getPending(n);
            w.put64(event.time);
            w.putBytes(event.payload, 2);
        }
    }
    /// Replaces the stream with a saved one (sound lock held); false when the record does not
    /// fit the queue or runs short.
    bool loadSynthesis(RecordReader& r) {
        const u64 event = r.get64();
        const u64 accumulator = r.get64();
        const u64 consumer = r.get64();
        const u64 producer = r.get64();
        const u32 count = r.get32();
        if (!queue.isValid() || count >= queue.getCapacity() || accumulator > flushPeriod)
            return false;
        queue.restart(consumer, producer);
        eventTime = event;
        flushAccumulator = accumulator;
        for (u32 n = 0; n < count; ++n) {
            const u64 time = r.get64();
            u8 payload[2];
            r.getBytes(payload, 2);
            queue.push(time, payload);
        }
        return true;
    }

    /// Sound thread: one output sample's length in 32.32 Maria clocks.
    static u64 samplePeriod(const ClockRates_s& rates, unsigned sampleRate) {
        return (static_cast<u64>(rates.pacedHz) << 32) / sampleRate;
    }
    /// Sound thread: the end of the sample that starts now.
    u64 sampleEnd(u64 period) const { return queue.getTime() + period; }
    /// Sound thread: takes the next write due before `end`.
    bool pop(u64 end, AudioEventQueue::Slot& event) { return queue.pop(end, &event); }
    /// Sound thread: how many of the next `samples` samples take no write (their time passes
    /// as if each had been popped); 0 when the next sample must pop.
    u32 skipQuiet(u64 period, u32 samples) { return queue.skipQuiet(period, samples); }
    /// Sound thread: the next run of samples, of the `samples` left, that takes no write;
    /// when the next sample must pop, hands each write due before its end to
    /// `apply(payload)` and returns 1.
    template <class Apply> u32 nextRun(u64 period, u32 samples, Apply&& apply) {
        const u32 run = skipQuiet(period, samples);
        if (run != 0) return run;
        const u64 end = sampleEnd(period);
        AudioEventQueue::Slot event;
        while (pop(end, event)) apply(event.payload);
        return 1;
    }

private:
    AudioEventQueue queue;
    u64 eventTime = 0;
    u64 flushPeriod = 0;
    u64 flushAccumulator = 0;
};
