/*
 * Emulates the chip's command state machine. write advances cmdState through the unlock cycles,
 * keeps each cycle in history, and then programs, erases or switches the identification mode that
 * read consults. Save and load states carry the array with an 8-byte record of history, cmdState
 * and the mode.
 */
#include "cart/FlashSST39SF040.h"

#include "cart/BoardImage.h"
#include "common/Record.h"

#include <cstring>
#include <new>

namespace {
// Command-cycle addresses, compared on the low 15 address bits.
constexpr u32 mUNLOCK_1 = 0x5555;
constexpr u32 mUNLOCK_2 = 0x2AAA;
} // namespace

// Allocation is nothrow; a null array makes isValid, loadImage and loadState fail, and otherwise
// the array starts erased to 0xFF.
FlashSST39SF040::FlashSST39SF040() : memory(new (std::nothrow) u8[mSIZE]) {
    if (memory) std::memset(memory.get(), 0xFF, mSIZE);
}

void FlashSST39SF040::write(u32 address, u8 value) {
    const u32 a = address & mADDRESS_MASK;
    // Commands match on the raw address's low 15 bits, apart from the array mask used for data.
    const u32 low = address & 0x7FFF;
    // Only loadState can set cmdState above 5; such a write is dropped and the sequence restarts.
    if (cmdState > 5) {
        cmdState = 0;
        return;
    }
    history[cmdState] = value;
    switch (cmdState) {
    case 0:
        if (value == 0xF0)
            softwareId = false;
        else if (value == 0xAA && low == mUNLOCK_1)
            cmdState = 1;
        break;
    case 1: cmdState = value == 0x55 && low == mUNLOCK_2 ? 2 : 0; break;
    case 2:
        cmdState = 0;
        if (low != mUNLOCK_1) break;
        // 0xF0 leaves identification either as a single cycle or after the two unlock cycles.
        if (value == 0xF0)
            softwareId = false;
        else if (value == 0x90)
            softwareId = true;
        else if (value == 0x80 || value == 0xA0)
            cmdState = 3;
        break;
    case 3:
        if (history[2] == 0xA0) {
            // Programming ANDs the byte in, so a bit can only go from 1 to 0.
            memory[a] &= value;
            cmdState = 0;
        } else {
            cmdState = value == 0xAA && low == mUNLOCK_1 ? 4 : 0;
        }
        break;
    case 4: cmdState = value == 0x55 && low == mUNLOCK_2 ? 5 : 0; break;
    case 5:
        if (value == 0x10 && low == mUNLOCK_1)
            std::memset(memory.get(), 0xFF, mSIZE);
        else if (value == 0x30)
            std::memset(memory.get() + (a & ~(mSECTOR_SIZE - 1)), 0xFF, mSECTOR_SIZE);
        cmdState = 0;
        break;
    }
}

bool FlashSST39SF040::loadImage(std::FILE* file) {
    return memory && loadMirroredImage(file, memory.get(), mSIZE);
}

bool FlashSST39SF040::saveState(std::FILE* file) const {
    u8 record[mSTATE_SIZE];
    RecordWriter w(record);
    w.putBytes(history, sizeof history);
    w.put8(cmdState);
    w.put8(softwareId ? 1 : 0);
    return w.complete() && saveMemoryChunk(file, "SST39SF040", memory.get(), mSIZE, nullptr, 0,
                                           record, sizeof record);
}

bool FlashSST39SF040::loadState(std::FILE* file) {
    std::unique_ptr<u8[]> contents;
    u8 record[mSTATE_SIZE];
    if (!memory ||
        !loadMemoryChunk(file, "SST39SF040", mSIZE, &contents, nullptr, 0, record, sizeof record))
        return false;
    // The record is read into temporaries and applied only once both chunk and record are
    // complete.
    RecordReader r(record);
    u8 newHistory[6];
    r.getBytes(newHistory, sizeof newHistory);
    const u8 newState = r.get8();
    const u8 newId = r.get8();
    if (!r.complete()) return false;
    std::memcpy(memory.get(), contents.get(), mSIZE);
    std::memcpy(history, newHistory, sizeof history);
    cmdState = newState;
    softwareId = newId != 0;
    return true;
}
