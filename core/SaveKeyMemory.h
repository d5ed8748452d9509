// The 32 KB of a SaveKey (or AtariVox) EEPROM and the file that keeps them. One SaveKey serves
// every game, as the real one does, so the memory belongs to the console, not to a cartridge
// or a save state. Writes reach the file only after the chip's write cycle has ended, through
// a temporary file and a rename, so a crash never leaves the file half written.
#pragma once

#include "common/Types.h"

#include <string>

class SaveKeyMemory {
public:
    static constexpr u32 mSIZE = 32768;

    SaveKeyMemory();

    /// Names the file and reads it; a file that does not exist yet gives an erased chip (all
    /// $FF), a shorter one is padded with $FF. False (memory erased) when it cannot be read.
    bool open(const std::string& path);
    const std::string& getPath() const { return path; }

    u8 read(u16 address) const { return memory[address & (mSIZE - 1)]; }
    void write(u16 address, u8 value) {
        memory[address & (mSIZE - 1)] = value;
        dirty = true;
    }
    const u8* data() const { return memory; }

    /// Written to since the file was last written.
    bool isDirty() const { return dirty; }
    /// Writes the file when the memory changed and a file is named. False when writing failed
    /// (the previous file is kept, and the memory stays marked for the next try).
    bool flush();

private:
    u8 memory[mSIZE];
    std::string path;
    bool dirty = false;
};
