/*
 * Emulates the plain 32 KB board, with ROM over $8000-$FFFF and, at $4000-$7FFF, RAM, a POKEY or
 * nothing, chosen by a descriptor's device line or an image header's device byte. Loading sets the
 * device and then calls mapPages, which declares the page table. The bus then reads and writes RAM
 * and ROM pages directly and calls read and write only for POKEY pages. Saved states hold the RAM
 * or the POKEY, whichever the loaded device is, so a state is only read back into a board loaded
 * with the same device.
 */
#include "cart/CartBoard32K.h"

#include "cart/BoardImage.h"
#include "cart/CdfReader.h"
#include "common/Memory.h"
#include "common/Record.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

namespace {
// Devices named by the header's type byte.
constexpr u8 mTYPE_NONE = 0x00;
constexpr u8 mTYPE_POKEY = 0x01;
constexpr u8 mTYPE_EXRAM = 0x04;
constexpr u8 mTYPE_EXRAM_A8 = 0x80;

// The device line of a descriptor.
struct CdfDevice {
    const char* keyword;
    bool exram;
    u32 exramMask;
    bool a8;
    bool pokey;
};
// Each mask is the RAM size minus one. The A8 variants top out at 8 KB because, with A8
// unconnected, the 16 KB window reaches only 8 KB of cells.
constexpr CdfDevice mCDF_DEVICES[] = {
    {"NONE", false, 0, false, false},
    {"EXRAM", true, 16383, false, false},
    {"EXRAM (16KB)", true, 16383, false, false},
    {"EXRAM (8KB)", true, 8191, false, false},
    {"EXRAM (4KB)", true, 4095, false, false},
    {"EXRAM (2KB)", true, 2047, false, false},
    {"EXRAM/A8", true, 8191, true, false},
    {"EXRAM/A8 (8KB)", true, 8191, true, false},
    {"EXRAM/A8 (4KB)", true, 4095, true, false},
    {"EXRAM/A8 (2KB)", true, 2047, true, false},
    {"POKEY", false, 0, false, true},
};
constexpr u32 mCDF_DEVICE_COUNT = std::size(mCDF_DEVICES);
// Built from the table itself, so the index that cdfMatchKeyword reports selects the same row of
// mCDF_DEVICES.
constexpr auto mCDF_KEYWORDS = [] {
    std::array<const char*, mCDF_DEVICE_COUNT> keywords{};
    for (u32 i = 0; i < mCDF_DEVICE_COUNT; ++i) keywords[i] = mCDF_DEVICES[i].keyword;
    return keywords;
}();
} // namespace

CartBoard32K::CartBoard32K() {
    // Pointing the base class at the member lets its clocksToPublish, handOverSound and
    // attachClock reach this POKEY. Clocks may be deferred because clock feeds only the POKEY.
    cartPokey = &pokey;
    deferrableClock = true;
    std::memset(rom, 0xFF, sizeof rom);
    fillPowerOnPattern(exram, sizeof exram);
    // Declares the pages before any load, so an empty board already answers: open below $8000 and
    // the 0xFF-filled ROM above.
    mapPages();
}

void CartBoard32K::mapPages() {
    mapReadKind(0, 0x4000, mPAGE_OPEN);
    mapWriteKind(0, 0x4000, mPAGE_OPEN);
    if (exramEnabled) {
        // Maps page by page because with A8 two neighbouring pages share cells: $4223 gives
        // ((0x2111 & 0x1F00) | 0x23) = 0x123, the same cell as $4323.
        for (u32 page = 0x4000; page < 0x8000; page += 0x100) {
            u8* cells = exram + exramIndex(static_cast<u16>(page));
            mapRead(page, 0x100, cells);
            mapWrite(page, 0x100, cells);
        }
    } else {
        // The POKEY's presence decides the kind, so create, destroy and reset must each be
        // followed by mapPages.
        const u8 kind = pokey.isPresent() ? mPAGE_DEVICE : mPAGE_OPEN;
        mapReadKind(0x4000, 0x4000, kind);
        mapWriteKind(0x4000, 0x4000, kind);
    }
    mapRead(0x8000, 0x8000, rom);
    mapWriteKind(0x8000, 0x8000, mPAGE_OPEN);
}

CartBoard32K::~CartBoard32K() = default;

