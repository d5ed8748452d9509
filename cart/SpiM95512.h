// The M95512: a 64 KB serial EEPROM with 128-byte pages, a write-enable latch and block
// protection of the upper quarter, half or all of its memory. The board keeps its contents
// in an image file from one run to the next (65536 memory bytes, then the status register).
#pragma once

#include "cart/SerialDevice.h"

#include <memory>

class SpiM95512 : public SerialDevice {
public:
    static constexpr u32 mSIZE = 65536;
    static constexpr u32 mPAGE_SIZE = 128;
    static constexpr u32 mIMAGE_SIZE = mSIZE + 1;
    static constexpr std::size_t mSTATE_SIZE = 12;
    /// The status bits that persist: block protection and the status-write disable.
    static constexpr u8 mSTATUS_KEPT = 0x8C;

    SpiM95512();

    bool isValid() const { return memory != nullptr; }

    /// Rewinds and reads exactly 65537 bytes; a shorter file fails, keeping what was read.
    bool loadImage(std::FILE* file) override;
    bool saveImage(std::FILE* file) override;
    void reset() override;
    bool exchange(bool in) override;
    void select(bool level) override;
    bool saveState(std::FILE* file) override;
    bool loadState(std::FILE* file) override;

    const u8* getMemory() const { return memory.get(); }
    u8 getStatus() const { return status; }

private:
    u8 interpret(u8 byte);
    void setWriteEnable(bool on) {
        writeEnable = on;
        status = static_cast<u8>(on ? status | 0x02 : status & ~0x02);
    }
    /// The first address that block protection keeps from being written.
    u32 protectionLimit() const;

    std::unique_ptr<u8[]> memory;
    u8 pageBuffer[mPAGE_SIZE];
    u16 address = 0;
    u8 status = 0;
    bool writeEnable = false;
    SpiFrame_s frame;
};
