/*
 * Tests how the console paces lines and frames, both by processor speed and by slow accesses, and
 * how its control word, region, reset, cartridge and BIOS loading behave. Each test drives the
 * fixture's console and test board (a RAM cartridge that counts clocks, ticks, resets and unloads)
 * and checks the console's counters against numbers worked out from cycle counts. Several tests
 * reset the console after changing control bits, so that each line they measure starts with the
 * reset sequence.
 */
#include "common/ClockRates.h"
#include "tests/core/ConsoleFixture.h"

#include <algorithm>

namespace {

// Adds nothing to ConsoleFixture; tests use its console, board and program helper directly.
class ConsoleTest : public ConsoleFixture {};

// The first line after reset runs the 7-cycle reset sequence and then NOPs (a 1-cycle fetch
// pass and a 1-cycle body pass each) until a pass ends at or past clock 454; the overshoot
// carries into the next line.
TEST_F(ConsoleTest, LineTimingFollowsProcessorSpeed) {
    struct Case {
        u32 speedBits;
        u32 clocksPerCycle;
        u32 totalClocks;
        u32 overshoot;
        u32 ticks;
    };
    // At 4 clocks a cycle: 28 reset clocks plus 53 NOPs of 8 clocks reach 452, one more 4-clock
    // pass ends at 456, overshoot 2. In every row the expected ticks equal the total clocks
    // divided by 4, rounded down (456 gives 114, 454 gives 113).
    const Case cases[] = {
        {0x40, 4, 28 + 8 * 53 + 4, 2, 114},
        {0x50, 2, 14 + 4 * 110, 0, 113},
        {0x60, 1, 7 + 2 * 223 + 1, 0, 113},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clocksPerCycle);
        // Clears bits 4 to 6 before setting the case's speed bits, so a previous case's speed
        // cannot linger.
        console->setControl((console->getControl() & ~0x70u) | c.speedBits);
        // Zeroed before the reset so that the board's counters hold only this one line, matching
        // the console's totals.
        board->clocks = board->tickSum = 0;
        console->reset();
        console->runLine();
        EXPECT_EQ(console->getClocksPerCycle(), c.clocksPerCycle);
        EXPECT_EQ(console->getTotalClocks(), c.totalClocks);
        EXPECT_EQ(console->getLineClock(), c.overshoot);
        EXPECT_EQ(console->getTotalTicks(), c.ticks);
        EXPECT_EQ(console->getLineCount(), 1u);
        EXPECT_EQ(board->clocks, c.totalClocks);
        EXPECT_EQ(board->tickSum, c.ticks);
    }
}

// LDA $08 reads the TIA: 3 cycles, plus 2 clocks of slow access that lengthen the line but
// are never counted as ticks.
TEST_F(ConsoleTest, SlowAccessesLengthenTheLineButNotTheTicks) {
    board->fill(0x8000, 0xBFFF, {0xA5, 0x08});
    for (const bool slow : {true, false}) {
        SCOPED_TRACE(slow);
        const u32 c = console->getControl();
        console->setControl(slow ? c | mCTL_SLOW_CYCLES : c & ~mCTL_SLOW_CYCLES);
        console->reset();
        console->runLine();
        const u32 perLoad = slow ? 14 : 12;
        // Rounds up because the last load may run past 454. With slow accesses: (426 + 13) / 14 =
        // 31 loads, 28 + 434 = 462 clocks, 7 + 93 = 100 ticks.
        const u32 loads = (454 - 28 + perLoad - 1) / perLoad;
        EXPECT_EQ(console->getTotalClocks(), 28 + perLoad * loads);
        EXPECT_EQ(console->getTotalTicks(), 7 + 3 * loads);
    }
}

TEST_F(ConsoleTest, FrameEndsOnTheLineWhereTheCounterBecomesFive) {
    console->runFrame();
    EXPECT_EQ(console->getLineCount(), 5u); // the counter starts at 0 after reset
    EXPECT_EQ(console->getFrameCount(), 1u);
    console->runFrame();
    // An NTSC frame adds 263 lines.
    EXPECT_EQ(console->getLineCount(), 5u + 263u);
    console->setRegion(1);
    console->runFrame();
    console->runFrame();
    // The region change resets the counters, so after two PAL frames the count is 5 plus one
    // 313-line frame.
    EXPECT_EQ(console->getLineCount(), 5u + 313u);
}

TEST_F(ConsoleTest, JammedProcessorStillCompletesTheFrame) {
    program({0x02});
    console->runFrame();
    console->runFrame();
    EXPECT_EQ(console->getFrameCount(), 2u);
    // 268 is 5 + 263, the same count as two frames with a running processor.
    EXPECT_TRUE(console->getSally().getRegisters().jammed);
    // Each pass of a jammed processor lasts one clock, and the frames still end.
    EXPECT_EQ(console->getLineCount(), 268u);
}

TEST_F(ConsoleTest, WsyncWaitsForTheEndOfTheLine) {
    // STA WSYNC; INC $40 (zero page shows RAM 0x2040); JMP back.
    program({0x85, 0x24, 0xE6, 0x40, 0x4C, 0x00, 0x80});
    const u8 before = console->getBus().read(true, 0x2040);
    console->runFrame();
    console->runFrame();
    // One increment per line after the first WSYNC, wrapping in 8 bits.
    EXPECT_EQ(static_cast<u8>(console->getBus().read(true, 0x2040) - before), static_cast<u8>(267));
}

