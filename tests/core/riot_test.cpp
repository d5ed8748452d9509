#include "core/Riot.h"
#include "tests/core/ConsoleFixture.h"

#include <string>

namespace {

TEST(Riot, TimerCountsAtTheChosenIntervalThenOncePerTick) {
    Riot riot;
    riot.writeRegister(0x0295, 0x02); // interval 8
    // The first decrement comes two ticks after the write, then one every eight ticks.
    const struct {
        u32 ticks;
        u8 timer;
    } steps[] = {{1, 0x02}, {1, 0x01}, {7, 0x01}, {1, 0x00},
                 {7, 0x00}, {1, 0xFF}, {1, 0xFE}, {3, 0xFB}};
    for (const auto& s : steps) {
        riot.clock(s.ticks);
        EXPECT_EQ(riot.readRegister(0x0284, 0), s.timer);
    }
}

TEST(Riot, IntervalOneDecrementsOnTheFirstTick) {
    Riot riot;
    riot.writeRegister(0x0294, 0x05);
    riot.clock(1);
    EXPECT_EQ(riot.readRegister(0x0284, 0), 0x04);
}

/// The timer as its rules define it, one tick at a time.
struct TimerModel {
    u32 count = 0;
    u32 mask = 0;
    u8 timer = 0;
    bool flag = false;
    void write(u16 address, u8 value) {
        static constexpr u32 masks[4] = {0, 7, 63, 1023};
        mask = masks[address & 3];
        timer = value;
        flag = false;
        count = mask - 1;
    }
    void tick() {
        count = (count + 1) & mask;
        if (count != 0) return;
        if (timer-- == 0) {
            mask = 0;
            flag = true;
        }
    }
};

// The console hands the RIOT the ticks of many steps at once: a run of ticks in one call must
// leave the timer, its flag and its prescaler where the rules put them tick by tick, through
// decrements and past zero.
TEST(Riot, ClockingInRunsMatchesClockingTickByTick) {
    const struct {
        u16 timerRegister; ///< interval 1, 8, 64 or 1024, interrupt on or off
        u8 start;
        u32 skew; ///< ticks run before the run, to start mid-interval
        u32 ticks;
    } cases[] = {{0x0294, 0x05, 0, 3},     {0x0294, 0x05, 0, 700},  {0x029C, 0x00, 0, 1},
                 {0x0295, 0x02, 0, 30},    {0x0295, 0x80, 5, 1100}, {0x029E, 0x03, 1, 300},
                 {0x0296, 0x10, 63, 1500}, {0x0296, 0x01, 2, 129},  {0x0297, 0x02, 700, 3000},
                 {0x0297, 0x00, 0, 1025},  {0x0295, 0xFF, 3, 4000}, {0x0295, 0x02, 0, 18}};
    for (const auto& c : cases) {
        Riot riot;
        TimerModel model;
        riot.writeRegister(c.timerRegister, c.start);
        model.write(c.timerRegister, c.start);
        riot.clock(c.skew);
        riot.clock(c.ticks);
        for (u32 t = 0; t < c.skew + c.ticks; ++t) model.tick();
        const std::vector<u8> saved = savedBytes(riot);
        ASSERT_EQ(saved.size(), 5 + 128 + 16u);
        const u8* record = saved.data() + 5 + 128;
        const auto word = [record](int at) {
            return u32{record[at]} | u32{record[at + 1]} << 8 | u32{record[at + 2]} << 16 |
                   u32{record[at + 3]} << 24;
        };
        const std::string which = std::to_string(c.timerRegister) + " " + std::to_string(c.start) +
                                  " " + std::to_string(c.ticks);
        EXPECT_EQ(record[6], model.timer) << which;
        EXPECT_EQ((record[7] & 1) != 0, model.flag) << which;
        EXPECT_EQ(word(8), model.mask) << which;
        EXPECT_EQ(word(12), model.count) << which;
    }
}

TEST(Riot, TimerFlagIsClearedByReadingTheTimer) {
    Riot riot;
    riot.writeRegister(0x029C, 0x00); // interval 1 with the interrupt enabled
    riot.clock(1);
    EXPECT_TRUE(riot.getIrqLine());
    EXPECT_EQ(riot.readRegister(0x0285, 0) & 0x80, 0x80);
    EXPECT_EQ(riot.readRegister(0x0285, 0) & 0x80, 0x80); // the flags read keeps it
    riot.readRegister(0x0284, 0);
    EXPECT_EQ(riot.readRegister(0x0285, 0) & 0x80, 0x00);
    EXPECT_FALSE(riot.getIrqLine());
}

TEST(Riot, PortsMergeOutputsWithOutsideLevels) {
    Riot riot;
    riot.writeRegister(0x0281, 0xF0);
    riot.writeRegister(0x0280, 0x50);
    EXPECT_EQ(riot.readRegister(0x0280, 0), 0x5F);
    riot.setPortInputs(0x0A, 0xFF); // input bits follow the outside, outputs stay
    EXPECT_EQ(riot.readRegister(0x0280, 0), 0x5A);
}

TEST(Riot, FallingEdgeOnBitSevenSetsTheEdgeFlagUntilRead) {
    Riot riot;
    riot.setPortInputs(0x7F, 0xFF);
    EXPECT_EQ(riot.readRegister(0x0285, 0) & 0x40, 0x40);
    EXPECT_EQ(riot.readRegister(0x0285, 0) & 0x40, 0x00);
    riot.setPortInputs(0xFF, 0xFF); // a rising edge is not active
    EXPECT_EQ(riot.readRegister(0x0285, 0) & 0x40, 0x00);
}

// The timer's prescaler can only hold an interval's mask (0, 7, 63 or 1023) and a count
// within it, or all ones right after a write with interval 1; a state with anything else is
// refused and the chip keeps what it had.
TEST(Riot, StateWithAnImpossiblePrescalerIsRefused) {
    struct Case {
        u32 mask, count;
        bool accepted;
    };
    const Case cases[] = {
        {0, 0, true},       {0, 0xFFFFFFFF, true}, {7, 7, true},        {63, 5, true},
        {1023, 1022, true}, {5, 0, false},         {8, 0, false},       {0xFFFFFFFF, 0, false},
        {7, 8, false},      {0, 1, false},         {1023, 1024, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mask " << c.mask << " count " << c.count);
        Riot saved;
        saved.writeRam(0, 0x5A);
        TempFile file;
        ASSERT_TRUE(saved.saveState(file.get()));
        std::vector<u8> bytes = file.bytes();
        const std::size_t at = 5 + 128 + 8; // tag "RIOT" and its NUL, the RAM, the registers
        for (int i = 0; i < 4; ++i) {
            bytes[at + i] = static_cast<u8>(c.mask >> (8 * i));
            bytes[at + 4 + i] = static_cast<u8>(c.count >> (8 * i));
        }
        Riot loaded;
        loaded.writeRam(0, 0x11);
        EXPECT_EQ(loaded.loadState(TempFile::holding(bytes, bytes.size())->get()), c.accepted);
        EXPECT_EQ(loaded.readRam(0), c.accepted ? 0x5A : 0x11);
    }
}

// A state saved right after a timer write counts on exactly as the chip it came from.
TEST(Riot, TimerResumesFromAStateSavedRightAfterAWrite) {
    for (u16 address : {0x0294, 0x0295, 0x0296, 0x0297}) {
        SCOPED_TRACE(address);
        Riot original;
        original.writeRegister(address, 0x03);
        TempFile file;
        ASSERT_TRUE(original.saveState(file.get()));
        file.rewind();
        Riot restored;
        ASSERT_TRUE(restored.loadState(file.get()));
        for (u32 ticks : {1u, 2u, 9u, 70u, 1100u, 3u}) {
            original.clock(ticks);
            restored.clock(ticks);
            EXPECT_EQ(restored.readRegister(0x0284, 0), original.readRegister(0x0284, 0));
        }
    }
}

class InputLatch : public ConsoleFixture {
protected:
    u8 portA() { return console->getBus().read(false, 0x0280); }
    u8 portB() { return console->getBus().read(false, 0x0282); }
    u8 pins() { return console->getTia().getInputs(); }
};

TEST_F(InputLatch, WordsBecomePortAndPinLevels) {
    struct Case {
        const char* what;
        u32 switches, p1, p2;
        u8 portA, portB, pins;
    };
    const Case cases[] = {
        {"nothing pressed", 0, 0, 0, 0xFF, 0x3F, 0x30},
        {"p1 up and right", 0, 0x09, 0, 0x6F, 0x3F, 0x30},
        {"p2 left", 0, 0, 0x04, 0xFB, 0x3F, 0x30},
        {"reset, select, pause", 0xD0, 0, 0, 0xFF, 0x34, 0x30},
        {"both difficulties advanced", 0x03, 0, 0, 0xFF, 0xFF, 0x30},
        {"p1 A merges into the fire pin", 0, 0x20, 0, 0xFF, 0x3F, 0x21},
        {"p2 B merges into the fire pin", 0, 0, 0x10, 0xFF, 0x3F, 0x18},
        {"p1 VCS button", 0, 0x80, 0, 0xFF, 0x3F, 0x20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        console->setInputs(c.switches, c.p1, c.p2);
        EXPECT_EQ(portA(), c.portA);
        EXPECT_EQ(portB(), c.portB);
        EXPECT_EQ(pins(), c.pins);
    }
}

TEST_F(InputLatch, TwoButtonModeSeparatesTheButtons) {
    // The program drives port B bit 2 low as an output: player 1 in two-button mode.
    console->getBus().write(0x0283, 0x04);
    console->getBus().write(0x0282, 0x00);
    console->setInputs(0, 0x30, 0);
    EXPECT_EQ(pins(), 0x33); // A and B on pins 0 and 1, the fire pin untouched
    console->setInputs(0, 0x80, 0);
    EXPECT_EQ(pins(), 0x20);
    console->setControl(console->getControl() & ~mCTL_MERGE);
    console->getBus().write(0x0283, 0x00);
    console->setInputs(0, 0x30, 0);
    EXPECT_EQ(pins(), 0x33); // merging off: only the VCS button fires
}

TEST_F(InputLatch, LightPenKeepsOnlyTheTrigger) {
    console->setControl(console->getControl() | mCTL_PEN1);
    console->setInputs(0, 0x0F, 0);
    EXPECT_EQ(portA(), 0xEF); // trigger released: bit 4 reads 0, the others 1
    console->setInputs(0, 0x800, 0);
    EXPECT_EQ(portA(), 0xFF);
}

TEST_F(InputLatch, PenSeesABrightTargetAfterTheBeamPassesIt) {
    console->setControl(console->getControl() | mCTL_PEN1);
    console->setPenTargets(100, 100, 100, 100); // row 100 is Maria line 84
    console->runFrame();                        // the first frame after reset is short
    // The target lies in the border, drawn in the background colour: luminance 14 is bright.
    console->getBus().write(0x20, 0x0E); // BACKGRND
    console->getBus().write(0x3C, 0x68); // CTRL: no DMA, border in the background colour
    // The counter reads 84 from clock 32 of the line that paints row 84 on.
    bool lowBeforeTarget = false;
    while (console->getMaria().getLine() != 83) {
        console->runLine();
        lowBeforeTarget |= (pins() & 0x10) == 0;
    }
    EXPECT_FALSE(lowBeforeTarget);
    console->runFrame();
    EXPECT_EQ(pins() & 0x10, 0x00);      // low from 133 clocks after the pass to the frame's end
    console->getBus().write(0x20, 0x0C); // luminance 12 is too dark
    console->runFrame();
    EXPECT_EQ(pins() & 0x10, 0x10);
}

TEST_F(InputLatch, PenOverADarkPixelNeverSeesLight) {
    console->setControl(console->getControl() | mCTL_PEN1);
    console->setPenTargets(100, 100, 500, 10);
    console->runFrame();
    console->runFrame();
    EXPECT_EQ(pins() & 0x10, 0x10);
}

} // namespace
