// The 64 KB ABSOLUTE cartridge: one of two 16 KB banks at $4000-$7FFF, chosen by writes to
// $8000-$FFFF, and the upper 32 KB of the ROM fixed at $8000-$FFFF.
#pragma once

#include "cart/CartBoard.h"

class CartBoardAbsolute : public CartBoard {
public:
    static constexpr u32 mROM_SIZE = 65536;
    static constexpr std::size_t mSTATE_SIZE = 12;

    CartBoardAbsolute();

    bool loadCdf(const char* folder, std::FILE* cdf) override;
    bool loadA78(std::FILE* file, const u8 header[128], u32 romSize) override;
    bool loadBin(std::FILE*) override { return false; }
    void unload() override {}
    void reset() override;
    void clock(u32, u32) override {}
    u8 read(bool isDma, u16 address, u8 busValue) override;
    /// Reading the board changes nothing: `read` is this.
    u8 peek(bool isDma, u16 address, u8 busValue) const override;
    void write(u16 address, u8 value) override;
    bool saveState(std::FILE* file) override;
    bool loadState(std::FILE* file) override;
    u32 describe(BoardField_s* fields) const override;
    bool nameMemory(const u8* at, char* region, std::size_t size, u32* offset) const override;

private:
    /// Declares the page table for the current banks.
    void mapPages();

    static constexpr u32 mHALF_SIZE = 32768;

    u8 rom[mROM_SIZE];
    u8 bank = 0;
    u8 fixedHalf = 1;
    u32 bankOffset = 0;
    u32 fixedOffset = mHALF_SIZE;
};
