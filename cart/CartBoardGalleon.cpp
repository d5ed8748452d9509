/*
 * Emulates a banked cartridge by keeping register bytes in reg and reg130, turning them into byte
 * offsets in deriveOffsets, and pointing page-table windows at RAM and flash through the map
 * functions. A register write that moves a window must run deriveOffsets before the map call,
 * because the map functions and peek read only the derived fields. Accesses the page table cannot
 * express, such as Maria's own windows or flash identification reads, reach peek, which decides
 * per address. Saved state is the tag, the RAM and a fixed record, plus the flash for the second
 * variant.
 */
#include "cart/CartBoardGalleon.h"

#include "cart/CdfReader.h"
#include "common/Memory.h"
#include "common/Record.h"
#include "sound/MusicHost.h"

#include <cstring>
#include <iterator>

namespace {

constexpr const char* mCDF_KEYWORDS[] = {"NONE", "WAVELORE"};
constexpr u32 mCDF_WAVELORE = 1;

constexpr u32 mREG_SOUND = 7;
constexpr u8 mLOCKED_BOOT = 31;
constexpr u32 mBANK_SHIFT = 14;

/// The player's attenuation for a sound-library level (0-31).
signed char hostLevel(u8 level) {
    // Shifts the level left by two and sets the two low bits when it is odd: 4 gives 16, 5 gives
    // 23, and 31 gives 127, the largest signed char.
    return static_cast<signed char>((level << 2) | ((level & 1) ? 3 : 0));
}

// Bits 7-1 pick a 4 KB unit and bit 0 the upper 128-byte half; peek ORs this with address & 0xF7F,
// so with R2 from v = 0x03, $A0C5 reads flash offset 0x10C5.
u32 dmaHalfOffset(u8 v) { // registers 1, 2
    return ((v & 0xFEu) << 11) | ((v & 0x01u) << 7);
}

} // namespace

// The 0x87 mask keeps address bit 7, so only the second variant reaches registers 128-134; the
// 0x07 mask folds every address in $8000-$FFFF onto registers 0-7.
CartBoardGalleon::CartBoardGalleon(bool second)
    : registerEnd(second ? 0xC000 : 0x10000), registerMask(second ? 0x87 : 0x07),
      secondVariant(second) {
    fillPowerOnPattern(ram, sizeof ram);
    deferrableClock = true; // its clock does nothing
}

CartBoardGalleon::~CartBoardGalleon() {
    unload();
}

bool CartBoardGalleon::loadA78(std::FILE*, const u8*, u32) {
    return false;
}

bool CartBoardGalleon::loadBin(std::FILE*) {
    return false;
}

bool CartBoardGalleon::loadCdf(const char* folder, std::FILE* cdf) {
    if (!flash.isValid() || !cdfReadTitle(cdf, name)) return false;
    if (!cdfLoadChipImage(folder, cdf, flash)) return false;
    u32 index = 0;
    const int match = cdfMatchKeyword(cdf, mCDF_KEYWORDS, std::size(mCDF_KEYWORDS), &index);
    // A positive match result rejects the file; a negative one, like NONE, leaves the board
    // without songs.
    if (match > 0) return false;
    mapPages();
    if (match < 0 || index != mCDF_WAVELORE) return true;
    // Only a WAVELORE line loads the song library, capped at mMAX_SONGS, and fills in both bank
    // sizes.
    return music.load(folder, cdf, mMAX_SONGS, &sampleBankSize, &instrumentBankSize);
}

void CartBoardGalleon::unload() {
    music.unload();
    sampleBankSize = instrumentBankSize = 0;
}

void CartBoardGalleon::getSoundBanks(const u8** samples, const u8** instruments) {
    music.getBanks(samples, instruments);
}

void CartBoardGalleon::deriveOffsets() {
    // Five bits pick one of 32 16 KB banks in the 512 KB flash: reg[0] = 3 gives 0xC000.
    R0 = static_cast<u32>(reg[0] & 0x1F) << mBANK_SHIFT;
    R1 = dmaHalfOffset(reg[1]);
    R2 = dmaHalfOffset(reg[2]);
    R4 = static_cast<u32>(reg[4] & 7) << 12;
    R5 = static_cast<u32>(reg[5] & 7) << 12;
    // Register 3: bit 0 gives Maria her own decoding, bit 1 her fixed windows at $8000-$BFFF, and
    // bit 2 splits the RAM.
    dmaMap = reg[3] & 0x01;
    dmaFixedWindow = reg[3] & 0x02;
    splitMode = reg[3] & 0x04;
    bootOffset = static_cast<u32>(reg130 & 0x1F) << mBANK_SHIFT;
}

void CartBoardGalleon::reset() {
    unlock.reset();
    std::memset(reg, 0, sizeof reg);
    reg130 = mLOCKED_BOOT;
    deriveOffsets();
    if (music.present) {
        commandPhase = 0;
        music.reset(31);
    }
    fillPowerOnPattern(ram, sizeof ram);
    // Mapping comes last because it reads the offsets, the unlock state and the flash mode reset
    // above.
    mapPages();
}

