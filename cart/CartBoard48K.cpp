/*
 * Emulates the plain 48 KB board, one fixed ROM over $4000-$FFFF with no banks, devices or
 * writable memory, so every access is served from the page table.
 */
#include "cart/CartBoard48K.h"

#include "cart/BoardImage.h"
#include "cart/CdfReader.h"
#include "common/ChunkTag.h"

#include <cstring>

CartBoard48K::CartBoard48K() {
    std::memset(rom, 0xFF, sizeof rom);
    deferrableClock = true;
    mapReadKind(0, 0x4000, mPAGE_OPEN);
    mapRead(0x4000, mROM_SIZE, rom);
    // All writes, including to ROM, are declared open, so the bus drops them without calling
    // write.
    mapWriteKind(0, 0x10000, mPAGE_OPEN);
}

bool CartBoard48K::loadCdf(const char* folder, std::FILE* cdf) {
    if (!cdfReadTitle(cdf, name)) return false;
    u8* target = rom;
    u32 size = 0;
    // Only an image of exactly 48 KB is accepted, so a short file cannot leave part of the 0xFF
    // fill in place.
    return cdfLoadReference(folder, cdf, &target, &size, mROM_SIZE) && size == mROM_SIZE;
}

bool CartBoard48K::loadA78(std::FILE* file, const u8 header[128], u32 romSize) {
    copyHeaderTitle(name, header);
    return romSize == mROM_SIZE && readImage(file, rom, mROM_SIZE);
}

bool CartBoard48K::loadBin(std::FILE* file) {
    setBoardTitle(name, "48K Cartridge");
    return measureImage(file) == mROM_SIZE && readImage(file, rom, mROM_SIZE);
}

u8 CartBoard48K::peek(bool isDma, u16 address, u8 busValue) const {
    (void)isDma;
    return address >= 0x4000 ? rom[address - 0x4000] : busValue;
}

u8 CartBoard48K::read(bool isDma, u16 address, u8 busValue) {
    return CartBoard48K::peek(isDma, address, busValue);
}

bool CartBoard48K::saveState(std::FILE* file) {
    // The board has no changing state, so its record is the chunk tag alone.
    return writeChunkTag("48K", file);
}

bool CartBoard48K::loadState(std::FILE* file) {
    return readChunkTag("48K", file);
}
