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

/// Bit 0 of the 17-bit noise register after i shifts from its seed, one bit per position.
struct NoiseBits {
    u8 bits[(131071 + 7) / 8] = {};
    NoiseBits() {
        u32 r = 0x1FFFF;
        for (u32 i = 0; i < 131071; ++i) {
            bits[i >> 3] = static_cast<u8>(bits[i >> 3] | (r & 1) << (i & 7));
            r = shift(r, 17, 12);
        }
    }
    u8 at(u32 i) const { return (bits[i >> 3] >> (i & 7)) & 1; }
};

const NoiseBits mNOISE_BITS;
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
    stream.restart();
    for (Channel& c : channels) c = Channel{};
    channels[0].hasHighPass = channels[1].hasHighPass = true;
    halted = base15k = poly9Select = false;
    poly4Index = poly5Index = poly9Index = 0;
    noiseIndex = 0;
    unheardStale = true;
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
        for (u64 t = 0; t < randomTicksDue; ++t) randomPoly9 = shift(randomPoly9, 9, 4);
        random = static_cast<u8>(randomPoly9 >> 1);
    } else {
        for (u64 t = 0; t < randomTicksDue; ++t) randomPoly17 = shift(randomPoly17, 17, 12);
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
            // Ticks in which no divider reloads change no output: they are skipped in one go,
            // all but the last three, whose counter bits the next reload may hear.
            u32 unheard = 0;
            const u32 quiet = quietTicks(&unheard);
            if (quiet > 3) {
                const u32 skip = static_cast<u32>(std::min<u64>(quiet - 3, ticks));
                skipQuietTicks(skip, unheard);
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
    unheardStale = true;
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
            noiseIndex = 0;
        } else if ((value & 3) == 3) {
            halted = false;
        }
    }
    // Markers and anything else change nothing.
}

void Pokey::chipTick() {
    unheardStale = true; // levels and reload flags change at a full tick
    if (!halted) {
        poly4Index = poly4Index == 14 ? 0 : poly4Index + 1;
        poly5Index = poly5Index == 30 ? 0 : poly5Index + 1;
        poly9Index = poly9Index == 510 ? 0 : poly9Index + 1;
        noiseIndex = noiseIndex == mPOLY17_PERIOD - 1 ? 0 : noiseIndex + 1;
    }
    history[historyIndex] = {mPOLY4.out[poly4Index], mPOLY5.out[poly5Index],
                             poly9Select ? mPOLY9.out[poly9Index] : mNOISE_BITS.at(noiseIndex)};
    historyIndex = (historyIndex + 1) & 3;
    for (int i = 0; i < 4; ++i) tickChannel(i);
}

// A channel at volume 0 whose divider nothing else reads (no 16-bit partner, no high-pass
// filter on either side) and whose reloads follow a fixed pattern: its reloads change nothing
// heard until an event changes it, so a skip may run through them, working out where they
// leave it.
bool Pokey::isUnheard(int i) const {
    const Channel& c = channels[i];
    if (halted || c.volume != 0 || c.flags != c.previousFlags) return false;
    if (c.joinedLow || c.joinedHigh || c.highPassOn) return false;
    if (i >= 2 && channels[i - 2].highPassOn) return false;
    // A tone gated by poly5 toggles only at some reloads.
    return !(c.flags & 0x20) || (c.flags & 0x80);
}

u32 Pokey::quietTicks(u32* unheard) const {
    if (unheardStale) {
        // A register write that changes a channel's level shows at the channel's next tick; a
        // skip keeps the level, so while any level is behind its registers the skips stop
        // where every divider's reload does, as they always have.
        bool levelsCurrent = true;
        for (const Channel& c : channels) {
            const bool heard = c.highPassOn    ? c.output != c.highPassLatch
                               : c.hasHighPass ? !c.output
                                               : c.output;
            if (c.sample != ((c.flags & 0x10) || heard ? c.volume : 0)) levelsCurrent = false;
        }
        unheardChannels = 0;
        for (int i = 0; i < 4 && levelsCurrent; ++i)
            if (isUnheard(i)) unheardChannels |= 1u << i;
        unheardStale = false;
    }
    u32 quiet = ~0u;
    for (int i = 0; i < 4; ++i) {
        const Channel& c = channels[i];
        // A reload flag still set, or a new mode, acts on the very next tick.
        if (c.reloaded || c.flags != c.previousFlags || c.counter == 0) return 0;
        if (unheardChannels & (1u << i)) {
            *unheard |= 1u << i;
            continue;
        }
        const bool fast = c.fastClock || (c.joinedHigh && channels[i - 1].fastClock);
        if (halted && !fast) continue; // a stopped divider never reloads
        quiet = std::min(quiet, c.counter);
    }
    return quiet;
}

