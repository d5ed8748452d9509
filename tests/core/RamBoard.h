// A cartridge for tests: 48 KB of writable memory at 0x4000-0xFFFF, so a test can poke a
// program and its vectors in place. It records the last address the bus offered it.
#pragma once

#include "cart/CartBoard.h"
#include "common/Record.h"

#include <cstring>
#include <vector>

class RamBoard : public CartBoard {
public:
    RamBoard() {
        std::memset(memory, 0xEA, sizeof memory); // NOP everywhere
        std::strcpy(name, "Test Cartridge");
    }

    bool loadCdf(const char*, std::FILE*) override { return false; }
    bool loadA78(std::FILE*, const u8*, u32) override { return false; }
    bool loadBin(std::FILE*) override { return false; }
    void unload() override { ++unloads; }
    void reset() override { ++resets; }
    void clock(u32 masterClocks, u32 ticks) override {
        clocks += masterClocks;
        tickSum += ticks;
    }
    u8 read(bool, u16 address, u8 busValue) override {
        lastRead = address;
        lastBusValue = busValue;
        if (address < (drivesLowWindow ? 0x4000 : 0x8000)) return busValue;
        return memory[address - 0x4000];
    }
    u8 peek(bool, u16 address, u8 busValue) const override {
        if (address < (drivesLowWindow ? 0x4000 : 0x8000)) return busValue;
        return memory[address - 0x4000];
    }
    void write(u16 address, u8 value) override {
        lastWrite = address;
        if (address >= 0x4000 && writable) memory[address - 0x4000] = value;
    }
    bool saveState(std::FILE* file) override {
        return saveChunk(file, "RAMBOARD", memory, sizeof memory);
    }
    bool loadState(std::FILE* file) override {
        u8 record[sizeof memory];
        if (!loadChunk(file, "RAMBOARD", record, sizeof record)) return false;
        std::memcpy(memory, record, sizeof memory);
        return true;
    }

    /// Places bytes at an address of the cartridge space.
    void poke(u16 address, std::initializer_list<u8> bytes) {
        for (u8 b : bytes) memory[static_cast<u16>(address++ - 0x4000) % sizeof memory] = b;
    }
    void setVector(u16 vector, u16 target) {
        poke(vector, {static_cast<u8>(target & 0xFF), static_cast<u8>(target >> 8)});
    }
    void fill(u16 from, u16 to, std::initializer_list<u8> pattern) {
        std::vector<u8> p(pattern);
        for (u32 a = from, i = 0; a <= to; ++a, ++i) memory[a - 0x4000] = p[i % p.size()];
    }

    u8 memory[0xC000];
    bool writable = false;
    bool drivesLowWindow = true; ///< answers 0x4000-0x7FFF (false: leaves it to the bus)
    u16 lastRead = 0;
    u8 lastBusValue = 0;
    u16 lastWrite = 0;
    u64 clocks = 0;
    u64 tickSum = 0;
    int unloads = 0;
    int resets = 0;
};
