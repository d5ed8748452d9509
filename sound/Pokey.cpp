#include "sound/Pokey.h"

#include "common/Record.h"
#include "sound/Waveforms.h"

#include <algorithm>

namespace {
constexpr u8 mAUDCTL = 0x8;
constexpr u8 mRANDOM = 0xA;
constexpr u8 mSKCTL = 0xF;
// Four Maria clocks make one chip tick.
constexpr u32 mCLOCKS_PER_TICK = 4;

/// One step of a shift register of `bits` bits fed with bit 0 XOR bit `tap` from the top.
u32 shift(u32 r, int bits, int tap) {
    return (r | (((r >> tap) ^ r) & 1) << bits) >> 1;
}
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
    randomTicksDue = 0;
    tickRemainder = 0;
    SoundLockGuard lock;
    stream.configure(*clockRates);
    restartSound();
}

void Pokey::attachClock(const ClockRates_s* rates) {
    SoundLockGuard lock;
    clockRates = rates != nullptr ? rates : &mCLOCKS_NTSC;
}

void Pokey::restartSound() {
    registersChanged = false;
    stream.restart();
    for (Channel& c : channels) c = Channel{};
    channels[0].hasHighPass = channels[1].hasHighPass = true;
    halted = base15k = poly9Select = false;
    poly4Index = poly5Index = poly9Index = 0;
    noisePoly17 = mPOLY17_SEED;
    for (History& h : history) h = History{};
    historyIndex = 0;
    time = 0;
}

void Pokey::catchUpRandom() const {
    if (randomTicksDue == 0) return;
    if ((skctl & 3) != 3) {
        // The generator is held at its seed while SKCTL does not run it.
        random = 0xFF;
        randomPoly17 = mPOLY17_SEED;
        randomPoly9 = mPOLY9_SEED;
    } else if (audctl & 0x80) {
        const u64 steps = randomTicksDue % mPOLY9_PERIOD;
        for (u64 t = 0; t < steps; ++t) randomPoly9 = shift(randomPoly9, 9, 4);
        random = static_cast<u8>(randomPoly9 >> 1);
    } else {
        const u64 steps = randomTicksDue % mPOLY17_PERIOD;
        for (u64 t = 0; t < steps; ++t) randomPoly17 = shift(randomPoly17, 17, 12);
        random = static_cast<u8>(randomPoly17 >> 9);
    }
    randomTicksDue = 0;
}

u8 Pokey::readRegister(u16 address, u8 busValue) const {
    if ((address & 0x0F) != mRANDOM) return busValue;
    catchUpRandom();
    return random;
}

void Pokey::writeRegister(u16 address, u8 value) {
    const u8 reg = address & 0x0F;
    // The generator's mode follows AUDCTL and SKCTL: run it up to now under the old values.
    if (reg == mAUDCTL || reg == mSKCTL) catchUpRandom();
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
    } else {
        return;
    }
    stream.push(reg, value);
}

u8 Pokey::getRegister(u16 address) const {
    const u16 reg = address & 0x0F;
    if (reg < mAUDCTL) return (reg & 1 ? audc : audf)[reg >> 1];
    if (reg == mAUDCTL) return audctl;
    if (reg == mSKCTL) return skctl;
    return 0;
}

void Pokey::render(void* buffer, unsigned sampleRate, unsigned count, int paused) {
    if (sampleRate == 0) return;
    const u64 step = (static_cast<u64>(clockRates->masterHz >> 2) << 32) / sampleRate;
    const u64 period = RegisterStream::samplePeriod(*clockRates, sampleRate);
    u16* out = static_cast<u16*>(buffer);
    for (unsigned i = 0; i < count; ++i) {
        const u64 end = stream.sampleEnd(period);
        AudioEventQueue::Slot event;
        while (stream.pop(end, event)) applyEvent(event.payload[0], event.payload[1]);
        u64 ticks = ((time + step) >> 32) - (time >> 32);
        while (ticks > 0) {
            // Ticks in which no divider reloads and no register changed change no output: they
            // are skipped in one go, all but the last three, whose counter bits the next
            // reload may hear.
            const u32 quiet = quietSkipping ? quietTicks() : 0;
            if (quiet > 3) {
                const u32 skip = static_cast<u32>(std::min<u64>(quiet - 3, ticks));
                skipQuietTicks(skip);
                ticks -= skip;
                if (ticks == 0) break;
            }
            chipTick();
            --ticks;
        }
        time += step;
        if (paused == 0 && out != nullptr) {
            const u16 sum = static_cast<u16>(
                (channels[0].sample + channels[1].sample + channels[2].sample + channels[3].sample)
                << 8);
            out[2 * i] = static_cast<u16>(out[2 * i] + sum);
            out[2 * i + 1] = static_cast<u16>(out[2 * i + 1] + sum);
        }
    }
}

