/*
 * Emulates the flash's command state machine. write steps cmdState through the unlock cycles,
 * keeping each cycle's value in history, and then either switches a read mode (autoselect, query,
 * unlock bypass) or programs or erases the array. read sends reads to readIdentification while a
 * mode is on, and sectorOf gives the erase extent for the chosen boot layout. saveState and
 * loadState carry the array and a 48-byte record of history, cmdState and the mode flags.
 * loadState commits only after the whole chunk has been read and the layout matches.
 */
#include "cart/FlashAS29CF160.h"

#include "cart/BoardImage.h"
#include "common/Record.h"

#include <cstring>
#include <new>

namespace {

// The query table, answered two byte addresses per entry from 0x20; the last entry (the
// boot-block flag) depends on the layout.
constexpr u8 mQUERY[63] = {
    0x51, 0x52, 0x59, 0x02, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x45, 0x55, 0x00, 0x00, 0x04,
    0x00, 0x0A, 0x00, 0x05, 0x00, 0x04, 0x00, 0x15, 0x02, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x40,
    0x00, 0x01, 0x00, 0x20, 0x00, 0x00, 0x00, 0x80, 0x00, 0x1E, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
    0x50, 0x52, 0x49, 0x31, 0x31, 0x00, 0x02, 0x01, 0x01, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00,
};
constexpr u32 mQUERY_FIRST = 0x20;
constexpr u32 mQUERY_END = 0xA0;

constexpr u8 mMANUFACTURER = 0x01;
constexpr u8 mDEVICE_TOP = 0xD2;
constexpr u8 mDEVICE_BOTTOM = 0xD8;

// Command-cycle addresses, compared on the low 12 address bits.
constexpr u32 mUNLOCK_1 = 0xAAA;
constexpr u32 mUNLOCK_2 = 0x555;
constexpr u32 mQUERY_ENTRY = 0x0AA;

constexpr u32 mSECTOR = 0x10000;
// The boot block: 32 KB, 8 KB, 8 KB, 16 KB at the top; mirrored at the bottom.
constexpr u32 mTOP_BOOT = 0x1F0000;
constexpr u32 mBOTTOM_BOOT_END = 0x10000;

constexpr u8 mFLAG_AUTOSELECT = 0x01;
constexpr u8 mFLAG_QUERY = 0x02;
constexpr u8 mFLAG_BYPASS = 0x04;
constexpr u8 mFLAG_BOTTOM = 0x80;

} // namespace

// Allocation is nothrow: on failure memory stays null, isValid reports false, and loadImage and
// loadState refuse; otherwise the array starts erased to 0xFF.
FlashAS29CF160::FlashAS29CF160(bool bottom)
    : memory(new (std::nothrow) u8[mSIZE]), bottomBoot(bottom) {
    if (memory) std::memset(memory.get(), 0xFF, mSIZE);
}

u8 FlashAS29CF160::readIdentification(u32 a) const {
    if (cfiQuery) {
        if (a < mQUERY_FIRST || a >= mQUERY_END) return 0;
        // Entries are two byte addresses apart: 0x20 and 0x21 both give entry 0, and 0x9E gives
        // entry 63, one past the table, which answers the layout flag.
        const u32 entry = ((a - mQUERY_FIRST) >> 1) & 63;
        if (entry < sizeof mQUERY) return mQUERY[entry];
        return bottomBoot ? 2 : 3;
    }
    // Only address bits 1, 2 and 7 choose the answer, so the codes repeat: 0x100 answers 0x00's
    // manufacturer code, 0x03 answers the device code, and any address with bit 7 set gives 0.
    switch (a & 0x86) {
    case 0x00: return mMANUFACTURER;
    case 0x02: return bottomBoot ? mDEVICE_BOTTOM : mDEVICE_TOP;
    case 0x04: return 0; // no sector is ever protected
    case 0x06: return 0x7F;
    default: return 0;
    }
}

void FlashAS29CF160::sectorOf(u32 address, u32* start, u32* size) const {
    const u32 a = address & mADDRESS_MASK;
    // Example: in the top layout 0x1F9000 falls in the 8 KB sector at 0x1F8000; outside the boot
    // block 0x123456 gives the 64 KB sector at 0x120000.
    if (!bottomBoot && a >= mTOP_BOOT) {
        if (a < 0x1F8000) {
            *start = 0x1F0000, *size = 0x8000;
        } else if (a < 0x1FA000) {
            *start = 0x1F8000, *size = 0x2000;
        } else if (a < 0x1FC000) {
            *start = 0x1FA000, *size = 0x2000;
        } else {
            *start = 0x1FC000, *size = 0x4000;
        }
    } else if (bottomBoot && a < mBOTTOM_BOOT_END) {
        if (a < 0x4000) {
            *start = 0x0000, *size = 0x4000;
        } else if (a < 0x6000) {
            *start = 0x4000, *size = 0x2000;
        } else if (a < 0x8000) {
            *start = 0x6000, *size = 0x2000;
        } else {
            *start = 0x8000, *size = 0x8000;
        }
    } else {
        *start = a & ~(mSECTOR - 1);
        *size = mSECTOR;
    }
}

