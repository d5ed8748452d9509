// The bank-switched SUPER cartridge of up to 4 MB: any 16 KB bank at $8000-$BFFF, the last
// bank fixed at $C000-$FFFF, and one optional device at $4000-$7FFF: a fixed copy of the
// second-to-last bank (EXFIX), RAM (EXRAM), a separate 16 KB ROM (EXROM) or a POKEY.
#pragma once

#include "cart/CartBoard.h"
#include "cart/CartPokey.h"

#include <memory>

class CartBoardSuper : public CartBoard {
public:
    static constexpr u32 mROM_SIZE = 4194304;
    static constexpr u32 mAREA_SIZE = 16384;
    static constexpr std::size_t mSTATE_SIZE = 12;

    // What answers at $4000-$7FFF.
    static constexpr u32 mDEVICE_NONE = 0;
    static constexpr u32 mDEVICE_EXFIX = 1;
    static constexpr u32 mDEVICE_EXRAM = 2;
    static constexpr u32 mDEVICE_EXROM = 7;
    static constexpr u32 mDEVICE_POKEY = 8;

    CartBoardSuper();
    ~CartBoardSuper() override;

    bool loadCdf(const char* folder, std::FILE* cdf) override;
    bool loadA78(std::FILE* file, const u8 header[128], u32 romSize) override;
    bool loadBin(std::FILE* file) override;
    void unload() override;
    void renderAudio(void* block, unsigned frameRate, unsigned frameCount, int paused) override;
    void reset() override;
    void clock(u32 masterClocks, u32 ticks) override;
    u8 read(bool isDma, u16 address, u8 busValue) override;
    /// Reading the board changes nothing: `read` is this.
    u8 peek(bool isDma, u16 address, u8 busValue) const override;
    void write(u16 address, u8 value) override;
    bool saveState(std::FILE* file) override;
    bool loadState(std::FILE* file) override;
    u32 describe(BoardField_s* fields) const override;
    bool nameMemory(const u8* at, char* region, std::size_t size, u32* offset) const override;

private:
    static constexpr u8 mLAST_BANK = 255;

    /// Where a bank's offset in the mirrored 4 MB lies in the stored ROM.
    u32 storedOffset(u32 offset) const { return offset & romMask; }
    bool loadRom(std::FILE* file, u32 size);
    void makeExfixCopy();
    void enableExram(u32 mask);
    /// Declares the page table for the current banks and device.
    void mapPages();

    u32 deviceKind = mDEVICE_NONE;
    // The ROM repeats over all 256 banks with the image's period, so only one period (and
    // at least one bank) is stored; bank offsets are reduced to it when they are set.
    std::unique_ptr<u8[]> rom;
    u32 romMask = 0;
    u8 area[mAREA_SIZE] = {};
    u32 exramMask = mAREA_SIZE - 1;
    bool areaEnabled = false;
    bool areaWritable = false;
    u8 lastBank = mLAST_BANK;
    u8 bank = 0;
    u32 fixedOffset = mLAST_BANK * mAREA_SIZE;
    u32 bankOffset = 0;
    u32 fixedBase = 0; ///< `fixedOffset` in the stored ROM
    u32 bankBase = 0;  ///< `bankOffset` in the stored ROM
    CartPokey pokey;
};