// Below $4000 the board drives nothing. The RAM pieces are the same for the processor and for
// Maria. A flash window is memory while the flash answers from its array and Maria's view of
// it is the processor's; otherwise (identification mode, Maria's own windows) each access
// decides. The registers, and the write window while the flash is unlocked, are devices.
void CartBoardGalleon::mapPages() {
    mapReadKind(0x0000, 0x4000, mPAGE_OPEN);
    mapWriteKind(0x0000, 0x4000, mPAGE_OPEN);
    mapRam();
    mapFlash();
    // With registerEnd 0x10000 this also covers $C000-$FFFF, so mapFlashWrites changes nothing
    // there.
    mapWriteKind(registerStart, registerEnd - registerStart, mPAGE_DEVICE);
    mapFlashWrites();
}

void CartBoardGalleon::mapRam() {
    // Each 4 KB piece goes through ramOffset: with split mode and reg[4] = 5, $6000 maps to ram +
    // 0x5000.
    for (u32 a = 0x4000; a < 0x8000; a += 0x1000) {
        u8* piece = ram + ramOffset(static_cast<u16>(a));
        mapRead(a, 0x1000, piece);
        mapWrite(a, 0x1000, piece);
    }
}

void CartBoardGalleon::mapFlash() {
    const bool plain = !flash.isIdentifying();
    // A window is a memory page only when the flash answers from its array and Maria sees the
    // processor's bytes; her fixed window reads other offsets.
    if (plain && !(dmaMap && dmaFixedWindow))
        mapRead(0x8000, 0x4000, flash.getMemory() + R0);
    else
        mapReadKind(0x8000, 0x4000, mPAGE_DEVICE);
    // With dmaMap, Maria's reads at $C000 go to RAM, so that window is a device page.
    if (plain && !dmaMap)
        mapRead(0xC000, 0x4000, flash.getMemory() + bootOffset);
    else
        mapReadKind(0xC000, 0x4000, mPAGE_DEVICE);
}

void CartBoardGalleon::mapFlashWrites() {
    // Only the second variant has this window; while locked it is open, so writes reach nothing.
    if (registerEnd <= 0xC000)
        mapWriteKind(0xC000, 0x4000, unlock.unlocked ? mPAGE_DEVICE : mPAGE_OPEN);
}

void CartBoardGalleon::clock(u32 masterClocks, u32 ticks) {
    (void)masterClocks;
    (void)ticks;
}

u8 CartBoardGalleon::peek(bool isDma, u16 address, u8 busValue) const {
    if (address < 0x4000) return busValue;
    if (address < 0x8000) return ram[ramOffset(address)];
    // In this mode, $A000-$BFFF takes a 128-byte half chosen by address bit 7 through R1 or R2,
    // and $8000-$9FFF reads the boot bank.
    if (isDma && dmaMap) {
        if (address >= 0xC000) return ram[ramOffset(address)];
        if (dmaFixedWindow) {
            if (address >= 0xA000)
                return flash.read((address & 0xF7Fu) | ((address & 0x80) ? R2 : R1));
            return flash.read(bootOffset + (address & 0x1FFFu));
        }
    }
    // After reset, $C123 reads flash offset 0x7C123.
    return flash.read((address < 0xC000 ? R0 : bootOffset) + (address & 0x3FFFu));
}

u8 CartBoardGalleon::read(bool isDma, u16 address, u8 busValue) {
    return CartBoardGalleon::peek(isDma, address, busValue);
}

void CartBoardGalleon::write(u16 address, u8 value) {
    if (address >= 0x4000 && address < 0x8000) {
        ram[ramOffset(address)] = value;
    } else if (address >= registerStart && address < registerEnd) {
        // $8082 gives register 130 on the second variant and register 2 on the other.
        writeRegister(address & registerMask, value);
    } else if (unlock.unlocked && address >= 0xC000) {
        const bool identifying = flash.isIdentifying();
        flash.write(bootOffset + (address & 0x3FFFu), value);
        // Only entering or leaving identification mode changes what mapFlash maps.
        if (flash.isIdentifying() != identifying) mapFlash();
    }
}

void CartBoardGalleon::writeRegister(u32 n, u8 v) {
    switch (n) {
    case 0:
        reg[0] = v & 0x1F;
        deriveOffsets();
        mapFlash();
        return;
    case 1:
    case 2: // Maria's own windows, always decoded per access
        reg[n] = v;
        deriveOffsets();
        return;
    case 3:
    case 4:
    case 5:
        reg[n] = v & 7;
        deriveOffsets();
        // Registers 3-5 move or split the RAM pieces, so RAM is remapped; only register 3 also
        // affects the flash windows.
        mapRam();
        if (n == 3) mapFlash();
        return;
    case mREG_SOUND:
        if (music.present) soundCommand(v);
        return;
    case 128:
    case 132:
        unlock.write(v);
        mapFlashWrites();
        return;
    case 129:
    case 133:
        // Locking also returns the write window to bank 31 and remaps $C000.
        unlock.lock();
        reg130 = mLOCKED_BOOT;
        deriveOffsets();
        mapFlash();
        mapFlashWrites();
        return;
    case 130:
    case 134:
        if (!unlock.unlocked) return;
        reg130 = v & 0x1F;
        deriveOffsets();
        mapFlash();
        return;
    default: return;
    }
}