bool CartBoard32K::loadCdf(const char* folder, std::FILE* cdf) {
    if (!cdfReadTitle(cdf, name)) return false;
    u8* target = rom;
    u32 size = 0;
    if (!cdfLoadReference(folder, cdf, &target, &size, mROM_SIZE)) return false;
    mirrorImage(rom, size, mROM_SIZE);
    u32 index = 0;
    switch (cdfMatchKeyword(cdf, mCDF_KEYWORDS.data(), mCDF_DEVICE_COUNT, &index)) {
    // A descriptor without a device line is accepted as a ROM-only cartridge.
    case -1: return true; // no device line: no device
    case 0: break;
    default: return false;
    }
    const CdfDevice& device = mCDF_DEVICES[index];
    if (device.exram) enableExram(device.exramMask, device.a8);
    // Only a POKEY line creates a chip; for other lines made stays true. The pages are remapped
    // after create so the window becomes device pages.
    const bool made = !device.pokey || pokey.create();
    mapPages();
    return made;
}

bool CartBoard32K::loadA78(std::FILE* file, const u8 header[128], u32 romSize) {
    copyHeaderTitle(name, header);
    // Only the first 32 KB of a larger header size is read.
    const u32 size = std::min(romSize, mROM_SIZE);
    if (!readImage(file, rom, size)) return false;
    mirrorImage(rom, size, mROM_SIZE);
    switch (header[mHEADER_DEVICE]) {
    case mTYPE_NONE: return true;
    case mTYPE_EXRAM: enableExram(mEXRAM_SIZE - 1, false); return true;
    case mTYPE_EXRAM_A8: enableExram(mEXRAM_SIZE - 1, true); return true;
    case mTYPE_POKEY: {
        const bool made = pokey.create();
        mapPages();
        return made;
    }
    // For example, type 0x05 (POKEY and RAM bits together) matches no case and is refused.
    default: return false; // RAM and POKEY together, or a device this board does not carry
    }
}

bool CartBoard32K::loadBin(std::FILE* file) {
    setBoardTitle(name, "32K Cartridge");
    const long length = measureImage(file);
    if (length <= 0) return false;
    // A raw file over 32 KB is read only up to 32 KB; an empty or unmeasurable file is refused.
    const u32 size = static_cast<u32>(std::min<long>(length, mROM_SIZE));
    if (!readImage(file, rom, size)) return false;
    mirrorImage(rom, size, mROM_SIZE);
    return true;
}

void CartBoard32K::enableExram(u32 mask, bool a8) {
    exramEnabled = true;
    exramMask = mask;
    exramA8 = a8;
    mapPages();
}

void CartBoard32K::unload() {
    pokey.destroy();
    // Remaps because the destroyed POKEY turns its window from device pages into open pages.
    mapPages();
}

void CartBoard32K::renderAudio(void* block, unsigned frameRate, unsigned frameCount, int paused) {
    pokey.render(block, frameRate, frameCount, paused);
}

void CartBoard32K::reset() {
    pokey.reset();
    // Gives the RAM the same pattern as at construction, so a reset leaves the same RAM contents
    // as power-on.
    fillPowerOnPattern(exram, sizeof exram);
    mapPages();
}

void CartBoard32K::clock(u32 masterClocks, u32 ticks) {
    (void)ticks;
    pokey.clock(masterClocks);
}

u8 CartBoard32K::peek(bool isDma, u16 address, u8 busValue) const {
    (void)isDma;
    if (address >= 0x8000) return rom[address & 0x7FFF];
    if (address >= 0x4000) {
        // When RAM is enabled it answers for the window first; the POKEY is asked only without
        // RAM.
        if (exramEnabled) return exram[exramIndex(address)];
        if (pokey.isPresent()) return pokey.read(address, busValue);
    }
    return busValue;
}

u8 CartBoard32K::read(bool isDma, u16 address, u8 busValue) {
    // POKEY reads here go through a const call, so a processor read and a debugger peek give the
    // same byte.
    return CartBoard32K::peek(isDma, address, busValue);
}

void CartBoard32K::write(u16 address, u8 value) {
    // Writes below $4000 and to ROM are ignored, matching the open write pages that mapPages
    // declares.
    if (address < 0x4000 || address >= 0x8000) return;
    if (exramEnabled)
        exram[exramIndex(address)] = value;
    else if (pokey.isPresent())
        pokey.write(address, value);
}

bool CartBoard32K::saveState(std::FILE* file) {
    if (!writeChunkTag("32K", file)) return false;
    // The state is the chunk tag followed by the whole 16 KB RAM or by the POKEY's state, never
    // both.
    if (exramEnabled) return std::fwrite(exram, 1, sizeof exram, file) == sizeof exram;
    return pokey.saveState(file);
    return true;
}

bool CartBoard32K::loadState(std::FILE* file) {
    if (!readChunkTag("32K", file)) return false;
    if (exramEnabled) {
        u8 record[mEXRAM_SIZE];
        // Reads into a local record first, so a short read leaves the live RAM unchanged.
        if (!readImage(file, record, sizeof record)) return false;
        std::memcpy(exram, record, sizeof exram);
        return true;
    }
    return pokey.loadState(file);
    return true;
}
