// The 512 KB SST39SF040 parallel flash of the GALLEON board: 128 sectors of 4 KB that the
// cartridge program reprograms through JEDEC command sequences (byte program, sector and chip
// erase) and that answers the software identification reads.
//
// Programming only clears bits; an erase sets them back to 1. Operations complete at once.
// The image file is only read: changes live in memory and in save states.
#pragma once

#include "common/Types.h"

#include <cstdio>
#include <memory>

class FlashSST39SF040 {
public:
    static constexpr u32 mSIZE = 524288;
    static constexpr u32 mADDRESS_MASK = mSIZE - 1;
    static constexpr u32 mSECTOR_SIZE = 4096;
    static constexpr std::size_t mSTATE_SIZE = 8;

    FlashSST39SF040();

    /// False when the memory array could not be allocated.
    bool isValid() const { return memory != nullptr; }

    u8 read(u32 address) const {
        const u32 a = address & mADDRESS_MASK;
        if (!softwareId) [[likely]]
            return memory[a];
        return a == 0 ? mMANUFACTURER : a == 1 ? mDEVICE : 0;
    }
    void write(u32 address, u8 value);

    /// Rewinds and reads up to 512 KB, repeating a shorter image over the array. An empty or
    /// unreadable file fails.
    bool loadImage(std::FILE* file);
    bool saveState(std::FILE* file) const;
    /// Changes nothing unless the whole chunk was read.
    bool loadState(std::FILE* file);

    /// In the identification mode reads answer the chip's codes instead of the memory array.
    bool isIdentifying() const { return softwareId; }
    /// The memory array (boards map their plain windows straight onto it; tests and tools).
    const u8* getMemory() const { return memory.get(); }
    /// The memory array for a front end that restores it from its own storage.
    u8* getMemory() { return memory.get(); }

private:
    static constexpr u8 mMANUFACTURER = 0xBF;
    static constexpr u8 mDEVICE = 0xB7;

    std::unique_ptr<u8[]> memory;
    u8 history[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    u8 cmdState = 0;
    bool softwareId = false;
};
