// The M95512: a 64 KB serial EEPROM with 128-byte pages, a write-enable latch and block
// protection of the upper quarter, half or all of its memory. The board keeps its contents
// in an image file from one run to the next (65536 memory bytes, then the status register).
#pragma once

#include "cart/SpiMemory.h"

class SpiM95512 : public SpiMemory {
public:
    static constexpr u32 mSIZE = 65536;
    static constexpr u32 mPAGE_SIZE = 128;
    static constexpr u32 mIMAGE_SIZE = mSIZE + 1;
    static constexpr std::size_t mSTATE_SIZE = 12;
    /// The status bits that persist: block protection and the status-write disable.
    static constexpr u8 mSTATUS_KEPT = 0x8C;

    SpiM95512();

    /// Rewinds and reads exactly 65537 bytes; a shorter file fails, keeping what was read.
    bool loadImage(std::FILE* file) override;
    bool saveImage(std::FILE* file) override;
    void reset() override;
    bool exchange(bool in) override;
    void select(bool level) override;
    bool saveState(std::FILE* file) override;
    bool loadState(std::FILE* file) override;

private:
    u8 interpret(u8 byte);
    /// The first address that block protection keeps from being written.
    u32 protectionLimit() const;

    u8 pageBuffer[mPAGE_SIZE];
    u16 address = 0;
};
