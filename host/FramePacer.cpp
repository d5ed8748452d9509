/*
 * Counts whole frame periods elapsed against a reference time. The reference comes from the
 * high-resolution counter when it ticks faster than 1 kHz, and otherwise from the millisecond
 * clock in microseconds under a requested timer period. The caller runs the due frames and moves
 * the reference on with advance.
 */
#include "host/FramePacer.h"

#include <chrono>
#include <cstdint>

bool SteadyPacerClock::counterFrequency(s64& frequency) {
    // The steady clock is read in nanoseconds.
    frequency = 1000000000;
    return true;
}

s64 SteadyPacerClock::counter() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

u32 SteadyPacerClock::milliseconds() {
    return static_cast<u32>(counter() / 1000000);
}

FramePacer::FramePacer(PacerClock& pacerClock) : clock(pacerClock) {}

FramePacer::~FramePacer() {
    shutdown();
}

bool FramePacer::init(double frameRate, u32 resolution) {
    if (active) shutdown();
    rate = frameRate;
    period = resolution;
    useMsClock = true;
    s64 counterRate = 0;
    if (clock.counterFrequency(counterRate) && counterRate > 1000) {
        frequency = counterRate;
        useMsClock = false;
    }
    if (useMsClock) {
        // At 60 fps this is 16666 microseconds, truncated.
        usPerFrame = static_cast<u32>(1000.0 / rate * 1000.0);
        if (usPerFrame == 0) usPerFrame = 1;
        periodRequested = clock.beginPeriod(period);
        active = periodRequested;
        if (!active) return false;
    } else {
        // At 60 fps and 1e9 ticks per second this is 16666666 ticks.
        ticksPerFrame = static_cast<s64>(static_cast<double>(frequency) / rate);
        if (ticksPerFrame < 1) ticksPerFrame = 1;
        active = true;
    }
    reset();
    return active;
}

void FramePacer::reset() {
    if (useMsClock)
        referenceUs = clock.milliseconds() * 1000u;
    else
        reference = clock.counter();
}

void FramePacer::advance(u32 frames) {
    if (useMsClock)
        referenceUs += usPerFrame * frames;
    else
        reference += ticksPerFrame * frames;
}

u32 FramePacer::framesDue() {
    if (!active) return 0;
    // Unsigned subtraction keeps the difference right across wraparound of the microsecond value.
    if (useMsClock) return (clock.milliseconds() * 1000u - referenceUs) / usPerFrame;
    const s64 due = (clock.counter() - reference) / ticksPerFrame;
    // Being behind by a fraction of a frame truncates to 0; a whole frame behind reports all bits
    // set.
    if (due < 0 || due > static_cast<s64>(UINT32_MAX)) return UINT32_MAX;
    return static_cast<u32>(due);
}

void FramePacer::shutdown() {
    // The timer period is returned only when it was granted.
    if (periodRequested) clock.endPeriod(period);
    periodRequested = false;
    active = false;
}
