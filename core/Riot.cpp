#include "core/Riot.h"

#include "common/Memory.h"
#include "common/Record.h"

Riot::Riot() {
    reset();
}

void Riot::reset() {
    fillPowerOnPattern(ram, sizeof ram);
    ddrA = ddrB = 0;
    pinsA = pinsB = 0xFF;
    outA = outB = 0xFF;
    extA = 0xFF;
    prescaleCount = 0;
    prescaleMask = 0;
    timer = 0;
    timerFlag = edgeFlag = edgePositive = irqLine = false;
    timerIrqEnabled = edgeIrqEnabled = false;
}

u8 Riot::peekRegister(u16 address, u8 busValue) const {
    switch (address & 7) {
    case 0: return pinsA;
    case 1: return ddrA;
    case 2: return pinsB;
    case 3: return ddrB;
    case 5:
    case 7: return static_cast<u8>((edgeFlag ? 0x40 : 0) | (timerFlag ? 0x80 : 0));
    default: break;
    }
    if ((address & 0x0F) == 0x4 || (address & 0x0F) == 0x6 || (address & 0x0F) == 0xC ||
        (address & 0x0F) == 0xE)
        return timer;
    return busValue;
}

u8 Riot::readRegister(u16 address, u8 busValue) {
    u8 v = busValue;
    switch (address & 7) {
    case 0: v = pinsA; break;
    case 1: v = ddrA; break;
    case 2: v = pinsB; break;
    case 3: v = ddrB; break;
    case 5:
    case 7:
        v = static_cast<u8>((edgeFlag ? 0x40 : 0) | (timerFlag ? 0x80 : 0));
        edgeFlag = false;
        irqLine = timerIrqEnabled && timerFlag;
        break;
    default: break;
    }
    switch (address & 0x0F) {
    case 0x4:
    case 0x6:
    case 0xC:
    case 0xE:
        // Reading the timer clears its flag; bit 3 of the address sets the interrupt enable.
        v = timer;
        timerIrqEnabled = (address & 0x08) != 0;
        timerFlag = false;
        irqLine = edgeIrqEnabled && edgeFlag;
        break;
    default: break;
    }
    return v;
}

void Riot::writeRegister(u16 address, u8 value) {
    const u16 reg = address & 0x1F;
    switch (reg) {
    case 0x00: {
        const u8 old = effectiveA();
        outA = value;
        pinsA = static_cast<u8>((pinsA & ~ddrA) | (value & ddrA));
        edgeCheck(old);
        updateIrq();
        return;
    }
    case 0x01: {
        const u8 old = effectiveA();
        // A pin that stops being an output shows what is outside again (a released line of
        // an open-drain device is pulled back up), not the level the chip last drove.
        const u8 released = static_cast<u8>(ddrA & ~value);
        pinsA = static_cast<u8>((outA & value) | (pinsA & ~value & ~released) | (extA & released));
        ddrA = value;
        edgeCheck(old);
        updateIrq();
        return;
    }
    case 0x02:
        outB = value;
        pinsB = static_cast<u8>((pinsB & ~ddrB) | (value & ddrB));
        return;
    case 0x03:
        pinsB = static_cast<u8>((outB & value) | (pinsB & ~value));
        ddrB = value;
        return;
    default: break;
    }
    if ((reg >= 0x14 && reg <= 0x17) || reg >= 0x1C) {
        static constexpr u32 masks[4] = {0, 7, 63, 1023};
        prescaleMask = masks[reg & 3];
        timerIrqEnabled = (reg & 0x08) != 0;
        timerFlag = false;
        irqLine = edgeIrqEnabled && edgeFlag;
        timer = value;
        // For interval 1 this is all ones, so the very next tick decrements; the longer
        // intervals first decrement after two ticks.
        prescaleCount = prescaleMask - 1;
    }
}

void Riot::edgeCheck(u8 oldA) {
    const u8 now = pinsA & 0x80;
    if (now == (oldA & 0x80)) return;
    if (edgePositive ? now != 0 : now == 0) edgeFlag = true;
}

