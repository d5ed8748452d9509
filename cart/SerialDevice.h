// A serial (SPI) memory chip on a cartridge's bit-serial port: the board drives its select
// line and clocks it one bit at a time; the chip assembles the bits into bytes for its command
// interpreter and shifts the reply to each byte out while the next byte comes in.
#pragma once

#include "common/Record.h"
#include "common/Types.h"

#include <cstdio>

class SerialDevice {
public:
    virtual ~SerialDevice() = default;

    /// Fills the memory (and any non-volatile status) from an image file.
    virtual bool loadImage(std::FILE* file) = 0;
    /// Writes the memory (and any non-volatile status) to an image file, from its start.
    virtual bool saveImage(std::FILE* file) = 0;
    /// Returns the command logic to power-on; memory and non-volatile status are kept.
    virtual void reset() = 0;
    /// One clock of the serial line: takes the input bit, returns the output bit (the line
    /// idles high while the chip is not selected).
    virtual bool exchange(bool in) = 0;
    /// Drives the chip-select line; the chip is selected while `level` is true.
    virtual void select(bool level) = 0;
    virtual bool saveState(std::FILE* file) = 0;
    virtual bool loadState(std::FILE* file) = 0;
};

/// The byte framing and command progress that both serial chips share: the shift register,
/// the bit count, the select level, and where the current command stands.
struct SpiFrame_s {
    u8 instruction = 0;
    u8 lastData = 0;
    u8 phase = 0;
    u8 shiftReg = 0xFF;
    u8 bitCount = 0;
    bool selected = false;
    bool commandDone = false;   ///< the command takes no further bytes
    bool commitPending = false; ///< the command takes effect at deselection
    bool commandError = false;  ///< the command is void

    /// Shifts one bit in; true when a whole byte has arrived (it is then in `shiftReg`, and
    /// the caller replaces it with the reply).
    bool shiftIn(bool in) {
        shiftReg = static_cast<u8>((shiftReg << 1) | (in ? 1 : 0));
        if (++bitCount < 8) return false;
        bitCount = 0;
        return true;
    }
    /// The end of a command at deselection: whether its pending operation takes effect.
    bool endCommand() {
        if (bitCount != 0) commandError = true;
        return commitPending && !commandError;
    }
    /// Clears the command and the select level after a deselection or a reset.
    void clearCommand() {
        instruction = lastData = phase = bitCount = 0;
        commandDone = commitPending = commandError = false;
        shiftReg = 0xFF;
        selected = false;
    }
    /// The command progress and the shift register, five bytes of a chip's state record.
    void putBytes(RecordWriter& w) const {
        w.put8(instruction);
        w.put8(lastData);
        w.put8(phase);
        w.put8(shiftReg);
        w.put8(bitCount);
    }
    void getBytes(RecordReader& r) {
        instruction = r.get8();
        lastData = r.get8();
        phase = r.get8();
        shiftReg = r.get8();
        bitCount = r.get8();
    }
    u8 flags() const {
        return static_cast<u8>((commandDone ? 0x01 : 0) | (commandError ? 0x04 : 0) |
                               (commitPending ? 0x08 : 0) | (selected ? 0x80 : 0));
    }
    void setFlags(u8 f) {
        commandDone = f & 0x01;
        commandError = f & 0x04;
        commitPending = f & 0x08;
        selected = f & 0x80;
    }
};