void Pokey::applyEvent(u8 reg, u8 value) {
    // A volume, waveform or filter change is heard from the next tick on, reload or not.
    if (reg != RegisterStream::mMARKER) registersChanged = true;
    if (reg < mAUDCTL) {
        Channel& c = channels[reg >> 1];
        if (reg & 1) {
            c.flags = value & 0xF0;
            c.volume = value & 0x0F;
        } else {
            c.audf = value;
        }
    } else if (reg == mAUDCTL) {
        poly9Select = value & 0x80;
        channels[0].fastClock = value & 0x40;
        channels[2].fastClock = value & 0x20;
        channels[0].joinedLow = channels[1].joinedHigh = value & 0x10;
        channels[2].joinedLow = channels[3].joinedHigh = value & 0x08;
        channels[0].highPassOn = value & 0x04;
        if (!(value & 0x04)) channels[0].highPassLatch = true;
        channels[1].highPassOn = value & 0x02;
        if (!(value & 0x02)) channels[1].highPassLatch = true;
        base15k = value & 0x01;
    } else if (reg == mSKCTL) {
        if ((value & 3) == 0) {
            halted = true;
            poly4Index = poly5Index = poly9Index = 0;
            noisePoly17 = mPOLY17_SEED;
        } else if ((value & 3) == 3) {
            halted = false;
        }
    }
    // Markers and anything else change nothing.
}

void Pokey::advancePolys() {
    if (!halted) {
        poly4Index = poly4Index == 14 ? 0 : poly4Index + 1;
        poly5Index = poly5Index == 30 ? 0 : poly5Index + 1;
        poly9Index = poly9Index == 510 ? 0 : poly9Index + 1;
        noisePoly17 = shift(noisePoly17, 17, 12);
    }
    history[historyIndex] = {mPOLY4.out[poly4Index], mPOLY5.out[poly5Index],
                             poly9Select ? mPOLY9.out[poly9Index]
                                         : static_cast<u8>(noisePoly17 & 1)};
    historyIndex = (historyIndex + 1) & 3;
}

void Pokey::chipTick() {
    advancePolys();
    for (int i = 0; i < 4; ++i) tickChannel(i);
    registersChanged = false;
}

u32 Pokey::quietTicks() const {
    if (registersChanged) return 0;
    u32 quiet = ~0u;
    for (int i = 0; i < 4; ++i) {
        const Channel& c = channels[i];
        // A reload flag still set, or a new mode, acts on the very next tick.
        if (c.reloaded || c.flags != c.previousFlags || c.counter == 0) return 0;
        const bool fast = c.fastClock || (c.joinedHigh && channels[i - 1].fastClock);
        if (halted && !fast) continue; // a stopped divider never reloads
        quiet = std::min(quiet, c.counter);
    }
    return quiet;
}

void Pokey::skipQuietTicks(u32 ticks) {
    // The last four ticks still fill the history: a register change right after the skip can
    // make a divider reload at once, and it hears the counters of those ticks.
    const u32 bulk = ticks > 4 ? ticks - 4 : 0;
    if (!halted) {
        poly4Index = (poly4Index + bulk) % 15;
        poly5Index = (poly5Index + bulk) % 31;
        poly9Index = (poly9Index + bulk) % 511;
        for (u32 t = 0; t < bulk; ++t) noisePoly17 = shift(noisePoly17, 17, 12);
    }
    historyIndex = (historyIndex + bulk) & 3;
    for (u32 t = bulk; t < ticks; ++t) advancePolys();
    for (int i = 0; i < 4; ++i) {
        Channel& c = channels[i];
        const bool fast = c.fastClock || (c.joinedHigh && channels[i - 1].fastClock);
        if (!halted || fast) c.counter -= ticks;
    }
}

