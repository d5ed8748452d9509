// The two-letter code that a cartridge program writes, one byte at a time, to the unlock
// register of a board with a writable flash (LATTICE register 128, GALLERY registers 128 and
// 132) before it may program or erase the flash.
#pragma once

#include "common/Record.h"
#include "common/Types.h"

struct FlashUnlock_s {
    /// The code: "QM".
    static constexpr u8 mCODE[2] = {'Q', 'M'};

    u8 buffer[2] = {0xFF, 0xFF};
    u8 index = 0;
    bool unlocked = false;

    /// One write to the unlock register; ignored while unlocked.
    void write(u8 v) {
        if (unlocked) return;
        buffer[index & 1] = v;
        if (index == 0 && v == mCODE[0])
            index = 1;
        else if (index == 1 && v == mCODE[1])
            unlocked = true;
        else
            index = 0;
    }
    void lock() {
        unlocked = false;
        index = 0;
    }
    void reset() { *this = FlashUnlock_s{}; }

    /// The code's progress in a board's state record: the index, then both buffered bytes.
    void putCode(RecordWriter& w) const {
        w.put8(index);
        w.put8(buffer[0]);
        w.put8(buffer[1]);
    }
    void getCode(RecordReader& r) {
        index = r.get8();
        buffer[0] = r.get8();
        buffer[1] = r.get8();
    }
};
