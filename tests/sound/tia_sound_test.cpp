#include "common/ClockRates.h"
#include "sound/Tia.h"
#include "sound/Waveforms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

template <std::size_t N> std::string bits(const Waveform<N>& w) {
    std::string s;
    for (u8 b : w.out) s += static_cast<char>('0' + b);
    return s;
}

TEST(Waveforms, PolynomialCountersStartAtAllOnes) {
    EXPECT_EQ(bits(mPOLY4), "111100010011010");
    EXPECT_EQ(bits(mPOLY5), "1111100011011101010000100101100");
    int ones = 0;
    for (u8 b : mPOLY9.out) ones += b;
    EXPECT_EQ(ones, 256); // a maximal 9-bit sequence
    for (std::size_t i = 0; i < 31; ++i) EXPECT_EQ(mDIV31.changes[i], i == 0 || i == 18) << i;
}

/// Emulates `frames` NTSC frames of a TIA, rendering 800 host frames after each one.
class TiaRun {
public:
    void emulate(u32 masterClocks) {
        // As the console does: many small steps, so the chip publishes as it goes.
        for (u32 done = 0; done < masterClocks; done += 100)
            tia.clock(std::min(100u, masterClocks - done));
    }
    std::vector<s32> render(unsigned frames, int paused = 0) {
        std::vector<s16> block(2 * frames);
        tia.render(block.data(), 48000, frames, paused);
        std::vector<s32> left;
        for (unsigned i = 0; i < frames; ++i) {
            EXPECT_EQ(block[2 * i], block[2 * i + 1]);
            left.push_back(block[2 * i]);
        }
        return left;
    }
    /// Rising edges per second over `seconds` of emulation and sound.
    double risingEdgesPerSecond(int seconds) {
        int edges = 0;
        s32 last = 0;
        for (int f = 0; f < 60 * seconds; ++f) {
            emulate(mCLOCKS_NTSC.frameClocks);
            for (s32 v : render(800)) {
                if (v > 0 && last == 0) ++edges;
                last = v;
            }
        }
        return static_cast<double>(edges) / seconds;
    }

    Tia tia;
};

TEST(TiaSound, ToneFrequenciesFollowTheDividers) {
    const double audioClock = 7159090 / 228;
    struct Case {
        u8 audc, audf;
        double hz;
    };
    const Case cases[] = {
        {4, 10, audioClock / (2 * 11)}, {4, 0, audioClock / 2},
        {5, 31, audioClock / 64},       {12, 10, audioClock / (2 * 33)},
        {6, 3, audioClock / (31 * 4)},  {14, 1, audioClock / (31 * 6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "AUDC " << int(c.audc) << " AUDF " << int(c.audf));
        TiaRun run;
        run.tia.writeRegister(0x15, c.audc);
        run.tia.writeRegister(0x17, c.audf);
        run.tia.writeRegister(0x19, 15);
        // Point sampling at 48 kHz can merge the narrowest pulses; allow one percent.
        EXPECT_NEAR(run.risingEdgesPerSecond(2), c.hz, c.hz * 0.01 + 1);
    }
}

TEST(TiaSound, VolumeWritesApplyAtTheSampleOfTheirTime) {
    TiaRun run;
    run.tia.writeRegister(0x15, 0); // constant output: AUDV is a level
    run.tia.writeRegister(0x19, 8);
    run.emulate(59701); // 400 samples of 48 kHz at 60 frames of 119402 clocks a second
    run.tia.writeRegister(0x19, 15);
    run.emulate(119402 - 59701);
    const std::vector<s32> left = run.render(500);
    EXPECT_EQ(left[0], 0); // no tick has fallen within the first sample yet
    EXPECT_EQ(left[1], 8 << 9);
    EXPECT_EQ(left[399], 8 << 9);
    EXPECT_EQ(left[400], 15 << 9);
    EXPECT_EQ(left[499], 15 << 9);
}

TEST(TiaSound, PausedRenderingAdvancesButAddsNothing) {
    TiaRun a, b;
    for (TiaRun* run : {&a, &b}) {
        run->tia.writeRegister(0x15, 8);
        run->tia.writeRegister(0x19, 9);
        run->emulate(119402);
    }
    const std::vector<s32> silent = a.render(300, 1);
    EXPECT_EQ(silent, std::vector<s32>(300, 0));
    b.render(300);
    a.emulate(119402);
    b.emulate(119402);
    EXPECT_EQ(a.render(300), b.render(300));
}

TEST(TiaSound, ALoadedStateResumesTheSameSoundAfterTheFirstMarker) {
    TiaRun source;
    source.tia.writeRegister(0x16, 4);
    source.tia.writeRegister(0x18, 7);
    source.tia.writeRegister(0x1A, 11);
    std::FILE* file = std::tmpfile();
    ASSERT_TRUE(source.tia.saveState(file));
    std::rewind(file);
    TiaRun restored;
    ASSERT_TRUE(restored.tia.loadState(file));
    std::fclose(file);
    // Nothing is published yet, so nothing is applied.
    EXPECT_EQ(restored.render(50), std::vector<s32>(50, 0));
    restored.emulate(119402);
    const std::vector<s32> left = restored.render(400);
    int high = 0;
    for (s32 v : left) high += v == 11 << 9;
    EXPECT_GT(high, 150); // a square wave: about half the samples high
    EXPECT_LT(high, 250);
}

} // namespace

