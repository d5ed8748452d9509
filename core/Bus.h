// The console's address decoder.
//
// Every processor access and every Maria DMA fetch goes through read or write, which route
// the address to the chips' registers, the console RAM, the RIOT RAM, the BIOS, the
// expansion module and the cartridge board. The bus also holds the input-control latch
// (console or 2600-compatible mode, BIOS mapping, lock), the open-bus value, and the extra
// clocks that slow devices cost the processor.
#pragma once

#include "cart/CartBoard.h"
#include "common/Types.h"
#include "core/Maria.h"
#include "core/Riot.h"
#include "sound/Tia.h"
#include "sound/XBoard.h"

#include <cstdio>

class Bus {
public:
    Bus();

    void attach(Maria* maria, Tia* tia, Riot* riot, XBoard* xboard);
    void reset();
    u8 read(bool isDma, u16 address);
    void write(u16 address, u8 value);
    /// The extra clocks charged by slow accesses since the last call.
    u32 takeSlowClocks(bool clear) {
        const u32 v = slowClocks;
        if (clear) slowClocks = 0;
        return v;
    }
    bool loadBios(std::FILE* file);
    void disableBios();
    bool attachCart(CartBoard* board);
    bool hasCart() const { return cartAttached; }
    bool detachCart();
    bool saveState(std::FILE* file) const;
    bool loadState(std::FILE* file);

    /// Console mode with Maria (true) or 2600-compatible mode.
    bool isMariaEnabled() const { return mariaEnabled; }
    bool isBiosMapped() const { return biosLoaded && !biosHidden; }
    bool isLocked() const { return locked; }
    /// The console's 4 KB of RAM, for tools and tests.
    const u8* getRam() const { return ram; }

private:
    static bool isRiotRegister(u16 a) { return (a & 0xFEFF) >= 0x0280 && (a & 0xFEFF) < 0x0300; }
    static bool isRiotRam(u16 a) { return (a & 0xFEFF) >= 0x0480 && (a & 0xFEFF) < 0x0500; }
    static bool isPageZeroOrOneRam(u16 a) {
        return (a >= 0x0040 && a < 0x0100) || (a >= 0x0140 && a < 0x0200);
    }
    /// While the BIOS is mapped the board sees only addresses below 0x3000.
    u16 cartAddress(u16 a) const { return biosHidden ? a : static_cast<u16>(a & 0x2FFF); }
    void latchWrite(u8 value);

    Maria* maria = nullptr;
    Tia* tia = nullptr;
    Riot* riot = nullptr;
    XBoard* xboard = nullptr;
    bool tiaEnabled = false;
    bool biosHidden = true;
    bool mariaEnabled = true;
    bool locked = false;
    bool latchWritten = true;
    bool latchWrittenBefore = true;
    u8 openBus = 0xFF;
    u32 slowClocks = 0;
    u8 ram[4096];
    bool biosLoaded = false;
    u8 bios[32768];
    bool cartAttached = false;
    CartBoard* board = nullptr;
};

inline u8 Bus::read(bool isDma, u16 a) {
    u8 v = openBus;
    if (mariaEnabled) {
        if (a < 0x2800) {
            if (a >= 0x1800) {
                v = ram[a - 0x1800];
            } else if ((a & 0xFCFF) < 0x20) {
                v = tia->readRegister(a, v);
                if (!isDma) slowClocks += 2;
            } else if ((a & 0xFCFF) < 0x40) {
                v = maria->readRegister(isDma, a, v);
            } else if (isPageZeroOrOneRam(a)) {
                // Pages 0 and 1 show console RAM 0x2040-0x20FF and 0x2140-0x21FF.
                v = ram[0x800 + (a & 0x1FF)];
            } else if (isRiotRegister(a)) {
                v = riot->readRegister(a, v);
                if (!isDma) slowClocks += 2;
            } else if (isRiotRam(a)) {
                v = riot->readRam(a);
                if (!isDma) slowClocks += 2;
            }
        }
    } else {
        if ((a & 0x1FFF) < 0x1000) {
            const u16 b = a & 0x02FF;
            if (b < 0x80)
                v = tia->readRegister(a, v);
            else if (b < 0x100)
                v = riot->readRam(a);
            else if (b >= 0x280 && b < 0x300)
                v = riot->readRegister(a, v);
        }
        // In 2600-compatible mode every access runs at the slow rate.
        slowClocks += 2;
    }
    if (biosLoaded && !biosHidden && a >= 0x8000) v = bios[a & 0x7FFF];
    if (mariaEnabled) v = xboard->readByte(a, v);
    if (cartAttached) v = board->read(isDma, cartAddress(a), v);
    // An undriven bus drifts: a repeated value comes back with bits 0, 1, 3 and 4 set.
    openBus = v == openBus ? static_cast<u8>(v | 0x1B) : v;
    return v;
}

inline void Bus::write(u16 a, u8 x) {
    bool toTia = false;
    if (mariaEnabled) {
        if (a < 0x2800) {
            if (a >= 0x1800) {
                ram[a - 0x1800] = x;
            } else if ((a & 0xFCFF) < 0x20) {
                tia->writeRegister(a, x);
                slowClocks += 2;
                toTia = true;
            } else if ((a & 0xFCFF) < 0x40) {
                maria->writeRegister(a, x);
            } else if (isPageZeroOrOneRam(a)) {
                ram[0x800 + (a & 0x1FF)] = x;
            } else if (isRiotRegister(a)) {
                riot->writeRegister(a, x);
                slowClocks += 2;
            } else if (isRiotRam(a)) {
                riot->writeRam(a, x);
                slowClocks += 2;
            }
        }
    } else {
        if ((a & 0x1FFF) < 0x1000) {
            const u16 b = a & 0x02FF;
            if (b < 0x80) {
                tia->writeRegister(a, x);
                toTia = true;
            } else if (b < 0x100) {
                riot->writeRam(a, x);
            } else if (b >= 0x280 && b < 0x300) {
                riot->writeRegister(a, x);
            }
        }
        slowClocks += 2;
    }
    // The input-control latch shares the TIA's addresses.
    if (toTia && !locked) latchWrite(x);
    if (mariaEnabled) xboard->writeByte(a, x);
    if (cartAttached) board->write(cartAddress(a), x);
    openBus = x;
}
