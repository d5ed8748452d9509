/*
 * Emulates a 128 KB board with four 8 KB ROM pages at fixed offsets and one 16 KB window at
 * $A000-$DFFF that follows a bank latch. The constructor, reset and loadState build the page table
 * through mapPages, while peek works out the same mapping itself, so the two must agree. Writes at
 * $FF80 and above set the latch from the address. The save record holds page numbers next to their
 * byte offsets, and loadState checks them against each other before it applies any of them.
 */
#include "cart/CartBoardActivision.h"

#include "cart/BoardImage.h"
#include "cart/CdfReader.h"
#include "common/Memory.h"
#include "common/Record.h"

#include <algorithm>
#include <cstring>

CartBoardActivision::CartBoardActivision() {
    // Bytes that no image fills read as $FF.
    std::memset(rom, 0xFF, sizeof rom);
    deferrableClock = true;
    mapReadKind(0, 0x4000, mPAGE_OPEN);
    mapWriteKind(0, 0xFF00, mPAGE_OPEN);
    // Writes to $FF00-$FF7F reach write but change nothing there.
    mapWriteKind(0xFF00, 0x100, mPAGE_DEVICE); // the bank latch
    mapPages();
}

void CartBoardActivision::mapPages() {
    mapRead(0x4000, mPAGE_SIZE, rom + pageOffsets[mPAGE_4000]);
    mapRead(0x6000, mPAGE_SIZE, rom + pageOffsets[mPAGE_6000]);
    mapRead(0x8000, mPAGE_SIZE, rom + pageOffsets[mPAGE_8000]);
    // One call covers two 8 KB pages. For bank 3 the offset is 49152, so $A000 reads rom[49152].
    mapRead(0xA000, mBANK_SIZE, rom + bankOffset);
    mapRead(0xE000, mPAGE_SIZE, rom + pageOffsets[mPAGE_E000]);
}

bool CartBoardActivision::loadCdf(const char* folder, std::FILE* cdf) {
    if (!cdfReadTitle(cdf, name)) return false;
    u8* target = rom;
    u32 size = 0;
    if (!cdfLoadReference(folder, cdf, &target, &size, mROM_SIZE)) return false;
    mirrorImage(rom, size, mROM_SIZE);
    return true;
}

bool CartBoardActivision::loadA78(std::FILE* file, const u8 header[128], u32 romSize) {
    copyHeaderTitle(name, header);
    // Bytes of an image past 128 KB are never read.
    const u32 size = std::min(romSize, mROM_SIZE);
    if (!readImage(file, rom, size)) return false;
    mirrorImage(rom, size, mROM_SIZE);
    return true;
}

void CartBoardActivision::reset() {
    bank = 0;
    bankOffset = 0;
    mapPages();
}

u8 CartBoardActivision::peek(bool isDma, u16 address, u8 busValue) const {
    (void)isDma;
    const u32 inPage = address & 0x1FFF;
    // Shifting by 13 gives the 8 KB slot: $4000 is 2 and $E000 is 7. $C123 falls in slot 6 and
    // reads bankOffset + $2123, which is the bank's second half.
    switch (address >> 13) {
    case 0x4000 >> 13: return rom[pageOffsets[mPAGE_4000] + inPage];
    case 0x6000 >> 13: return rom[pageOffsets[mPAGE_6000] + inPage];
    case 0x8000 >> 13: return rom[pageOffsets[mPAGE_8000] + inPage];
    case 0xA000 >> 13:
    case 0xC000 >> 13: return rom[bankOffset + (address - 0xA000)];
    case 0xE000 >> 13: return rom[pageOffsets[mPAGE_E000] + inPage];
    // Slots 0 and 1, $0000-$3FFF, hold no ROM and return the bus value.
    default: return busValue;
    }
}

u8 CartBoardActivision::read(bool isDma, u16 address, u8 busValue) {
    // The qualified call keeps read tied to this class's peek even if a derived class overrides
    // peek.
    return CartBoardActivision::peek(isDma, address, busValue);
}

void CartBoardActivision::write(u16 address, u8 value) {
    (void)value;
    // The bank latch takes the low address lines of any write to the last 128 bytes.
    if (address < 0xFF80) return;
    // Only address bits 0-2 count, so $FF83 and $FF8B both select bank 3, at offset 49152.
    bank = address & 7;
    bankOffset = bank * mBANK_SIZE;
    // The fixed pages never move on a write, so only the window is remapped.
    mapRead(0xA000, mBANK_SIZE, rom + bankOffset);
}

bool CartBoardActivision::saveState(std::FILE* file) {
    u8 record[mSTATE_SIZE];
    RecordWriter w(record);
    w.put8(bank);
    w.skip(3);
    w.putBytes(pages, mFIXED_PAGES);
    w.skip(4);
    w.put32(bankOffset);
    // The layout is 1 + 3 + 4 + 4 + 4 × 4 = 32 bytes, which is mSTATE_SIZE.
    for (u32 offset : pageOffsets) w.put32(offset);
    return w.complete() && saveChunk(file, "ACTIVISION", record, sizeof record);
}

bool CartBoardActivision::loadState(std::FILE* file) {
    u8 record[mSTATE_SIZE];
    if (!loadChunk(file, "ACTIVISION", record, sizeof record)) return false;
    RecordReader r(record);
    const u8 newBank = r.get8();
    r.skip(3);
    u8 newPages[mFIXED_PAGES];
    r.getBytes(newPages, mFIXED_PAGES);
    r.skip(4);
    const u32 newBankOffset = r.get32();
    u32 newPageOffsets[mFIXED_PAGES];
    for (u32& offset : newPageOffsets) offset = r.get32();
    // Eight banks of 16 KB and sixteen pages of 8 KB; every offset must match its number.
    bool valid = r.complete() && newBank < 8 && newBankOffset == newBank * mBANK_SIZE;
    for (int i = 0; i < mFIXED_PAGES; ++i)
        valid = valid && newPages[i] < 16 && newPageOffsets[i] == newPages[i] * mPAGE_SIZE;
    // Nothing is assigned until the whole record passes, so a refused record leaves the board
    // unchanged.
    if (!valid) return false;
    bank = newBank;
    bankOffset = newBankOffset;
    for (int i = 0; i < mFIXED_PAGES; ++i) {
        pages[i] = newPages[i];
        pageOffsets[i] = newPageOffsets[i];
    }
    mapPages();
    return true;
}
