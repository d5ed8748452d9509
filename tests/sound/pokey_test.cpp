#include "common/ClockRates.h"
#include "sound/Pokey.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

constexpr double mCHIP_HZ = 7159090 / 4;

/// Emulates NTSC frames of a POKEY and renders 800 host frames after each one.
struct PokeyRun {

    void emulate(u32 masterClocks) {
        for (u32 done = 0; done < masterClocks; done += 100)
            pokey.clock(std::min(100u, masterClocks - done));
    }
    std::vector<s32> frame(int paused = 0) {
        emulate(mCLOCKS_NTSC.frameClocks);
        std::vector<s16> block(1600);
        pokey.render(block.data(), 48000, 800, paused);
        std::vector<s32> left;
        for (int i = 0; i < 800; ++i) left.push_back(block[2 * i]);
        return left;
    }
    double risingEdgesPerSecond() {
        int edges = 0;
        s32 last = 0;
        for (int f = 0; f < 60; ++f)
            for (s32 v : frame()) {
                if (v > last) ++edges;
                last = v;
            }
        return edges;
    }

    Pokey pokey;
};

TEST(Pokey, PureTonesFollowTheDividerAndTheBaseClock) {
    struct Case {
        u8 audctl, audf;
        double hz;
    };
    const Case cases[] = {
        {0x00, 20, mCHIP_HZ / (2 * 28 * 21)},
        {0x00, 3, mCHIP_HZ / (2 * 28 * 4)},
        {0x01, 9, mCHIP_HZ / (2 * 114 * 10)}, // 15 kHz base
        {0x20, 200, mCHIP_HZ / (2 * 203)},    // channel 3 at the full chip rate
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "AUDCTL " << int(c.audctl) << " AUDF " << int(c.audf));
        PokeyRun run;
        run.pokey.writeRegister(0x08, c.audctl);
        run.pokey.writeRegister(0x04, c.audf); // channel 3
        run.pokey.writeRegister(0x05, 0xAF);   // pure tone, volume 15
        EXPECT_NEAR(run.risingEdgesPerSecond(), c.hz, c.hz * 0.01 + 1);
    }
}

TEST(Pokey, FirstTwoChannelsSoundInvertedWithoutTheirFilter) {
    // Channels 1 and 3 play the same tone: 1 hears the inverted bit, so together they are a level.
    PokeyRun run;
    for (u16 reg : {0x00, 0x04}) run.pokey.writeRegister(reg, 5);
    for (u16 reg : {0x01, 0x05}) run.pokey.writeRegister(reg, 0xA6);
    run.frame();
    for (s32 v : run.frame()) ASSERT_EQ(v, 6 << 8);
}

TEST(Pokey, VolumeOnlyIgnoresTheWaveform) {
    PokeyRun run;
    run.pokey.writeRegister(0x07, 0x19); // channel 4: volume only, 9
    run.frame();
    for (s32 v : run.frame()) ASSERT_EQ(v, 9 << 8);
}

TEST(Pokey, RandomRunsOnlyWhileSkctlEnablesIt) {
    PokeyRun run;
    run.emulate(1000);
    EXPECT_EQ(run.pokey.readRegister(0x0A, 0), 0xFF);
    run.pokey.writeRegister(0x0F, 0x03);
    std::vector<u8> seen;
    for (int i = 0; i < 8; ++i) {
        run.emulate(4 * (i + 1));
        seen.push_back(run.pokey.readRegister(0x0A, 0));
    }
    EXPECT_NE(std::count(seen.begin(), seen.end(), 0xFF), 8);
    run.pokey.writeRegister(0x0F, 0x02);
    run.emulate(4);
    EXPECT_EQ(run.pokey.readRegister(0x0A, 0), 0xFF);
    EXPECT_EQ(run.pokey.readRegister(0x09, 0x5A), 0x5A); // other addresses read the bus
}

TEST(Pokey, HaltedChipStopsSlowDividersUntilRestarted) {
    PokeyRun run;
    run.pokey.writeRegister(0x04, 2);
    run.pokey.writeRegister(0x05, 0xAF);
    run.frame();
    run.pokey.writeRegister(0x0F, 0x00); // halt
    run.frame();
    const std::vector<s32> halted = run.frame();
    EXPECT_EQ(std::count(halted.begin(), halted.end(), halted[0]), 800);
    run.pokey.writeRegister(0x0F, 0x03);
    run.frame();
    const std::vector<s32> running = run.frame();
    EXPECT_NE(std::count(running.begin(), running.end(), running[0]), 800);
}

