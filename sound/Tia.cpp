/*
 * Emulates the chip's input pins and two sound channels, split between two threads. The emulation
 * thread keeps register copies and queues each sound-register write in the RegisterStream. On the
 * sound thread, render asks the stream for runs of samples between writes, applies the writes
 * through applyEvent and renders each run. Each channel counts audio clocks in 32.32 fixed point,
 * and a divider reloaded from AUDF steps the waveform that AUDC selects, either tick by tick or
 * many ticks at once through advanceTicks and advanceModes. saveState keeps the registers, while
 * saveSynthesis and loadSynthesis carry the exact sound-thread state.
 */
#include "sound/Tia.h"

#include "common/Record.h"
#include "sound/SoundHost.h"
#include "sound/Waveforms.h"

#include <algorithm>

Tia::Tia() {
    reset();
}

void Tia::reset() {
    for (int n = 0; n < 4; ++n) pins[n] = false;
    // Pins 4 and 5 rest high and pins 0-3 low; the latches start high, so INPT4/5 read high in
    // latch mode until a pin goes low.
    pins[4] = pins[5] = true;
    latches[0] = latches[1] = true;
    dumpPorts = latchMode = controlBit = vsyncBit = vblankBit5 = false;
    for (int c = 0; c < 2; ++c) audc[c] = audf[c] = audv[c] = 0;
    // The stream and the channels belong to the sound thread, so configuring and restarting them
    // holds the lock until reset returns.
    SoundLockGuard lock;
    stream.configure(*clockRates);
    restartSound();
}

void Tia::attachClock(const ClockRates_s* rates) {
    SoundLockGuard lock;
    // Null falls back to NTSC, so reset and render can always dereference clockRates.
    clockRates = rates != nullptr ? rates : &mCLOCKS_NTSC;
}

void Tia::restartSound() {
    stream.restart();
    channels[0] = channels[1] = Channel{};
}

u8 Tia::readRegister(u16 address, u8 busValue) const {
    const auto level = [busValue](bool high) {
        // Bit 7 carries the level and the low seven bits come from the bus: bus 0x3F with a high
        // pin reads 0xBF.
        return static_cast<u8>(high ? busValue | 0x80 : busValue & 0x7F);
    };
    switch (address & 0x0F) {
    case 0x6: return busValue & 0x7F;
    case mINPT0:
    case mINPT1:
    case mINPT2:
    case mINPT3: return level(pins[address & 3] && !dumpPorts);
    // In latch mode INPT4/5 report the latch, which stays low once its pin has gone low, until
    // latch mode is left.
    case mINPT4: return level(latchMode ? latches[0] : pins[4]);
    case mINPT5: return level(latchMode ? latches[1] : pins[5]);
    case 0xE:
    case 0xF: return busValue;
    default: return busValue & 0x3F;
    }
}

void Tia::writeRegister(u16 address, u8 value) {
    const u16 reg = address & 0x3F;
    switch (reg) {
    case mVSYNC: vsyncBit = (value & 0x02) != 0; return;
    case mVBLANK:
        dumpPorts = (value & 0x80) != 0;
        latchMode = (value & 0x40) != 0;
        // Leaving latch mode raises both latches, so a later latch mode starts from high.
        if (!latchMode) latches[0] = latches[1] = true;
        vblankBit5 = (value & 0x20) != 0;
        return;
    case mAUDC0:
    // Sound registers keep 4, 5 and 4 bits; only these cases reach the break and get queued for
    // the sound thread.
    case mAUDC1: audc[reg - mAUDC0] = value & 0x0F; break;
    case mAUDF0:
    case mAUDF1: audf[reg - mAUDF0] = value & 0x1F; break;
    case mAUDV0:
    case mAUDV1: audv[reg - mAUDV0] = value & 0x0F; break;
    default: return;
    }
    // The masked value is queued, so the sound thread sees the same bits as getAudioRegister.
    stream.push(static_cast<u8>(reg), getAudioRegister(reg));
}

u8 Tia::getAudioRegister(u16 address) const {
    switch (address & 0x3F) {
    case mAUDC0: return audc[0];
    case mAUDC1: return audc[1];
    case mAUDF0: return audf[0];
    case mAUDF1: return audf[1];
    case mAUDV0: return audv[0];
    case mAUDV1: return audv[1];
    default: return 0;
    }
}

void Tia::setInputs(u8 levels) {
    for (int n = 0; n < 6; ++n) pins[n] = (levels >> n) & 1;
    if (!pins[4]) latches[0] = false;
    if (!pins[5]) latches[1] = false;
}

