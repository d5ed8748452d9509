// A jammed processor: the rest of the machine runs on, and passing the idle time in long
// steps leaves it exactly as one clock at a time would.
#include "core/Console.h"
#include "media/ImageLoader.h"
#include "tests/cart/CartImages.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

/// A 32 KB image with a cartridge POKEY: the program starts every sound chip (the TIA, the
/// cartridge POKEY and the expansion module's), the RIOT timer and a background colour, waits
/// a few lines and jams.
std::vector<u8> jammingCartridge() {
    const std::vector<u8> code = {
        0x78, 0xD8,                   // SEI; CLD
        0xA9, 0x07, 0x85, 0x01,       // INPTCTRL: Maria on, BIOS out, latch locked
        0xA9, 0x03, 0x8D, 0x0F, 0x40, // SKCTL: run
        0xA9, 0x40, 0x8D, 0x00, 0x40, // AUDF1
        0xA9, 0xA8, 0x8D, 0x01, 0x40, // AUDC1: tone, volume 8
        0xA9, 0x04, 0x85, 0x15,       // AUDC0
        0xA9, 0x10, 0x85, 0x17,       // AUDF0
        0xA9, 0x0F, 0x85, 0x19,       // AUDV0
        0xA9, 0x10, 0x8D, 0x70, 0x04, // expansion module: POKEY on
        0xA9, 0x03, 0x8D, 0x5F, 0x04, // its SKCTL
        0xA9, 0xAC, 0x8D, 0x51, 0x04, // its AUDC1
        0xA9, 0x90, 0x8D, 0x95, 0x02, // RIOT timer, interval 8
        0xA9, 0x45, 0x85, 0x20,       // BACKGRND
        0xA2, 0x30,                   // LDX #$30
        0x85, 0x24, 0xCA, 0xD0, 0xFB, // wait: STA WSYNC; DEX; BNE wait
        0x02,                         // JAM
    };
    std::vector<u8> rom(0x8000, 0xEA);
    std::copy(code.begin(), code.end(), rom.begin());
    rom[0x7FFC] = 0x00;
    rom[0x7FFD] = 0x80;
    return imageFile(imageHeader(0x8000, 0, 0x01), rom);
}

/// What a run leaves: every frame buffer, the sound of every frame and the chips' states.
struct JamRun {
    std::vector<std::vector<u8>> frames;
    std::vector<s16> sound;
    std::vector<u8> states;
    u32 totalClocks, totalTicks, lineClock;
};

JamRun runJammed(bool idleSkipping, u8 region) {
    Console console;
    console.setRegion(region);
    console.setIdleSkipping(idleSkipping);
    console.setControl(console.getControl() | mCTL_XBOARD);
    auto file = fileHolding(jammingCartridge());
    EXPECT_TRUE(loadA78(console, file->get()));
    JamRun run;
    for (int frame = 0; frame < 40; ++frame) {
        console.runFrame();
        const u8* fb = console.getFrameBuffer();
        run.frames.emplace_back(fb, fb + mFRAME_BUFFER_SIZE);
        std::vector<s16> block(1600);
        Console::renderAudio(block.data(), 48000, 800, 0);
        run.sound.insert(run.sound.end(), block.begin(), block.end());
    }
    EXPECT_TRUE(console.getSally().isJammed());
    TempFile state;
    EXPECT_TRUE(console.getTia().saveState(state.get()));
    EXPECT_TRUE(console.getRiot().saveState(state.get()));
    EXPECT_TRUE(console.getMaria().saveState(state.get()));
    EXPECT_TRUE(console.getXBoard().saveState(state.get()));
    EXPECT_TRUE(console.getBus().saveState(state.get()));
    run.states = state.bytes();
    run.totalClocks = console.getTotalClocks();
    run.totalTicks = console.getTotalTicks();
    run.lineClock = console.getLineClock();
    return run;
}

TEST(Jam, IdleStepsLeaveTheMachineAsSingleClocksDo) {
    for (u8 region : {0, 1}) {
        SCOPED_TRACE(region ? "PAL" : "NTSC");
        const JamRun fast = runJammed(true, region);
        const JamRun exact = runJammed(false, region);
        EXPECT_EQ(fast.frames, exact.frames);
        EXPECT_EQ(fast.sound, exact.sound);
        EXPECT_EQ(fast.states, exact.states);
        EXPECT_EQ(fast.totalClocks, exact.totalClocks);
        EXPECT_EQ(fast.totalTicks, exact.totalTicks);
        EXPECT_EQ(fast.lineClock, exact.lineClock);
        int heard = 0;
        for (s16 v : fast.sound) heard += v != 0;
        EXPECT_GT(heard, 0); // the sound chips run on behind the jammed processor
    }
}

} // namespace
