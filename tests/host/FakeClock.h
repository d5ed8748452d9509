// A pacer clock that tests move by hand.
#pragma once

#include "host/FramePacer.h"

class FakeClock final : public PacerClock {
public:
    // Fails only when frequency is not positive, though value is written either way; a test sets
    // frequency to 0 to take the fast counter away.
    bool counterFrequency(s64& value) override {
        value = frequency;
        return frequency > 0;
    }
    s64 counter() override { return now; }
    u32 milliseconds() override { return ms; }
    bool beginPeriod(u32) override {
        ++periodsBegun;
        return periodGranted;
    }
    void endPeriod(u32) override { ++periodsEnded; }

    s64 frequency = 1000000000;
    // Starts well above zero, so tests can move now backwards by a frame or more.
    s64 now = 5000000000;
    u32 ms = 0;
    bool periodGranted = true;
    int periodsBegun = 0;
    int periodsEnded = 0;
};