namespace {

TEST(TiaSound, ASilentChannelKeepsItsWaveformInStep) {
    // A channel kept at volume 0 and then raised must sound as one that was heard all along:
    // its divider and counters move on while silent exactly as they do while heard.
    for (u8 mode = 0; mode < 16; ++mode) {
        for (u8 frequency : {0, 5, 31}) {
            TiaRun heard, silent;
            for (TiaRun* run : {&heard, &silent}) {
                run->tia.writeRegister(0x15, mode);
                run->tia.writeRegister(0x17, frequency);
                run->tia.writeRegister(0x19, run == &heard ? 15 : 0);
            }
            std::vector<s32> a, b;
            for (int frame = 0; frame < 5; ++frame) {
                for (TiaRun* run : {&heard, &silent}) {
                    run->emulate(70001);
                    if (frame == 3) run->tia.writeRegister(0x19, 15);
                    run->emulate(mCLOCKS_NTSC.frameClocks - 70001);
                    (run == &heard ? a : b) = run->render(800);
                }
            }
            EXPECT_EQ(a, b) << "mode " << int(mode) << ", frequency " << int(frequency);
        }
    }
}

} // namespace

namespace {

// A heard channel's samples in which the divider only counts down go in one go; whatever the
// mode, divider and writes, at a rate above the channels' and one below it, the sound must be
// the one that stepping every sample gives.
TEST(TiaSound, BulkSamplesSoundAsSteppingEverySample) {
    for (unsigned rate : {48000u, 11025u}) {
        for (u8 mode = 0; mode < 16; ++mode) {
            SCOPED_TRACE(testing::Message() << "rate " << rate << ", mode " << int(mode));
            Tia bulk, stepped;
            stepped.setBulkRuns(false);
            u32 seed = mode * 2654435761u + rate;
            const auto next = [&seed](u32 bound) {
                seed = seed * 1664525u + 1013904223u;
                return (seed >> 8) % bound;
            };
            const auto write = [&](u16 reg, u8 value) {
                bulk.writeRegister(reg, value);
                stepped.writeRegister(reg, value);
            };
            write(0x15, mode);
            write(0x16, static_cast<u8>(next(16)));
            write(0x19, 9);
            write(0x1A, 4);
            for (int frame = 0; frame < 12; ++frame) {
                for (u32 done = 0; done < mCLOCKS_NTSC.frameClocks; done += 4000) {
                    switch (next(4)) {
                    case 0: write(0x17, static_cast<u8>(next(32))); break;
                    case 1: write(0x18, static_cast<u8>(next(32))); break;
                    case 2: write(0x19, static_cast<u8>(next(16))); break;
                    default: break;
                    }
                    const u32 step = std::min(4000u, mCLOCKS_NTSC.frameClocks - done);
                    bulk.clock(step);
                    stepped.clock(step);
                }
                const unsigned samples = rate / 60;
                std::vector<s16> a(2 * samples), b(2 * samples);
                bulk.render(a.data(), rate, samples, 0);
                stepped.render(b.data(), rate, samples, 0);
                ASSERT_EQ(a, b) << "frame " << frame;
            }
        }
    }
}

} // namespace