u8 Tia::getInputs() const {
    u8 v = 0;
    for (int n = 0; n < 4; ++n)
        if (pins[n] && !dumpPorts) v |= static_cast<u8>(1 << n);
    if (pins[4]) v |= 0x10;
    if (pins[5]) v |= 0x20;
    return v;
}

void Tia::render(void* buffer, unsigned sampleRate, unsigned count, int paused) {
    if (sampleRate == 0) return;
    // The channels tick at the master clock / 228 (31399 Hz NTSC); both steps are 32.32.
    const u64 audioClock = clockRates->masterHz / 228;
    // Example: 31399 audio clocks at 48000 Hz give a step of about 0.654 in 32.32, so about two
    // samples in three take a tick.
    const u64 step = (audioClock << 32) / sampleRate;
    const u64 period = RegisterStream::samplePeriod(*clockRates, sampleRate);
    u16* out = paused == 0 ? static_cast<u16*>(buffer) : nullptr;
    // Runs of samples between register writes, each run rendered in one go.
    for (unsigned i = 0; i < count;) {
        const u32 run =
            stream.nextRun(period, count - i, [this](const u8* write) { applyEvent(write); });
        // Frames are stereo pairs, so sample i starts at out[2 * i]; a paused block passes null
        // and the channels still advance.
        renderRun(out != nullptr ? out + 2 * i : nullptr, run, step);
        i += run;
    }
}

void Tia::applyEvent(const u8* event) {
    // An event holds the register number followed by its value.
    switch (event[0]) {
    case mAUDC0: channels[0].audc = event[1]; break;
    case mAUDC1: channels[1].audc = event[1]; break;
    case mAUDF0: channels[0].audf = event[1]; break;
    case mAUDF1: channels[1].audf = event[1]; break;
    case mAUDV0: channels[0].audv = event[1]; break;
    case mAUDV1: channels[1].audv = event[1]; break;
    default: break; // markers and anything else have no effect
    }
}

void Tia::renderRun(u16* out, unsigned count, u64 step) {
    for (Channel& c : channels) {
        if (c.audc != c.previousAudc) {
            c.counter = 0; // a new mode restarts the divider, the counters keep their places
            c.previousAudc = c.audc;
        }
        if (c.audv != 0) {
            runHeard(c, out, count, step, bulkRuns);
            continue;
        }
        // Silent: only the divider and the counters move, and they move in one go.
        advanceTicks(c, ((c.time & 0xFFFFFFFFu) + count * step) >> 32);
        // Worked: fraction 0.5 plus three steps of 0.654 is 2.462, so two ticks were applied above
        // and time keeps 0.462 for the next run.
        c.time += count * step;
        c.sample = 0;
    }
}

void Tia::runHeard(Channel& c, u16* out, unsigned count, u64 step, bool bulk) {
    // Modes 12-15 divide by three more.
    const u32 reload = c.audc >= 12 ? 3u * c.audf + 2 : c.audf;
    // Volume 15 gives 7680, so both channels at full volume add at most 15360 per side.
    const u16 level = static_cast<u16>(c.audv << 9);
    u64 time = c.time;
    u16 sample = c.sample;
    for (unsigned i = 0; i < count; ++i) {
        // The samples whose ticks all leave the divider counting down keep the output, and
        // so the sample: they go in one go (a divider about to run out is left to the loop).
        if (bulk && c.counter >= 2) {
            const u64 fraction = time & 0xFFFFFFFFu;
            // fit is the most samples whose ticks total no more than the counter, so no waveform
            // step happens. Example: counter 5, fraction 0, step 0.654: fit is 9, those samples
            // take 5 ticks and leave the counter at 0.
            const u64 fit =
                std::min<u64>((((u64{c.counter} + 1) << 32) - 1 - fraction) / step, count - i);
            c.counter -= static_cast<u32>((fraction + fit * step) >> 32);
            time += fit * step;
            sample = c.output ? level : 0;
            // Zero samples would change nothing in the buffer, so they are skipped.
            if (out != nullptr && sample != 0) {
                for (unsigned n = 2 * i; n < 2 * (i + static_cast<unsigned>(fit)); ++n)
                    out[n] = static_cast<u16>(out[n] + sample);
            }
            i += static_cast<unsigned>(fit);
            // With fit 0, as when a low sample rate makes one sample span more ticks than the
            // counter holds, the sample is done tick by tick below.
            if (i == count) break;
        }
        const u64 newTime = time + step;
        // The ticks are the whole audio clocks this sample crosses: a counter at 0 steps the
        // waveform and reloads, otherwise it counts down.
        for (u64 ticks = (newTime >> 32) - (time >> 32); ticks > 0; --ticks) {
            if (c.counter != 0) {
                --c.counter;
                continue;
            }
            modeStep(c);
            c.counter = reload;
        }
        time = newTime;
        // Point sampling: the output after the last tick within the sample.
        sample = c.output ? level : 0;
        if (out != nullptr) {
            // Wrapping 16-bit addition into both sides of the frame.
            out[2 * i] = static_cast<u16>(out[2 * i] + sample);
            out[2 * i + 1] = static_cast<u16>(out[2 * i + 1] + sample);
        }
    }
    c.sample = sample;
    c.time = time;
}

