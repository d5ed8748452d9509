#include "sound/Pokey.h"

#include "core/Record.h"

namespace {
constexpr u16 mAUDCTL = 0x8;
constexpr u16 mSKCTL = 0xF;
// Four Maria clocks make one chip tick.
constexpr u32 mCLOCKS_PER_TICK = 4;
} // namespace

Pokey::Pokey() {
    reset();
}

void Pokey::reset() {
    for (int i = 0; i < 4; ++i) audc[i] = audf[i] = 0;
    audctl = skctl = 0;
    random = 0xFF;
    randomPoly17 = mPOLY17_SEED;
    randomPoly9 = mPOLY9_SEED;
    tickRemainder = 0;
}

void Pokey::clock(u32 masterClocks) {
    tickRemainder = (tickRemainder + masterClocks) % mCLOCKS_PER_TICK;
}

u8 Pokey::readRegister(u16 address, u8 busValue) const {
    (void)address;
    return busValue;
}

void Pokey::writeRegister(u16 address, u8 value) {
    const u16 reg = address & 0x0F;
    if (reg < mAUDCTL) {
        // Even registers are the channels' frequencies, odd ones their controls.
        (reg & 1 ? audc : audf)[reg >> 1] = value;
    } else if (reg == mAUDCTL) {
        audctl = value;
    } else if (reg == mSKCTL) {
        skctl = value;
        if ((value & 3) == 0) {
            random = 0xFF;
            randomPoly17 = mPOLY17_SEED;
            randomPoly9 = mPOLY9_SEED;
        }
    }
}

void Pokey::render(void* buffer, unsigned sampleRate, unsigned count, int paused) {
    (void)buffer;
    (void)sampleRate;
    (void)count;
    (void)paused;
}

u8 Pokey::getRegister(u16 address) const {
    const u16 reg = address & 0x0F;
    if (reg < mAUDCTL) return (reg & 1 ? audc : audf)[reg >> 1];
    if (reg == mAUDCTL) return audctl;
    if (reg == mSKCTL) return skctl;
    return 0;
}

bool Pokey::saveState(std::FILE* file) const {
    u8 record[mSTATE_SIZE];
    RecordWriter w(record);
    w.putBytes(audc, 4);
    w.putBytes(audf, 4);
    w.put8(audctl);
    w.skip(3);
    w.put8(skctl);
    w.skip(3);
    w.put8(random);
    w.skip(3);
    w.put32(randomPoly17);
    w.put32(randomPoly9);
    w.put32(tickRemainder);
    return w.complete() && saveChunk(file, "POKEY", record, sizeof record);
}

bool Pokey::loadState(std::FILE* file) {
    u8 record[mSTATE_SIZE];
    if (!loadChunk(file, "POKEY", record, sizeof record)) return false;
    RecordReader r(record);
    u8 c[4];
    u8 f[4];
    r.getBytes(c, 4);
    r.getBytes(f, 4);
    const u8 ctl = r.get8();
    r.skip(3);
    const u8 sk = r.get8();
    r.skip(3);
    const u8 rnd = r.get8();
    r.skip(3);
    const u32 poly17 = r.get32();
    const u32 poly9 = r.get32();
    const u32 remainder = r.get32();
    // The shift registers are 17 and 9 bits wide and fewer than four clocks await a tick.
    if (!r.complete() || poly17 > mPOLY17_SEED || poly9 > mPOLY9_SEED ||
        remainder >= mCLOCKS_PER_TICK)
        return false;
    for (int i = 0; i < 4; ++i) {
        audc[i] = c[i];
        audf[i] = f[i];
    }
    audctl = ctl;
    skctl = sk;
    random = rnd;
    randomPoly17 = poly17;
    randomPoly9 = poly9;
    tickRemainder = remainder;
    return true;
}