TEST(Pokey, PausedRenderingAdvancesAndStateResumesTheSound) {
    PokeyRun a, b;
    for (PokeyRun* run : {&a, &b}) {
        run->pokey.writeRegister(0x08, 0x00);
        run->pokey.writeRegister(0x02, 7);
        run->pokey.writeRegister(0x03, 0xA8);
    }
    EXPECT_EQ(a.frame(1), std::vector<s32>(800, 0));
    b.frame();
    EXPECT_EQ(a.frame(), b.frame());

    std::FILE* file = std::tmpfile();
    ASSERT_TRUE(a.pokey.saveState(file));
    std::rewind(file);
    PokeyRun restored;
    ASSERT_TRUE(restored.pokey.loadState(file));
    std::fclose(file);
    restored.frame();
    const std::vector<s32> sound = restored.frame();
    EXPECT_NE(std::count(sound.begin(), sound.end(), 0), 800);
    EXPECT_NE(std::count(sound.begin(), sound.end(), 8 << 8), 800);
}

/// A small deterministic generator for register traffic.
struct Lcg {
    u32 state;
    u32 next(u32 bound) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % bound;
    }
};

/// The same traffic into a chip that skips quiet ticks and one that runs every tick.
struct SkipPair {
    SkipPair() { exact.pokey.setQuietSkipping(false); }
    void write(u16 reg, u8 value) {
        skipping.pokey.writeRegister(reg, value);
        exact.pokey.writeRegister(reg, value);
    }
    void emulate(u32 masterClocks) {
        skipping.emulate(masterClocks);
        exact.emulate(masterClocks);
    }
    /// Renders host frames from both chips and compares them.
    void expectSameSound(unsigned frames) {
        std::vector<s16> a(2 * frames), b(2 * frames);
        skipping.pokey.render(a.data(), 48000, frames, 0);
        exact.pokey.render(b.data(), 48000, frames, 0);
        EXPECT_EQ(a, b);
    }
    PokeyRun skipping, exact;
};

// Synthesis skips ticks in which no divider reloads, and runs silent channels through their
// reloads in one go; whatever the register traffic, the sound must be the one that ticking
// every tick gives.
TEST(Pokey, SkippingQuietTicksChangesNoOutput) {
    struct Content {
        const char* name;
        std::vector<u8> audctls; ///< AUDCTL values written now and then
        u32 minAudf;             ///< long dividers stress the skipping
        u32 writeGap;            ///< clocks between writes
        u32 silentIn16 = 0;      ///< share of control writes (out of 16) that silence a channel
    };
    const Content contents[] = {
        {"slow base, long dividers", {0x00}, 0x80, 3000},
        {"15 kHz base", {0x01}, 0xC0, 2000},
        {"joined pairs", {0x18, 0x19, 0x58, 0x38}, 0x40, 2500},
        {"high-pass filters on and off", {0x06, 0x00, 0x04, 0x03, 0x07}, 0x60, 1500},
        {"frequent writes of everything", {0x00, 0x01, 0x06, 0x18, 0x5F, 0x80}, 0x00, 300},
        // Silent channels with short dividers reload many times within one long skip.
        {"silent channels, rare writes", {0x00, 0x01, 0x80, 0x60, 0x21}, 0x00, 20000, 12},
        {"silent channels beside filters and pairs",
         {0x04, 0x02, 0x10, 0x08, 0x06, 0xE1},
         0x00,
         7000,
         12},
    };
    for (const Content& c : contents) {
        SCOPED_TRACE(c.name);
        Pokey skipping, exact;
        exact.setQuietSkipping(false);
        Lcg rng{12345};
        const auto write = [&](u16 reg, u8 value) {
            skipping.writeRegister(reg, value);
            exact.writeRegister(reg, value);
        };
        for (int ch = 0; ch < 4; ++ch) {
            write(static_cast<u16>(2 * ch), static_cast<u8>(c.minAudf + rng.next(256 - c.minAudf)));
            write(static_cast<u16>(2 * ch + 1), static_cast<u8>(0xA0 | rng.next(16)));
        }
        for (int frame = 0; frame < 40; ++frame) {
            for (u32 done = 0; done < mCLOCKS_NTSC.frameClocks; done += c.writeGap) {
                const u32 reg = rng.next(12);
                if (reg < 4) { // AUDC: any waveform, volume or volume-only
                    const u8 audc = static_cast<u8>(rng.next(256));
                    const bool silent = c.silentIn16 != 0 && rng.next(16) < c.silentIn16;
                    write(static_cast<u16>(2 * reg + 1), silent ? audc & 0xF0 : audc);
                } else if (reg < 6) {
                    write(static_cast<u16>(2 * rng.next(4)),
                          static_cast<u8>(c.minAudf + rng.next(256 - c.minAudf)));
                } else if (reg < 8) {
                    write(0x08, c.audctls[rng.next(static_cast<u32>(c.audctls.size()))]);
                } else if (reg == 8) {
                    write(0x0F, static_cast<u8>(rng.next(4)));
                } else { // volume changes alone
                    const u16 audc = static_cast<u16>(2 * rng.next(4) + 1);
                    write(audc,
                          static_cast<u8>((skipping.getRegister(audc) & 0xF0) | rng.next(16)));
                }
                const u32 step = std::min(c.writeGap, mCLOCKS_NTSC.frameClocks - done);
                skipping.clock(step);
                exact.clock(step);
            }
            std::vector<s16> a(1600), b(1600);
            skipping.render(a.data(), 48000, 800, 0);
            exact.render(b.data(), 48000, 800, 0);
            ASSERT_EQ(a, b) << "frame " << frame;
        }
    }
}

