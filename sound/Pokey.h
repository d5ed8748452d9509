// The POKEY: a four-channel sound chip carried by some cartridge boards and the expansion
// module.
//
// This version is a stand-in for the owners that place the chip in their address space: it
// keeps the registers the emulation side writes, saves and restores them, answers every read
// with the bus value and synthesises nothing. The full sound chip replaces it behind the same
// interface.
#pragma once

#include "core/Types.h"

#include <cstddef>
#include <cstdio>

class Pokey {
public:
    /// Size of the saved record that follows the chunk tag.
    static constexpr std::size_t mSTATE_SIZE = 32;

    Pokey();

    void reset();
    /// Advances emulated time by whole Maria clocks.
    void clock(u32 masterClocks);
    /// Registers are selected by the low nibble of the address.
    u8 readRegister(u16 address, u8 busValue) const;
    void writeRegister(u16 address, u8 value);
    /// Adds the chip's sound into a host block (sound thread).
    void render(void* buffer, unsigned sampleRate, unsigned count, int paused);

    bool saveState(std::FILE* file) const;
    bool loadState(std::FILE* file);

    /// Emulation-side copy of a register (AUDF1-AUDCTL and SKCTL), for tests and the debugger.
    u8 getRegister(u16 address) const;

private:
    static constexpr u32 mPOLY17_SEED = 0x1FFFF;
    static constexpr u32 mPOLY9_SEED = 0x1FF;

    u32 tickRemainder = 0;
    u8 skctl = 0;
    u8 random = 0xFF;
    u32 randomPoly17 = mPOLY17_SEED;
    u32 randomPoly9 = mPOLY9_SEED;
    u8 audc[4] = {};
    u8 audf[4] = {};
    u8 audctl = 0;
};
