// The 128 KB ACTIVISION cartridge: fixed 8 KB pages at $4000, $6000, $8000 and $E000, and a
// 16 KB bank at $A000-$DFFF chosen by the address of a write to $FF80-$FFFF.
#pragma once

#include "cart/CartBoard.h"

class CartBoardActivision : public CartBoard {
public:
    static constexpr u32 mROM_SIZE = 131072;
    static constexpr std::size_t mSTATE_SIZE = 32;

    CartBoardActivision();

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
    /// Declares the page table for the current bank and pages.
    void mapPages();

    static constexpr u32 mPAGE_SIZE = 8192;
    // The fixed pages, in the order $4000, $6000, $8000, $E000.
    enum { mPAGE_4000, mPAGE_6000, mPAGE_8000, mPAGE_E000, mFIXED_PAGES };

    u8 rom[mROM_SIZE];
    u8 bank = 0;
    u8 pages[mFIXED_PAGES] = {13, 12, 15, 14};
    u32 bankOffset = 0;
    u32 pageOffsets[mFIXED_PAGES] = {13 * mPAGE_SIZE, 12 * mPAGE_SIZE, 15 * mPAGE_SIZE,
                                     14 * mPAGE_SIZE};
};