void Pokey::tickChannel(int i) {
    Channel& c = channels[i];
    bool reload = c.counter == 0;
    if (c.flags != c.previousFlags) {
        reload = true;
        c.previousFlags = c.flags;
    }
    if (!reload) {
        c.reloaded = false;
        // While halted only the fast-clocked dividers (and the high halves they drive) count.
        const bool fast = c.fastClock || (c.joinedHigh && channels[i - 1].fastClock);
        if (!halted || fast) --c.counter;
    } else {
        // Channel 1 hears the counters three ticks late, channel 4 at once.
        const History& h = history[(historyIndex + i) & 3];
        if (!(c.flags & 0x80) && h.poly5 == 0) {
            c.output = false;
        } else if ((c.flags & 0x60) == 0x00) {
            c.output = h.noise;
        } else if ((c.flags & 0x60) == 0x40) {
            c.output = h.poly4;
        } else {
            c.toneIndex ^= 1;
            c.output = mDIV2.out[c.toneIndex];
        }
        const u32 mult = base15k ? 114 : 28;
        if (c.joinedHigh) {
            const Channel& low = channels[i - 1];
            const u32 v = c.audf * 256u + low.audf;
            c.counter = low.fastClock ? v + 6 : mult * (v + 1) - 1;
        } else {
            const u32 v = c.joinedLow && !channels[i + 1].reloaded ? 256u : c.audf;
            c.counter = c.fastClock ? v + 3 : mult * (v + 1) - 1;
        }
        c.reloaded = true;
    }
    bool heard;
    if (c.highPassOn) {
        // Channel 1 is filtered by channel 3's divider, channel 2 by channel 4's.
        if (channels[i + 2].reloaded) c.highPassLatch = c.output;
        heard = c.output != c.highPassLatch;
    } else {
        heard = c.hasHighPass ? !c.output : c.output;
    }
    c.sample = (c.flags & 0x10) || heard ? c.volume : 0;
}

bool Pokey::saveState(std::FILE* file) const {
    catchUpRandom();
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
    // Fewer than four clocks can be left over; a larger count would stall the next step.
    if (RecordReader(record + 28, 4).get32() >= mCLOCKS_PER_TICK) return false;
    // The generators only ever hold non-zero states of their own width; any other value
    // would never join their cycles, and the catch-up relies on those.
    const u32 poly17 = RecordReader(record + 20, 4).get32();
    const u32 poly9 = RecordReader(record + 24, 4).get32();
    if (poly17 == 0 || poly17 > mPOLY17_SEED || poly9 == 0 || poly9 > mPOLY9_SEED) return false;
    RecordReader r(record);
    r.getBytes(audc, 4);
    r.getBytes(audf, 4);
    audctl = r.get8();
    r.skip(3);
    skctl = r.get8();
    r.skip(3);
    random = r.get8();
    r.skip(3);
    randomPoly17 = r.get32();
    randomPoly9 = r.get32();
    randomTicksDue = 0;
    tickRemainder = r.get32();
    SoundLockGuard lock;
    restartSound();
    for (int i = 0; i < 4; ++i) stream.pushAtStart(static_cast<u8>(2 * i + 1), audc[i]);
    for (int i = 0; i < 4; ++i) stream.pushAtStart(static_cast<u8>(2 * i), audf[i]);
    stream.pushAtStart(mAUDCTL, audctl);
    // A chip whose SKCTL was never written runs from reset with SKCTL 0; replaying that 0
    // would halt it, so only a value that starts or keeps it running is replayed.
    if ((skctl & 3) != 0) stream.pushAtStart(mSKCTL, skctl);
    return true;
}