// The counters' bits `ticks` ticks from now (0: the latest chip tick's).
Pokey::History Pokey::bitsAfter(u32 ticks) const {
    const u32 t = halted ? 0 : ticks;
    return {mPOLY4.out[(poly4Index + t) % 15], mPOLY5.out[(poly5Index + t) % 31],
            poly9Select ? mPOLY9.out[(poly9Index + t) % 511]
                        : mNOISE_BITS.at((noiseIndex + t) % mPOLY17_PERIOD)};
}

void Pokey::skipQuietTicks(u32 ticks, u32 unheard) {
    const u32 mult = base15k ? 114 : 28;
    u32 firsts[4] = {};
    u32 periods[4] = {};
    for (int i = 0; i < 4; ++i) {
        if (!(unheard & (1u << i))) continue;
        Channel& c = channels[i];
        const u32 first = c.counter + 1; // the tick of its next reload
        const u32 period = (c.fastClock ? c.audf + 3u : mult * (c.audf + 1u) - 1) + 1;
        firsts[i] = first;
        periods[i] = period;
        if (ticks < first) {
            c.counter -= ticks;
            c.reloaded = false;
            continue;
        }
        const u32 reloads = 1 + (ticks - first) / period;
        const u32 last = first + (reloads - 1) * period;
        c.counter = period - 1 - (ticks - last);
        c.reloaded = last == ticks;
        // The last reload sets the output, from the bits it hears (channel i hears them
        // 3 - i ticks late); a tone toggles at every reload.
        const int heard = static_cast<int>(last) - 3 + i;
        const History h = heard >= 1 ? bitsAfter(static_cast<u32>(heard))
                                     : history[(historyIndex + 3 + heard) & 3];
        if (!(c.flags & 0x80) && h.poly5 == 0) {
            c.output = false;
        } else if ((c.flags & 0x60) == 0x00) {
            c.output = h.noise;
        } else if ((c.flags & 0x60) == 0x40) {
            c.output = h.poly4;
        } else {
            c.toneIndex ^= reloads & 1;
            c.output = mDIV2.out[c.toneIndex];
        }
    }
    // The bits of the history are those of the latest ticks run in full around a reload: the
    // three before it, its own and the one after it (the ticks of all other skips leave their
    // slots as they were).
    if (unheard != 0 && ticks <= 64) {
        // Tick t is bit t - 1: the clusters of the latest two reloads of each channel at or
        // before tick ticks + 3 (periods are at least four ticks, so older ones lie further
        // back than four full ticks).
        u64 full = 0;
        for (int i = 0; i < 4; ++i) {
            if (!(unheard & (1u << i)) || firsts[i] > ticks + 3) continue;
            u32 reload = firsts[i] + (ticks + 3 - firsts[i]) / periods[i] * periods[i];
            for (int k = 0; k < 2; ++k) {
                const u32 from = reload > 4 ? reload - 3 : 1;
                const u32 to = std::min(reload + 1, ticks);
                for (u32 t = from; t <= to; ++t) full |= u64{1} << (t - 1);
                if (reload <= periods[i]) break;
                reload -= periods[i];
            }
        }
        u32 written = 0;
        while (full != 0 && written != 0xF) {
            const u32 t = 64 - static_cast<u32>(__builtin_clzll(full));
            full &= ~(u64{1} << (t - 1));
            const u32 slot = (historyIndex + t - 1) & 3;
            if (written & (1u << slot)) continue;
            written |= 1u << slot;
            history[slot] = bitsAfter(t);
        }
    } else if (unheard != 0) {
        u32 written = 0;
        for (u32 t = ticks; t >= 1 && written != 0xF; --t) {
            bool full = false;
            for (int i = 0; i < 4 && !full; ++i) {
                if (!(unheard & (1u << i))) continue;
                // The first reload at or after tick t - 1.
                u32 reload = firsts[i];
                if (t > reload + 1)
                    reload += (t - 1 - reload + periods[i] - 1) / periods[i] * periods[i];
                full = reload <= t + 3;
            }
            if (!full) continue;
            const u32 slot = (historyIndex + t - 1) & 3;
            if (written & (1u << slot)) continue;
            written |= 1u << slot;
            history[slot] = bitsAfter(t);
        }
    }
    if (!halted) {
        poly4Index = (poly4Index + ticks) % 15;
        poly5Index = (poly5Index + ticks) % 31;
        poly9Index = (poly9Index + ticks) % 511;
        noiseIndex = (noiseIndex + ticks) % mPOLY17_PERIOD;
    }
    historyIndex = (historyIndex + ticks) & 3;
    for (int i = 0; i < 4; ++i) {
        if (unheard & (1u << i)) continue;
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