void Tia::advanceTicks(Channel& c, u64 ticks) {
    if (ticks <= c.counter) {
        c.counter -= static_cast<u32>(ticks);
        return;
    }
    // The first step comes when the divider runs out, the later ones a whole period apart.
    const u64 reload = c.audc >= 12 ? 3u * c.audf + 2 : c.audf;
    // Example: counter 2, reload 4, ticks 10: the third tick steps, after is 7, one more step
    // comes five ticks later, and the counter ends at 4 - 7 % 5 = 2, two steps in all.
    const u64 after = ticks - c.counter - 1;
    c.counter = static_cast<u32>(reload - after % (reload + 1));
    advanceModes(c, 1 + after / (reload + 1));
}

namespace {

// Counts the marked entries of a table at compile time.
template <std::size_t N> constexpr u32 countMarks(const std::array<u8, N>& marks) {
    u32 n = 0;
    for (u8 m : marks) n += m;
    return n;
}

} // namespace

void Tia::advanceModes(Channel& c, u64 steps) {
    // Each position comes back to where it was after a whole period, so steps reduce modulo 15, 31
    // or 511, and only their parity matters to the square wave.
    switch (c.audc) {
    case 0:
    case 11: c.output = 1; return;
    case 1:
        c.poly4 = static_cast<u32>((c.poly4 + steps) % 15);
        c.output = mPOLY4.out[c.poly4];
        return;
    case 2:
    case 3: {
        // Poly4 moves on some steps of a 31-step pattern: a whole turn of the pattern moves it
        // by the same amount wherever it starts; what is left goes step by step.
        constexpr u32 mPER_TURN_2 = countMarks(mDIV31.changes);
        constexpr u32 mPER_TURN_3 = countMarks(mPOLY5.out);
        // Whole turns leave div31 or poly5 where they started, so only poly4 moves for them; mode
        // 3 moves poly4 where the poly5 output is 1, not where it changes.
        const u64 turns = steps / 31;
        const u64 moves = turns * (c.audc == 2 ? mPER_TURN_2 : mPER_TURN_3);
        c.poly4 = static_cast<u32>((c.poly4 + moves % 15) % 15);
        for (u64 n = steps % 31; n > 0; --n) modeStep(c);
        c.output = mPOLY4.out[c.poly4];
        return;
    }
    case 4:
    case 5:
    case 12:
    case 13:
        c.div2 ^= static_cast<u32>(steps & 1);
        c.output = mDIV2.out[c.div2];
        return;
    case 6:
    case 10:
    case 14:
        c.div31 = static_cast<u32>((c.div31 + steps) % 31);
        c.output = mDIV31.out[c.div31];
        return;
    case 7:
    case 9:
    case 15:
        c.poly5 = static_cast<u32>((c.poly5 + steps) % 31);
        c.output = mPOLY5.out[c.poly5];
        return;
    default: // 8
        c.poly9 = static_cast<u32>((c.poly9 + steps) % 511);
        c.output = mPOLY9.out[c.poly9];
        return;
    }
}

// One waveform step, as taken when the divider runs out; advanceModes gives the same result as
// repeated calls.
void Tia::modeStep(Channel& c) {
    switch (c.audc) {
    case 0:
    case 11: c.output = 1; break;
    case 1:
        c.poly4 = (c.poly4 + 1) % 15;
        c.output = mPOLY4.out[c.poly4];
        break;
    case 2:
        c.div31 = (c.div31 + 1) % 31;
        // Mode 2 moves poly4 only where the divide-by-31 pattern changes.
        if (mDIV31.changes[c.div31]) c.poly4 = (c.poly4 + 1) % 15;
        c.output = mPOLY4.out[c.poly4];
        break;
    case 3:
        c.poly5 = (c.poly5 + 1) % 31;
        if (mPOLY5.out[c.poly5]) c.poly4 = (c.poly4 + 1) % 15;
        c.output = mPOLY4.out[c.poly4];
        break;
    case 4:
    case 5:
    case 12:
    case 13:
        c.div2 ^= 1;
        c.output = mDIV2.out[c.div2];
        break;
    case 6:
    case 10:
    case 14:
        c.div31 = (c.div31 + 1) % 31;
        c.output = mDIV31.out[c.div31];
        break;
    case 7:
    case 9:
    case 15:
        c.poly5 = (c.poly5 + 1) % 31;
        c.output = mPOLY5.out[c.poly5];
        break;
    default: // 8
        c.poly9 = (c.poly9 + 1) % 511;
        c.output = mPOLY9.out[c.poly9];
        break;
    }
}

