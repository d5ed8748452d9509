// The console's sound as the sound output reaches it: the one render registration, each
// console's own clock record, and frames, cartridges and regions changing while the sound
// output's own thread renders.
#include "common/ClockRates.h"
#include "core/Console.h"
#include "hostmix/hostmix.h"
#include "media/ImageLoader.h"
#include "sound/SoundHost.h"
#include "tests/cart/CartImages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

constexpr u16 mAUDC0 = 0x15;
constexpr u16 mAUDV0 = 0x19;

/// Sets the TIA's channel 0 to a steady level and publishes it to the sound side.
void holdTiaLevel(Console& console) {
    console.getTia().writeRegister(mAUDC0, 0); // mode 0: the output stays high
    console.getTia().writeRegister(mAUDV0, 15);
    console.getTia().clock(console.getClockRates().frameClocks);
}

/// Non-zero samples in a few blocks rendered through the registered callback.
int heardSamples() {
    int heard = 0;
    for (int block = 0; block < 4; ++block) {
        s16 samples[400] = {};
        Console::renderAudio(samples, 48000, 200, 0);
        for (s16 v : samples) heard += v != 0;
    }
    return heard;
}

TEST(ConsoleSound, ReplacingAConsoleLeavesTheNewOneHeard) {
    auto console = std::make_unique<Console>();
    holdTiaLevel(*console);
    EXPECT_GT(heardSamples(), 0);
    console = std::make_unique<Console>(); // the old one goes after the new one exists
    holdTiaLevel(*console);
    EXPECT_GT(heardSamples(), 0);
    console.reset();
    EXPECT_EQ(heardSamples(), 0);
}

// A second console neither resets the first one's rates nor follows its region.
TEST(ConsoleSound, EachConsoleKeepsItsOwnClockRates) {
    Console pal;
    pal.setRegion(1);
    Console ntsc;
    EXPECT_EQ(pal.getClockRates().masterHz, mCLOCKS_PAL.masterHz);
    EXPECT_EQ(ntsc.getClockRates().masterHz, mCLOCKS_NTSC.masterHz);

    // The PAL console's TIA plays a pure tone at the PAL rate: an edge every 32 audio clocks
    // of masterHz / 228 each, 972 a second against the NTSC rate's 981.
    pal.getTia().writeRegister(mAUDC0, 4);
    pal.getTia().writeRegister(0x17, 31);
    pal.getTia().writeRegister(mAUDV0, 15);
    pal.getTia().clock(pal.getClockRates().frameClocks);
    std::vector<s16> left;
    for (int block = 0; block < 240; ++block) {
        s16 samples[400] = {};
        pal.getTia().render(samples, 48000, 200, 0);
        for (int i = 0; i < 400; i += 2) left.push_back(samples[i]);
    }
    int edges = 0;
    for (std::size_t i = 1; i < left.size(); ++i) edges += left[i] != left[i - 1];
    const double seconds = static_cast<double>(left.size()) / 48000;
    const double expected = (mCLOCKS_PAL.masterHz / 228.0) / 32 * seconds;
    EXPECT_NEAR(edges, expected, 3);
}

/// Blocks of 200 samples rendered from the TIA alone until channel 0 is heard (at most 16).
int blocksUntilHeard(Tia& tia) {
    for (int block = 0; block < 16; ++block) {
        s16 samples[400] = {};
        tia.render(samples, 48000, 200, 0);
        for (s16 v : samples)
            if (v != 0) return block;
    }
    return 16;
}

// Live play hands a frame's writes over when the frame ends, and keeps synthesis within a
// frame and an eighth of emulation: three silent frames, a write, then a few more lines.
TEST(ConsoleSound, AHandOverMakesTheFramesWritesHeardSooner) {
    struct Case {
        u32 linesAfter;
        bool handOver;
        int firstBlock, lastBlock; // where the write is first heard (16: not in 16 blocks)
    };
    // Published only every quarter frame, a write in the last quarter waits for the next
    // frame, and synthesis may lag two frames; handed over, neither.
    const Case cases[] = {
        {132, false, 5, 8},
        {132, true, 0, 3},
        {10, false, 16, 16},
        {10, true, 0, 5},
    };
    for (const Case& c : cases) {
        Console console;
        Tia& tia = console.getTia();
        tia.writeRegister(mAUDC0, 0); // mode 0: the output stays high
        const auto runLines = [&](u32 lines) {
            for (u32 i = 0; i < lines; ++i) tia.clock(454);
        };
        runLines(3 * 263);
        tia.writeRegister(mAUDV0, 15);
        runLines(c.linesAfter);
        if (c.handOver) console.handOverSound();
        const int heard = blocksUntilHeard(tia);
        EXPECT_GE(heard, c.firstBlock) << c.linesAfter << " lines, hand-over " << c.handOver;
        EXPECT_LE(heard, c.lastBlock) << c.linesAfter << " lines, hand-over " << c.handOver;
    }
}

/// A 32 KB image with a cartridge POKEY whose program keeps writing both sound chips.
std::vector<u8> noisyCartridge() {
    const std::vector<u8> code = {
        0x78, 0xD8,       // SEI; CLD
        0xA9, 0x03,       // LDA #3
        0x8D, 0x0F, 0x40, // STA $400F (SKCTL: run)
        0xE8,             // loop: INX
        0x8E, 0x01, 0x40, // STX $4001 (AUDC1)
        0x8E, 0x00, 0x40, // STX $4000 (AUDF1)
        0x8E, 0x19, 0x00, // STX $0019 (AUDV0)
        0x8E, 0x15, 0x00, // STX $0015 (AUDC0)
        0xAD, 0x0A, 0x40, // LDA $400A (RANDOM)
        0x8D, 0x08, 0x40, // STA $4008 (AUDCTL)
        0x4C, 0x07, 0x80, // JMP loop
    };
    std::vector<u8> rom(0x8000, 0xEA);
    std::copy(code.begin(), code.end(), rom.begin());
    rom[0x7FFC] = 0x00;
    rom[0x7FFD] = 0x80;
    return imageFile(imageHeader(0x8000, 0, 0x01), rom);
}

// Run under ThreadSanitizer: the sound output renders on its own thread the whole time.
TEST(ConsoleSoundThread, FramesRunWhileCartridgesAndRegionsChange) {
    ASSERT_EQ(hm_setDevice("null"), 0);
    auto console = std::make_unique<Console>();
    int window = 0;
    ASSERT_GE(hm_init(&window, console->getSampleBank(), console->getInstrumentBank()), 0);
    static constexpr SoundHost_s host = {
        [] { hm_getMutex(); },
        [] { hm_giveMutex(); },
        [](SoundRenderCall call) { hm_setRenderCall(call); },
    };
    setSoundHost(&host);
    console->registerAudio();
    console->setControl(console->getControl() | mCTL_XBOARD);

    const std::vector<u8> image = noisyCartridge();
    for (int round = 0; round < 16; ++round) {
        auto file = fileHolding(image);
        if (round % 4 == 3) {
            ASSERT_TRUE(loadBin(*console, fileHolding(markedRom(0x8000))->get()));
        } else {
            ASSERT_TRUE(loadA78(*console, file->get()));
        }
        for (int frame = 0; frame < 3; ++frame) console->runFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        console->setRegion(static_cast<u8>(round & 1));
        console->runFrame();
        if (round % 5 == 4) {
            console = std::make_unique<Console>();
            console->registerAudio();
        }
        if (round % 3 == 2) console->closeCart();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    hm_close();
    setSoundHost(nullptr);
    hm_setDevice(nullptr);
}

} // namespace
