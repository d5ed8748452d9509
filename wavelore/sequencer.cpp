/*
 * Runs once per output block before mixing, in a fixed order: pending stop requests, a requested
 * song start, music attenuation, one step of every track, queued effect starts and then effect
 * stops. Stopping before starting lets a new song replace the old one in the same tick. Stopping
 * effects after starting them means a stop queued alongside a play of the same key cancels that
 * play.
 */
#include "wavelore/sequencer.h"

#include "wavelore/banks.h"
#include "wavelore/channel.h"
#include "wavelore/engine.h"
#include "wavelore/track.h"

namespace wavelore {

namespace {

// Each track entry in the header is a priority byte followed by a little-endian offset of the
// track's program from the start of the block.
constexpr uint64_t mTRACK_HEAD = 5;

void stopRequests() {
    if (!engine.stopAllRequest && !engine.stopMusicRequest) return;
    for (int i = 0; i < mVOICES; ++i) {
        engine.tracks[i].priority = 0;
        engine.tracks[i].note = mNO_NOTE;
        Channel_s& c = engine.channels[i];
        // A music stop frees only the channels a track has keyed, while a full stop also frees
        // effect channels.
        if (c.keyed || engine.stopAllRequest) {
            c.keyed = 0;
            c.priority = 0;
            engine.voices[i].mode = 0;
        }
    }
    engine.songPlaying = false;
    engine.mood = 0;
    engine.stopAllRequest = false;
    engine.stopMusicRequest = false;
}

void startSong() {
    if (!engine.startMusicRequest) return;
    engine.startMusicRequest = false;
    engine.mood = 0;
    const Block_s block = engine.music;
    uint32_t count = 0;
    engine.songPlaying = checkMusic(block, count);
    if (!engine.songPlaying) return;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* head = block.data + 8 + mTRACK_HEAD * i;
        const uint32_t offset = readU32(head + 1);
        // Example: a track at offset 40 in a 100-byte block may read 60 bytes. An offset past the
        // end gives a limit of 0, so the track is abandoned on its first step.
        const uint64_t limit = bytesAfter(block.size, offset);
        Track_s& t = engine.tracks[i];
        t.priority = int8_t(head[0]);
        t.dirty = 1;
        t.instrument = 0;
        t.note = mNO_NOTE;
        t.program = limit > 0 ? block.data + offset : block.data;
        engine.trackLimit[i] = limit;
        t.pos = 0;
        t.wait = 0;
        t.left = 127;
        t.right = 127;
        t.depth = 0;
        engine.channels[i].bend = 0;
        engine.channels[i].bendRate = 0;
    }
}

void attenuate() {
    if (!engine.attenRequest) return;
    for (Track_s& t : engine.tracks) {
        t.atten = engine.musicAtten;
        t.dirty = 1;
    }
    engine.attenRequest = false;
}

void runMusic() {
    if (!engine.songPlaying || engine.paused) return;
    for (int i = 0; i < mVOICES; ++i) runTrack(i);
    // The song ends once no track has a priority left, and the mood is reset with it.
    for (const Track_s& t : engine.tracks)
        if (t.priority != 0) return;
    engine.songPlaying = false;
    engine.mood = 0;
}

void startEffects() {
    PlayQueue_s& q = engine.playQueue;
    while (q.read != q.write) {
        const PlayRequest_s request = q.slots[q.read];
        q.read = (q.read + 1) % mQUEUE_SLOTS;
        startEffect(request);
    }
}

void stopEffects() {
    StopQueue_s& q = engine.stopQueue;
    while (q.read != q.write) {
        const int8_t key = q.keys[q.read];
        q.read = (q.read + 1) % mQUEUE_SLOTS;
        stopEffect(key);
    }
}

} // namespace

void sequenceTick() {
    stopRequests();
    startSong();
    attenuate();
    runMusic();
    startEffects();
    stopEffects();
}

} // namespace wavelore
