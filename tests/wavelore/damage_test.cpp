// Damaged content: no read leaves a sized block, no tick runs without end, and notes the
// banks cannot play are refused.
#include "blocks.h"

#include <gtest/gtest.h>

#include <memory>

using namespace wltest;

namespace {

// A copy in an allocation of exactly its size, so that a sanitizer sees any read past it.
struct Exact {
    // Copies into a new array sized exactly b.size(), so the sized play and init calls get a
    // pointer whose allocation ends exactly where the content ends.
    explicit Exact(const Bytes& b) : size(b.size()), data(new uint8_t[b.size()]) {
        std::memcpy(data.get(), b.data(), b.size());
    }
    size_t size;
    std::unique_ptr<uint8_t[]> data;
};

// Instrument 0 loops a flat sample at volume 127 and then waits 1000 ticks, so any note that is
// accepted stays keyed for the rest of the test.
Bytes heldInstrument() {
    Ins prog;
    prog.volume(127, 0).pitch(0, 0).loop(0, 8).w(1000);
    return instrumentBank({{0, prog}});
}

TEST(WaveloreDamage, TrackProgramsStopAtTheEndOfTheirBlock) {
    const struct {
        const char* name;
        Trk program;
    } cases[] = {
        {"runs off the end", Trk().mood(1)},
        {"operand cut short", Trk().mood(1).op(12).op(1)},
        {"wait at the end", Trk().w(3)},
        {"call out of the block", Trk().op(8).op(0).op(0).op(1).op(0)},
        {"call backwards before the block", Trk().op(8).op(0xF0).op(0xFF).op(0xFF).op(0xFF)},
        {"endless loop without a wait", Trk().repeat(-1).nop().next()},
        {"calls itself without end", Trk().op(8).op(0xFB).op(0xFF).op(0xFF).op(0xFF)},
    };
    // Each case builds a fresh Engine, so a program that misbehaves in one case cannot leak state
    // into the next. After five ticks the damaged song must have stopped by itself, which
    // wl_checkMusic reports as 0.
    for (const auto& c : cases) {
        Engine e(sampleBank({flat(1)}), heldInstrument());
        const Exact song(musicBlock({{1, c.program}}));
        wl_playMusicSized(song.data.get(), song.size);
        e.tick(5);
        EXPECT_EQ(wl_checkMusic(), 0) << c.name;
    }
}

TEST(WaveloreDamage, InstrumentAndEffectProgramsStopAtTheEndOfTheirBlock) {
    const struct {
        const char* name;
        Ins program;
    } cases[] = {
        {"runs off the end", Ins().play()},
        {"operand cut short", Ins().op(4).op(1).op(2)},
        {"endless loop without a wait", Ins().repeat(-1).next()},
        {"loop operand cut short", Ins().op(2).op(0).op(0).op(8)},
    };
    for (const auto& c : cases) {
        Engine e(sampleBank({flat(1)}), heldInstrument());
        const Exact fx(effectBlock({{0, c.program}}));
        // The part is expected on channel 15. A program that stops on damage must free that
        // channel (priority 0) and silence its voice (mode 0) within two ticks.
        wl_playSFXSized(fx.data.get(), fx.size, 4, 1, 1);
        e.tick(2);
        EXPECT_EQ(e.channels[15].priority, 0) << c.name;
        EXPECT_EQ(e.voices[15].mode, 0) << c.name;
    }
    // The same in an instrument, and an instrument whose program lies past its bank.
    Ins bad = Ins().play();
    Bytes bank = instrumentBank({{0, bad}, {0, bad}});
    // Writes 5000 at byte 24 of the bank; the comment above gives this as an instrument whose
    // program lies past the bank's end.
    set32(bank, 8 + 12 + 4, 5000);
    const Exact instruments(bank);
    const Exact samples(sampleBank({flat(1)}));
    ASSERT_EQ(
        wl_initSized(samples.data.get(), samples.size, instruments.data.get(), instruments.size),
        0);
    Trk t;
    // The first note uses instrument 0, whose program runs off its end. The second note switches
    // to instrument 1, whose program lies outside the bank. Channel 0 must therefore stay unowned
    // after both updates.
    t.note(60).w(1).instrument(1).note(61).w(100);
    const Exact song(musicBlock({{1, t}}));
    wl_playMusicSized(song.data.get(), song.size);
    // Holds 200 interleaved stereo frames, the size of one update; the mixer tests confirm this
    // count through the render callback.
    int16_t block[400];
    wl_update(block);
    Channel_s* channels = nullptr;
    wl_getState(nullptr, &channels, nullptr);
    EXPECT_EQ(channels[0].priority, 0);
    wl_update(block);
    EXPECT_EQ(channels[0].priority, 0);
}

TEST(WaveloreDamage, EffectEntriesPastTheBlockAreNotStarted) {
    Engine e(sampleBank({flat(1)}), heldInstrument());
    Bytes fx = effectBlock({{0, Ins().w(100)}, {0, Ins().w(100)}});
    set32(fx, 4, 1000000); // claims far more parts than it holds
    const Exact exact(fx);
    wl_playSFXSized(exact.data.get(), exact.size, 4, 1, 1);
    // Only the parts that really lie inside the block may start, so the two real parts end up on
    // channels 15 and 14.
    e.tick();
    EXPECT_EQ(e.channels[15].priority, 4);
    EXPECT_EQ(e.channels[14].priority, 4);
    int owned = 0;
    for (int i = 0; i < 16; ++i) owned += e.channels[i].priority != 0;
    EXPECT_GE(owned, 2);
    // Unsized, a count beyond the channels still ends: no channel is taken twice.
    Bytes many = effectBlock(std::vector<PartDef>(20, PartDef{0, Ins().w(100)}));
    // The unsized call has no length to check against. The 8000 zero bytes of padding keep reads
    // of the extra entries inside the vector, and all 16 channels must end up at priority 9
    // without the tick hanging.
    set32(many, 4, 0xFFFFFFFF);
    many.resize(many.size() + 8 * 1000, 0);
    wl_playSFX(many.data(), 9, 1, 1);
    e.tick();
    for (int i = 0; i < 16; ++i) EXPECT_EQ(e.channels[i].priority, 9) << i;
}

TEST(WaveloreDamage, SampleReadsPastTheBankAreSilent) {
    // The sample claims 1000 frames but the bank ends after 8 of them.
    Bytes bank = sampleBank({flat(50)});
    set32(bank, 12, 1000);
    const Exact samples(bank);
    const Bytes instruments = heldInstrument();
    ASSERT_EQ(
        wl_initSized(samples.data.get(), samples.size, instruments.data(), instruments.size()), 0);
    // Step 0x10000 reads one sample frame per output frame. At volume 128 and level -128 the gain
    // is 64, so frames 0 to 7 give 50*64 = 3200, and every frame past the bank's end must read as
    // 0.
    const Exact fx(effectBlock({{0, Ins().volume(128, 0).pitch(0x10000, 0).loop(0, 1000).w(9)}}));
    wl_playSFXSized(fx.data.get(), fx.size, 1, -128, -128);
    int16_t block[400];
    wl_update(block);
    for (int f = 0; f < 8; ++f) EXPECT_EQ(block[2 * f], 50 * 64) << f;
    for (int f = 8; f < 200; ++f) ASSERT_EQ(block[2 * f], 0) << f;
}

TEST(WaveloreDamage, NotesOutsideTheBanksAreRefused) {
    const struct {
        const char* name;
        uint8_t instrument;
        uint8_t note;
        bool plays;
    } cases[] = {
        {"good", 0, 127, true},
        {"note above 127", 0, 128, false},
        {"note 255", 0, 255, false},
        {"instrument beyond the bank", 1, 60, false},
    };
    // A refused note leaves channel 0 unkeyed and the track's note at 0x80, but the track still
    // goes on. Its w(100) shows as wait 99 after one tick, the same value as for a note that
    // plays.
    for (const auto& c : cases) {
        Engine e(sampleBank({flat(1)}), heldInstrument());
        Trk t;
        t.instrument(c.instrument).note(c.note).w(100);
        const Bytes song = musicBlock({{1, t}});
        e.play(song);
        e.tick();
        EXPECT_EQ(e.channels[0].keyed != 0, c.plays) << c.name;
        EXPECT_EQ(e.tracks[0].note, c.plays ? c.note : 0x80) << c.name;
        EXPECT_EQ(e.tracks[0].wait, 99u) << c.name;
    }
}

} // namespace
