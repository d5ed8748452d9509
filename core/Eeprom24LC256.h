// The 24LC256 serial EEPROM of a SaveKey as the game sees it on two pins of a jack: SDA
// (open drain, pulled up) and SCL. The chip follows the bus on every change of the two lines,
// answers its control byte with an ACK, takes a two-byte word address, buffers a page write of
// up to 64 bytes (the low six address bits wrap inside the page) and writes it at the STOP,
// after which it answers nothing for the length of its write cycle. Reads run on from the
// address pointer, which wraps at the end of the memory.
#pragma once

#include "common/Record.h"
#include "common/Types.h"
#include "core/SaveKeyMemory.h"

class Eeprom24LC256 {
public:
    /// The record of the chip's bus state within a save state.
    static constexpr std::size_t mRECORD_SIZE = 83;

    void reset();
    /// The lines as the console drives them now (true = high or released), at `now` in
    /// processor ticks.
    void lines(bool scl, bool sda, u64 now, SaveKeyMemory& memory);
    /// False while the chip pulls SDA low.
    bool sdaOut() const { return sdaDriven; }
    /// A write cycle runs at `now`.
    bool isWriting(u64 now) const { return busy && now < busyUntil; }

    void save(RecordWriter& w, u64 now) const;
    /// False (nothing changed) for a record that no chip could have written.
    bool load(RecordReader& r, u64 now);

private:
    enum State : u8 { Idle, Control, AddressHigh, AddressLow, Write, Read, StateCount };

    void byteReceived();
    void commitPage(SaveKeyMemory& memory, u64 now);
    void present(SaveKeyMemory& memory);

    State state = Idle;
    /// Phase within the byte: 0-7 data bits (rising SCL edges counted), 8 the ninth clock,
    /// 9 and 10 the ACK clock the chip gives, 11 the master's ACK after a byte read out.
    u8 bit = 0;
    u8 shift = 0;
    u8 outByte = 0;
    bool masterAck = false;
    bool sdaDriven = true;
    bool scl = true;
    bool sda = true;
    u16 address = 0;
    u8 page[64] = {};
    u64 pageMask = 0;  ///< bit n: page byte n was received
    u64 busyUntil = 0; ///< the write cycle ends at this tick
    bool busy = false;
};