void FlashAS29CF160::write(u32 address, u8 value) {
    const u32 a = address & mADDRESS_MASK;
    const u32 low = a & 0xFFF;
    // Only loadState can put cmdState above 5; such a write is dropped and the sequence restarts
    // at 0.
    if (cmdState > 5) {
        cmdState = 0;
        return;
    }
    // history keeps each cycle's value by its position, so later cycles can tell which command
    // they belong to (history[0] in bypass, history[2] after the unlock).
    history[cmdState] = value;
    switch (cmdState) {
    case 0:
        // A single 0xF0 leaves the query mode first, and leaves autoselect only on a second 0xF0
        // when both are on; in unlock bypass a single 0x90 or 0xA0 cycle replaces the two unlock
        // cycles.
        if (value == 0xF0) {
            if (cfiQuery)
                cfiQuery = false;
            else
                autoselect = false;
        } else if (value == 0x98 && low == mQUERY_ENTRY) {
            cfiQuery = true;
        } else if (value == 0xAA && low == mUNLOCK_1) {
            cmdState = 1;
        } else if ((value == 0x90 || value == 0xA0) && unlockBypass) {
            cmdState = 1;
        }
        break;
    case 1:
        // In bypass the second cycle finishes the command: 0x90 then 0x00 exits bypass, and 0xA0
        // then any value programs at its address; otherwise this cycle must be the second unlock,
        // 0x55 at 0x555.
        if (unlockBypass && history[0] == 0x90 && value == 0x00) {
            unlockBypass = false;
            cmdState = 0;
        } else if (unlockBypass && history[0] == 0xA0) {
            program(a, value);
            cmdState = 0;
        } else {
            cmdState = value == 0x55 && low == mUNLOCK_2 ? 2 : 0;
        }
        break;
    case 2:
        cmdState = 0;
        // The third cycle counts only at 0xAAA; 0x80 (erase) and 0xA0 (program) wait for further
        // cycles, while the others take effect at once.
        if (low != mUNLOCK_1) break;
        if (value == 0x20)
            unlockBypass = true;
        else if (value == 0x90)
            autoselect = true;
        else if (value == 0x80 || value == 0xA0)
            cmdState = 3;
        break;
    case 3:
        if (history[2] == 0xA0) {
            // program ANDs the value in, so it can only clear bits: 0x3C written over 0xF0 leaves
            // 0x30.
            program(a, value);
            cmdState = 0;
        } else {
            cmdState = value == 0xAA && low == mUNLOCK_1 ? 4 : 0;
        }
        break;
    case 4: cmdState = value == 0x55 && low == mUNLOCK_2 ? 5 : 0; break;
    case 5:
        // Chip erase needs 0x10 at 0xAAA; sector erase takes 0x30 at any address inside the
        // sector, sized by sectorOf.
        if (value == 0x10 && low == mUNLOCK_1) {
            std::memset(memory.get(), 0xFF, mSIZE);
        } else if (value == 0x30) {
            u32 start = 0;
            u32 size = 0;
            sectorOf(a, &start, &size);
            std::memset(memory.get() + start, 0xFF, size);
        }
        cmdState = 0;
        break;
    }
}

bool FlashAS29CF160::loadImage(std::FILE* file) {
    return memory && loadMirroredImage(file, memory.get(), mSIZE);
}

bool FlashAS29CF160::saveState(std::FILE* file) const {
    u8 record[mSTATE_SIZE];
    RecordWriter w(record);
    // The record is 48 bytes: 40 skipped, then the six history bytes, cmdState and one flags byte;
    // the chunk is written only when the writer reports the record complete.
    w.skip(40);
    w.putBytes(history, sizeof history);
    w.put8(cmdState);
    w.put8(static_cast<u8>((autoselect ? mFLAG_AUTOSELECT : 0) | (cfiQuery ? mFLAG_QUERY : 0) |
                           (unlockBypass ? mFLAG_BYPASS : 0) | (bottomBoot ? mFLAG_BOTTOM : 0)));
    return w.complete() && saveMemoryChunk(file, "AS29CF160", memory.get(), mSIZE, nullptr, 0,
                                           record, sizeof record);
}

bool FlashAS29CF160::loadState(std::FILE* file) {
    std::unique_ptr<u8[]> contents;
    u8 record[mSTATE_SIZE];
    // Contents and record go into temporaries, so a short read or a record of the other boot
    // layout leaves the chip as it was.
    if (!memory ||
        !loadMemoryChunk(file, "AS29CF160", mSIZE, &contents, nullptr, 0, record, sizeof record))
        return false;
    RecordReader r(record);
    r.skip(40);
    u8 newHistory[6];
    r.getBytes(newHistory, sizeof newHistory);
    const u8 newState = r.get8();
    const u8 flags = r.get8();
    if (!r.complete() || ((flags & mFLAG_BOTTOM) != 0) != bottomBoot) return false;
    std::memcpy(memory.get(), contents.get(), mSIZE);
    std::memcpy(history, newHistory, sizeof history);
    cmdState = newState;
    autoselect = flags & mFLAG_AUTOSELECT;
    cfiQuery = flags & mFLAG_QUERY;
    unlockBypass = flags & mFLAG_BYPASS;
    return true;
}
