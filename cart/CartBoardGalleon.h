// The GALLEON cartridge: a 512 KB SST39SF040 flash seen through two 16 KB windows, 32 KB of
// RAM at $4000-$7FFF (optionally split into three pieces), flash windows of their own for
// Maria's fetches, and an optional sound-library device that plays the cartridge's songs.
//
// Two variants: GALLEON (or GALLEY) decodes its registers over $8000-$FFFF and never writes
// its flash; GALLERY decodes them in $8000-$BFFF only, adds the unlock and write-window
// registers, lets writes to $C000-$FFFF reach the unlocked flash and saves the flash in its
// state.
#pragma once

#include "cart/CartBoard.h"
#include "cart/FlashSST39SF040.h"
#include "cart/FlashUnlock.h"
#include "cart/SongLibrary.h"

#include <memory>

class CartBoardGalleon : public CartBoard {
public:
    static constexpr u32 mRAM_SIZE = 32768;
    static constexpr std::size_t mSTATE_SIZE = 48;
    static constexpr u32 mMAX_SONGS = 32;

    /// `secondVariant` builds the GALLERY board; otherwise GALLEON or GALLEY.
    explicit CartBoardGalleon(bool secondVariant);
    ~CartBoardGalleon() override;

    bool loadCdf(const char* folder, std::FILE* cdf) override;
    bool loadA78(std::FILE* file, const u8 header[128], u32 romSize) override;
    bool loadBin(std::FILE* file) override;
    void unload() override;
    void getSoundBanks(const u8** samples, const u8** instruments) override;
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
    /// GALLERY's flash, which its program reprograms; GALLEON never writes its flash.
    u8* persistentMemory(std::size_t* size) override;

    // For tests and tools.
    const FlashSST39SF040& getFlash() const { return flash; }
    bool isSecondVariant() const { return secondVariant; }
    bool isMusicPlaying() const { return music.playing; }
    bool isMusicPaused() const { return music.paused; }
    u32 getSongCount() const { return music.songCount; }

private:
    u32 ramOffset(u16 address) const {
        const u32 o = address & 0x3FFFu;
        if (!splitMode || o < 0x2000) return o;
        return (o < 0x3000 ? R4 : R5) + (o & 0xFFF);
    }
    // Page-table updates: the RAM windows, the flash windows, the flash write window.
    void mapRam();
    void mapFlash();
    void mapFlashWrites();
    void mapPages();
    void writeRegister(u32 n, u8 v);
    void soundCommand(u8 v);
    void deriveOffsets();

    const u32 registerStart = 0x8000;
    const u32 registerEnd;
    const u32 registerMask;
    FlashSST39SF040 flash;
    u8 ram[mRAM_SIZE];
    const bool secondVariant;
    FlashUnlock_s unlock;
    bool dmaMap = false;
    bool dmaFixedWindow = false;
    bool splitMode = false;
    u8 reg[6] = {};
    u8 reg130 = 31;
    u32 bootOffset = 0x7C000;
    u32 R0 = 0, R1 = 0, R2 = 0, R4 = 0, R5 = 0;

    SongLibrary_s music{31};
    u8 commandPhase = 0;
};
