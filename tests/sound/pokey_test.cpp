#include "common/ClockRates.h"
#include "sound/Pokey.h"

#include <gtest/gtest.h>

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

TEST(Pokey, StateWithAnImpossibleClockRemainderIsRefused) {
    Pokey pokey;
    std::FILE* file = std::tmpfile();
    ASSERT_TRUE(pokey.saveState(file));
    std::fseek(file, 6 + 28, SEEK_SET);
    std::fputc(0xFF, file);
    std::rewind(file);
    EXPECT_FALSE(pokey.loadState(file));
    std::fclose(file);
}

} // namespace
