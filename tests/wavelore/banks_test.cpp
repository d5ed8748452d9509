// Bank acceptance, the rate and note tables, sample look-up and block checks.
#include "blocks.h"

#include <gtest/gtest.h>

using namespace wltest;

extern "C" int wavelore_from_c(void);

namespace {

Bytes emptySamples() {
    return header("CSMP", 0);
}
Bytes emptyInstruments() {
    return header("CINS", 0);
}

struct InitCase {
    const char* name;
    Bytes samples;
    Bytes instruments;
    size_t samplesOffset; // bytes the sample bank is moved past an aligned address
    int expected;
};

Bytes manySamples(uint32_t n) {
    Bytes b = header("CSMP", n);
    b.resize(8 + 16 * n, 0);
    return b;
}

Bytes truncatedTable() {
    Bytes b = header("CSMP", 2);
    b.resize(8 + 16, 0); // room for one entry only
    return b;
}

TEST(WaveloreBanks, InitAcceptsAndRefusesBanks) {
    const InitCase cases[] = {
        {"smallest pair", emptySamples(), emptyInstruments(), 0, 0},
        {"256 samples", manySamples(256), emptyInstruments(), 0, 0},
        {"257 samples", manySamples(257), emptyInstruments(), 0, -1},
        {"samples 2 past alignment", emptySamples(), emptyInstruments(), 2, -1},
        {"sample tag", header("CSMX", 0), emptyInstruments(), 0, -1},
        {"instrument tag", emptySamples(), header("CMUS", 0), 0, -1},
        {"sample table past the bank", truncatedTable(), emptyInstruments(), 0, -1},
        {"instrument table past the bank", emptySamples(), header("CINS", 1), 0, -1},
        {"bank shorter than its header", Bytes{'C', 'S', 'M', 'P'}, emptyInstruments(), 0, -1},
    };
    for (const InitCase& c : cases) {
        alignas(4) uint8_t storage[8192] = {};
        std::memcpy(storage + c.samplesOffset, c.samples.data(), c.samples.size());
        const int r = wl_initSized(storage + c.samplesOffset, c.samples.size(),
                                   c.instruments.data(), c.instruments.size());
        EXPECT_EQ(r, c.expected) << c.name;
        EXPECT_EQ(wl_checkMusic(), 0) << c.name;
    }
    // The unsized form applies the same checks that need no size.
    Bytes samples = emptySamples(), instruments = emptyInstruments();
    EXPECT_EQ(wl_init(samples.data(), instruments.data()), 0);
    EXPECT_EQ(wl_init(samples.data() + 1, instruments.data()), -1);
}

// A sample recorded at 24000 Hz whose root is 0.5 Hz has a rate factor of exactly 2, so a
// note's step is twice its note-table frequency.
TEST(WaveloreBanks, NoteStepComesFromRateAndNoteTables) {
    const struct {
        uint8_t note;
        uint32_t frequency; // 16.16 Hz
    } notes[] = {{0, 0x82d01}, {60, 0x105a025}, {69, 0x1b80000}, {127, 0x30ffda9c}};
    for (const auto& n : notes) {
        SampleDef s = flat(1);
        s.rate = 24000u << 16;
        s.root = 0x8000;
        Ins prog;
        prog.w(100);
        Engine e(sampleBank({s}), instrumentBank({{0, prog}}));
        Trk t;
        t.note(n.note).w(100);
        const Bytes song = musicBlock({{1, t}});
        e.play(song);
        e.tick();
        EXPECT_EQ(uint32_t(e.channels[0].baseStep), n.frequency * 2) << int(n.note);
        EXPECT_EQ(uint32_t(e.voices[0].step), n.frequency * 2) << int(n.note);
    }
}

TEST(WaveloreBanks, ZeroRootAndMissingSampleGiveNoStep) {
    SampleDef zeroRoot = flat(1);
    zeroRoot.root = 0;
    Ins prog;
    prog.play().w(100);
    // Instrument 0 plays the sample with no root; instrument 1 a sample the bank lacks.
    Engine e(sampleBank({zeroRoot}), instrumentBank({{0, prog}, {7, prog}}));
    Trk t;
    t.note(69).w(1).instrument(1).note(69).w(100);
    const Bytes song = musicBlock({{1, t}});
    e.play(song);
    e.tick();
    EXPECT_EQ(e.channels[0].baseStep, 0);
    e.tick();
    EXPECT_EQ(e.channels[0].baseStep, 0);
    EXPECT_EQ(e.voices[0].length, 0);
}

TEST(WaveloreBanks, MissingSamplePlaysSilenceAndEndsAfterOneFrame) {
    Ins prog;
    prog.volume(127, 0).pitch(0x10000, 0).play().w(100);
    Engine e(sampleBank({flat(100)}), emptyInstruments());
    const Bytes fx = effectBlock({{1, prog}}); // index 1 equals the sample count
    e.sfx(fx, 5);
    e.tick();
    EXPECT_EQ(e.voices[15].mode, 0);
    EXPECT_EQ(e.voices[15].position, 0x10000u);
    for (int16_t v : e.block) EXPECT_EQ(v, 0);
}

TEST(WaveloreBanks, MusicAndEffectTagsAreChecked) {
    Ins prog;
    prog.play().w(100);
    Engine e(sampleBank({flat(1)}), emptyInstruments());
    Trk t;
    t.w(10);
    Bytes song = musicBlock({{1, t}});
    song[3] = 'X';
    e.play(song);
    e.tick();
    EXPECT_EQ(wl_checkMusic(), 0);
    Bytes fx = effectBlock({{0, prog}});
    fx[0] = 'X';
    e.sfx(fx, 5);
    e.tick();
    for (int i = 0; i < 16; ++i) EXPECT_EQ(e.channels[i].priority, 0);
    // A well-tagged song that its block cannot hold is refused too.
    song[3] = 'S';
    wl_playMusicSized(song.data(), 12);
    e.tick();
    EXPECT_EQ(wl_checkMusic(), 0);
}

TEST(WaveloreBanks, TrackHeadsGivePrioritiesAndOnlySixteenTracksRun) {
    Engine e(emptySamples(), emptyInstruments());
    std::vector<TrackDef> tracks;
    for (int i = 0; i < 20; ++i) {
        Trk t;
        t.mood(uint32_t(100 + i)).w(1000);
        tracks.push_back({int8_t(i == 3 ? 0 : i == 4 ? -112 : 1), t});
    }
    const Bytes song = musicBlock(tracks);
    e.play(song);
    e.tick();
    EXPECT_EQ(wl_checkMusic(), 1);
    EXPECT_EQ(wl_getMood(), 115); // the last track to run is track 15
    EXPECT_EQ(e.tracks[3].priority, 0);
    EXPECT_EQ(e.tracks[3].pos, 0u);
    EXPECT_EQ(e.tracks[4].priority, -112);
    EXPECT_GT(e.tracks[4].pos, 0u);
}

TEST(WaveloreBanks, HeaderServesCPrograms) {
    Engine e(header("CSMP", 0), header("CINS", 0));
    EXPECT_EQ(wavelore_from_c(), 18);
}

} // namespace
