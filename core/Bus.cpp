#include "core/Bus.h"

#include "common/Memory.h"
#include "common/Record.h"

#include <cstring>

Bus::Bus() {
    reset();
}

void Bus::attach(Maria* m, Tia* t, Riot* r, XBoard* x) {
    maria = m;
    tia = t;
    riot = r;
    xboard = x;
}

void Bus::reset() {
    locked = false;
    tiaEnabled = false;
    // Without a BIOS the machine starts as if the BIOS had already handed over to the
    // cartridge: Maria on and the cartridge fully visible.
    mariaEnabled = biosHidden = latchWritten = latchWrittenBefore = !biosLoaded;
    openBus = 0xFF;
    slowClocks = 0;
    if (tia != nullptr) tia->setControlBit(false);
    if (maria != nullptr) maria->setEnabled(mariaEnabled);
    fillPowerOnPattern(ram, sizeof ram);
}

void Bus::latchWrite(u8 value) {
    latchWrittenBefore = latchWritten;
    latchWritten = true;
    tiaEnabled = (value & 0x08) != 0;
    tia->setControlBit(tiaEnabled);
    biosHidden = (value & 0x04) != 0;
    mariaEnabled = (value & 0x02) != 0;
    maria->setEnabled(mariaEnabled);
    locked = (value & 0x01) != 0;
}

bool Bus::loadBios(std::FILE* file) {
    if (file == nullptr) return false;
    biosLoaded = false;
    if (std::fseek(file, 0, SEEK_END) != 0) return false;
    const long size = std::ftell(file);
    if (size <= 0 || std::fseek(file, 0, SEEK_SET) != 0) return false;
    const std::size_t n =
        size < static_cast<long>(sizeof bios) ? static_cast<std::size_t>(size) : sizeof bios;
    u8 image[sizeof bios];
    std::memset(image, 0xFF, sizeof image);
    if (std::fread(image, 1, n, file) != n) return false;
    // A short image answers at every multiple of its size rounded up to a power of two, so
    // its vectors appear at the top of the address space.
    mirrorImage(image, n, sizeof image);
    std::memcpy(bios, image, sizeof bios);
    biosLoaded = true;
    return true;
}

void Bus::disableBios() {
    if (!biosLoaded) return;
    biosLoaded = false;
    biosHidden = true;
}

bool Bus::attachCart(CartBoard* b) {
    if (cartAttached || b == nullptr) return false;
    board = b;
    cartAttached = true;
    return true;
}

bool Bus::detachCart() {
    if (!cartAttached) return false;
    board = nullptr;
    cartAttached = false;
    return true;
}

bool Bus::saveState(std::FILE* file) const {
    if (!cartAttached) return false;
    u8 record[4096 + 8];
    RecordWriter w(record);
    w.putBytes(ram, sizeof ram);
    w.put8(openBus);
    w.put8(static_cast<u8>(locked | mariaEnabled << 1 | biosHidden << 2 | tiaEnabled << 3 |
                           latchWrittenBefore << 4 | latchWritten << 5));
    w.put16(0);
    w.put32(slowClocks);
    return w.complete() && saveChunk(file, "BUS", record, sizeof record);
}

bool Bus::loadState(std::FILE* file) {
    if (!cartAttached) return false;
    u8 record[4096 + 8];
    if (!loadChunk(file, "BUS", record, sizeof record)) return false;
    RecordReader r(record);
    r.getBytes(ram, sizeof ram);
    openBus = r.get8();
    const u8 flags = r.get8();
    locked = flags & 0x01;
    mariaEnabled = flags & 0x02;
    biosHidden = flags & 0x04;
    tiaEnabled = flags & 0x08;
    latchWrittenBefore = flags & 0x10;
    latchWritten = flags & 0x20;
    r.skip(2);
    slowClocks = r.get32();
    return true;
}