// A silent channel runs through its reloads in one go; a filter switched on right after reads
// whether the last of them fell on the latest tick. Writes land on the sound side at the
// start of a host frame, so moving the write on by host frames tries every phase against the
// silent channel's period; each must sound as ticking every tick does.
TEST(Pokey, FilterSwitchedOnReadsTheSilentChannelsLastReload) {
    for (u32 frames = 0; frames < 120; ++frames) {
        SCOPED_TRACE(frames);
        const u32 at = 20000 + frames * mCLOCKS_NTSC.pacedHz / 48000; // clocks
        SkipPair pair;
        pair.write(0x08, 0x20); // channel 3 at the full chip rate
        pair.write(0x04, 40);   // channel 3: a reload every 44 ticks, silent
        pair.write(0x05, 0xA0);
        pair.write(0x00, 0xFF); // channel 1: a long pure tone, heard
        pair.write(0x01, 0xAF);
        pair.emulate(at);
        pair.write(0x08, 0x24); // channel 1's filter, clocked by channel 3
        pair.emulate(mCLOCKS_NTSC.frameClocks - at);
        pair.expectSameSound(800);
    }
}

// A silent channel is left behind while nothing changes and catches up when an event comes;
// a synthesis state saved meanwhile must hold it where ticking every tick leaves it, so that a
// chip restored from it sounds the same once the channel is heard.
TEST(Pokey, ASavedStateHoldsTheSilentChannelWhereTickingLeavesIt) {
    const struct {
        u8 flags; ///< the silent channel's waveform
        u16 channel;
    } mCASES[] = {{0xA0, 2}, {0x20, 2}, {0x00, 2}, {0x40, 1}, {0xC0, 1}, {0x20, 1}};
    for (const auto& c : mCASES) {
        SCOPED_TRACE(testing::Message()
                     << "waveform " << int(c.flags) << " on channel " << c.channel + 1);
        SkipPair pair;
        PokeyRun restored;
        const auto write = [&](u16 reg, u8 value) {
            pair.write(reg, value);
            restored.pokey.writeRegister(reg, value);
        };
        const auto frame = [&]() {
            pair.emulate(mCLOCKS_NTSC.frameClocks);
            restored.emulate(mCLOCKS_NTSC.frameClocks);
            std::vector<s16> sound(1600);
            restored.pokey.render(sound.data(), 48000, 800, 0);
            return sound;
        };
        write(0x00, 0x30); // channel 1 heard, so that ticks run in full now and then
        write(0x01, 0xA8);
        write(static_cast<u16>(2 * c.channel), 5);
        write(static_cast<u16>(2 * c.channel + 1), c.flags);
        for (int i = 0; i < 3; ++i) {
            frame();
            pair.expectSameSound(800);
        }
        std::vector<u8> record(pair.skipping.pokey.synthesisSize());
        RecordWriter w(record.data(), record.size());
        pair.skipping.pokey.saveSynthesis(w);
        ASSERT_TRUE(w.complete());
        RecordReader r(record.data(), record.size());
        ASSERT_TRUE(restored.pokey.loadSynthesis(r));
        write(static_cast<u16>(2 * c.channel + 1), static_cast<u8>(c.flags | 0x0F));
        const std::vector<s16> heard = frame();
        std::vector<s16> exact(1600), skipping(1600);
        pair.exact.pokey.render(exact.data(), 48000, 800, 0);
        pair.skipping.pokey.render(skipping.data(), 48000, 800, 0);
        EXPECT_EQ(skipping, exact);
        EXPECT_EQ(heard, exact);
    }
}

