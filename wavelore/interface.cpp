// The exported wl_ functions: requests, queues, the tick and the engine's figures.
#include "wavelore/banks.h"
#include "wavelore/channel.h"
#include "wavelore/engine.h"
#include "wavelore/mixer.h"
#include "wavelore/sequencer.h"

#include <cstring>

namespace wavelore {

// The single engine record starts zeroed, so initialised is false and every wl_ call that checks
// it does nothing until wl_init or wl_initSized succeeds.
Engine_s engine = {};

namespace {

// The ring keeps one of its mQUEUE_SLOTS slots empty so that full can be told from empty, so it
// holds 31 requests. With read 0 and write 31 the next index is 0, which counts as full, so the
// request is dropped and false is returned.
bool push(PlayQueue_s& q, const PlayRequest_s& request) {
    const uint32_t next = (q.write + 1) % mQUEUE_SLOTS;
    if (next == q.read) return false;
    q.slots[q.write] = request;
    q.write = next;
    return true;
}

void queueEffect(PlayQueue_s& q, const uint8_t* block, uint64_t size, int8_t priority, int8_t left,
                 int8_t right) {
    // Priority 0 is refused because mix treats a channel with priority 0 as free and never runs
    // it.
    if (!engine.initialised || priority == 0 || block == nullptr) return;
    push(q, PlayRequest_s{{block, size}, priority, left, right});
}

void requestMusic(const uint8_t* block, uint64_t size) {
    if (!engine.initialised || block == nullptr) return;
    // Both flags are set because sequenceTick handles the stop before the start, so the current
    // song stops and the new one starts in the same tick.
    engine.stopMusicRequest = true;
    engine.music = Block_s{block, size};
    engine.startMusicRequest = true;
}

// Everything but the paused flag and the mood goes back to its starting value.
void resetEngine() {
    const int32_t paused = engine.paused;
    const int32_t mood = engine.mood;
    // Zeroing also clears the Voice_s and Channel_s pointers. The loop below therefore relinks
    // each channel and track to the voice with its own index, and each track to its own channel.
    std::memset(static_cast<void*>(&engine), 0, sizeof(engine));
    engine.paused = paused;
    engine.mood = mood;
    for (int i = 0; i < mVOICES; ++i) {
        engine.channels[i].voice = &engine.voices[i];
        engine.tracks[i].voice = &engine.voices[i];
        engine.tracks[i].channel = &engine.channels[i];
        engine.tracks[i].note = mNO_NOTE;
    }
    // Setting full attenuation with attenRequest raised makes the first tick compute every track's
    // gains.
    engine.musicAtten = 127;
    engine.attenRequest = true;
}

int init(Block_s samples, Block_s instruments) {
    resetEngine();
    // Both banks are checked even when the first one fails. Unless both are accepted, the engine
    // stays uninitialised and -1 is returned.
    const bool samplesOk = acceptSamples(samples);
    const bool instrumentsOk = acceptInstruments(instruments);
    engine.initialised = samplesOk && instrumentsOk;
    return engine.initialised ? 0 : -1;
}

// Each owned channel runs its program and applies its movement before its voice is mixed. The
// first voice that sounds overwrites the block and later voices add to it, so a block where no
// voice sounds is zeroed at the end.
void mix(int16_t* out) {
    if (engine.paused) {
        std::memset(out, 0, sizeof(int16_t) * 2 * mFRAMES);
        return;
    }
    bool first = true;
    for (int i = 0; i < mVOICES; ++i) {
        if (engine.channels[i].priority != 0) {
            runChannel(i);
            channelStage(i);
        }
        if (engine.voices[i].mode != 0 && mixVoice(i, out, first)) first = false;
    }
    if (first) std::memset(out, 0, sizeof(int16_t) * 2 * mFRAMES);
}

} // namespace

} // namespace wavelore

using namespace wavelore;

