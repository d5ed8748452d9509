#include "tests/core/ConsoleFixture.h"

namespace {

class BusTest : public ConsoleFixture {
protected:
    Bus& bus() { return console->getBus(); }
};

TEST_F(BusTest, ConsoleModeMemoryMap) {
    struct Alias {
        u16 written;
        u16 readBack;
    };
    const Alias aliases[] = {
        {0x2041, 0x0041}, // zero page shows RAM 0x2040-0x20FF
        {0x2141, 0x0141}, // page 1 shows RAM 0x2140-0x21FF
        {0x0480, 0x0580}, // RIOT RAM repeats at 0x0580
        {0x1800, 0x1800}, {0x27FF, 0x27FF},
    };
    u8 value = 0x11;
    for (const Alias& a : aliases) {
        SCOPED_TRACE(a.written);
        bus().write(a.written, value);
        EXPECT_EQ(bus().read(false, a.readBack), value);
        value += 0x22;
    }
    // Bits 8 and 9 are ignored for the TIA and Maria: 0x0315 is AUDC0, 0x0381 the RIOT's DDRA.
    bus().write(0x0315, 0x0B);
    EXPECT_EQ(console->getTia().getAudioRegister(0x15), 0x0B);
    bus().write(0x0381, 0xF0);
    EXPECT_EQ(bus().read(false, 0x0281), 0xF0);
}

TEST_F(BusTest, SlowAccessesAreChargedToTheProcessorOnly) {
    bus().takeSlowClocks(true);
    bus().read(false, 0x0008); // TIA
    EXPECT_EQ(bus().takeSlowClocks(true), 2u);
    bus().read(true, 0x0008);  // the same read by DMA
    bus().read(false, 0x0028); // Maria
    bus().read(false, 0x1800); // RAM
    EXPECT_EQ(bus().takeSlowClocks(false), 0u);
    bus().read(false, 0x0284); // RIOT timer
    bus().write(0x0480, 1);    // RIOT RAM
    EXPECT_EQ(bus().takeSlowClocks(false), 4u);
    EXPECT_EQ(bus().takeSlowClocks(true), 4u);
    EXPECT_EQ(bus().takeSlowClocks(true), 0u);
}

TEST_F(BusTest, CompatibleModeSlowsEveryAccessAndDecodesTwelveBits) {
    bus().write(0x0001, 0x04); // latch: Maria off, BIOS hidden
    EXPECT_FALSE(bus().isMariaEnabled());
    bus().takeSlowClocks(true);
    bus().read(false, 0x8000);
    bus().read(true, 0x8000);
    EXPECT_EQ(bus().takeSlowClocks(true), 4u);
    // RIOT RAM at 0x0080; with bit 12 set the same address reaches nothing.
    bus().write(0x0080, 0x5A);
    EXPECT_EQ(bus().read(false, 0x0480), 0x5A);
    bus().write(0x1080, 0xA5);
    EXPECT_EQ(bus().read(false, 0x0080), 0x5A);
}

TEST_F(BusTest, LockedLatchIgnoresLaterWrites) {
    bus().write(0x0001, 0x03); // Maria on, BIOS mapped, locked
    EXPECT_TRUE(bus().isLocked());
    bus().write(0x0001, 0x07);
    EXPECT_TRUE(bus().isLocked());
    // The cartridge still sees masked addresses: the BIOS-mapped state was kept.
    bus().read(false, 0x9123);
    EXPECT_EQ(board->lastRead, 0x9123 & 0x2FFF);
    console->reset();
    EXPECT_FALSE(bus().isLocked());
}

TEST_F(BusTest, MappedBiosHidesTheCartridge) {
    std::vector<u8> image(4096);
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<u8>(i * 7);
    auto file = TempFile::holding(image, image.size());
    ASSERT_TRUE(console->loadBios(file->get()));
    const u8 expected = image[0xFFC];
    EXPECT_EQ(bus().read(false, 0xFFFC), expected);
    EXPECT_EQ(board->lastRead, 0x2FFC);
    EXPECT_EQ(board->lastBusValue, expected);
    EXPECT_EQ(bus().read(false, 0x8FFC), expected); // a 4 KB image answers every 4 KB
}

TEST_F(BusTest, UndrivenAddressesDrift) {
    bus().write(0x1800, 0x40); // the bus last carried 0x40
    EXPECT_EQ(bus().read(false, 0x0240), 0x40);
    EXPECT_EQ(bus().read(false, 0x0240), 0x5B);
    EXPECT_EQ(bus().read(false, 0x0240), 0x5B);
}

TEST_F(BusTest, CartridgeAttachRules) {
    RamBoard other;
    EXPECT_FALSE(bus().attachCart(&other)); // one is attached already
    EXPECT_FALSE(bus().attachCart(nullptr));
    console->closeCart();
    EXPECT_FALSE(bus().detachCart());
    TempFile f;
    EXPECT_FALSE(bus().saveState(f.get()));
    EXPECT_TRUE(f.bytes().empty()); // not even the tag
}

} // namespace
