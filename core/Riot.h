// The RIOT: 128 bytes of RAM, two ports with data-direction registers, the interval timer
// and the port A bit 7 edge detector. Port A carries the joystick directions, port B the
// console switches.
#pragma once

#include "common/Types.h"

#include <cstdio>

class Riot {
public:
    Riot();

    void reset();
    u8 readRegister(u16 address, u8 busValue);
    /// What readRegister would return, without clearing a flag or changing the interrupt
    /// enable (for a debugger).
    u8 peekRegister(u16 address, u8 busValue) const;
    void writeRegister(u16 address, u8 value);
    u8 readRam(u16 address) const { return ram[address & 0x7F]; }
    void writeRam(u16 address, u8 value) { ram[address & 0x7F] = value; }
    /// Runs the timer for `ticks` 1.79 MHz periods.
    void clock(u32 ticks) {
        tickCount += ticks;
        if (prescaleMask == 0 && timer >= ticks && ticks > 0) {
            // Past zero (or at interval 1) the timer falls once a tick; no wrap this step.
            timer = static_cast<u8>(timer - ticks);
            prescaleCount = 0;
            return;
        }
        // Most steps end before the prescaler wraps: only the count moves.
        const u32 toNext = ((prescaleMask - prescaleCount) & prescaleMask) + 1;
        if (ticks < toNext) {
            prescaleCount = (prescaleCount + ticks) & prescaleMask;
            return;
        }
        clockThroughDecrements(ticks);
    }
    /// Effective port values: input pins where the direction is input, outputs elsewhere.
    void getPorts(u8* a, u8* b) const;
    /// Sets the outside levels of both ports (input bits only take effect).
    void setPortInputs(u8 a, u8 b);
    /// Sets the outside levels of the port A bits in `mask` only (a device in one jack).
    void setPortAInputs(u8 mask, u8 levels);
    u8 getDirectionA() const { return ddrA; }
    u8 getOutputA() const { return outA; }
    /// Processor ticks run since the chip was made: the time base of the controller ports.
    /// Not part of the chip's state; it only ever counts up.
    u64 getTickCount() const { return tickCount; }

    bool saveState(std::FILE* file) const;
    bool loadState(std::FILE* file);

    /// The interrupt output; computed and saved, not wired to the processor.
    bool getIrqLine() const { return irqLine; }

private:
    void clockThroughDecrements(u32 ticks);
    u8 effectiveA() const { return static_cast<u8>((pinsA & ~ddrA) | (outA & ddrA)); }
    void edgeCheck(u8 oldA);
    void updateIrq() { irqLine = (timerIrqEnabled && timerFlag) || (edgeIrqEnabled && edgeFlag); }

    u8 ram[128];
    u8 ddrA, ddrB;
    u8 pinsA, pinsB;
    u8 outA, outB;
    u32 prescaleCount;
    u32 prescaleMask;
    u8 timer;
    bool timerFlag;
    bool edgeFlag;
    bool edgePositive;
    bool irqLine;
    bool timerIrqEnabled;
    bool edgeIrqEnabled;
    u8 extA = 0xFF; ///< outside levels of port A, which an input pin shows
    u64 tickCount = 0;
};
