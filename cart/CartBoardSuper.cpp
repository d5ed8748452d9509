/*
 * Decodes the SUPER board's three areas on the CPU bus and keeps the base class's page table in
 * step with them. Each load fills the stored ROM, chooses one device for $4000-$7FFF and ends in
 * mapPages, which points read pages straight into `rom` or `area`, or marks them as device or open
 * bus. A write to $8000-$BFFF is the only bank switch; it moves `bankBase` and remaps just that
 * window. Saved state is a 12-byte record followed by either the EXRAM contents or the POKEY's
 * chunk.
 */
#include "cart/CartBoardSuper.h"

#include "cart/BoardImage.h"
#include "cart/CdfReader.h"
#include "common/Memory.h"
#include "common/Record.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

namespace {
// Devices named by the header's type byte; bit 1 (bank switching) is always set here.
constexpr u8 mTYPE_EXFIX = 0x02;
constexpr u8 mTYPE_POKEY = 0x03;
constexpr u8 mTYPE_EXRAM = 0x06;
constexpr u8 mTYPE_EXROM = 0x0A;

// The device line of a descriptor, in the order of the keyword table.
enum class CdfDevice { None, Exfix, Exram16, Exram16Alias, Exram8, Exram4, Exram2, Exrom, Pokey };
constexpr const char* mCDF_KEYWORDS[] = {
    "NONE",        "EXFIX",       "EXRAM", "EXRAM (16KB)", "EXRAM (8KB)",
    "EXRAM (4KB)", "EXRAM (2KB)", "EXROM", "POKEY",
};
constexpr u32 mCDF_DEVICE_COUNT = std::size(mCDF_KEYWORDS);
} // namespace

// Allocation may fail without throwing; with `rom` null, mapPages later marks $4000-$BFFF as
// device pages instead of pointing into a buffer.
CartBoardSuper::CartBoardSuper() : rom(new (std::nothrow) u8[mAREA_SIZE]) {
    cartPokey = &pokey;
    deferrableClock = true;
    // Until an image is loaded every bank reads 0xFF.
    if (rom) {
        std::memset(rom.get(), 0xFF, mAREA_SIZE);
        romMask = mAREA_SIZE - 1;
    }
    mapReadKind(0, 0x4000, mPAGE_OPEN);
    mapWriteKind(0, 0x4000, mPAGE_OPEN);
    // Any write in $8000-$BFFF selects a bank, so those pages must reach `write` rather than
    // memory.
    mapWriteKind(0x8000, mAREA_SIZE, mPAGE_DEVICE); // the bank register
    mapWriteKind(0xC000, mAREA_SIZE, mPAGE_OPEN);
    mapPages();
}

void CartBoardSuper::mapPages() {
    if (!rom) {
        mapReadKind(0x4000, 0xC000, mPAGE_DEVICE);
        return;
    }
    mapRead(0x8000, mAREA_SIZE, rom.get() + bankBase);
    mapRead(0xC000, mAREA_SIZE, rom.get() + fixedBase);
    // The POKEY's registers, or an EXRAM whose mirror period is under one 256-byte page, cannot be
    // shown as page pointers, so the whole area goes through `read` and `write`.
    if (pokey.isPresent() || (areaEnabled && exramMask < 0xFF)) {
        mapReadKind(0x4000, mAREA_SIZE, mPAGE_DEVICE);
        mapWriteKind(0x4000, mAREA_SIZE, mPAGE_DEVICE);
        return;
    }
    if (!areaEnabled) {
        mapReadKind(0x4000, mAREA_SIZE, mPAGE_OPEN);
        mapWriteKind(0x4000, mAREA_SIZE, mPAGE_OPEN);
        return;
    }
    for (u32 page = 0x4000; page < 0x8000; page += 0x100) {
        // The mask mirrors small RAM across the area. For example, a 2 KB EXRAM has mask 2047, so
        // page $4800 gives $4800 & $7FF = 0 and reuses the first 2 KB.
        u8* cells = area + (page & exramMask);
        mapRead(page, 0x100, cells);
        if (areaWritable)
            mapWrite(page, 0x100, cells);
        else
            mapWriteKind(page, 0x100, mPAGE_OPEN);
    }
}

CartBoardSuper::~CartBoardSuper() = default;