// A silent channel runs through its reloads in one go and must come out of them where ticking
// every tick leaves it: counter, tone phase (the poly5-gated tone toggles only at some reloads)
// and output, for every waveform, with periods that poly5's 31 steps divide or not, on a
// channel that hears the counters late (1) and one that hears them nearly at once (3).
TEST(Pokey, SilentChannelComesOutOfALongSkipInPlace) {
    struct Divider {
        bool fast, base15k;
        u8 audf;
    };
    const Divider dividers[] = {
        {true, false, 0},   // a reload every 4 ticks
        {true, false, 27},  // every 31 ticks
        {false, false, 30}, // every 28 x 31 ticks
        {false, true, 6},   // 15 kHz base
    };
    for (const u16 channel : {0, 2})
        for (const Divider& d : dividers)
            for (int waveform = 0; waveform < 8; ++waveform)
                for (const u32 span : {30011u, 61237u}) {
                    const u8 flags = static_cast<u8>(waveform << 5);
                    const u8 fastBit = channel == 0 ? 0x40 : 0x20;
                    const u8 audctl = static_cast<u8>((d.fast ? fastBit : 0) | (d.base15k ? 1 : 0));
                    SCOPED_TRACE(testing::Message() << "channel " << channel + 1 << " AUDCTL "
                                                    << int(audctl) << " AUDF " << int(d.audf)
                                                    << " flags " << int(flags) << " span " << span);
                    SkipPair pair;
                    pair.write(0x0F, 0x03);
                    pair.write(0x08, audctl);
                    pair.write(static_cast<u16>(2 * channel), d.audf);
                    pair.write(static_cast<u16>(2 * channel + 1), flags); // silent
                    pair.emulate(span);
                    pair.write(static_cast<u16>(2 * channel + 1),
                               static_cast<u8>(flags | 0x0F)); // heard
                    pair.emulate(2 * mCLOCKS_NTSC.frameClocks - span);
                    pair.expectSameSound(1600);
                }
}

// The cartridge: long dividers, and channel 1's volume flipped once per frame in
// volume-only mode. Each flip is heard one frame after the last, however long the dividers.
TEST(Pokey, VolumeChangeIsHeardAtOnce) {
    PokeyRun run;
    run.pokey.writeRegister(0x08, 0x01); // 15 kHz base
    for (u16 ch = 0; ch < 4; ++ch) {
        run.pokey.writeRegister(static_cast<u16>(2 * ch), 0xFF);
        run.pokey.writeRegister(static_cast<u16>(2 * ch + 1), 0xA0);
    }
    std::vector<s32> left;
    for (int f = 0; f < 30; ++f) {
        run.pokey.writeRegister(0x01, f & 1 ? 0x1F : 0x10);
        for (s32 v : run.frame()) left.push_back(v);
    }
    std::vector<std::size_t> flips;
    for (std::size_t i = 1; i < left.size(); ++i)
        if (left[i] != left[i - 1]) flips.push_back(i);
    ASSERT_GE(flips.size(), 20u);
    for (std::size_t i = 1; i < flips.size(); ++i)
        EXPECT_NEAR(static_cast<double>(flips[i] - flips[i - 1]), 800, 1) << "flip " << i;
}

// RANDOM is brought up to date only when read, and the owed ticks are reduced by the
// generator's period: reading after a whole number of periods more gives the same values.
TEST(Pokey, RandomAfterWholePeriodsMatchesTheShortRun) {
    for (const u8 audctl : {0x00, 0x80}) { // 17-bit, then 9-bit generator
        const u32 period = audctl ? 511 : 131071;
        SCOPED_TRACE(period);
        Pokey shortRun, longRun;
        for (Pokey* p : {&shortRun, &longRun}) {
            p->writeRegister(0x0F, 0x03);
            p->writeRegister(0x08, audctl);
        }
        std::vector<u8> a, b;
        for (u32 ticks : {1u, 5u, 130u, 3u}) {
            shortRun.clock(4 * ticks);
            longRun.clock(4 * ticks);
            for (u32 n = 0; n < 7; ++n) longRun.clock(4 * period); // seven periods more
            a.push_back(shortRun.readRegister(0x0A, 0));
            b.push_back(longRun.readRegister(0x0A, 0));
        }
        EXPECT_EQ(a, b);
        EXPECT_NE(std::count(a.begin(), a.end(), a[0]), 4); // and it does change
    }
}

