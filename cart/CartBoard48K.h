// The plain 48 KB cartridge: one ROM over $4000-$FFFF, no switching, no devices.
#pragma once

#include "cart/CartBoard.h"

class CartBoard48K : public CartBoard {
public:
    static constexpr u32 mROM_SIZE = 49152;

    CartBoard48K();

    bool loadCdf(const char* folder, std::FILE* cdf) override;
    bool loadA78(std::FILE* file, const u8 header[128], u32 romSize) override;
    bool loadBin(std::FILE* file) override;
    void unload() override {}
    void reset() override {}
    void clock(u32, u32) override {}
    u8 read(bool isDma, u16 address, u8 busValue) override;
    /// Reading the board changes nothing: `read` is this.
    u8 peek(bool isDma, u16 address, u8 busValue) const override;
    void write(u16, u8) override {}
    bool saveState(std::FILE* file) override;
    bool loadState(std::FILE* file) override;
    bool nameMemory(const u8* at, char* region, std::size_t size, u32* offset) const override;

private:
    u8 rom[mROM_SIZE];
};
