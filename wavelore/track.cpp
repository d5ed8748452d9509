/*
 * Interprets each music track's program, with each track tied to the channel and voice of the same
 * index. runTrack refreshes the track's gains when they are marked dirty, then reads bytes until
 * it meets a wait; a byte with its top bit set starts a wait, and any other byte is an opcode that
 * perform carries out. A NOTE claims the channel through playNote, and keyed marks a channel that
 * a track holds rather than an effect.
 */
#include "wavelore/track.h"

#include "wavelore/banks.h"
#include "wavelore/channel.h"
#include "wavelore/program.h"

namespace wavelore {

namespace {

enum TrackOp : uint8_t {
    PRIORITY,
    PAN,
    INSTRUMENT,
    NOTE,
    RELEASE,
    BEND,
    REPEAT,
    NEXT,
    CALL,
    RETURN,
    RETURN_ALL,
    NOP,
    MOOD
};

constexpr uint64_t mINSTRUMENT_ENTRY = 12;

void silenceKeyed(int i) {
    Channel_s& c = engine.channels[i];
    if (!c.keyed) return;
    engine.voices[i].mode = 0;
    c.priority = 0;
    c.keyed = 0;
}

// An undefined opcode, or a program running out of its block or without end.
void abandon(int i) {
    engine.tracks[i].priority = 0;
    silenceKeyed(i);
}

void copyGains(int i) {
    if (!engine.channels[i].keyed) return;
    engine.voices[i].left = engine.tracks[i].gainLeft;
    engine.voices[i].right = engine.tracks[i].gainRight;
}

void playNote(int i, uint8_t n) {
    Track_s& t = engine.tracks[i];
    Channel_s& c = engine.channels[i];
    // An effect of equal or higher priority holds the channel.
    if (c.priority >= t.priority && !c.keyed) return;
    // Notes beyond the note table and instruments beyond the bank are refused.
    if (n > 127 || t.instrument >= engine.instrumentCount) return;
    t.note = n;
    c.priority = t.priority;
    c.keyed = 1;
    // Each instrument entry is 12 bytes after an 8-byte header: the sample, the program offset and
    // the release offset, all little-endian.
    const uint8_t* entry = engine.instruments.data + 8 + mINSTRUMENT_ENTRY * t.instrument;
    const uint32_t sample = readU32(entry);
    setChannelProgram(i, engine.instruments, readU32(entry + 4));
    c.release = readU32(entry + 8);
    setVoiceSample(i, sample);
    if (sample < engine.sampleCount) {
        // baseStep is the high 32 bits of the sample's rate times the note's table value; with a
        // rate of 2^32 it equals the table value.
        const uint64_t product = engine.rates[sample] * uint64_t(int64_t(int32_t(engine.notes[n])));
        c.baseStep = int32_t(uint32_t(product >> 32));
    } else {
        c.baseStep = 0;
    }
    resetChannel(i);
    // Gains are set after resetChannel so the new note starts at the track's pan.
    engine.voices[i].left = t.gainLeft;
    engine.voices[i].right = t.gainRight;
}

// RETURN ALL: every track, running or not, returns from its outermost call.
void returnAll() {
    for (Track_s& t : engine.tracks) {
        // The scan runs from the bottom of the stack, so the lowest CALL frame is the one returned
        // from and every frame above it is dropped. Tracks not yet run this tick resume at once.
        for (uint32_t k = 0; k < t.depth; ++k) {
            if (t.counts[k] != mCALL_MARK) continue;
            t.pos = t.returns[k];
            t.depth = k;
            t.wait = 0;
            break;
        }
    }
}

// Performs one opcode; false when its operands run out of the block or it is undefined.
bool perform(Program<Track_s>& p, int i, uint8_t op) {
    Track_s& t = p.r;
    Channel_s& c = engine.channels[i];
    switch (op) {
    case PRIORITY:
        if (!p.has(1)) return false;
        t.priority = p.u8();
        // stopTrackNote also frees a keyed channel, and the loop in runTrack then ends.
        if (t.priority == 0) stopTrackNote(i);
        return true;
    case PAN:
        if (!p.has(2)) return false;
        t.left = int8_t(p.u8());
        t.right = int8_t(p.u8());
        computeGains(t);
        t.dirty = 0;
        copyGains(i);
        return true;
    case INSTRUMENT:
        if (!p.has(1)) return false;
        t.instrument = p.u8();
        return true;
    case NOTE:
        if (!p.has(1)) return false;
        playNote(i, p.u8());
        return true;
    case RELEASE:
        if (c.keyed) {
            t.note = mNO_NOTE;
            // The channel program jumps to the instrument's release part with its loop stack
            // cleared and no wait.
            c.pos = c.release;
            c.depth = 0;
            c.wait = 0;
        }
        return true;
    case BEND:
        if (!p.has(8)) return false;
        c.bend = int32_t(p.u32());
        c.bendRate = int32_t(p.u32());
        return true;
    case REPEAT: return p.repeat();
    case NEXT: p.next(); return true;
    case CALL: {
        if (!p.has(4)) return false;
        const uint32_t offset = p.u32();
        if (t.depth < uint32_t(mSTACK_DEPTH)) {
            p.push(mCALL_MARK);
            // The jump is relative to the byte after the operand. A CALL at 10 reads bytes 11 to
            // 14, so an offset of 20 lands at 35 and 15 is the return. A full stack skips the call
            // but still consumes the operand.
            t.pos += offset;
        }
        return true;
    }
    case RETURN:
        if (t.depth > 0 && t.counts[t.depth - 1] == mCALL_MARK) {
            --t.depth;
            t.pos = t.returns[t.depth];
        }
        return true;
    case RETURN_ALL: returnAll(); return true;
    case NOP: return true;
    case MOOD:
        if (!p.has(4)) return false;
        engine.mood = int32_t(p.u32());
        return true;
    default: return false;
    }
}

} // namespace

void computeGains(Track_s& t) {
    // Attenuation and pan are both out of 127, so atten 127 and left 64 give 8128 >> 7 = 63.
    t.gainLeft = int8_t(uint8_t((int32_t(t.atten) * t.left) >> 7));
    t.gainRight = int8_t(uint8_t((int32_t(t.atten) * t.right) >> 7));
}

void stopTrackNote(int i) {
    engine.tracks[i].priority = 0;
    engine.tracks[i].note = mNO_NOTE;
    silenceKeyed(i);
}

void runTrack(int i) {
    Track_s& t = engine.tracks[i];
    if (t.dirty) {
        computeGains(t);
        t.dirty = 0;
        copyGains(i);
    }
    if (t.priority == 0) return;
    Program<Track_s> p{t.program, engine.trackLimit[i], t};
    int steps = 0;
    while (t.wait == 0) {
        if (++steps > mSTEP_LIMIT || !p.has(1)) {
            abandon(i);
            break;
        }
        const uint8_t op = p.peek();
        if (op & 0x80) {
            p.readWait();
            continue;
        }
        // The opcode byte is consumed here, before perform reads its operands.
        ++t.pos;
        if (!perform(p, i, op)) abandon(i);
        if (t.priority == 0) break;
    }
    // Example: a wait of 3 set this tick drops to 2 and stays idle for two more ticks, and the
    // track steps again on the third tick after.
    if (t.priority != 0) --t.wait;
}

} // namespace wavelore
