// The boards' register views and memory names for a debugger: off the emulation path, and
// reading only.
#include "cart/CartBoard32K.h"
#include "cart/CartBoard48K.h"
#include "cart/CartBoardAbsolute.h"
#include "cart/CartBoardActivision.h"
#include "cart/CartBoardBankSet.h"
#include "cart/CartBoardGalleon.h"
#include "cart/CartBoardLattice.h"
#include "cart/CartBoardSuper.h"

#include <utility>

u32 CartBoardSuper::describe(BoardField_s* fields) const {
    u32 n = 0;
    // The function returns whatever n holds after the field calls.
    field(fields, n, "BANK", bank);
    field(fields, n, "BANK OFFSET", bankOffset, 6);
    field(fields, n, "FIXED OFFSET", fixedOffset, 6);
    field(fields, n, "$4000 DEVICE", deviceKind, 1);
    field(fields, n, "$4000 ENABLED", areaEnabled ? 1 : 0, 1);
    return n;
}

bool CartBoardSuper::nameMemory(const u8* at, char* region, std::size_t size, u32* offset) const {
    // Any device kind other than EXRAM or EXROM gets the name EXFIX.
    const char* areaName = deviceKind == mDEVICE_EXRAM   ? "cart RAM"
                           : deviceKind == mDEVICE_EXROM ? "EXROM"
                                                         : "EXFIX";
    // The || order searches ROM first and stops at the first region that matches. The ROM span is
    // romMask + 1, so a mask of $1FFFF gives 128 KB.
    return nameIn(at, rom.get(), romMask + 1, mAREA_SIZE, "ROM", region, size, offset) ||
           nameIn(at, area, mAREA_SIZE, 0, areaName, region, size, offset);
}

u32 CartBoardActivision::describe(BoardField_s* fields) const {
    u32 n = 0;
    field(fields, n, "BANK", bank);
    // These are page numbers. loadState makes sure each stored offset equals its number × 8192.
    field(fields, n, "PAGE $4000", pages[mPAGE_4000]);
    field(fields, n, "PAGE $6000", pages[mPAGE_6000]);
    field(fields, n, "PAGE $8000", pages[mPAGE_8000]);
    field(fields, n, "PAGE $E000", pages[mPAGE_E000]);
    return n;
}

bool CartBoardActivision::nameMemory(const u8* at, char* region, std::size_t size,
                                     u32* offset) const {
    // 2 × 8192 = 16384, which is the size of the switched bank.
    return nameIn(at, rom, mROM_SIZE, 2 * mPAGE_SIZE, "ROM", region, size, offset);
}

u32 CartBoardAbsolute::describe(BoardField_s* fields) const {
    u32 n = 0;
    field(fields, n, "BANK", bank);
    field(fields, n, "FIXED HALF", fixedHalf);
    return n;
}

bool CartBoardAbsolute::nameMemory(const u8* at, char* region, std::size_t size,
                                   u32* offset) const {
    // 32768 / 2 = 16384, the size of this board's switched bank.
    return nameIn(at, rom, mROM_SIZE, mHALF_SIZE / 2, "ROM", region, size, offset);
}

u32 CartBoard32K::describe(BoardField_s* fields) const {
    u32 n = 0;
    field(fields, n, "RAM", exramEnabled ? 1 : 0, 1);
    field(fields, n, "RAM WITHOUT A8", exramA8 ? 1 : 0, 1);
    return n;
}

bool CartBoard32K::nameMemory(const u8* at, char* region, std::size_t size, u32* offset) const {
    // ROM is searched before cart RAM, and both pass 0 where the banked boards pass their bank
    // size.
    return nameIn(at, rom, mROM_SIZE, 0, "ROM", region, size, offset) ||
           nameIn(at, exram, mEXRAM_SIZE, 0, "cart RAM", region, size, offset);
}

bool CartBoard48K::nameMemory(const u8* at, char* region, std::size_t size, u32* offset) const {
    return nameIn(at, rom, mROM_SIZE, 0, "ROM", region, size, offset);
}

// The set of fields depends on the layout. A linear board with no RAM and no POKEY reports none. A
// SuperGame board with bank-switched RAM and two POKEYs reports six.
u32 CartBoardBankSet::describe(BoardField_s* fields) const {
    u32 n = 0;
    if (banked) {
        field(fields, n, "BANK", bank);
        field(fields, n, "BANK OFFSET", bankBase, 6);
        field(fields, n, "FIXED OFFSET", fixedBase, 6);
    }
    // The half is 1 when bank bit 5 is set. For example, bank $21 selects the upper 16 KB.
    if (area == A78Area_e::BankedRam) field(fields, n, "RAM HALF", ramBase() ? 1 : 0, 1);
    if (pokeys[0].isPresent()) field(fields, n, "POKEY 1 AT", pokeyBase[0], 4);
    if (pokeys[1].isPresent()) field(fields, n, "POKEY 2 AT", pokeyBase[1], 4);
    return n;
}

