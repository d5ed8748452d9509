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

/// Bit 0 of the 17-bit noise register after i shifts from its seed, one bit per position;
/// `before(i, d)` is the bit d positions (at most 3) earlier, cyclically.
struct NoiseBits {
    static constexpr u32 mLEAD = 3;
    u8 bits[(Pokey::mPOLY17_PERIOD + mLEAD + 7) / 8] = {};
    NoiseBits() {
        u32 r = Pokey::mPOLY17_SEED;
        for (u32 i = 0; i < Pokey::mPOLY17_PERIOD; ++i) {
            put(i + mLEAD, r & 1);
            r = shift(r, 17, 12);
        }
        for (u32 i = 0; i < mLEAD; ++i) put(i, get(Pokey::mPOLY17_PERIOD + i));
    }
    u8 at(u32 i) const { return get(i + mLEAD); }
    u8 before(u32 i, u32 d) const { return get(i + mLEAD - d); }

private:
    void put(u32 i, u32 bit) { bits[i >> 3] = static_cast<u8>(bits[i >> 3] | bit << (i & 7)); }
    u8 get(u32 i) const { return (bits[i >> 3] >> (i & 7)) & 1; }
};

const NoiseBits mNOISE_BITS;

/// A waveform's outputs led by its last three, so that `[i + 3 - d]` is the output d
/// positions (at most 3) before position i, cyclically.
template <std::size_t N> constexpr std::array<u8, N + 3> withLead(const std::array<u8, N>& out) {
    std::array<u8, N + 3> lead{};
    for (std::size_t i = 0; i < N + 3; ++i) lead[i] = out[(i + N - 3) % N];
    return lead;
}

constexpr auto mPOLY4_LEAD = withLead(mPOLY4.out);
constexpr auto mPOLY5_LEAD = withLead(mPOLY5.out);
constexpr auto mPOLY9_LEAD = withLead(mPOLY9.out);

/// A shift register's step is linear over GF(2), so any number of steps below 2^bits is a
/// product of the step's powers of two: `jump[k]` holds the columns of the step taken 2^k
/// times (column j is the state reached from the state with only bit j set).
template <int Bits, int Tap> struct PolyJump {
    u32 jump[Bits][Bits] = {};
    constexpr PolyJump() {
        for (int j = 0; j < Bits; ++j) jump[0][j] = shiftOnce(u32{1} << j);
        for (int k = 1; k < Bits; ++k)
            for (int j = 0; j < Bits; ++j) jump[k][j] = apply(jump[k - 1], jump[k - 1][j]);
    }
    static constexpr u32 shiftOnce(u32 r) { return (r | (((r >> Tap) ^ r) & 1) << Bits) >> 1; }
    static constexpr u32 apply(const u32 (&columns)[Bits], u32 r) {
        u32 out = 0;
        for (int j = 0; j < Bits; ++j)
            if ((r >> j) & 1) out ^= columns[j];
        return out;
    }
    /// The state `steps` steps after `r`; `steps` must be below 2^Bits.
    constexpr u32 advance(u32 r, u32 steps) const {
        for (int k = 0; steps != 0; ++k, steps >>= 1)
            if (steps & 1) r = apply(jump[k], r);
        return r;
    }
};

constexpr PolyJump<17, 12> mPOLY17_JUMP;
constexpr PolyJump<9, 4> mPOLY9_JUMP;
static_assert(mPOLY17_JUMP.advance(Pokey::mPOLY17_SEED, Pokey::mPOLY17_PERIOD) ==
              Pokey::mPOLY17_SEED);
static_assert(mPOLY9_JUMP.advance(Pokey::mPOLY9_SEED, Pokey::mPOLY9_PERIOD) == Pokey::mPOLY9_SEED);

constexpr u32 poly5Ones() {
    u32 n = 0;
    for (u8 b : mPOLY5.out) n += b;
    return n;
}