bool CartBoardSuper::loadCdf(const char* folder, std::FILE* cdf) {
    if (!cdfReadTitle(cdf, name)) return false;
    std::FILE* file = nullptr;
    if (!cdfOpenReference(folder, cdf, &file, "rb")) return false;
    const long length = measureImage(file);
    const bool loaded =
        length > 0 && loadRom(file, static_cast<u32>(std::min<long>(length, mROM_SIZE)));
    std::fclose(file);
    if (!loaded) return false;
    // If the descriptor ends before a device line, cdfMatchKeyword returns -1 and leaves this
    // default. An unknown keyword returns 1 and fails the load.
    u32 index = static_cast<u32>(CdfDevice::Exfix); // without a device line
    if (cdfMatchKeyword(cdf, mCDF_KEYWORDS, mCDF_DEVICE_COUNT, &index) > 0) return false;
    switch (static_cast<CdfDevice>(index)) {
    case CdfDevice::None: deviceKind = mDEVICE_NONE; break;
    case CdfDevice::Exfix:
        deviceKind = mDEVICE_EXFIX;
        areaEnabled = true;
        // Copies a bank of the ROM just loaded, so it must follow loadRom.
        makeExfixCopy();
        break;
    case CdfDevice::Exram16:
    case CdfDevice::Exram16Alias: enableExram(mAREA_SIZE - 1); break;
    case CdfDevice::Exram8: enableExram(8191); break;
    case CdfDevice::Exram4: enableExram(4095); break;
    case CdfDevice::Exram2: enableExram(2047); break;
    case CdfDevice::Exrom: {
        deviceKind = mDEVICE_EXROM;
        areaEnabled = true;
        // A second referenced file holds the 16 KB ROM for $4000-$7FFF.
        std::memset(area, 0xFF, sizeof area); // what a short image leaves unmirrored
        u8* target = area;
        u32 size = 0;
        if (!cdfLoadReference(folder, cdf, &target, &size, mAREA_SIZE)) return false;
        mirrorImage(area, size, mAREA_SIZE);
        break;
    }
    case CdfDevice::Pokey: {
        deviceKind = mDEVICE_POKEY;
        const bool made = pokey.create();
        mapPages();
        return made;
    }
    }
    mapPages();
    return true;
}

void CartBoardSuper::enableExram(u32 mask) {
    deviceKind = mDEVICE_EXRAM;
    exramMask = mask;
    areaEnabled = areaWritable = true;
}

bool CartBoardSuper::loadRom(std::FILE* file, u32 size) {
    size = std::min(size, mROM_SIZE);
    // The image's mirror period: a power of two, at least one bank.
    u32 stored = mAREA_SIZE;
    while (stored < size) stored <<= 1;
    rom.reset(new (std::nothrow) u8[stored]);
    if (!rom) return false;
    romMask = stored - 1;
    fixedBase = storedOffset(fixedOffset);
    bankBase = storedOffset(bankOffset);
    std::memset(rom.get(), 0xFF, stored);
    // `rom.reset` has freed the buffer that the page table pointed into, so pages are remapped
    // before any early return on a failed read.
    mapPages();
    if (!readImage(file, rom.get(), size)) return false;
    mirrorImage(rom.get(), size, stored);
    return true;
}

void CartBoardSuper::makeExfixCopy() {
    const u8 secondToLast = static_cast<u8>(lastBank - 1);
    std::memcpy(area, rom.get() + storedOffset(secondToLast * mAREA_SIZE), mAREA_SIZE);
}

bool CartBoardSuper::loadA78(std::FILE* file, const u8 header[128], u32 romSize) {
    copyHeaderTitle(name, header);
    switch (header[mHEADER_DEVICE]) {
    case mTYPE_EXFIX:
        deviceKind = mDEVICE_EXFIX;
        areaEnabled = true;
        break;
    case mTYPE_EXRAM: enableExram(mAREA_SIZE - 1); break;
    case mTYPE_EXROM:
        // The separate ROM comes first in the image, before the banks.
        deviceKind = mDEVICE_EXROM;
        areaEnabled = true;
        // The image must hold more than this ROM, since the banks follow it.
        if (romSize <= mAREA_SIZE || !readImage(file, area, mAREA_SIZE)) return false;
        romSize -= mAREA_SIZE;
        break;
    case mTYPE_POKEY:
        deviceKind = mDEVICE_POKEY;
        if (!pokey.create()) return false;
        break;
    default: return false;
    }
    if (!loadRom(file, romSize)) return false;
    if (deviceKind == mDEVICE_EXFIX) makeExfixCopy();
    mapPages();
    return true;
}