// The catch-up jumps over the owed ticks in one go; RANDOM must read as if the generator had
// been stepped tick by tick, across writes that switch its width or hold and release it.
TEST(Pokey, RandomCatchUpMatchesSteppingTickByTick) {
    struct Reference {
        u32 poly17 = Pokey::mPOLY17_SEED, poly9 = Pokey::mPOLY9_SEED;
        u8 audctl = 0, skctl = 0, random = 0xFF;
        static u32 step(u32 r, int bits, int tap) {
            return (r | (((r >> tap) ^ r) & 1) << bits) >> 1;
        }
        void tick() {
            if ((skctl & 3) != 3) {
                poly17 = Pokey::mPOLY17_SEED;
                poly9 = Pokey::mPOLY9_SEED;
                random = 0xFF;
            } else if (audctl & 0x80) {
                poly9 = step(poly9, 9, 4);
                random = static_cast<u8>(poly9 >> 1);
            } else {
                poly17 = step(poly17, 17, 12);
                random = static_cast<u8>(poly17 >> 9);
            }
        }
        void write(u8 reg, u8 value) {
            if (reg == 0x08) audctl = value;
            if (reg != 0x0F) return;
            skctl = value;
            if ((value & 3) == 0) {
                poly17 = Pokey::mPOLY17_SEED;
                poly9 = Pokey::mPOLY9_SEED;
                random = 0xFF;
            }
        }
    };
    struct Step {
        u32 ticks;
        u8 reg, value; ///< a write after the ticks (register 0x0A: a read only)
    };
    const Step steps[] = {
        {10, 0x0F, 0x03},    {1, 0x0A, 0},      {300000, 0x08, 0x80}, {777, 0x0A, 0},
        {1000, 0x08, 0x00},  {131071, 0x0A, 0}, {131070, 0x00, 0x44}, {5, 0x0A, 0},
        {99999, 0x0F, 0x01}, {12, 0x0F, 0x03},  {40000, 0x08, 0x80},  {511, 0x0A, 0},
        {65536, 0x0F, 0x00}, {3, 0x0F, 0x03},   {2, 0x0A, 0},         {123456, 0x08, 0x00},
    };
    Pokey pokey;
    Reference ref;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.ticks);
        pokey.clock(4 * s.ticks);
        for (u32 t = 0; t < s.ticks; ++t) ref.tick();
        if (s.reg != 0x0A) {
            pokey.writeRegister(s.reg, s.value);
            ref.write(s.reg, s.value);
        }
        EXPECT_EQ(pokey.readRegister(0x0A, 0), ref.random);
    }
}

// Loaded values that no running chip can hold are refused, the chip left as it was.
TEST(Pokey, StateWithImpossibleValuesIsRefused) {
    struct Case {
        const char* what;
        long offset; ///< within the record
        std::vector<u8> bytes;
    };
    const Case cases[] = {
        {"clock remainder of 4 or more", 28, {0xFF}},
        {"17-bit generator wider than 17 bits", 20, {0xFF, 0xFF, 0x02, 0x00}},
        {"17-bit generator at zero", 20, {0, 0, 0, 0}},
        {"9-bit generator wider than 9 bits", 24, {0x00, 0x02, 0x00, 0x00}},
        {"9-bit generator at zero", 24, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pokey pokey;
        pokey.writeRegister(0x01, 0x42);
        std::FILE* file = std::tmpfile();
        ASSERT_TRUE(pokey.saveState(file));
        std::fseek(file, 6 + c.offset, SEEK_SET); // after the tag "POKEY" and its NUL
        std::fwrite(c.bytes.data(), 1, c.bytes.size(), file);
        std::rewind(file);
        Pokey target;
        EXPECT_FALSE(target.loadState(file));
        EXPECT_EQ(target.getRegister(0x01), 0);
        std::fclose(file);
    }
}

} // namespace
