/*
 * Emulates a two-bank board, with a 16 KB window at $4000-$7FFF that a write anywhere in
 * $8000-$FFFF switches between two banks, and a fixed 32 KB half at $8000-$FFFF. reset, write and
 * loadState change the offsets and then refresh the read pages, so the bus reads ROM directly and
 * calls write only for the bank register.
 */
#include "cart/CartBoardAbsolute.h"

#include "cart/BoardImage.h"
#include "cart/CdfReader.h"
#include "common/Memory.h"
#include "common/Record.h"

#include <algorithm>
#include <cstring>

CartBoardAbsolute::CartBoardAbsolute() {
    std::memset(rom, 0xFF, sizeof rom);
    deferrableClock = true;
    mapReadKind(0, 0x4000, mPAGE_OPEN);
    mapWriteKind(0, 0x8000, mPAGE_OPEN);
    // Reads of $8000-$FFFF stay memory pages, but writes there are device pages so that write sees
    // every bank selection.
    mapWriteKind(0x8000, 0x8000, mPAGE_DEVICE); // the bank register
    mapPages();
}

void CartBoardAbsolute::mapPages() {
    mapRead(0x4000, mBANK_SIZE, rom + bankOffset);
    mapRead(0x8000, 0x8000, rom + fixedOffset);
}

bool CartBoardAbsolute::loadCdf(const char* folder, std::FILE* cdf) {
    if (!cdfReadTitle(cdf, name)) return false;
    u8* target = rom;
    u32 size = 0;
    if (!cdfLoadReference(folder, cdf, &target, &size, mROM_SIZE)) return false;
    mirrorImage(rom, size, mROM_SIZE);
    return true;
}

bool CartBoardAbsolute::loadA78(std::FILE* file, const u8 header[128], u32 romSize) {
    copyHeaderTitle(name, header);
    const u32 size = std::min(romSize, mROM_SIZE);
    if (!readImage(file, rom, size)) return false;
    mirrorImage(rom, size, mROM_SIZE);
    return true;
}

void CartBoardAbsolute::reset() {
    // A reset selects bank 0 and keeps fixedHalf and fixedOffset as they stand.
    bank = 0;
    bankOffset = 0;
    mapPages();
}

u8 CartBoardAbsolute::peek(bool isDma, u16 address, u8 busValue) const {
    (void)isDma;
    if (address >= 0x8000) return rom[fixedOffset + (address & 0x7FFF)];
    if (address >= 0x4000) return rom[bankOffset + (address & 0x3FFF)];
    return busValue;
}

u8 CartBoardAbsolute::read(bool isDma, u16 address, u8 busValue) {
    return CartBoardAbsolute::peek(isDma, address, busValue);
}

void CartBoardAbsolute::write(u16 address, u8 value) {
    if (address < 0x8000) return;
    // The bank line is driven by data bit 0 through an inverter.
    bank = static_cast<u8>(~value & 1);
    bankOffset = bank * mBANK_SIZE;
    // Only the lower window is remapped because a write never moves the fixed half.
    mapRead(0x4000, mBANK_SIZE, rom + bankOffset);
}

bool CartBoardAbsolute::saveState(std::FILE* file) {
    u8 record[mSTATE_SIZE];
    RecordWriter w(record);
    // Record layout: bank byte, fixed-half byte, two skipped bytes, then the bank and fixed
    // offsets as 32-bit values.
    w.put8(bank);
    w.put8(fixedHalf);
    w.skip(2);
    w.put32(bankOffset);
    w.put32(fixedOffset);
    return w.complete() && saveChunk(file, "ABSOLUTE", record, sizeof record);
}

bool CartBoardAbsolute::loadState(std::FILE* file) {
    u8 record[mSTATE_SIZE];
    if (!loadChunk(file, "ABSOLUTE", record, sizeof record)) return false;
    RecordReader r(record);
    const u8 newBank = r.get8();
    const u8 newFixedHalf = r.get8();
    r.skip(2);
    const u32 newBankOffset = r.get32();
    const u32 newFixedOffset = r.get32();
    // Only the two 16 KB banks of the lower half and the two 32 KB halves exist; an offset
    // that disagrees with its number marks a damaged record.
    if (!r.complete() || newBank > 1 || newFixedHalf > 1 || newBankOffset != newBank * mBANK_SIZE ||
        newFixedOffset != newFixedHalf * mHALF_SIZE)
        return false;
    bank = newBank;
    fixedHalf = newFixedHalf;
    bankOffset = newBankOffset;
    fixedOffset = newFixedOffset;
    // Refreshes the read pages so the page table shows the restored banks before the next access.
    mapPages();
    return true;
}
