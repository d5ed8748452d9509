// The plain 32 KB cartridge: ROM at $8000-$FFFF and, at $4000-$7FFF, either RAM (optionally
// with address line A8 left unconnected) or a POKEY sound chip.
#pragma once

#include "cart/CartBoard.h"
#include "cart/CartPokey.h"

class CartBoard32K : public CartBoard {
public:
    static constexpr u32 mROM_SIZE = 32768;
    static constexpr u32 mEXRAM_SIZE = 16384;

    CartBoard32K();
    ~CartBoard32K() override;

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
    /// The RAM cell that an address of $4000-$7FFF reaches.
    u32 exramIndex(u16 address) const {
        // Without A8 each pair of 256-byte pages shares one page of RAM.
        const u32 cell = exramA8 ? ((address >> 1) & 0x1F00) | (address & 0xFF) : address & 0x3FFF;
        return cell & exramMask;
    }
    void enableExram(u32 mask, bool a8);
    /// Declares the page table for the current device.
    void mapPages();

    u8 rom[mROM_SIZE];
    u8 exram[mEXRAM_SIZE];
    u32 exramMask = mEXRAM_SIZE - 1;
    bool exramEnabled = false;
    bool exramA8 = false;
    CartPokey pokey;
};