extern "C" {

int wl_init(const uint8_t* samples, const uint8_t* instruments) {
    return init(Block_s{samples, mUNSIZED}, Block_s{instruments, mUNSIZED});
}

int wl_initSized(const uint8_t* samples, size_t samplesSize, const uint8_t* instruments,
                 size_t instrumentsSize) {
    return init(Block_s{samples, samplesSize}, Block_s{instruments, instrumentsSize});
}

// The block must hold mFRAMES left and right int16_t pairs, which is 800 bytes. Sequencing runs
// before mixing, and the render callback then sees the finished block and is dropped once it
// returns 0.
void wl_update(void* block) {
    if (block == nullptr) return;
    int16_t* out = static_cast<int16_t*>(block);
    if (!engine.initialised) {
        std::memset(out, 0, sizeof(int16_t) * 2 * mFRAMES);
        return;
    }
    sequenceTick();
    mix(out);
    if (engine.renderCall != nullptr &&
        engine.renderCall(block, mOUTPUT_RATE, mFRAMES, engine.paused) == 0)
        engine.renderCall = nullptr;
}

void wl_pause(void) {
    // Pausing needs no initialisation and survives resetEngine; wl_isPaused then reports -1.
    engine.paused = -1;
}

void wl_resume(void) {
    engine.paused = 0;
}

int wl_isPaused(void) {
    return engine.paused;
}

void wl_stopAll(void) {
    if (engine.initialised) engine.stopAllRequest = true;
}

void wl_setRenderCall(wl_RenderCall callback) {
    if (engine.initialised) engine.renderCall = callback;
}

void wl_playMusic(const uint8_t* block) {
    requestMusic(block, mUNSIZED);
}

void wl_playMusicSized(const uint8_t* block, size_t size) {
    requestMusic(block, size);
}

void wl_stopMusic(void) {
    if (engine.initialised) engine.stopMusicRequest = true;
}

void wl_attenMusic(int8_t atten) {
    if (!engine.initialised) return;
    engine.musicAtten = atten;
    engine.attenRequest = true;
}

int wl_checkMusic(void) {
    return engine.initialised && engine.songPlaying ? 1 : 0;
}

int wl_getMood(void) {
    return engine.mood;
}

void wl_playSFX(const uint8_t* block, int8_t priority, int8_t left, int8_t right) {
    queueEffect(engine.playQueue, block, mUNSIZED, priority, left, right);
}

void wl_playSFXSized(const uint8_t* block, size_t size, int8_t priority, int8_t left,
                     int8_t right) {
    queueEffect(engine.playQueue, block, size, priority, left, right);
}

void wl_stopSFX(int8_t key) {
    if (!engine.initialised || key == 0) return;
    StopQueue_s& q = engine.stopQueue;
    const uint32_t next = (q.write + 1) % mQUEUE_SLOTS;
    if (next == q.read) return;
    q.keys[q.write] = key;
    q.write = next;
}

void wl_addSFX(const uint8_t* block, int8_t priority, int8_t left, int8_t right) {
    queueEffect(engine.pendingQueue, block, mUNSIZED, priority, left, right);
}

void wl_addSFXSized(const uint8_t* block, size_t size, int8_t priority, int8_t left, int8_t right) {
    queueEffect(engine.pendingQueue, block, size, priority, left, right);
}

// Moves the pending requests into the play queue in order, dropping any that find the play queue
// full, and always leaves the pending queue empty.
void wl_dumpSFX(void) {
    if (!engine.initialised) return;
    PlayQueue_s& pending = engine.pendingQueue;
    while (pending.read != pending.write) {
        const PlayRequest_s request = pending.slots[pending.read];
        pending.read = (pending.read + 1) % mQUEUE_SLOTS;
        if (request.priority != 0 && request.block.data != nullptr) push(engine.playQueue, request);
    }
}

int wl_getMutex(void) {
    return -1;
}

int wl_giveMutex(void) {
    return -1;
}

// These are the live arrays, mVOICES entries each, and their contents change on every wl_update.
void wl_getState(Voice_s** voices, Channel_s** channels, Track_s** tracks) {
    if (voices != nullptr) *voices = engine.voices;
    if (channels != nullptr) *channels = engine.channels;
    if (tracks != nullptr) *tracks = engine.tracks;
}

void wl_getInfo(unsigned* voiceCount, unsigned* outputRate, unsigned* tickRate,
                unsigned* maxSamples, unsigned* maxSampleSize) {
    if (voiceCount != nullptr) *voiceCount = mVOICES;
    if (outputRate != nullptr) *outputRate = mOUTPUT_RATE;
    if (tickRate != nullptr) *tickRate = mTICK_RATE;
    if (maxSamples != nullptr) *maxSamples = mMAX_SAMPLES;
    if (maxSampleSize != nullptr) *maxSampleSize = mMAX_SAMPLE_SIZE;
}

} // extern "C"
