// A plain 64 KB memory with no mapping or side effects, for running the processor on its own
// in tools, tests and benchmarks.
#pragma once

#include "common/Types.h"

#include <cstddef>
#include <cstring>

class FlatMemory {
public:
    static constexpr std::size_t mSIZE = 0x10000;

    u8 read(bool /*isDma*/, u16 address) { return bytes[address]; }
    void write(u16 address, u8 value) { bytes[address] = value; }

    u8 peek(u16 address) const { return bytes[address]; }
    void poke(u16 address, u8 value) { bytes[address] = value; }
    void fill(u8 value) { std::memset(bytes, value, sizeof bytes); }

    /// Copies `size` bytes to `address` onwards; false (nothing copied) when they do not fit.
    bool load(u16 address, const u8* source, std::size_t size) {
        if (size > mSIZE - address) return false;
        if (size != 0) std::memcpy(bytes + address, source, size);
        return true;
    }

private:
    u8 bytes[mSIZE] = {};
};