void Riot::clockThroughDecrements(u32 ticks) {
    // Whole runs of decrements are counted at once, so a long catch-up costs no more than a
    // short one.
    while (ticks > 0) {
        if (prescaleMask == 0) {
            if (timer >= ticks) {
                // One decrement per tick, and no wrap within these ticks.
                timer = static_cast<u8>(timer - ticks);
                prescaleCount = 0;
                return;
            }
            ticks -= timer; // down to zero, one decrement per tick
            timer = 0;
        } else {
            // Ticks until the prescaler next wraps to 0, which decrements the timer.
            const u32 toNext = ((prescaleMask - prescaleCount) & prescaleMask) + 1;
            if (ticks < toNext) {
                prescaleCount = (prescaleCount + ticks) & prescaleMask;
                return;
            }
            const u32 interval = prescaleMask + 1;
            const u32 after = ticks - toNext; // ticks after the first decrement
            const u32 decrements = 1 + after / interval;
            if (decrements <= timer) {
                timer = static_cast<u8>(timer - decrements);
                prescaleCount = after % interval;
                return;
            }
            // The timer reaches zero within these ticks: go to the tick before it passes.
            ticks -= toNext + timer * interval - 1;
            timer = 0;
            prescaleCount = prescaleMask;
        }
        // The next tick decrements the timer through zero: from then on one decrement per
        // tick until the next timer write.
        --ticks;
        prescaleCount = 0;
        prescaleMask = 0;
        timer = 0xFF;
        timerFlag = true;
        irqLine = timerIrqEnabled || (edgeIrqEnabled && edgeFlag);
    }
}

void Riot::getPorts(u8* a, u8* b) const {
    if (a != nullptr) *a = effectiveA();
    if (b != nullptr) *b = static_cast<u8>((pinsB & ~ddrB) | (outB & ddrB));
}

void Riot::setPortInputs(u8 a, u8 b) {
    const u8 old = effectiveA();
    extA = a;
    pinsA = static_cast<u8>((outA & ddrA) | (a & ~ddrA));
    pinsB = static_cast<u8>((outB & ddrB) | (b & ~ddrB));
    edgeCheck(old);
}

void Riot::setPortAInputs(u8 mask, u8 levels) {
    const u8 old = effectiveA();
    extA = static_cast<u8>((extA & ~mask) | (levels & mask));
    const u8 in = static_cast<u8>(mask & ~ddrA);
    pinsA = static_cast<u8>((pinsA & ~in) | (levels & in));
    edgeCheck(old);
}

bool Riot::saveState(std::FILE* file) const {
    u8 record[128 + 16];
    RecordWriter w(record);
    w.putBytes(ram, sizeof ram);
    w.put8(ddrA);
    w.put8(ddrB);
    w.put8(pinsA);
    w.put8(pinsB);
    w.put8(outA);
    w.put8(outB);
    w.put8(timer);
    w.put8(static_cast<u8>(timerFlag | edgeFlag << 2 | edgePositive << 3 | irqLine << 4 |
                           timerIrqEnabled << 5 | edgeIrqEnabled << 6));
    w.put32(prescaleMask);
    w.put32(prescaleCount);
    return w.complete() && saveChunk(file, "RIOT", record, sizeof record);
}

bool Riot::loadState(std::FILE* file) {
    u8 record[128 + 16];
    if (!loadChunk(file, "RIOT", record, sizeof record)) return false;
    // The timer counts through its prescaler assuming an interval's mask and a count within
    // it; right after a write with interval 1 the count is all ones (the mask less one).
    const u32 mask = RecordReader(record + 128 + 8, 4).get32();
    const u32 count = RecordReader(record + 128 + 12, 4).get32();
    if (mask != 0 && mask != 7 && mask != 63 && mask != 1023) return false;
    if (count > mask && count != mask - 1) return false;
    RecordReader r(record);
    r.getBytes(ram, sizeof ram);
    ddrA = r.get8();
    ddrB = r.get8();
    pinsA = r.get8();
    pinsB = r.get8();
    outA = r.get8();
    outB = r.get8();
    timer = r.get8();
    const u8 flags = r.get8();
    timerFlag = flags & 0x01;
    edgeFlag = flags & 0x04;
    edgePositive = flags & 0x08;
    irqLine = flags & 0x10;
    timerIrqEnabled = flags & 0x20;
    edgeIrqEnabled = flags & 0x40;
    prescaleMask = r.get32();
    prescaleCount = r.get32();
    // The outside levels are not saved: the input pins show them, and the others are taken
    // as high until the next latch.
    extA = static_cast<u8>(pinsA | ddrA);
    return true;
}
