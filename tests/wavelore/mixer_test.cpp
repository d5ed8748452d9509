// The mixer, the render callback, pause, the request queues and calls before wl_init.
#include "blocks.h"

#include <gtest/gtest.h>

using namespace wltest;

namespace {

// A bank header with zero entries, so the tests here make sound only through effect parts that
// name sample indices.
Bytes noInstruments() {
    return header("CINS", 0);
}

// An effect part that plays sample 0 at one frame per output frame.
Ins steady(bool loop, int32_t step = 0x10000, uint8_t volume = 128) {
    // Without a loop, play() sounds the sample once. The 1000-tick wait keeps the part, and with
    // it its channel, alive through every tick a test runs.
    Ins p;
    p.volume(volume, 0).pitch(step, 0);
    if (loop)
        p.loop(0, 8);
    else
        p.play();
    p.w(1000).end();
    return p;
}

// Keeps the last callback's arguments in static members, because wl_setRenderCall takes a plain
// function with no context. The values persist across tests, so clear() must run before each use.
// result is what the callback returns, and 0 unregisters it.
struct CallLog {
    static inline int calls = 0;
    static inline void* block = nullptr;
    static inline uint32_t rate = 0, frames = 0;
    static inline int32_t paused = 1;
    static inline int32_t result = 1;
    static int32_t call(void* b, uint32_t r, uint32_t f, int32_t p) {
        ++calls;
        block = b;
        rate = r;
        frames = f;
        paused = p;
        return result;
    }
    static void clear() {
        calls = 0;
        result = 1;
        paused = 1;
    }
};

TEST(WaveloreMixer, SilenceStillCallsTheCallback) {
    Engine e(header("CSMP", 0), noInstruments());
    CallLog::clear();
    wl_setRenderCall(&CallLog::call);
    // Filling the block with 99 first proves that a silent update writes zeros rather than leaving
    // the buffer untouched.
    std::fill(std::begin(e.block), std::end(e.block), int16_t(99));
    e.tick();
    for (int16_t v : e.block) EXPECT_EQ(v, 0);
    EXPECT_EQ(CallLog::calls, 1);
    EXPECT_EQ(CallLog::block, static_cast<void*>(e.block));
    EXPECT_EQ(CallLog::rate, 48000u);
    EXPECT_EQ(CallLog::frames, 200u);
    EXPECT_EQ(CallLog::paused, 0);
    // Returning 0 unregisters it.
    CallLog::result = 0;
    // Three ticks but only one more call: the first tick gets 0 back and unregisters the callback,
    // so the next two do not call it.
    e.tick(3);
    EXPECT_EQ(CallLog::calls, 2);
    wl_setRenderCall(&CallLog::call);
    e.tick();
    EXPECT_EQ(CallLog::calls, 3);
    // A new wl_init unregisters it too.
    Engine f(header("CSMP", 0), noInstruments());
    f.tick();
    EXPECT_EQ(CallLog::calls, 3);
}

TEST(WaveloreMixer, GainsComeFromVolumeAndLevels) {
    const struct {
        uint8_t volume; // the channel volume's high byte
        int8_t left;
        int16_t expected; // sample 100 times the gain
    } cases[] = {{127, 127, 100 * 63}, {128, -128, 100 * 64}, {128, 127, 100 * -64}, {0, 127, 0}};
    for (const auto& c : cases) {
        Engine e(sampleBank({flat(100)}), noInstruments());
        const Bytes fx = effectBlock({{0, steady(true, 0x10000, c.volume)}});
        e.sfx(fx, 1, c.left, 0);
        e.tick();
        EXPECT_EQ(e.block[0], c.expected) << int(c.volume) << " " << int(c.left);
        EXPECT_EQ(e.block[1], 0);
    }
}

TEST(WaveloreMixer, SumsWrapAround) {
    for (int voices : {2, 5}) {
        Engine e(sampleBank({flat(127)}), noInstruments());
        std::vector<PartDef> parts(size_t(voices), PartDef{0, steady(true)});
        const Bytes fx = effectBlock(parts);
        e.sfx(fx, 1, -128, -128); // volume -128, level -128: gain 64
        e.tick();
        // With two voices, 2*127*64 = 16256 fits in an int16. With five voices, 40640 wraps to
        // 40640-65536 = -24896, so the sum is expected to wrap rather than clamp, and the last
        // value of the block (the right side of frame 199) matches.
        const int16_t expected = int16_t(uint16_t(voices * 127 * 64));
        EXPECT_EQ(e.block[0], expected) << voices;
        EXPECT_EQ(e.block[399], expected) << voices;
    }
}

TEST(WaveloreMixer, OneShotEndsAndFirstVoiceClearsTheRest) {
    SampleDef ramp;
    // The ramp holds values 0 to 50, so frame 50 is the last one played. After it the one-shot
    // must give silence and reset its voice's mode and step to 0.
    for (int i = 0; i < 51; ++i) ramp.frames.push_back(int8_t(i));
    Engine e(sampleBank({ramp, flat(1, 400)}), noInstruments());
    // Channel 15 (mixed last) is the one-shot; channel 14 loops a flat sample under it.
    const Bytes shot = effectBlock({{0, steady(false)}});
    Ins under = steady(true);
    const Bytes bed = effectBlock({{1, under}});
    e.sfx(shot, 1, -128, -128);
    // Filling with 0x5555 shows that the frames after the one-shot are written as zero, not left
    // as they were.
    std::fill(std::begin(e.block), std::end(e.block), int16_t(0x5555));
    e.tick();
    EXPECT_EQ(e.block[2 * 50], 50 * 64);
    for (int f = 51; f < 200; ++f) ASSERT_EQ(e.block[2 * f], 0) << f;
    EXPECT_EQ(e.voices[15].mode, 0);
    EXPECT_EQ(e.voices[15].step, 0);
    // Channel 15 stays owned after its voice ended, so a bed goes to channel 14 and a new
    // one-shot to 13: the one-shot is mixed first and the bed adds to it.
    e.sfx(bed, 2, -128, -128);
    e.sfx(shot, 3, -128, -128);
    e.tick();
    EXPECT_EQ(e.channels[14].priority, 2);
    EXPECT_EQ(e.channels[13].priority, 3);
    // At frame 10 the new one-shot on channel 13 gives ramp value 10 and the bed on channel 14
    // gives flat 1, each times 64: 640+64 = 704. Frame 60 is past the 51-frame ramp, leaving only
    // the bed's 64.
    EXPECT_EQ(e.block[2 * 10], 64 * 1 + 64 * 10);
    EXPECT_EQ(e.block[2 * 60], 64 * 1);
}

TEST(WaveloreMixer, LengthZeroPlaysOneFrame) {
    // Sample 0 has no frames. The voice still plays exactly one frame, moving its position to
    // 0x10000 (one frame at step 0x10000), then stops, so output frame 1 is 0.
    Engine e(sampleBank({SampleDef{{}}, flat(5)}), noInstruments());
    const Bytes fx = effectBlock({{0, steady(false)}});
    e.sfx(fx, 1);
    e.tick();
    EXPECT_EQ(e.voices[15].mode, 0);
    EXPECT_EQ(e.voices[15].position, 0x10000u);
    EXPECT_EQ(e.block[0], 5 * -64) << "the first frame is the byte at the sample's start";
    EXPECT_EQ(e.block[2], 0);
}

// A ramp sample (frame i holds i): one tick forward at one frame per frame leaves the voice at
// frame 4 for both loops, then the second tick plays with the step under test.
TEST(WaveloreMixer, LoopsWrapInBothDirections) {
    SampleDef ramp;
    for (int i = 0; i < 8; ++i) ramp.frames.push_back(int8_t(i));
    const struct {
        uint16_t start, end;
        int32_t step;
        int expected[6]; // sample values of the second tick's frames 0..5
    } cases[] = {
        {1, 8, 0x10000, {4, 5, 6, 7, 1, 2}},  {1, 8, 0x30000, {4, 7, 3, 6, 2, 5}},
        {1, 8, -0x10000, {4, 3, 2, 1, 7, 6}}, {1, 8, -0x20000, {4, 2, 7, 5, 3, 1}},
        {4, 8, -0x40000, {4, 4, 4, 4, 4, 4}}, {4, 8, 0x80000, {4, 4, 4, 4, 4, 4}},
    };
    for (const auto& c : cases) {
        Engine e(sampleBank({ramp}), noInstruments());
        Ins p;
        // Tracing the rows: step 0x30000 from frame 4 reads 4 and 7, then 10 wraps back by the
        // loop length 7 to 3, then 6, then 9 wraps to 2, then 5. Step -0x20000 reads 4, 2, then 0
        // falls below start 1 and wraps to 7, then 5, 3, 1. With loop 4 to 8, a move of 4 or 8
        // frames lands back on 4 each time.
        p.volume(128, 0).pitch(0x10000, 0).loop(c.start, c.end).w(1).pitch(c.step, 0).w(1000);
        const Bytes fx = effectBlock({{0, p}});
        e.sfx(fx, 1, -128, 0);
        e.tick(2);
        for (int f = 0; f < 6; ++f) EXPECT_EQ(e.block[2 * f], c.expected[f] * 64) << c.step;
        EXPECT_EQ(e.voices[15].mode, 2);
    }
}

TEST(WaveloreMixer, BadLoopPointsSilenceTheVoice) {
    const struct {
        uint16_t start, end;
        int mode;
    } cases[] = {{0, 8, 2}, {4, 4, 0}, {5, 2, 0}, {0, 0x8000, 0}, {0xFFFF, 4, 0}, {0, 0x7FFF, 2}};
    for (const auto& c : cases) {
        Engine e(sampleBank({flat(3, 40000)}), noInstruments());
        Ins p;
        p.volume(128, 0).pitch(0x7FFF0000, 0).loop(c.start, c.end).w(10);
        const Bytes fx = effectBlock({{0, p}});
        e.sfx(fx, 1);
        e.tick(2);
        EXPECT_EQ(e.voices[15].mode, c.mode) << c.start << "-" << c.end;
    }
}

TEST(WaveloreMixer, PauseKeepsStateAndSilences) {
    Engine e(sampleBank({flat(10)}), noInstruments());
    Ins p;
    // The pitch ramp of 0x100 per tick shows whether ramps run; pause must freeze it along with
    // the voice position.
    p.volume(128, 0).pitch(0x10000, 0x100).loop(0, 8).w(1000);
    const Bytes fx = effectBlock({{0, p}});
    e.sfx(fx, 1, -128, -128);
    e.tick();
    CallLog::clear();
    wl_setRenderCall(&CallLog::call);
    wl_pause();
    EXPECT_EQ(wl_isPaused(), -1);
    const Channel_s before = e.channels[15];
    const Voice_s voiceBefore = e.voices[15];
    e.tick(3);
    for (int16_t v : e.block) ASSERT_EQ(v, 0);
    EXPECT_EQ(CallLog::paused, -1);
    EXPECT_EQ(e.channels[15].pitch, before.pitch);
    EXPECT_EQ(e.voices[15].position, voiceBefore.position);
    wl_resume();
    EXPECT_EQ(wl_isPaused(), 0);
    e.tick();
    EXPECT_EQ(e.channels[15].pitch, before.pitch + 0x100);
    // One tick after resuming adds 0x100 to the pitch and mixes flat 10 at gain 64, giving 640.
    EXPECT_EQ(e.block[0], 640);

    // While paused a song still starts (and stops), but its tracks do not run.
    Trk t;
    t.mood(3).w(100);
    const Bytes song = musicBlock({{1, t}});
    wl_pause();
    e.play(song);
    e.tick();
    EXPECT_EQ(wl_checkMusic(), 1);
    // Position 0 shows that the track has not yet run a single step.
    EXPECT_EQ(e.tracks[0].pos, 0u);
    wl_resume();
    e.tick();
    EXPECT_EQ(wl_getMood(), 3);
    wl_pause();
    wl_stopMusic();
    e.tick();
    EXPECT_EQ(wl_checkMusic(), 0);
    wl_resume();
}

TEST(WaveloreMixer, QueuesHoldThirtyOneRequests) {
    // The good request fits after 30 bad ones but is dropped after 31, since each bad request
    // takes a queue slot even though it never starts.
    for (int before : {30, 31}) {
        Engine e(sampleBank({flat(10)}), noInstruments());
        const Bytes good = effectBlock({{0, steady(true)}});
        Bytes bad = good;
        bad[0] = 'X'; // dropped when started, after taking its queue slot
        for (int i = 0; i < before; ++i) e.sfx(bad, 1);
        e.sfx(good, 1);
        e.tick();
        EXPECT_EQ(e.channels[15].priority, before == 30 ? 1 : 0) << before;
    }
    // Held-back requests start only when dumped.
    Engine e(sampleBank({flat(10)}), noInstruments());
    const Bytes good = effectBlock({{0, steady(true)}});
    // wl_addSFX holds requests until wl_dumpSFX. The null block and the priority 0 request start
    // nothing, so only priorities 4 and 5 take channels 15 and 14.
    wl_addSFXSized(good.data(), good.size(), 4, 1, 1);
    wl_addSFX(good.data(), 5, 1, 1);
    wl_addSFX(nullptr, 6, 1, 1);
    wl_addSFX(good.data(), 0, 1, 1);
    e.tick();
    EXPECT_EQ(e.channels[15].priority, 0);
    wl_dumpSFX();
    e.tick();
    EXPECT_EQ(e.channels[15].priority, 4);
    EXPECT_EQ(e.channels[14].priority, 5);
    EXPECT_EQ(e.channels[13].priority, 0);
    // The stop queue is bounded the same way.
    for (int i = 0; i < 31; ++i) wl_stopSFX(3);
    wl_stopSFX(5);
    e.tick();
    EXPECT_EQ(e.channels[14].priority, 5);
}

TEST(WaveloreMixer, CallsBeforeInitAreIgnored) {
    const Bytes samples = sampleBank({flat(10)});
    const Bytes bad = header("CINX", 0);
    // The CINX header makes wl_initSized fail with -1, and every call that follows must then do
    // nothing.
    ASSERT_EQ(wl_initSized(samples.data(), samples.size(), bad.data(), bad.size()), -1);
    const Bytes fx = effectBlock({{0, steady(true)}});
    CallLog::clear();
    wl_setRenderCall(&CallLog::call);
    wl_playSFX(fx.data(), 1, 1, 1);
    wl_addSFX(fx.data(), 1, 1, 1);
    wl_dumpSFX();
    wl_playMusic(fx.data());
    wl_attenMusic(3);
    wl_stopAll();
    int16_t block[400];
    std::fill(std::begin(block), std::end(block), int16_t(7));
    wl_update(block);
    for (int16_t v : block) EXPECT_EQ(v, 0);
    EXPECT_EQ(CallLog::calls, 0);
    EXPECT_EQ(wl_checkMusic(), 0);
    EXPECT_EQ(wl_getMutex(), -1);
    EXPECT_EQ(wl_giveMutex(), -1);
    wl_pause();
    EXPECT_EQ(wl_isPaused(), -1);
    wl_resume();
    Voice_s* v = nullptr;
    Track_s* t = nullptr;
    wl_getState(&v, nullptr, &t);
    EXPECT_NE(v, nullptr);
    EXPECT_EQ(t[5].note, 0x80) << "state was reset by the failed wl_init";
    // Passing null for every output is accepted.
    wl_getInfo(nullptr, nullptr, nullptr, nullptr, nullptr);
    unsigned info[5] = {};
    wl_getInfo(&info[0], &info[1], &info[2], &info[3], &info[4]);
    EXPECT_EQ(info[0], 16u);
    EXPECT_EQ(info[1], 48000u);
    EXPECT_EQ(info[2], 240u);
    EXPECT_EQ(info[3], 256u);
    EXPECT_EQ(info[4], 32768u);
    // After a successful wl_init the queues start empty.
    Engine e(samples, header("CINS", 0));
    e.tick();
    for (int i = 0; i < 16; ++i) EXPECT_EQ(e.channels[i].priority, 0);
}

} // namespace