bool Tia::saveState(std::FILE* file) const {
    u8 record[8];
    RecordWriter w(record);
    // Flags: bit 0 control, 1 VSYNC, 2 VBLANK bit 5, 4 dump, 5 latch mode; the next byte is
    // getInputs with the latches in bits 6 and 7.
    w.put8(static_cast<u8>(controlBit | vsyncBit << 1 | vblankBit5 << 2 | dumpPorts << 4 |
                           latchMode << 5));
    w.put8(static_cast<u8>(getInputs() | latches[0] << 6 | latches[1] << 7));
    w.put8(audc[0]);
    w.put8(audc[1]);
    w.put8(audf[0]);
    w.put8(audf[1]);
    w.put8(audv[0]);
    w.put8(audv[1]);
    return w.complete() && saveChunk(file, "TIA", record, sizeof record);
}

bool Tia::loadState(std::FILE* file) {
    u8 record[8];
    if (!loadChunk(file, "TIA", record, sizeof record)) return false;
    RecordReader r(record);
    const u8 flags = r.get8();
    const u8 inputs = r.get8();
    controlBit = flags & 0x01;
    vsyncBit = flags & 0x02;
    vblankBit5 = flags & 0x04;
    dumpPorts = flags & 0x10;
    latchMode = flags & 0x20;
    for (int n = 0; n < 6; ++n) pins[n] = (inputs >> n) & 1;
    latches[0] = inputs & 0x40;
    latches[1] = inputs & 0x80;
    // Masking keeps the registers within their widths whatever the record holds.
    audc[0] = r.get8() & 0x0F;
    audc[1] = r.get8() & 0x0F;
    audf[0] = r.get8() & 0x1F;
    audf[1] = r.get8() & 0x1F;
    audv[0] = r.get8() & 0x0F;
    audv[1] = r.get8() & 0x0F;
    // The sound side restarts under the lock, then all six registers are queued at the start of
    // the stream so the loaded values reach the channels.
    SoundLockGuard lock;
    restartSound();
    for (u16 reg = mAUDC0; reg <= mAUDV1; ++reg) {
        // Control, frequency and volume of channel 0 then 1: AUDC0, AUDC1, AUDF0, ...
        stream.pushAtStart(static_cast<u8>(reg), getAudioRegister(reg));
    }
    return true;
}

void Tia::saveSynthesis(RecordWriter& w) const {
    for (const Channel& c : channels) {
        // Each channel takes 5 bytes, six 4-byte words, 2 and 8 bytes: 39 in all, matching
        // mCHANNEL_SIZE.
        for (u8 v : {c.audc, c.audf, c.audv, c.previousAudc, c.output}) w.put8(v);
        for (u32 v : {c.counter, c.div2, c.div31, c.poly4, c.poly5, c.poly9}) w.put32(v);
        w.put16(c.sample);
        w.put64(c.time);
    }
    stream.saveSynthesis(w);
}

bool Tia::loadSynthesis(RecordReader& r) {
    // Reading into temporaries leaves the channels as they were when the record is refused.
    Channel loaded[2];
    bool inRange = true;
    for (Channel& c : loaded) {
        c.audc = r.get8();
        c.audf = r.get8();
        c.audv = r.get8();
        c.previousAudc = r.get8();
        c.output = r.get8();
        for (u32* v : {&c.counter, &c.div2, &c.div31, &c.poly4, &c.poly5, &c.poly9}) *v = r.get32();
        c.sample = r.get16();
        c.time = r.get64();
        // The positions index the waveform tables.
        inRange = inRange && c.audc < 16 && c.audf < 32 && c.audv < 16 && c.previousAudc < 16 &&
                  c.output < 2 && c.counter <= 3u * 31 + 2 && c.div2 < 2 && c.div31 < 31 &&
                  c.poly4 < 15 && c.poly5 < 31 && c.poly9 < 511;
    }
    if (!inRange || !stream.loadSynthesis(r)) return false;
    channels[0] = loaded[0];
    channels[1] = loaded[1];
    return true;
}
