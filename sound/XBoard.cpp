/*
 * Models the expansion module's banked RAM and POKEY behind address windows. A control write sets
 * the bank and both enables and marks the module active, after which reads of the POKEY and RAM
 * windows answer. The active flag and the POKEY enable are atomics because render, on the sound
 * thread, reads them. Save and load carry the RAM and control state in one record followed by the
 * POKEY's own.
 */
#include "sound/XBoard.h"

#include "common/Memory.h"
#include "common/Record.h"

#include <cstring>
#include <new>
#include <vector>

namespace {
constexpr u32 mBANK_SIZE = 16384;
// The record is the RAM followed by control, flags, two zero bytes and the 32-bit bank offset: 8
// bytes.
constexpr u32 mRECORD_SIZE = XBoard::mRAM_SIZE + 8;

bool inPokeyWindow(u16 a) {
    return a >= 0x0450 && a < 0x0460;
}
bool inControlWindow(u16 a) {
    return a >= 0x0470 && a < 0x0480;
}
bool inRamWindow(u16 a) {
    return a >= 0x4000 && a < 0x8000;
}
} // namespace

// A failed allocation leaves a null pointer, and setPresent then refuses to plug the module in.
XBoard::XBoard() : ram(new (std::nothrow) u8[mRAM_SIZE]), pokey(new (std::nothrow) Pokey) {
    reset();
}

void XBoard::reset() {
    control = 0;
    bankOffset = 0;
    pokeyEnabled = false;
    ramEnabled = false;
    active = false;
    if (pokey) pokey->reset();
    fillPowerOnPattern(ram.get(), ram ? mRAM_SIZE : 0);
    noteWindow();
}

bool XBoard::setPresent(bool value) {
    if (value && (!pokey || !pokey->isValid() || !ram)) return false;
    present = value;
    noteWindow();
    return true;
}

u8 XBoard::readWindow(u16 a, u8 value) const {
    if (inPokeyWindow(a)) return pokeyEnabled ? pokey->readRegister(a, value) : value;
    // The window offset is the low 14 bits: bank 3 at 0x4010 reads ram[49168].
    if (inRamWindow(a) && ramEnabled) return ram[bankOffset + (a & 0x3FFF)];
    return value;
}

void XBoard::writeWindow(u16 a, u8 value) {
    if (inControlWindow(a)) {
        control = value & 0x1F;
        pokeyEnabled = (value & 0x10) != 0;
        ramEnabled = (value & 0x08) != 0;
        bankOffset = (value & 7u) * mBANK_SIZE;
        // The first control write makes the module answer reads and clock its POKEY.
        active = true;
        noteWindow();
    } else if (inPokeyWindow(a)) {
        if (pokeyEnabled) pokey->writeRegister(a, value);
    } else if (inRamWindow(a) && ramEnabled) {
        ram[bankOffset + (a & 0x3FFF)] = value;
    }
}

void XBoard::render(void* buffer, unsigned sampleRate, unsigned count, int paused) {
    if (!active.load(std::memory_order_acquire)) return;
    // A disabled chip keeps running, unheard.
    pokey->render(buffer, sampleRate, count, pokeyEnabled.load() ? paused : -1);
}

bool XBoard::saveState(std::FILE* file) const {
    if (!present) return true;
    std::vector<u8> record(mRECORD_SIZE);
    RecordWriter w(record.data(), record.size());
    w.putBytes(ram.get(), mRAM_SIZE);
    w.put8(control);
    w.put8(
        static_cast<u8>((active ? 0x80 : 0) | (ramEnabled ? 0x02 : 0) | (pokeyEnabled ? 0x01 : 0)));
    w.put16(0);
    w.put32(bankOffset);
    return w.complete() && saveChunk(file, "XBOARD", record.data(), record.size()) &&
           pokey->saveState(file);
}

bool XBoard::loadState(std::FILE* file) {
    if (!present) return true;
    std::vector<u8> record(mRECORD_SIZE);
    if (!loadChunk(file, "XBOARD", record.data(), record.size())) return false;
    RecordReader r(record.data(), record.size());
    r.skip(mRAM_SIZE);
    const u8 savedControl = r.get8();
    const u8 flags = r.get8();
    r.skip(2);
    const u32 offset = r.get32();
    // The window must stay inside the RAM: only the eight bank starts are accepted.
    if (offset % mBANK_SIZE != 0 || offset >= mRAM_SIZE) return false;
    // The module's fields change only after both the offset check and the POKEY load succeed.
    if (!pokey->loadState(file)) return false;
    std::memcpy(ram.get(), record.data(), mRAM_SIZE);
    control = savedControl;
    // Only bit 7 makes the flags 0x80 or more.
    active = flags >= 0x80;
    ramEnabled = (flags & 0x02) != 0;
    pokeyEnabled = (flags & 0x01) != 0;
    bankOffset = offset;
    noteWindow();
    return true;
}
