/*
 * Follows a 24LC256 serial EEPROM bit by bit from the console's SCL and SDA levels. START and STOP
 * are seen as SDA changes while SCL stays high; other rising edges sample a bit, and falling edges
 * change what the chip drives. Each completed byte moves the chip through control byte, two
 * address bytes and page data, or presents bytes from memory for a read. A STOP after page data
 * writes it to memory and starts a timed write cycle, and save and load keep that cycle's
 * remaining ticks rather than an absolute time.
 */
#include "core/Eeprom24LC256.h"

namespace {
// The longest write cycle, 5 ms, in 1.79 MHz processor ticks.
constexpr u64 mWRITE_CYCLE_TICKS = 8949;
// Control byte 1010 A2 A1 A0 R/W, with the address pins tied low.
constexpr u8 mCONTROL_BYTE = 0xA0;
constexpr u16 mADDRESS_MASK = SaveKeyMemory::mSIZE - 1;
constexpr u16 mPAGE_MASK = 63;
} // namespace

void Eeprom24LC256::reset() {
    *this = Eeprom24LC256{};
}

void Eeprom24LC256::lines(bool newScl, bool newSda, u64 now, SaveKeyMemory& memory) {
    // The write cycle ends lazily, at the first line change after its last tick.
    if (busy && now >= busyUntil) busy = false;
    // The line is the wired AND of both drivers: it reads high only when neither the console nor
    // the chip pulls it low.
    const bool oldLine = sda && sdaDriven;
    const bool oldScl = scl;
    scl = newScl;
    sda = newSda;
    // During the write cycle the chip ignores its inputs.
    if (busy) return;
    const bool line = newSda && sdaDriven;
    if (newScl && oldScl) {
        if (oldLine && !line) { // START
            state = Control;
            bit = 0;
            shift = 0;
            sdaDriven = true;
        } else if (!oldLine && line) { // STOP: a received page is written now
            if (state == Write && pageMask != 0) commitPage(memory, now);
            state = Idle;
            sdaDriven = true;
        }
        return;
    }
    if (state == Idle || newScl == oldScl) return;
    if (newScl) { // rising edge: data is sampled
        // Bit 9 holds the chip's ACK across the clock's high half; the following falling edge (bit
        // 10) releases SDA and starts the next byte.
        if (bit == 9) {
            bit = 10;
        } else if (state == Read) {
            if (bit < 8) {
                ++bit;
            } else if (bit == 8) {
                // A low line in the ninth clock is the master's ACK, asking for another byte.
                masterAck = !line;
                bit = 11;
            }
        } else if (bit < 8) {
            shift = static_cast<u8>(shift << 1 | (line ? 1 : 0));
            ++bit;
        }
        return;
    }
    // Falling edge: the chip changes what it drives.
    if (bit == 10) {
        sdaDriven = true;
        bit = 0;
        if (state == Read) present(memory);
    } else if (state == Read) {
        if (bit >= 1 && bit < 8) {
            // Bits go out MSB first: present drove bit 7, and the falling edge after the nth
            // rising edge drives bit 7 - n.
            sdaDriven = (outByte >> (7 - bit)) & 1;
        } else if (bit == 8) {
            sdaDriven = true; // the master answers in the ninth clock
        } else if (bit == 11) {
            if (masterAck) {
                present(memory);
            } else {
                state = Idle;
                sdaDriven = true;
            }
        }
    } else if (bit == 8) {
        byteReceived();
    }
}

void Eeprom24LC256::byteReceived() {
    switch (state) {
    case Control:
        // Example: 0xA1 starts a read at the current pointer, 0xA0 takes a word address for a
        // write.
        if ((shift & 0xFE) != mCONTROL_BYTE) {
            state = Idle; // another chip's address: no ACK
            return;
        }
        state = (shift & 1) ? Read : AddressHigh;
        break;
    case AddressHigh:
        address = static_cast<u16>(((shift << 8) | (address & 0xFF)) & mADDRESS_MASK);
        state = AddressLow;
        break;
    case AddressLow:
        address = static_cast<u16>((address & 0x7F00) | shift);
        state = Write;
        pageMask = 0;
        break;
    case Write:
        page[address & mPAGE_MASK] = shift;
        pageMask |= u64{1} << (address & mPAGE_MASK);
        // Only the low six bits count on: the address wraps inside the page.
        address = static_cast<u16>((address & ~mPAGE_MASK) | ((address + 1) & mPAGE_MASK));
        break;
    default: return;
    }
    sdaDriven = false; // ACK
    bit = 9;
}

void Eeprom24LC256::commitPage(SaveKeyMemory& memory, u64 now) {
    // The address stayed inside its page while the bytes arrived, so its upper bits give the
    // page's base.
    const u16 base = address & ~mPAGE_MASK & mADDRESS_MASK;
    for (u16 i = 0; i <= mPAGE_MASK; ++i)
        if (pageMask & (u64{1} << i)) memory.write(static_cast<u16>(base | i), page[i]);
    pageMask = 0;
    busy = true;
    busyUntil = now + mWRITE_CYCLE_TICKS;
}

void Eeprom24LC256::present(SaveKeyMemory& memory) {
    outByte = memory.read(address);
    address = (address + 1) & mADDRESS_MASK;
    bit = 0;
    sdaDriven = outByte & 0x80;
}

void Eeprom24LC256::save(RecordWriter& w, u64 now) const {
    w.put8(state);
    w.put8(bit);
    w.put8(shift);
    w.put8(outByte);
    w.put8(static_cast<u8>(masterAck | sdaDriven << 1 | scl << 2 | sda << 3 | busy << 4));
    w.put16(address);
    w.putBytes(page, sizeof page);
    w.put64(pageMask);
    // Stored relative to now so that load can rebase it on the tick count then running.
    w.put32(busy && busyUntil > now ? static_cast<u32>(busyUntil - now) : 0);
}

bool Eeprom24LC256::load(RecordReader& r, u64 now) {
    Eeprom24LC256 c;
    const u8 s = r.get8();
    c.bit = r.get8();
    c.shift = r.get8();
    c.outByte = r.get8();
    const u8 flags = r.get8();
    c.address = r.get16();
    r.getBytes(c.page, sizeof c.page);
    c.pageMask = r.get64();
    const u32 left = r.get32();
    // Every field is checked in the local copy first, so a refused record leaves the chip as it
    // was.
    if (s >= StateCount || c.bit > 11 || c.address > mADDRESS_MASK || flags > 0x1F ||
        left > mWRITE_CYCLE_TICKS)
        return false;
    c.state = static_cast<State>(s);
    c.masterAck = flags & 0x01;
    c.sdaDriven = flags & 0x02;
    c.scl = flags & 0x04;
    c.sda = flags & 0x08;
    c.busy = flags & 0x10;
    c.busyUntil = now + left;
    *this = c;
    return true;
}
