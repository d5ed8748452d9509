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

TEST_F(BusTest, PeekReadsMemoryWithoutAnyEffect) {
    bus().write(0x1900, 0x42); // console RAM
    bus().write(0x0041, 0x43); // its zero-page view
    bus().write(0x0481, 0x44); // RIOT RAM
    board->poke(0x9000, {0x45});
    bus().takeSlowClocks(true);
    bus().setOpenBus(0x5A);
    const u16 lastRead = board->lastRead;
    struct Case {
        u16 address;
        u8 value;
    };
    const Case cases[] = {{0x1900, 0x42},
                          {0x2041, 0x43},
                          {0x0581, 0x44},
                          {0x9000, 0x45},
                          {0x0008, 0x5A}}; // a TIA register: the bus value
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(bus().peek(c.address, false), c.value);
        EXPECT_EQ(bus().peek(c.address, true), c.value);
    }
    EXPECT_EQ(bus().getOpenBus(), 0x5A);
    EXPECT_EQ(bus().takeSlowClocks(false), 0u);
    EXPECT_EQ(board->lastRead, lastRead); // the board's read was never called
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

// The expansion module's RAM window lies over the board's $4000-$7FFF. Where the board drives
// memory, Maria and the processor read it straight from the block table whether the module is
// plugged in or not; the window's own bank is a block where the board leaves the bus open,
// and a write that both would hear still reaches both.
TEST(BusXboard, WindowAndBoardMemoryShareTheBlockTable) {
    class HalfBoard : public RamBoard {
    public:
        HalfBoard() {
            writable = true;
            mapReadKind(0, 0x4000, mPAGE_OPEN);
            mapWriteKind(0, 0x4000, mPAGE_OPEN);
            mapRead(0x4000, 0x2000, memory);
            mapWrite(0x4000, 0x2000, memory);
            mapReadKind(0x6000, 0x2000, mPAGE_OPEN);
            mapWriteKind(0x6000, 0x2000, mPAGE_OPEN);
            mapRead(0x8000, 0x8000, memory + 0x4000);
        }
        u8 read(bool isDma, u16 address, u8 busValue) override {
            if (address >= 0x6000 && address < 0x8000) return busValue;
            return RamBoard::read(isDma, address, busValue);
        }
        void write(u16 address, u8 value) override {
            if (address < 0x6000) RamBoard::write(address, value);
        }
    };
    Console console;
    ASSERT_TRUE(console.getXBoard().setPresent(true));
    auto owned = std::make_unique<HalfBoard>();
    HalfBoard* board = owned.get();
    board->setVector(0xFFFC, 0x8000);
    ASSERT_TRUE(console.insertBoard(std::move(owned), true));
    console.reset();
    Bus& bus = console.getBus();
    board->poke(0x4123, {0x5A});
    EXPECT_EQ(bus.dmaBlock(0x4123), board->memory + 0x100);
    EXPECT_EQ(bus.readBlock(0x4123), board->memory + 0x100);
    EXPECT_EQ(bus.read(true, 0x4123), 0x5A);

    bus.write(0x0470, 0x0B); // RAM window on, bank 3
    bus.write(0x6010, 0x33);
    bus.write(0x4010, 0x44);
    ASSERT_NE(bus.readBlock(0x6010), nullptr);
    EXPECT_EQ(bus.read(false, 0x6010), 0x33);
    EXPECT_EQ(bus.read(true, 0x6010), 0x33);
    EXPECT_EQ(bus.read(true, 0x4010), 0x44); // the board's memory wins
    EXPECT_EQ(board->memory[0x10], 0x44);

    bus.write(0x0470, 0x0C); // bank 4: the first bank's bytes are gone from the window
    EXPECT_NE(bus.read(false, 0x6010), 0x33);
    bus.write(0x0470, 0x0B);
    EXPECT_EQ(bus.read(false, 0x6010), 0x33);
    bus.write(0x0470, 0x00); // window off: open bus again
    EXPECT_EQ(bus.readBlock(0x6010), nullptr);
    EXPECT_EQ(bus.dmaBlock(0x4123), board->memory + 0x100);
}

} // namespace
