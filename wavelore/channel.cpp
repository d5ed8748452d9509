#include "wavelore/channel.h"

#include "wavelore/banks.h"
#include "wavelore/program.h"

namespace wavelore {

namespace {

enum ChannelOp : uint8_t { END, PLAY, LOOP, VOLUME, PITCH, REPEAT, NEXT, NOP };

constexpr uint64_t mPART_ENTRY = 8;

// An undefined opcode, a program running out of its block or without end: the voice goes
// off and the channel is free; keyed is left as it was.
void abandon(Channel_s& c, Voice_s& v) {
    v.mode = 0;
    c.priority = 0;
}

// LOOP: the mixer needs 0 <= start < end; any other loop silences the voice.
void setLoop(Voice_s& v, uint16_t start, uint16_t end) {
    v.loopStart = int16_t(start);
    v.loopEnd = int16_t(end);
    v.mode = (v.loopStart >= 0 && v.loopEnd > v.loopStart) ? 2 : 0;
}

// Performs one opcode; false when its operands run out of the block or it is undefined.
bool perform(Program<Channel_s>& p, Channel_s& c, Voice_s& v, uint8_t op) {
    switch (op) {
    case END:
        v.mode = 0;
        c.keyed = 0;
        c.priority = 0;
        return true;
    case PLAY: v.mode = 1; return true;
    case LOOP: {
        if (!p.has(4)) return false;
        const uint16_t start = p.u16();
        setLoop(v, start, p.u16());
        return true;
    }
    case VOLUME:
        if (!p.has(3)) return false;
        c.volume = uint16_t(p.u8() << 8);
        c.volumeRate = int16_t(p.u16());
        return true;
    case PITCH:
        if (!p.has(8)) return false;
        c.pitch = int32_t(p.u32());
        c.pitchRate = int32_t(p.u32());
        return true;
    case REPEAT: return p.repeat();
    case NEXT: p.next(); return true;
    case NOP: return true;
    default: return false;
    }
}

int chooseChannel(int8_t p) {
    for (int i = mVOICES - 1; i >= 0; --i)
        if (engine.channels[i].priority == 0 && engine.tracks[i].priority == 0) return i;
    for (int i = mVOICES - 1; i >= 0; --i)
        if (engine.channels[i].priority < p && engine.tracks[i].priority == 0) return i;
    for (int i = mVOICES - 1; i >= 0; --i)
        if (engine.channels[i].priority < p) return i;
    return -1;
}

} // namespace

void runChannel(int i) {
    Channel_s& c = engine.channels[i];
    Voice_s& v = engine.voices[i];
    Program<Channel_s> p{c.program, engine.channelLimit[i], c};
    int steps = 0;
    while (c.wait == 0) {
        if (++steps > mSTEP_LIMIT || !p.has(1)) {
            abandon(c, v);
            break;
        }
        const uint8_t op = p.peek();
        if (op & 0x80) {
            p.readWait();
            continue;
        }
        ++c.pos;
        if (!perform(p, c, v, op)) abandon(c, v);
        if (c.priority == 0) break;
    }
    if (c.priority != 0) --c.wait;
}

void channelStage(int i) {
    Channel_s& c = engine.channels[i];
    Voice_s& v = engine.voices[i];
    c.bend = int32_t(uint32_t(c.bend) + uint32_t(c.bendRate));
    c.pitch = int32_t(uint32_t(c.pitch) + uint32_t(c.pitchRate));
    if (c.keyed)
        v.step = int32_t(uint32_t(c.baseStep) + uint32_t(c.pitch) + uint32_t(c.bend));
    else
        v.step = c.pitch;
    c.volume = uint16_t(c.volume + uint16_t(c.volumeRate));
    v.volume = int8_t(uint8_t(c.volume >> 8));
}

void setChannelProgram(int i, Block_s block, uint32_t offset) {
    Channel_s& c = engine.channels[i];
    const uint64_t limit = bytesAfter(block.size, offset);
    // A program past the end of its block is given no bytes, so it stops at once.
    c.program = limit > 0 ? block.data + offset : block.data;
    engine.channelLimit[i] = limit;
}

void setVoiceSample(int i, uint32_t sample) {
    const SampleRef_s s = lookupSample(sample);
    engine.voices[i].data = s.data;
    engine.voices[i].length = s.length;
    engine.voiceReadable[i] = s.readable;
}

void resetChannel(int i) {
    Channel_s& c = engine.channels[i];
    engine.voices[i].mode = 0;
    engine.voices[i].position = 0;
    c.pitch = 0;
    c.pitchRate = 0;
    c.volume = 0;
    c.volumeRate = 0;
    c.pos = 0;
    c.depth = 0;
    c.wait = 0;
}

void startEffect(const PlayRequest_s& request) {
    uint32_t parts = 0;
    if (!checkEffect(request.block, parts)) return;
    // Every part that starts raises its channel to the request's priority, where no later
    // part can take it again: at most 16 parts start.
    for (uint32_t k = 0; k < parts; ++k) {
        const uint64_t at = 8 + mPART_ENTRY * k;
        if (!fits(request.block.size, at, mPART_ENTRY)) return;
        const int i = chooseChannel(request.priority);
        if (i < 0) return;
        const uint8_t* entry = request.block.data + at;
        Channel_s& c = engine.channels[i];
        Voice_s& v = engine.voices[i];
        setChannelProgram(i, request.block, readU32(entry + 4));
        c.priority = request.priority;
        c.keyed = 0;
        c.release = 0;
        setVoiceSample(i, readU32(entry));
        resetChannel(i);
        v.left = request.left;
        v.right = request.right;
    }
}

void stopEffect(int8_t key) {
    for (int i = 0; i < mVOICES; ++i) {
        Channel_s& c = engine.channels[i];
        if (!c.keyed && c.priority == key) {
            engine.voices[i].mode = 0;
            c.priority = 0;
        }
    }
}

} // namespace wavelore