void CartBoardGalleon::soundCommand(u8 v) {
    music.lastCommand = v;
    // Every command takes two writes; the second one's value is the command.
    if (commandPhase == 0) {
        commandPhase = 1;
        return;
    }
    commandPhase = 0;
    // 0xC0 and up sets the level, 0x80-0xBF plays song v & 0x1F, 0x40-0x7F stops, and lower values
    // go to transport: 0x00 then 0x85 plays song 5.
    if (v >= 0xC0) {
        music.level = v & 0x1F;
        musicAttenuate(hostLevel(music.level));
    } else if (v >= 0x80) {
        music.play(v & 0x1F);
    } else if (v >= 0x40) {
        music.stop();
    } else {
        music.transport(v);
    }
}

bool CartBoardGalleon::saveState(std::FILE* file) {
    u8 record[mSTATE_SIZE];
    RecordWriter w(record);
    w.putBytes(reg, sizeof reg);
    w.skip(1);
    w.put8(music.lastCommand);
    w.put8(reg130);
    w.skip(3);
    // Bit 0 holds the unlock state and bit 7 the variant, which loadState requires to match.
    w.put8(static_cast<u8>((unlock.unlocked ? 0x01 : 0) | (secondVariant ? 0x80 : 0)));
    unlock.putCode(w);
    for (u32 offset : {R0, bootOffset, R1, R2, R4, R5, 0u}) w.put32(offset);
    w.put8(music.stateFlags());
    w.put8(commandPhase);
    w.put8(music.lastSong);
    w.put8(music.level);
    // The record must be complete before the tag, the RAM and the record are written in that
    // order.
    if (!w.complete() || !writeChunkTag("GALLEON", file) ||
        std::fwrite(ram, 1, sizeof ram, file) != sizeof ram ||
        std::fwrite(record, 1, sizeof record, file) != sizeof record)
        return false;
    return !secondVariant || flash.saveState(file);
}

bool CartBoardGalleon::loadState(std::FILE* file) {
    u8 contents[mRAM_SIZE];
    u8 record[mSTATE_SIZE];
    if (!readChunkTag("GALLEON", file) ||
        std::fread(contents, 1, sizeof contents, file) != sizeof contents ||
        std::fread(record, 1, sizeof record, file) != sizeof record)
        return false;
    RecordReader r(record);
    u8 newReg[6];
    r.getBytes(newReg, sizeof newReg);
    r.skip(1);
    const u8 newCommand = r.get8();
    const u8 newReg130 = r.get8();
    r.skip(3);
    const u8 flags = r.get8();
    FlashUnlock_s newUnlock;
    newUnlock.unlocked = flags & 0x01;
    newUnlock.getCode(r);
    u32 stored[7];
    for (u32& offset : stored) offset = r.get32();
    const u8 musicBits = r.get8();
    const u8 newPhase = r.get8();
    const u8 newLastSong = r.get8();
    const u8 newLevel = r.get8();
    // The variant must match, and each register must fit the mask writeRegister applies.
    if (!r.complete() || ((flags & 0x80) != 0) != secondVariant || newUnlock.index > 1 ||
        newReg[0] > 0x1F || newReg[3] > 7 || newReg[4] > 7 || newReg[5] > 7 || newReg130 > 0x1F)
        return false;

    // Every offset must be the one its register gives.
    u8 savedReg[6];
    // The live registers are kept so that a rejected record leaves the board as it was.
    std::memcpy(savedReg, reg, sizeof reg);
    const u8 savedReg130 = reg130;
    std::memcpy(reg, newReg, sizeof reg);
    reg130 = newReg130;
    deriveOffsets();
    const bool consistent = stored[0] == R0 && stored[1] == bootOffset && stored[2] == R1 &&
                            stored[3] == R2 && stored[4] == R4 && stored[5] == R5 && stored[6] == 0;
    // Flash state is read only after the offsets agree, and only for the second variant.
    if (!consistent || (secondVariant && !flash.loadState(file))) {
        std::memcpy(reg, savedReg, sizeof reg);
        reg130 = savedReg130;
        deriveOffsets();
        mapPages(); // the flash may have changed mode before it refused
        return false;
    }
    // RAM and unlock state change only after every check has passed.
    std::memcpy(ram, contents, sizeof ram);
    unlock = newUnlock;
    mapPages();
    music.lastCommand = newCommand;
    if (music.present) {
        // The phase comes from the record only when bit 0 of the music flags is set.
        if (musicBits & 0x01) commandPhase = newPhase;
        music.restore(musicBits, newLastSong, newLevel, hostLevel(newLevel));
    }
    return true;
}

u8* CartBoardGalleon::persistentMemory(std::size_t* size) {
    *size = secondVariant && flash.isValid() ? FlashSST39SF040::mSIZE : 0;
    return *size != 0 ? flash.getMemory() : nullptr;
}
