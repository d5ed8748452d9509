// What every serial memory chip on the bit-serial port holds besides its own command logic:
// the memory array, the status register with the write-enable latch that its bit 1 shows, and
// the byte framing of the current command.
#pragma once

#include "cart/SerialDevice.h"

#include <cstring>
#include <memory>
#include <new>

class SpiMemory : public SerialDevice {
public:
    bool isValid() const { return memory != nullptr; }
    const u8* getMemory() const { return memory.get(); }
    u8 getStatus() const { return status; }

protected:
    /// Allocates `size` bytes of memory, erased to 0xFF; isValid tells whether that worked.
    explicit SpiMemory(u32 size) : memory(new (std::nothrow) u8[size]) {
        if (memory) std::memset(memory.get(), 0xFF, size);
    }
    void setWriteEnable(bool on) {
        writeEnable = on;
        status = static_cast<u8>(on ? status | 0x02 : status & ~0x02);
    }

    std::unique_ptr<u8[]> memory;
    u8 status = 0;
    bool writeEnable = false;
    SpiFrame_s frame;
};
