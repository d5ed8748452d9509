// The fixed-rate frame clock of the main loop: it says how many whole frame periods have
// passed since the frame that is due next, and the loop runs one frame per pass while any
// are due.
#pragma once

#include "common/Types.h"

/// The time sources of the pacer: a high-resolution counter and a millisecond clock.
class PacerClock {
public:
    virtual ~PacerClock() = default;
    /// Counter ticks per second; false when there is no usable counter.
    virtual bool counterFrequency(s64& frequency) = 0;
    virtual s64 counter() = 0;
    virtual u32 milliseconds() = 0;
    /// Asks for a timer resolution of `period` ms; false when refused.
    virtual bool beginPeriod(u32 period) = 0;
    virtual void endPeriod(u32 period) = 0;
};

/// The system's clocks: a nanosecond counter from the steady clock.
class SteadyPacerClock final : public PacerClock {
public:
    bool counterFrequency(s64& frequency) override;
    s64 counter() override;
    u32 milliseconds() override;
    bool beginPeriod(u32) override { return true; }
    void endPeriod(u32) override {}
};

class FramePacer {
public:
    explicit FramePacer(PacerClock& clock);
    ~FramePacer();
    FramePacer(const FramePacer&) = delete;
    FramePacer& operator=(const FramePacer&) = delete;

    /// Starts pacing at `rate` frames per second; the millisecond clock (with a timer
    /// resolution of `period` ms) serves only when the counter runs at 1 kHz or less.
    bool init(double rate, u32 period);
    /// The next frame becomes due one period from now.
    void reset();
    void advance(u32 frames);
    /// Whole frame periods since the next frame's reference: 0 when inactive, all bits set
    /// when the count does not fit (or the counter ran backwards by a frame or more).
    u32 framesDue();
    void shutdown();

    bool isActive() const { return active; }
    bool usesMsClock() const { return useMsClock; }
    double getRate() const { return rate; }
    /// Counter value at which the next frame becomes due (counter mode).
    s64 nextDue() const { return reference + ticksPerFrame; }
    s64 getFrequency() const { return frequency; }

private:
    PacerClock& clock;
    bool active = false;
    bool useMsClock = false;
    bool periodRequested = false;
    double rate = 60.0;
    u32 period = 1000;
    s64 frequency = 0;
    s64 ticksPerFrame = 0;
    s64 reference = 0;
    u32 usPerFrame = 0;
    u32 referenceUs = 0;
};