TEST_F(ConsoleTest, SetControlRules) {
    struct Case {
        const char* what;
        u32 before;
        u32 written;
        u32 readBack;
        u32 clocksPerCycle;
    };
    const Case cases[] = {
        {"speed strobe with 111 keeps the speed", 0x8090, 0x80F0, 0x8090, 2},
        {"speed bits without the strobe are ignored", 0x8080, 0x80A0, 0x8080, 4},
        {"7.16 MHz", 0x8080, 0x80E0, 0x80A0, 1},
        {"bandwidth without strobe keeps bit 8", 0x8180, 0x8080, 0x8180, 4},
        {"bandwidth strobe applies bit 8", 0x8080, 0x8580, 0x8180, 4},
        {"BIOS bit needs a loaded BIOS", 0x8080, 0x8084, 0x8080, 4},
        {"unstored bits and strobes are dropped", 0x8080, 0xFB8F, 0xB089, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Sending both strobes forces the starting value, which the assertion checks before the
        // case's write.
        console->setControl(c.before | mCTL_SPEED_SET | mCTL_BANDWIDTH_SET);
        ASSERT_EQ(console->getControl(), c.before);
        EXPECT_TRUE(console->setControl(c.written));
        EXPECT_EQ(console->getControl(), c.readBack);
        EXPECT_EQ(console->getClocksPerCycle(), c.clocksPerCycle);
    }
}

TEST_F(ConsoleTest, RegionChangeResetsOnlyWhenItChanges) {
    console->runFrame();
    console->setRegion(1);
    // Changing the region resets the console, clearing the frame count.
    EXPECT_EQ(console->getFrameCount(), 0u);
    EXPECT_EQ(console->getClockRates().frameClocks, 142102u);
    console->runFrame();
    // Choosing the current region again is not a change: the frame count survives.
    console->setRegion(1);
    EXPECT_EQ(console->getFrameCount(), 1u);
    console->setRegion(0);
    EXPECT_EQ(console->getClockRates().masterHz, 7159090u);
}

TEST_F(ConsoleTest, ResetClearsCountersAndStartsWithTheResetSequence) {
    console->runFrame();
    console->reset();
    EXPECT_EQ(console->getFrameCount(), 0u);
    EXPECT_EQ(console->getTotalClocks(), 0u);
    EXPECT_EQ(console->getLineClock(), 0u);
    const u8* fb = console->getFrameBuffer();
    EXPECT_TRUE(std::all_of(fb, fb + mFRAME_BUFFER_SIZE, [](u8 b) { return b == 0; }));
    EXPECT_TRUE(console->getSally().getRegisters().resetPending);
    // The board's reset count shows that resetting the console reaches the cartridge too.
    EXPECT_GE(board->resets, 2);
}

TEST(ConsoleEmpty, RunsNothingAndNamesTheProgram) {
    Console console;
    console.runFrame();
    EXPECT_EQ(console.getFrameCount(), 0u);
    EXPECT_FALSE(console.isLoaded());
    EXPECT_STREQ(console.getTitle(), "Quillmark");
    // Both banks begin with a four-character tag, even with no cartridge.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(console.getSampleBank()), 4), "CSMP");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(console.getInstrumentBank()), 4), "CINS");
}

TEST_F(ConsoleTest, ClosingTheCartridgeUnloadsAndEmpties) {
    EXPECT_STREQ(console->getTitle(), "Test Cartridge");
    EXPECT_EQ(board->unloads, 0);
    console->closeCart();
    EXPECT_FALSE(console->isLoaded());
    EXPECT_FALSE(console->getBus().hasCart());
    EXPECT_STREQ(console->getTitle(), "Quillmark");
}

TEST_F(ConsoleTest, BiosLoadSetsTheControlBitAndMapsTheImage) {
    std::vector<u8> image(4096, 0x00);
    // A 4 KB image answers every 4 KB, so 0xFFFC reads offset 0xFFC: low 0x34, high 0xF2, giving
    // pc 0xF234.
    image[0xFFC] = 0x34; // vectors of a 4 KB image repeat up to 0xFFFC
    image[0xFFD] = 0xF2;
    auto file = TempFile::holding(image, image.size());
    EXPECT_TRUE(console->loadBios(file->get()));
    EXPECT_EQ(console->getControl() & mCTL_BIOS, mCTL_BIOS);
    EXPECT_TRUE(console->getBus().isBiosMapped());
    // Mapping the BIOS leaves Maria disabled.
    EXPECT_FALSE(console->getBus().isMariaEnabled());
    console->getSally().step(); // the reset sequence reads the BIOS's vector
    EXPECT_EQ(console->getSally().getRegisters().pc, 0xF234);
    console->setControl(console->getControl() & ~mCTL_BIOS);
    EXPECT_FALSE(console->getBus().isBiosMapped());
    // Both a null file and an empty file fail, and the BIOS bit cleared above stays clear.
    EXPECT_FALSE(console->loadBios(nullptr));
    auto empty = TempFile::holding({}, 0);
    EXPECT_FALSE(console->loadBios(empty->get()));
    EXPECT_EQ(console->getControl() & mCTL_BIOS, 0u);
}

} // namespace