bool CartBoardBankSet::nameMemory(const u8* at, char* region, std::size_t size, u32* offset) const {
    // A linear set has no bank, so it passes 0. The set size here is the padded or mirrored
    // setSize, not the image length.
    const u32 bankSize = banked ? mAREA_SIZE : 0;
    // areaRom[0] is named EXROM unless the area is EXFIX. areaRom[1] is always named Maria EXROM.
    const char* areaName = area == A78Area_e::Exfix ? "EXFIX" : "EXROM";
    // setRom(1) lies past the end of a single-set buffer, so the twoSets test must stay ahead of
    // that call.
    return nameIn(at, setRom(0), setSize, bankSize, "ROM", region, size, offset) ||
           (twoSets &&
            nameIn(at, setRom(1), setSize, bankSize, "Maria ROM", region, size, offset)) ||
           nameIn(at, areaRom[0], mAREA_SIZE, 0, areaName, region, size, offset) ||
           nameIn(at, areaRom[1], mAREA_SIZE, 0, "Maria EXROM", region, size, offset) ||
           nameIn(at, ram, mRAM_SIZE, mAREA_SIZE, "cart RAM", region, size, offset);
}

u32 CartBoardLattice::describe(BoardField_s* fields) const {
    static constexpr std::pair<const char*, u8> mWINDOW_REGISTERS[] = {
        {"R0", 0},   {"R1", 1},   {"R4", 4},   {"R5", 5},   {"R6", 6},   {"R7", 7},   {"R8", 8},
        {"R10", 10}, {"R11", 11}, {"R16", 16}, {"R18", 18}, {"R20", 20}, {"R24", 24}, {"R25", 25},
        {"R28", 28}, {"R29", 29}, {"R30", 30}, {"R31", 31}, {"R32", 32}, {"R33", 33}, {"R36", 36},
        {"R37", 37}, {"R38", 38}, {"R39", 39}, {"R40", 40}};
    u32 n = 0;
    // The table lists 25 of the reg entries, each under its own label, in the order they appear.
    for (const auto& [label, number] : mWINDOW_REGISTERS) field(fields, n, label, reg[number]);
    field(fields, n, "R130 WRITE WINDOW", reg130);
    field(fields, n, "CONTROL", reg[3]);
    field(fields, n, "DMA MAP", dmaMap ? 1 : 0, 1);
    field(fields, n, "SPLIT", splitMode ? 1 : 0, 1);
    field(fields, n, "IRQ ENABLE", irqEnable ? 1 : 0, 1);
    field(fields, n, "IRQ PENDING", isIrqRequested() ? 1 : 0, 1);
    field(fields, n, "BURSTS", burstCount, 4);
    field(fields, n, "FLASH UNLOCKED", unlock.unlocked ? 1 : 0, 1);
    field(fields, n, "FLASH ID MODE", flash.isIdentifying() ? 1 : 0, 1);
    field(fields, n, "SERIAL", reg[2]);
    field(fields, n, "SERIAL MODE", serialMode ? 1 : 0, 1);
    field(fields, n, "SELECT 0", select0 ? 1 : 0, 1);
    field(fields, n, "SELECT 1", select1 ? 1 : 0, 1);
    field(fields, n, "SHIFT", shiftReg);
    field(fields, n, "BITS", bitCount, 1);
    field(fields, n, "SERIAL BUSY", serialBusy ? 1 : 0, 1);
    // Each slot shows 1 if its device is set and 0 otherwise.
    field(fields, n, "DEVICE 0", slots[0].device ? 1 : 0, 1);
    field(fields, n, "DEVICE 1", slots[1].device ? 1 : 0, 1);
    return n;
}

bool CartBoardLattice::nameMemory(const u8* at, char* region, std::size_t size, u32* offset) const {
    // Cart RAM is searched before flash, and both pass 0 as the fourth argument.
    return nameIn(at, ram.get(), mRAM_SIZE, 0, "cart RAM", region, size, offset) ||
           nameIn(at, flash.getMemory(), FlashAS29CF160::mSIZE, 0, "flash", region, size, offset);
}

u32 CartBoardGalleon::describe(BoardField_s* fields) const {
    static constexpr const char* mNAMES[] = {"R0", "R1", "R2", "R3", "R4", "R5"};
    u32 n = 0;
    // The bound of 6 matches the six names in mNAMES.
    for (u32 i = 0; i < 6; ++i) field(fields, n, mNAMES[i], reg[i]);
    field(fields, n, "R130 BOOT", reg130);
    field(fields, n, "FLASH WINDOW", R0, 5);
    field(fields, n, "DMA MAP", dmaMap ? 1 : 0, 1);
    field(fields, n, "DMA FIXED", dmaFixedWindow ? 1 : 0, 1);
    field(fields, n, "SPLIT", splitMode ? 1 : 0, 1);
    field(fields, n, "FLASH UNLOCKED", unlock.unlocked ? 1 : 0, 1);
    field(fields, n, "FLASH ID MODE", flash.isIdentifying() ? 1 : 0, 1);
    return n;
}

bool CartBoardGalleon::nameMemory(const u8* at, char* region, std::size_t size, u32* offset) const {
    // Flash passes $4000 as the fourth argument, where the cart RAM passes 0.
    return nameIn(at, ram, mRAM_SIZE, 0, "cart RAM", region, size, offset) ||
           nameIn(at, flash.getMemory(), FlashSST39SF040::mSIZE, 0x4000, "flash", region, size,
                  offset);
}
