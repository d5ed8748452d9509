#include "tests/core/ConsoleFixture.h"

namespace {

// The cartridge leaves 0x4000-0x7FFF undriven, as a 32 KB one does, so the module's RAM shows.
class XBoardTest : public ConsoleFixture {
protected:
    void SetUp() override {
        ConsoleFixture::SetUp();
        board->drivesLowWindow = false;
    }
    Bus& bus() { return console->getBus(); }
    void plugIn(bool on) {
        const u32 c = console->getControl();
        console->setControl(on ? c | mCTL_XBOARD : c & ~mCTL_XBOARD);
    }
};

TEST_F(XBoardTest, AbsentOrInactiveModuleLeavesTheBusAlone) {
    const auto undriven = [this] {
        bus().write(0x1800, 0x40);
        return bus().read(false, 0x4123) == 0x40;
    };
    // Not plugged in: the control write does nothing.
    bus().write(0x0470, 0x1F);
    EXPECT_TRUE(undriven());
    plugIn(true);
    // Plugged in, before the first control write: still nothing visible.
    bus().write(0x4123, 0x55);
    EXPECT_TRUE(undriven());
    bus().write(0x0470, 0x08); // RAM window on, bank 0
    bus().write(0x4123, 0x55);
    EXPECT_EQ(bus().read(false, 0x4123), 0x55);
    EXPECT_EQ(bus().read(true, 0x4123), 0x55); // DMA fetches see it too
}

TEST_F(XBoardTest, BanksMapEightSixteenKilobyteWindows) {
    plugIn(true);
    for (u8 bank = 0; bank < 8; ++bank) {
        bus().write(0x0470, static_cast<u8>(0x08 | bank));
        bus().write(0x4000, bank);
        bus().write(0x7FFF, static_cast<u8>(0x80 | bank));
    }
    for (u8 bank = 0; bank < 8; ++bank) {
        bus().write(0x047F, static_cast<u8>(0x08 | bank)); // the register repeats to 0x047F
        EXPECT_EQ(bus().read(false, 0x4000), bank);
        EXPECT_EQ(bus().read(false, 0x7FFF), 0x80 | bank);
    }
    bus().write(0x0470, 0x07); // window off
    bus().write(0x1800, 0x40);
    EXPECT_EQ(bus().read(false, 0x4000), 0x40);
}

TEST_F(XBoardTest, PokeyAnswersOnlyWhileEnabled) {
    plugIn(true);
    bus().write(0x0470, 0x10);
    bus().write(0x045F, 0x03); // SKCTL: RANDOM runs
    console->runLine();
    const u8 first = bus().read(false, 0x045A);
    console->runLine();
    EXPECT_NE(bus().read(false, 0x045A), first);
    bus().write(0x0470, 0x00); // chip off: the bus value comes back
    bus().write(0x1800, 0x42);
    EXPECT_EQ(bus().read(false, 0x045A), 0x42);
}

TEST_F(XBoardTest, StateChunkOnlyWhilePluggedIn) {
    TempFile none;
    EXPECT_TRUE(console->getXBoard().saveState(none.get()));
    EXPECT_TRUE(none.bytes().empty());

    plugIn(true);
    bus().write(0x0470, 0x1D); // bank 5, RAM and POKEY on
    bus().write(0x4567, 0x99);
    const std::vector<u8> saved = savedBytes(console->getXBoard());
    ASSERT_EQ(saved.size(), 7 + 131072 + 8 + 6 + 32u);
    console->reset();
    auto file = TempFile::holding(saved, saved.size());
    ASSERT_TRUE(console->getXBoard().loadState(file->get()));
    EXPECT_EQ(bus().read(false, 0x4567), 0x99);
    EXPECT_EQ(savedBytes(console->getXBoard()), saved);

    std::vector<u8> damaged = saved;
    damaged[7 + 131072 + 4 + 2] = 0x02; // bank offset 0x20000: past the RAM
    auto bad = TempFile::holding(damaged, damaged.size());
    EXPECT_FALSE(console->getXBoard().loadState(bad->get()));
    EXPECT_EQ(savedBytes(console->getXBoard()), saved);
}

} // namespace
