// The boards of today's homebrew images: a linear image of up to 54 KB ending at $FFFF, or a
// SuperGame image (any 16 KB bank at $8000-$BFFF, the last one at $C000-$FFFF), with RAM, a
// fixed bank copy or an extra ROM at $4000, and up to two POKEYs at $4000, $0440, $0450 or
// $0800. As a BankSet board it holds two such images of the same size: the processor reads
// the first, Maria's fetches the second, at the same addresses, with one shared bank register,
// and its 32 KB "halt-banked" RAM shows each side its own half. A SuperGame image may instead
// carry 32 KB of RAM whose 16 KB half at $4000 follows bit 5 of the bank register.
#pragma once

#include "cart/A78Header.h"
#include "cart/CartBoard.h"
#include "cart/CartPokey.h"

#include <memory>
#include <utility>

class CartBoardBankSet : public CartBoard {
public:
    static constexpr u32 mSET_MAX = 4194304;      ///< a SuperGame set, as on the SUPER board
    static constexpr u32 mLINEAR_MAX = 0xD800;    ///< a linear set reaches down to $2800
    static constexpr u32 mLINEAR_MIRROR = 0x8000; ///< smaller linear sets repeat over $8000-$FFFF
    static constexpr u32 mAREA_SIZE = 16384;
    static constexpr u32 mRAM_SIZE = 32768;
    static constexpr std::size_t mSTATE_SIZE = 8;
    /// The bank-register bit that picks the half of bank-switched RAM, and the largest set
    /// that keeps it apart from the ROM bank number (32 banks use bits 0-4). The board's
    /// documents say only that the half is chosen "through the bank hotspot"; 7800basic builds
    /// such games up to 512 KB and switches ROM banks 0-31 with the same write, so bit 5, the
    /// lowest bit no ROM bank number uses, is the reading its games need.
    static constexpr u8 mRAM_BANK_BIT = 0x20;
    static constexpr u32 mBANKED_RAM_SET_MAX = 32 * mAREA_SIZE;

    /// `twoSets`: a BankSet board (tag "BANKSET"); else one image (tag "SUPERGAME").
    explicit CartBoardBankSet(bool twoSets);
    ~CartBoardBankSet() override;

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
    /// The chips' chunks, both or neither.
    bool loadPokeys(std::FILE* file);
    /// Checks and applies a layout; false for what this board does not carry.
    bool configure(bool isBanked, A78Area_e what, u8 pokeyLocations);
    /// Reads `size` bytes of image (both sets of a BankSet image) after an optional EXROM.
    bool loadRom(std::FILE* file, u32 size);
    void mapPages();
    /// Maps whatever answers at $4000-$7FFF besides a POKEY.
    void mapArea();
    const char* tag() const { return twoSets ? "BANKSET" : "SUPERGAME"; }
    /// The set a reader sees: Maria's fetches see the second one on a BankSet board.
    u32 setOf(bool isDma) const { return twoSets && isDma ? 1 : 0; }
    const u8* setRom(u32 set) const { return rom.get() + set * setSize; }
    /// The POKEY that answers at an address, or null.
    CartPokey* pokeyFor(u16 address) {
        return const_cast<CartPokey*>(std::as_const(*this).pokeyFor(address));
    }
    const CartPokey* pokeyFor(u16 address) const;
    bool hasRam() const {
        return area == A78Area_e::Exram || area == A78Area_e::ExramA8 ||
               area == A78Area_e::HaltRam || area == A78Area_e::BankedRam;
    }
    /// The 32 KB kinds: both halves are saved.
    bool hasLargeRam() const { return area == A78Area_e::HaltRam || area == A78Area_e::BankedRam; }
    /// Where the processor's RAM at $4000 starts: the half the bank register picks.
    u32 ramBase() const {
        return area == A78Area_e::BankedRam && (bank & mRAM_BANK_BIT) ? mAREA_SIZE : 0;
    }
    u32 ramIndex(u16 address) const {
        // Without A8 each pair of 256-byte pages shares one page of RAM.
        return area == A78Area_e::ExramA8 ? (((address >> 1) & 0x1F00) | (address & 0xFF))
                                          : ramBase() + (address & 0x3FFF);
    }

    const bool twoSets;
    bool banked = false;
    A78Area_e area = A78Area_e::None;
    std::unique_ptr<u8[]> rom; ///< the sets one after the other, `setSize` bytes each
    u32 setSize = 0;
    u32 linearBase = 0x8000; ///< where a linear set starts
    u8 bank = 0;
    u32 bankBase = 0;               ///< offset of `bank` in a set
    u32 fixedBase = 0;              ///< offset of the last bank in a set
    u8 areaRom[2][mAREA_SIZE] = {}; ///< EXFIX copy or EXROM, per set
    u8 ram[mRAM_SIZE] = {};
    u16 pokeyBase[2] = {};
    CartPokey pokeys[2];
};