/// How many of the poly5 bits at positions start, start + stride, ... (count of them, taken
/// modulo 31) are 1.
u64 poly5OnesAlong(s64 from, u64 stride, u64 count) {
    u64 start = static_cast<u64>((from % 31 + 31) % 31);
    stride %= 31;
    if (stride == 0) return mPOLY5.out[start] ? count : 0;
    // Stepping by a stride that 31 does not divide visits every position once per 31 steps.
    u64 ones = count / 31 * poly5Ones();
    for (u64 k = 0, rest = count % 31; k < rest; ++k) {
        ones += mPOLY5.out[start];
        start += stride;
        if (start >= 31) start -= 31;
    }
    return ones;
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
    noiseIndex = 0;
    for (History& h : history) h = History{};
    historyIndex = 0;
    time = 0;
    deferredTicks = quietLeft = 0;
    steadyTicks = 0;
    unheardMask = 0;
    level = 0;
}

void Pokey::catchUpRandom() const {
    if (randomTicksDue == 0) return;
    if ((skctl & 3) != 3) {
        // The generator is held at its seed while SKCTL does not run it.
        random = 0xFF;
        randomPoly17 = mPOLY17_SEED;
        randomPoly9 = mPOLY9_SEED;
    } else if (audctl & 0x80) {
        randomPoly9 =
            mPOLY9_JUMP.advance(randomPoly9, static_cast<u32>(randomTicksDue % mPOLY9_PERIOD));
        random = static_cast<u8>(randomPoly9 >> 1);
    } else {
        randomPoly17 =
            mPOLY17_JUMP.advance(randomPoly17, static_cast<u32>(randomTicksDue % mPOLY17_PERIOD));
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
    u16* out = paused == 0 ? static_cast<u16*>(buffer) : nullptr;
    // Runs of samples between register writes, each run rendered in one go.
    for (unsigned i = 0; i < count;) {
        const u32 run = stream.nextRun(period, count - i,
                                       [this](const u8* write) { applyEvent(write[0], write[1]); });
        renderRun(out != nullptr ? out + 2 * i : nullptr, run, step);
        i += run;
    }
    settle();
}

void Pokey::renderRun(u16* out, unsigned count, u64 step) {
    for (unsigned i = 0; i < count;) {
        // Ticks are counted from the fraction of the current one, so that they stay right
        // when the clock wraps around.
        const u64 fraction = time & 0xFFFFFFFFu;
        unsigned samples = 1;
        u64 fit = 0;
        if (quietLeft > 0) {
            // The samples whose ticks all fit in the quiet run are deferred as one, at the
            // level heard now.
            fit = count - i;
            if (((fraction + fit * step) >> 32) > quietLeft) {
                // The most samples that end before the tick that ends the quiet run.
                fit = (((quietLeft + 1) << 32) - fraction - 1) / step;
            }
        }
        if (fit > 0) {
            const u64 taken = (fraction + fit * step) >> 32;
            deferredTicks += taken;
            quietLeft -= taken;
            time += fit * step;
            samples = static_cast<unsigned>(fit);
        } else {
            runTicks((fraction + step) >> 32);
            time += step;
        }
        if (out != nullptr && level != 0) {
            for (unsigned n = 2 * i; n < 2 * (i + samples); ++n)
                out[n] = static_cast<u16>(out[n] + level);
        }
        i += samples;
    }
}

void Pokey::runTicks(u64 ticks) {
    while (ticks > 0) {
        if (quietLeft == 0) {
            // This tick may change what is heard: run it in full.
            settle();
            chipTick();
            --ticks;
            level = static_cast<u16>(
                (channels[0].sample + channels[1].sample + channels[2].sample + channels[3].sample)
                << 8);
            quietLeft = quietSkipping ? quietTicks() : 0;
            continue;
        }
        const u64 take = std::min(ticks, quietLeft);
        deferredTicks += take;
        quietLeft -= take;
        ticks -= take;
    }
}

void Pokey::applyEvent(u8 reg, u8 value) {
    if (reg == RegisterStream::mMARKER) return;
    // The deferred ticks ran under the old registers. A volume, waveform or filter change is
    // heard from the next tick on, reload or not, so that tick runs in full.
    settle();
    for (int i = 0; i < 4; ++i) catchUp(channels[i], i);
    steadyTicks = 0;
    registersChanged = true;
    quietLeft = 0;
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

void Pokey::advancePolys() {
    if (!halted) {
        poly4Index = poly4Index == 14 ? 0 : poly4Index + 1;
        poly5Index = poly5Index == 30 ? 0 : poly5Index + 1;
        poly9Index = poly9Index == 510 ? 0 : poly9Index + 1;
        noiseIndex = noiseIndex == mPOLY17_PERIOD - 1 ? 0 : noiseIndex + 1;
    }
    history[historyIndex] = {mPOLY4.out[poly4Index], mPOLY5.out[poly5Index],
                             poly9Select ? mPOLY9.out[poly9Index] : mNOISE_BITS.at(noiseIndex)};
    historyIndex = (historyIndex + 1) & 3;
}

void Pokey::chipTick() {
    advancePolys();
    for (int i = 0; i < 4; ++i) {
        if (channels[i].lag > 0)
            ++channels[i].lag;
        else
            tickChannel(i);
    }
    registersChanged = false;
    ++steadyTicks;
}

// A channel at volume 0 that no other channel reads (no 16-bit partner, no high-pass filter
// on either side): its reloads change nothing heard until an event changes it, so deferred
// ticks may run through them and work out where they leave it.
inline bool Pokey::isUnheard(int i) const {
    const Channel& c = channels[i];
    if (halted || c.volume != 0 || c.flags != c.previousFlags) return false;
    if (c.joinedLow || c.joinedHigh || c.highPassOn) return false;
    return i < 2 || !channels[i - 2].highPassOn;
}

u64 Pokey::quietTicks() {
    unheardMask = 0;
    if (registersChanged) return 0;
    u64 quiet = ~u64{0};
    for (int i = 0; i < 4; ++i) {
        const Channel& c = channels[i];
        if (isUnheard(i)) {
            unheardMask |= 1u << i;
            continue;
        }
        // A new mode acts on the very next tick, and so does a reload flag still set that the
        // channel below reads (the low half of a 16-bit pair, or the high-pass filter).
        if (c.flags != c.previousFlags || c.counter == 0) return 0;
        if (c.reloaded &&
            ((i >= 1 && channels[i - 1].joinedLow) || (i >= 2 && channels[i - 2].highPassOn)))
            return 0;
        const bool fast = c.fastClock || (c.joinedHigh && channels[i - 1].fastClock);
        if (halted && !fast) continue; // a stopped divider never reloads
        quiet = std::min<u64>(quiet, c.counter);
    }
    return quiet;
}

Pokey::History Pokey::bitsAt(s64 tick) const {
    if (tick <= 0 && tick >= -3) return history[(historyIndex + 3 + tick) & 3];
    // Further back, the counters ran through the same sequence (see `steadyTicks`).
    const s64 t = halted ? 0 : tick;
    const auto at = [t](u32 index, s64 period) {
        const s64 v = (static_cast<s64>(index) + t) % period;
        return static_cast<u32>(v < 0 ? v + period : v);
    };
    return {mPOLY4.out[at(poly4Index, 15)], mPOLY5.out[at(poly5Index, 31)],
            poly9Select ? mPOLY9.out[at(poly9Index, mPOLY9_PERIOD)]
                        : mNOISE_BITS.at(at(noiseIndex, mPOLY17_PERIOD))};
}

void Pokey::settle() {
    const u64 ticks = deferredTicks;
    if (ticks == 0) return;
    deferredTicks = 0;
    // The unheard channels first: their reloads hear the counters as they were. Once the
    // counters have run a few ticks since the last event, an unheard channel is left behind
    // until an event or a saved state needs it (`lag`).
    for (int i = 0; i < 4; ++i) {
        Channel& c = channels[i];
        if (!(unheardMask & (1u << i)) && c.lag == 0) continue;
        if (c.lag > 0 || steadyTicks >= 4)
            c.lag += ticks;
        else
            settleUnheard(c, i, ticks, 0);
    }
    steadyTicks += ticks;
    for (int i = 0; i < 4; ++i) {
        Channel& c = channels[i];
        if ((unheardMask & (1u << i)) || c.lag > 0) continue;
        const bool fast = c.fastClock || (c.joinedHigh && channels[i - 1].fastClock);
        if (!halted || fast) c.counter -= static_cast<u32>(ticks);
        c.reloaded = false; // none of the deferred ticks reloads it
    }
    // The counters move to where the ticks leave them; the history holds the bits of the
    // latest four ticks, as if each had run (a halted chip's counters stand still).
    if (!halted) {
        poly4Index = static_cast<u32>((poly4Index + ticks) % 15);
        poly5Index = static_cast<u32>((poly5Index + ticks) % 31);
        poly9Index = static_cast<u32>((poly9Index + ticks) % mPOLY9_PERIOD);
        noiseIndex = static_cast<u32>((noiseIndex + ticks) % mPOLY17_PERIOD);
    }
    historyIndex = static_cast<u32>((historyIndex + ticks) & 3);
    const u32 recorded = ticks < 4 ? static_cast<u32>(ticks) : 4;
    const u32 stride = halted ? 0 : 1;
    for (u32 d = 0; d < recorded; ++d) {
        const u32 back = d * stride;
        history[(historyIndex + 3 - d) & 3] = {mPOLY4_LEAD[poly4Index + 3 - back],
                                               mPOLY5_LEAD[poly5Index + 3 - back],
                                               poly9Select ? mPOLY9_LEAD[poly9Index + 3 - back]
                                                           : mNOISE_BITS.before(noiseIndex, back)};
    }
}

void Pokey::catchUp(Channel& c, int i) const {
    if (c.lag == 0) return;
    settleUnheard(c, i, c.lag, -static_cast<s64>(c.lag));
    c.lag = 0;
}

void Pokey::settleUnheard(Channel& c, int i, u64 ticks, s64 shift) const {
    // The next reload comes at tick counter + 1, the later ones a whole period apart.
    const u64 first = u64{c.counter} + 1;
    if (ticks < first) {
        c.counter -= static_cast<u32>(ticks);
        c.reloaded = false;
        return;
    }
    const u32 mult = base15k ? 114 : 28;
    const u64 period = (c.fastClock ? c.audf + 3u : mult * (c.audf + 1u) - 1) + 1;
    const u64 reloads = 1 + (ticks - first) / period;
    const u64 last = first + (reloads - 1) * period;
    c.counter = static_cast<u32>(period - 1 - (ticks - last));
    c.reloaded = last == ticks;
    // Channel i hears the counters 3 - i ticks late.
    const s64 late = 3 - i - shift;
    const History h = bitsAt(static_cast<s64>(last) - late);
    const bool gated = !(c.flags & 0x80);
    if ((c.flags & 0x20) == 0) {
        // Noise or poly4: the last reload alone sets the output.
        const u8 bit = (c.flags & 0x40) ? h.poly4 : h.noise;
        c.output = !(gated && h.poly5 == 0) && bit;
        return;
    }
    // A tone toggles at every reload that poly5 lets through.
    u64 toggles = reloads;
    if (gated) {
        const s64 firstHeard = static_cast<s64>(first) - late;
        u64 k = 0;
        toggles = 0;
        if (firstHeard <= 0) { // heard in the history
            toggles = bitsAt(firstHeard).poly5;
            k = 1;
        }
        const s64 start = poly5Index + firstHeard + static_cast<s64>(k * period);
        toggles += poly5OnesAlong(start, period, reloads - k);
    }
    c.toneIndex ^= static_cast<u32>(toggles & 1);
    c.output = gated && h.poly5 == 0 ? false : mDIV2.out[c.toneIndex];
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

void Pokey::saveSynthesis(RecordWriter& w) const {
    for (int i = 0; i < 4; ++i) {
        // A channel left behind is saved where running its ticks leaves it.
        Channel c = channels[i];
        catchUp(c, i);
        for (u8 v : {c.flags, c.audf, c.volume, c.previousFlags}) w.put8(v);
        w.put8(static_cast<u8>(c.fastClock | c.joinedLow << 1 | c.joinedHigh << 2 |
                               c.reloaded << 3 | c.hasHighPass << 4 | c.output << 5 |
                               c.highPassOn << 6 | c.highPassLatch << 7));
        w.put32(c.counter);
        w.put32(c.toneIndex);
        w.put16(c.sample);
    }
    w.put8(static_cast<u8>(halted | base15k << 1 | poly9Select << 2 | registersChanged << 3));
    for (u32 v : {poly4Index, poly5Index, poly9Index, noiseIndex, historyIndex}) w.put32(v);
    for (const History& h : history)
        for (u8 v : {h.poly4, h.poly5, h.noise}) w.put8(v);
    for (u64 v : {time, deferredTicks, quietLeft}) w.put64(v);
    w.put32(unheardMask);
    w.put16(level);
    stream.saveSynthesis(w);
}

bool Pokey::loadSynthesis(RecordReader& r) {
    Channel loaded[4];
    bool inRange = true;
    for (Channel& c : loaded) {
        c.flags = r.get8();
        c.audf = r.get8();
        c.volume = r.get8();
        c.previousFlags = r.get8();
        const u8 bits = r.get8();
        c.fastClock = bits & 0x01;
        c.joinedLow = bits & 0x02;
        c.joinedHigh = bits & 0x04;
        c.reloaded = bits & 0x08;
        c.hasHighPass = bits & 0x10;
        c.output = bits & 0x20;
        c.highPassOn = bits & 0x40;
        c.highPassLatch = bits & 0x80;
        c.counter = r.get32();
        c.toneIndex = r.get32();
        c.sample = r.get16();
        inRange = inRange && (c.flags & 0x0F) == 0 && (c.previousFlags & 0x0F) == 0 &&
                  c.volume < 16 && c.toneIndex < 2 && c.sample < 16;
    }
    const u8 flags = r.get8();
    u32 indexes[5];
    for (u32& v : indexes) v = r.get32();
    History saved[4];
    for (History& h : saved) {
        h.poly4 = r.get8();
        h.poly5 = r.get8();
        h.noise = r.get8();
        inRange = inRange && h.poly4 < 2 && h.poly5 < 2 && h.noise < 2;
    }
    u64 times[3];
    for (u64& v : times) v = r.get64();
    const u32 mask = r.get32();
    const u16 sum = r.get16();
    // The positions index the waveform tables.
    inRange = inRange && indexes[0] < 15 && indexes[1] < 31 && indexes[2] < mPOLY9_PERIOD &&
              indexes[3] < mPOLY17_PERIOD && indexes[4] < 4 && mask < 16 && sum <= (4 * 15) << 8;
    if (!inRange || !stream.loadSynthesis(r)) return false;
    for (int i = 0; i < 4; ++i) channels[i] = loaded[i];
    halted = flags & 0x01;
    base15k = flags & 0x02;
    poly9Select = flags & 0x04;
    registersChanged = flags & 0x08;
    poly4Index = indexes[0];
    poly5Index = indexes[1];
    poly9Index = indexes[2];
    noiseIndex = indexes[3];
    historyIndex = indexes[4];
    for (int i = 0; i < 4; ++i) history[i] = saved[i];
    time = times[0];
    deferredTicks = times[1];
    quietLeft = times[2];
    steadyTicks = 0;
    unheardMask = mask;
    level = sum;
    return true;
}
