// The expansion module: banked RAM and a sound chip that appear on the bus when enabled.
//
// This version only tracks whether the module is plugged in; it answers no address yet, so
// the bus behaves as if it were absent.
#pragma once

#include "core/Types.h"

#include <cstdio>

class XBoard {
public:
    XBoard() { reset(); }

    void reset() { active = false; }
    /// Plugs the module in or out; false when it cannot be used.
    bool setPresent(bool value) {
        present = value;
        return true;
    }
    bool isPresent() const { return present; }
    /// Offered every read in console mode with the value read so far.
    u8 readByte(u16 address, u8 value) const {
        (void)address;
        return value;
    }
    /// Offered every write in console mode.
    void writeByte(u16 address, u8 value) {
        (void)address;
        (void)value;
    }
    void clock(u32 clocks) { (void)clocks; }
    void render(void* buffer, unsigned sampleRate, unsigned count, int paused) {
        (void)buffer;
        (void)sampleRate;
        (void)count;
        (void)paused;
    }
    bool saveState(std::FILE* file) const {
        (void)file;
        return true;
    }
    bool loadState(std::FILE* file) {
        (void)file;
        return true;
    }

private:
    bool present = false;
    bool active = false;
};
