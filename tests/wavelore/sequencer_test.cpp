// The sequencer: waits, loops, calls, notes and priorities, ramps, requests and mood.
#include "blocks.h"

#include <gtest/gtest.h>

using namespace wltest;

namespace {

Bytes noSamples() {
    return header("CSMP", 0);
}
Bytes noInstruments() {
    return header("CINS", 0);
}

// An effect part whose program is the given bytes; it sounds on channel 15.
int ticksUntilFree(Engine& e, const Ins& prog, int limit) {
    const Bytes fx = effectBlock({{0, prog}});
    e.sfx(fx, 5);
    for (int t = 1; t <= limit; ++t) {
        e.tick();
        if (e.channels[15].priority == 0) return t;
    }
    return -1;
}

TEST(WaveloreSequencer, WaitsDecodeSevenBitsPerByte) {
    const struct {
        const char* name;
        std::vector<int> wait;
        int expectedTick; // tick on which the program's END runs
    } cases[] = {
        {"no wait", {}, 1},
        {"0x80 is no wait", {0x80}, 1},
        {"one tick", {0x81}, 2},
        {"two bytes", {0x81, 0x81}, 130},
        {"max one byte", {0xFF}, 128},
    };
    for (const auto& c : cases) {
        Engine e(noSamples(), noInstruments());
        Ins prog;
        for (int b : c.wait) prog.op(uint8_t(b));
        prog.end();
        EXPECT_EQ(ticksUntilFree(e, prog, 300), c.expectedTick) << c.name;
    }
    // 0x81 0x01: a one-tick wait, then opcode 1 (PLAY).
    Engine e(sampleBank({flat(1)}), noInstruments());
    Ins prog;
    prog.raw({0x81, 0x01}).w(50);
    const Bytes fx = effectBlock({{0, prog}});
    e.sfx(fx, 5);
    e.tick();
    EXPECT_EQ(e.voices[15].mode, 0);
    e.tick();
    EXPECT_EQ(e.voices[15].mode, 1);
}

TEST(WaveloreSequencer, RepeatRunsItsBodyCountTimes) {
    const struct {
        int8_t count;
        int expectedTick; // the body is one wait of one tick; END follows the loop
    } cases[] = {{3, 4}, {1, 2}, {0, 2}, {-1, -1}};
    for (const auto& c : cases) {
        Engine e(noSamples(), noInstruments());
        Ins prog;
        prog.repeat(c.count).w(1).next().end();
        EXPECT_EQ(ticksUntilFree(e, prog, 100), c.expectedTick) << int(c.count);
    }
}

TEST(WaveloreSequencer, NestedLoopsAndDepthLimit) {
    Engine e(noSamples(), noInstruments());
    Ins prog;
    prog.repeat(3).repeat(2).w(1).next().next().end();
    EXPECT_EQ(ticksUntilFree(e, prog, 100), 7);

    // A REPEAT at full depth is not pushed; its operand is skipped, not run as an opcode.
    Engine f(noSamples(), noInstruments());
    Ins deep;
    for (int i = 0; i < 17; ++i) deep.repeat(1); // the 17th operand 1 would be PLAY
    deep.w(5);
    const Bytes fx = effectBlock({{0, deep}});
    f.sfx(fx, 5);
    f.tick();
    EXPECT_EQ(f.channels[15].depth, 16u);
    EXPECT_EQ(f.voices[15].mode, 0);
    EXPECT_EQ(f.channels[15].priority, 5);
}

TEST(WaveloreSequencer, ReturnAllUnwindsEveryTrack) {
    Engine e(noSamples(), noInstruments());
    // Tracks 0 and 2 wait inside a call; track 1 is two calls deep when it returns all.
    auto waiter = [](uint8_t marker) {
        Trk t;
        t.call(11).instrument(marker).w(1000); // call(5) + instrument(2) + wait(2) = 9
        while (t.here() < 11) t.nop();
        t.w(100).ret();
        return t;
    };
    Trk t1;
    t1.call(10).instrument(20).w(1000);
    while (t1.here() < 10) t1.nop();
    t1.call(20);
    while (t1.here() < 20) t1.nop();
    t1.w(3).returnAll();
    const Bytes song = musicBlock({{1, waiter(10)}, {1, t1}, {1, waiter(30)}});
    e.play(song);
    e.tick(3);
    EXPECT_EQ(e.tracks[1].depth, 2u);
    EXPECT_EQ(e.tracks[0].depth, 1u);
    e.tick(); // track 1 returns all on the fourth tick
    EXPECT_EQ(e.tracks[1].instrument, 20u);
    EXPECT_EQ(e.tracks[2].instrument, 30u); // higher index: continues the same tick
    EXPECT_EQ(e.tracks[0].instrument, 0u);  // lower index: the next tick
    e.tick();
    EXPECT_EQ(e.tracks[0].instrument, 10u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(e.tracks[i].depth, 0u) << i;
}

TEST(WaveloreSequencer, ReturnNeedsACallFrameOnTop) {
    Engine e(noSamples(), noInstruments());
    Trk t;
    t.repeat(2).ret().instrument(9).w(100);
    const Bytes song = musicBlock({{1, t}});
    e.play(song);
    e.tick();
    EXPECT_EQ(e.tracks[0].depth, 1u);
    EXPECT_EQ(e.tracks[0].instrument, 9u);
}

// Instrument 0 plays a flat sample with a program that holds until released, then waits
// and ends.
Bytes heldInstrument() {
    Ins prog;
    prog.volume(127, 0).loop(0, 8).w(1000);
    const uint32_t release = prog.here();
    prog.volume(64, 0).w(2).end();
    return instrumentBank({{0, prog, release}});
}

TEST(WaveloreSequencer, NoteTakesChannelByPriority) {
    Ins part;
    part.volume(127, 0).pitch(0x10000, 0).loop(0, 8).w(1000);
    const Bytes fx = effectBlock({{0, part}});
    const struct {
        uint8_t trackPriority;
        int8_t effectPriority;
        bool noteSounds;
    } cases[] = {{5, 5, false}, {4, 5, false}, {10, 5, true}};
    for (const auto& c : cases) {
        Engine e(sampleBank({flat(1)}), heldInstrument());
        // Sixteen tracks hold every channel but the last, so the effect goes to channel 15.
        std::vector<TrackDef> tracks;
        for (int i = 0; i < 16; ++i) {
            Trk t;
            if (i == 15)
                t.w(1).note(60).instrument(3).w(100);
            else
                t.w(1000);
            tracks.push_back({int8_t(c.trackPriority), t});
        }
        const Bytes song = musicBlock(tracks);
        e.play(song);
        e.sfx(fx, c.effectPriority);
        e.tick(2);
        EXPECT_EQ(e.tracks[15].instrument, 3u) << "the track continues after the note";
        EXPECT_EQ(e.channels[15].keyed != 0, c.noteSounds);
        EXPECT_EQ(e.tracks[15].note, c.noteSounds ? 60 : 0x80);
        EXPECT_EQ(e.channels[15].priority, c.noteSounds ? int(c.trackPriority) : c.effectPriority);
    }
}

TEST(WaveloreSequencer, ReleaseMovesTheInstrumentToItsReleasePart) {
    Engine e(sampleBank({flat(1)}), heldInstrument());
    Trk t;
    t.note(60).w(5).release().w(100);
    const Bytes song = musicBlock({{1, t}});
    e.play(song);
    e.tick(5);
    EXPECT_EQ(e.voices[0].volume, 127);
    e.tick();
    EXPECT_EQ(e.tracks[0].note, 0x80);
    EXPECT_EQ(e.voices[0].volume, 64);
    e.tick(2);
    EXPECT_EQ(e.channels[0].priority, 0);
    EXPECT_EQ(e.voices[0].mode, 0);
    EXPECT_EQ(wl_checkMusic(), 1);
}

TEST(WaveloreSequencer, ReleaseEmptiesTheInstrumentsLoopStack) {
    // Held in an endless loop; the release part's NEXT must find no loop to return to.
    Ins prog;
    prog.repeat(-1).w(1).next();
    const uint32_t release = prog.here();
    prog.next().end();
    Engine e(sampleBank({flat(1)}), instrumentBank({{0, prog, release}}));
    Trk t;
    t.note(60).w(3).release().w(100);
    const Bytes song = musicBlock({{1, t}});
    e.play(song);
    e.tick(3);
    EXPECT_EQ(e.channels[0].depth, 1u);
    e.tick();
    EXPECT_EQ(e.channels[0].priority, 0);
}

TEST(WaveloreSequencer, RampsAndBendsMoveEveryTick) {
    SampleDef s = flat(1);
    s.rate = 24000u << 16;
    s.root = 0x8000;
    Ins prog;
    prog.volume(10, 0x0180).pitch(0x100, 0x10).loop(0, 8).w(1000);
    Engine e(sampleBank({s}), instrumentBank({{0, prog}}));
    Trk t;
    t.bend(0x1000, -0x20).note(69).w(1000);
    const Bytes song = musicBlock({{1, t}});
    e.play(song);
    e.tick(3);
    const int32_t base = 2 * 0x1b80000;
    EXPECT_EQ(e.channels[0].pitch, 0x100 + 3 * 0x10);
    EXPECT_EQ(e.channels[0].bend, 0x1000 - 3 * 0x20);
    EXPECT_EQ(e.voices[0].step, base + 0x130 + 0xFA0);
    EXPECT_EQ(e.channels[0].volume, 10 * 256 + 3 * 0x180);
    EXPECT_EQ(e.voices[0].volume, 14);

    // An effect part's step is its pitch alone; volume wraps without clamping.
    Ins part;
    part.volume(127, 0x100).pitch(-0x8000, 0).w(1000);
    const Bytes fx = effectBlock({{0, part}});
    e.sfx(fx, 3);
    e.tick(); // volume 0x7F00 + 0x100
    EXPECT_EQ(e.voices[15].step, -0x8000);
    EXPECT_EQ(e.voices[15].volume, -128);
}

TEST(WaveloreSequencer, PanAndAttenuationSetGains) {
    const struct {
        int8_t atten, left, right, gainLeft, gainRight;
    } cases[] = {{127, -128, 127, -127, 126},
                 {127, 127, 127, 126, 126},
                 {64, 127, -64, 63, -32},
                 {-128, -128, 0, -128, 0}};
    for (const auto& c : cases) {
        Engine e(sampleBank({flat(1)}), heldInstrument());
        wl_attenMusic(c.atten);
        Trk t;
        t.note(60).pan(c.left, c.right).w(100);
        const Bytes song = musicBlock({{1, t}});
        e.play(song);
        e.tick();
        EXPECT_EQ(e.tracks[0].gainLeft, c.gainLeft);
        EXPECT_EQ(e.tracks[0].gainRight, c.gainRight);
        EXPECT_EQ(e.voices[0].left, c.gainLeft);
        EXPECT_EQ(e.voices[0].right, c.gainRight);
    }
}

TEST(WaveloreSequencer, AttenuationReachesASoundingNote) {
    Engine e(sampleBank({flat(1)}), heldInstrument());
    Trk t;
    t.note(60).w(100);
    const Bytes song = musicBlock({{1, t}});
    e.play(song);
    e.tick();
    EXPECT_EQ(e.voices[0].left, 126);
    wl_attenMusic(64);
    e.tick();
    EXPECT_EQ(e.tracks[0].atten, 64);
    EXPECT_EQ(e.voices[0].left, 63);
    // Attenuation survives a new song; the levels do not.
    e.play(song);
    e.tick();
    EXPECT_EQ(e.tracks[0].left, 127);
    EXPECT_EQ(e.voices[0].left, 63);
}

TEST(WaveloreSequencer, SongEndsWhenEveryTrackStops) {
    Engine e(noSamples(), noInstruments());
    Trk a, b;
    a.mood(7).w(2).priority(0);
    b.w(2).priority(0);
    const Bytes song = musicBlock({{1, a}, {1, b}});
    wl_playMusic(song.data()); // the unsized form plays well-formed songs alike
    e.tick();
    EXPECT_EQ(wl_checkMusic(), 1);
    EXPECT_EQ(wl_getMood(), 7);
    e.tick();
    EXPECT_EQ(wl_checkMusic(), 1);
    e.tick();
    EXPECT_EQ(wl_checkMusic(), 0);
    EXPECT_EQ(wl_getMood(), 0);
}

TEST(WaveloreSequencer, UndefinedOpcodesStopPrograms) {
    Engine e(sampleBank({flat(1)}), heldInstrument());
    Trk t;
    t.note(60).w(2).op(13);
    Trk other;
    other.w(1000);
    const Bytes song = musicBlock({{1, t}, {1, other}});
    e.play(song);
    e.tick(3);
    EXPECT_EQ(e.tracks[0].priority, 0);
    EXPECT_EQ(e.channels[0].priority, 0);
    EXPECT_EQ(e.channels[0].keyed, 0);
    EXPECT_EQ(e.voices[0].mode, 0);
    EXPECT_EQ(wl_checkMusic(), 1);

    Ins bad;
    bad.play().op(8);
    const Bytes fx = effectBlock({{0, bad}});
    e.sfx(fx, 5);
    e.tick();
    EXPECT_EQ(e.channels[15].priority, 0);
    EXPECT_EQ(e.voices[15].mode, 0);
}

TEST(WaveloreSequencer, EffectsChooseChannelsInThreePasses) {
    Engine e(sampleBank({flat(1)}), heldInstrument());
    // Tracks 0 to 13 run; 0 and 1 hold notes at priority 3; 14 and 15 are free.
    std::vector<TrackDef> tracks;
    for (int i = 0; i < 14; ++i) {
        Trk t;
        if (i < 2) t.note(60);
        t.w(1000);
        tracks.push_back({3, t});
    }
    const Bytes song = musicBlock(tracks);
    e.play(song);
    e.tick();
    Ins part;
    part.w(1000);
    const Bytes fx = effectBlock({{0, part}, {0, part}, {0, part}, {0, part}, {0, part}});
    e.sfx(fx, 4);
    e.tick();
    // Free channels first (15, 14); then, as every other track runs, channels below the
    // effect's priority from the top down.
    for (int i : {15, 14, 13, 12, 11}) EXPECT_EQ(e.channels[i].priority, 4) << i;
    // A second, higher effect takes the first effect's channels on free tracks first, then
    // every other channel, the notes' channels included.
    std::vector<PartDef> many(16, PartDef{0, part});
    const Bytes big = effectBlock(many);
    e.sfx(big, 6);
    e.tick();
    for (int i = 0; i < 16; ++i) EXPECT_EQ(e.channels[i].priority, 6) << i;
    EXPECT_EQ(e.channels[0].keyed, 0);
}

// Pass 2 prefers a lower effect on a stopped track's channel to a free channel whose track
// runs, even when the free channel is scanned first.
TEST(WaveloreSequencer, EffectsPreferChannelsOfStoppedTracks) {
    Engine e(sampleBank({flat(1)}), heldInstrument());
    std::vector<TrackDef> tracks;
    for (int i = 0; i < 16; ++i) tracks.push_back({int8_t(i == 14 ? 0 : 3), Trk().w(1000)});
    const Bytes song = musicBlock(tracks);
    e.play(song);
    Ins part;
    part.w(1000);
    const Bytes fx = effectBlock({{0, part}});
    e.sfx(fx, 2);
    e.tick();
    EXPECT_EQ(e.channels[14].priority, 2);
    e.sfx(fx, 4);
    e.tick();
    EXPECT_EQ(e.channels[14].priority, 4);
    EXPECT_EQ(e.channels[15].priority, 0);
}

TEST(WaveloreSequencer, StopRequests) {
    Ins part;
    part.volume(127, 0).pitch(0x10000, 0).loop(0, 8).w(1000);
    const Bytes fx = effectBlock({{0, part}});
    Engine e(sampleBank({flat(1)}), heldInstrument());
    Trk t;
    t.note(60).w(1000);
    const Bytes song = musicBlock({{1, t}});
    e.play(song);
    e.sfx(fx, 2);
    e.tick();
    wl_stopMusic();
    e.tick();
    EXPECT_EQ(wl_checkMusic(), 0);
    EXPECT_EQ(e.voices[0].mode, 0);
    EXPECT_EQ(e.voices[15].mode, 2) << "effects keep sounding";

    // A stop key never touches notes, only effects with that priority.
    e.play(song);
    e.tick();
    wl_stopSFX(1);
    e.tick();
    EXPECT_EQ(e.voices[0].mode, 2);
    EXPECT_EQ(e.voices[15].mode, 2);
    wl_stopSFX(2);
    e.tick();
    EXPECT_EQ(e.voices[15].mode, 0);

    // Stop-all silences everything, but an effect queued in the same tick still starts.
    e.sfx(fx, 2);
    e.tick();
    wl_stopAll();
    e.sfx(fx, 3);
    e.tick();
    EXPECT_EQ(e.voices[0].mode, 0);
    EXPECT_EQ(e.channels[15].priority, 3);
    EXPECT_EQ(e.channels[14].priority, 0);
}

} // namespace
