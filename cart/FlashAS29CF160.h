// The 2 MB AS29CF160 parallel flash of the LATTICE board: a memory array that the cartridge
// program reprograms through JEDEC command sequences (unlock cycles, byte program, sector and
// chip erase, unlock bypass) and that answers identification and query reads.
//
// Programming only clears bits; an erase sets a whole sector (or the chip) back to 0xFF.
// Operations complete at once, so a status poll after a program or an erase already reads
// the final data. The image file is only read: changes live in memory and in save states.
#pragma once

#include "common/Types.h"

#include <cstdio>
#include <memory>

class FlashAS29CF160 {
public:
    static constexpr u32 mSIZE = 2097152;
    static constexpr u32 mADDRESS_MASK = mSIZE - 1;
    static constexpr std::size_t mSTATE_SIZE = 48;

    /// `bottomBoot` picks the boot-block layout (the small sectors at the bottom or the top).
    explicit FlashAS29CF160(bool bottomBoot);

    /// False when the memory array could not be allocated.
    bool isValid() const { return memory != nullptr; }

    u8 read(u32 address) const {
        const u32 a = address & mADDRESS_MASK;
        if (!cfiQuery && !autoselect) [[likely]]
            return memory[a];
        return readIdentification(a);
    }
    void write(u32 address, u8 value);
    /// Reads answer identification or query codes instead of the memory array.
    bool isIdentifying() const { return cfiQuery || autoselect; }

    /// Rewinds and reads up to 2 MB, repeating a shorter image over the array. An empty or
    /// unreadable file fails.
    bool loadImage(std::FILE* file);
    bool saveState(std::FILE* file) const;
    /// Refuses a state of the other boot layout, and changes nothing unless the whole chunk
    /// was read.
    bool loadState(std::FILE* file);

    /// The sector that holds `address`: its first byte and its length.
    void sectorOf(u32 address, u32* start, u32* size) const;

    bool isBottomBoot() const { return bottomBoot; }
    /// The memory array, for tests and tools.
    const u8* getMemory() const { return memory.get(); }

private:
    u8 readIdentification(u32 a) const;
    void program(u32 a, u8 value) { memory[a] &= value; }

    std::unique_ptr<u8[]> memory;
    u8 history[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    u8 cmdState = 0;
    bool autoselect = false;
    bool cfiQuery = false;
    bool unlockBypass = false;
    bool bottomBoot;
};
