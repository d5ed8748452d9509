// The engine's one static state record and the constants every stage shares.
#pragma once

#include "wavelore/wavelore.h"

#include <cstdint>

namespace wavelore {

constexpr int mVOICES = 16;
constexpr int mSTACK_DEPTH = 16;
constexpr int mFRAMES = 200;
constexpr unsigned mOUTPUT_RATE = 48000;
constexpr unsigned mTICK_RATE = 240;
constexpr unsigned mMAX_SAMPLES = WL_MAX_SAMPLES;
constexpr unsigned mMAX_SAMPLE_SIZE = WL_MAX_SAMPLE_SIZE;
constexpr uint32_t mQUEUE_SLOTS = 32;
constexpr uint8_t mNO_NOTE = 0x80;
constexpr int32_t mCALL_MARK = -128;

// Size of a block whose caller gave none: reads are then trusted to stay inside it.
constexpr uint64_t mUNSIZED = UINT64_MAX;

// A block of caller-owned bytes and how many of them may be read.
struct Block_s {
    const uint8_t* data;
    uint64_t size;
};

// A sample as a voice plays it: readable is how many frames from data on may be read (reads
// beyond it give silence); length is the sample's own length.
struct SampleRef_s {
    const int8_t* data;
    uint16_t length;
    uint32_t readable;
};

struct PlayRequest_s {
    Block_s block;
    int8_t priority;
    int8_t left;
    int8_t right;
};

struct PlayQueue_s {
    PlayRequest_s slots[mQUEUE_SLOTS];
    uint32_t read;
    uint32_t write;
};

struct StopQueue_s {
    int8_t keys[mQUEUE_SLOTS];
    uint32_t read;
    uint32_t write;
};

struct Engine_s {
    bool initialised;
    int32_t paused;
    wl_RenderCall renderCall;

    bool stopAllRequest;
    bool stopMusicRequest;
    bool startMusicRequest;
    bool attenRequest;
    Block_s music;
    int8_t musicAtten;
    bool songPlaying;
    int32_t mood;

    PlayQueue_s playQueue;
    StopQueue_s stopQueue;
    PlayQueue_s pendingQueue;

    Voice_s voices[mVOICES];
    Channel_s channels[mVOICES];
    Track_s tracks[mVOICES];
    // Bytes readable from each channel's and track's program start, and frames readable
    // from each voice's data: the bounds that keep a damaged block from being read past.
    uint64_t channelLimit[mVOICES];
    uint64_t trackLimit[mVOICES];
    uint32_t voiceReadable[mVOICES];

    Block_s samples;
    uint32_t sampleCount;
    Block_s instruments;
    uint32_t instrumentCount;
    uint64_t rates[mMAX_SAMPLES];
    uint32_t notes[128];
};

// The single engine instance.
extern Engine_s engine;

inline uint16_t readU16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}
inline uint32_t readU32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// True when n bytes from offset lie inside a block of size bytes.
inline bool fits(uint64_t size, uint64_t offset, uint64_t n) {
    return offset <= size && n <= size - offset;
}

// Bytes left in a block of size bytes after offset (0 when offset is past the end).
inline uint64_t bytesAfter(uint64_t size, uint64_t offset) {
    if (size == mUNSIZED) return mUNSIZED;
    return offset <= size ? size - offset : 0;
}

} // namespace wavelore