bool CartBoardSuper::loadBin(std::FILE* file) {
    setBoardTitle(name, "SUPER Cartridge");
    const long length = measureImage(file);
    if (length <= 0) return false;
    if (!loadRom(file, static_cast<u32>(std::min<long>(length, mROM_SIZE)))) return false;
    deviceKind = mDEVICE_EXFIX;
    areaEnabled = true;
    makeExfixCopy();
    mapPages();
    return true;
}

void CartBoardSuper::unload() {
    pokey.destroy();
    mapPages();
}

void CartBoardSuper::renderAudio(void* block, unsigned frameRate, unsigned frameCount, int paused) {
    pokey.render(block, frameRate, frameCount, paused);
}

void CartBoardSuper::reset() {
    bank = 0;
    bankOffset = bankBase = 0;
    pokey.reset();
    // Only EXRAM loses its contents at reset; EXFIX and EXROM keep what was loaded.
    if (areaWritable) fillPowerOnPattern(area, sizeof area);
    mapPages();
}

void CartBoardSuper::clock(u32 masterClocks, u32 ticks) {
    (void)ticks;
    pokey.clock(masterClocks);
}

u8 CartBoardSuper::peek(bool isDma, u16 address, u8 busValue) const {
    (void)isDma;
    if (address >= 0x8000)
        return rom[(address < 0xC000 ? bankBase : fixedBase) + (address & 0x3FFF)];
    if (address >= 0x4000) {
        if (pokey.isPresent()) return pokey.read(address, busValue);
        if (areaEnabled) return area[address & exramMask];
    }
    return busValue;
}

u8 CartBoardSuper::read(bool isDma, u16 address, u8 busValue) {
    return CartBoardSuper::peek(isDma, address, busValue);
}

void CartBoardSuper::write(u16 address, u8 value) {
    if (address >= 0xC000) return;
    if (address >= 0x8000) {
        bank = value;
        // The bank number times 16 KB is reduced to the stored period. With a 64 KB ROM, value 5
        // gives $14000 & $FFFF = $4000, which is stored bank 1.
        bankOffset = value * mAREA_SIZE;
        bankBase = storedOffset(bankOffset);
        mapRead(0x8000, mAREA_SIZE, rom.get() + bankBase);
    } else if (address >= 0x4000) {
        if (pokey.isPresent())
            pokey.write(address, value);
        else if (areaEnabled && areaWritable)
            area[address & exramMask] = value;
    }
}

bool CartBoardSuper::saveState(std::FILE* file) {
    u8 record[mSTATE_SIZE];
    RecordWriter w(record);
    // Record layout: bank, last bank, two unused bytes, then the two 32-bit offsets.
    w.put8(bank);
    w.put8(lastBank);
    w.skip(2);
    w.put32(bankOffset);
    w.put32(fixedOffset);
    if (!w.complete() || !saveChunk(file, "SUPER", record, sizeof record)) return false;
    // EXRAM and a POKEY never coexist on a board, so only one of them follows the record.
    if (areaEnabled && areaWritable) return std::fwrite(area, 1, sizeof area, file) == sizeof area;
    return pokey.saveState(file);
    return true;
}

bool CartBoardSuper::loadState(std::FILE* file) {
    u8 record[mSTATE_SIZE];
    if (!loadChunk(file, "SUPER", record, sizeof record)) return false;
    RecordReader r(record);
    const u8 newBank = r.get8();
    const u8 newLastBank = r.get8();
    r.skip(2);
    const u32 newBankOffset = r.get32();
    const u32 newFixedOffset = r.get32();
    // Every bank number reaches the mirrored ROM, but an offset must match its number.
    if (!r.complete() || newBankOffset != newBank * mAREA_SIZE ||
        newFixedOffset != newLastBank * mAREA_SIZE)
        return false;
    if (areaEnabled && areaWritable) {
        // RAM is read into a temporary first, so a short file leaves the current contents and
        // registers untouched. Nothing is committed until every read has succeeded.
        u8 ram[mAREA_SIZE];
        if (!readImage(file, ram, sizeof ram)) return false;
        std::memcpy(area, ram, sizeof area);
    } else if (!pokey.loadState(file)) {
        return false;
    }
    bank = newBank;
    lastBank = newLastBank;
    bankOffset = newBankOffset;
    fixedOffset = newFixedOffset;
    bankBase = storedOffset(bankOffset);
    fixedBase = storedOffset(fixedOffset);
    mapPages();
    return true;
}
