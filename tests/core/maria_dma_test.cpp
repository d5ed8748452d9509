// The display-list DMA pass: what each line costs the processor, where the pass stops, holes,
// the line counter and vertical blank, WSYNC, display-list interrupts and the saved state.
#include "tests/core/MariaFixture.h"

#include <cstring>
#include <memory>
#include <string>

namespace maria_test {
namespace {

class MariaDma : public MariaFixture {};

struct CostCase {
    const char* name;
    u8 zoneControl; ///< the measured zone: the first line of it is line 17
    u8 ctrl;
    bool tripleBandwidth;
    std::vector<std::vector<u8>> headers;
    u32 resume; ///< clock at which the processor resumes after a pass begun at clock 32
};

// Line 17 runs the pass at clock 33 (clock 32 and one more for a line that loads no zone);
// every pass then adds 4, rounds up to a multiple of 4 and adds 2. The zone's offset counter
// is 15 on line 17 (graphics come from the header's page + 15), or 0 for a one-line zone,
// which also fetches the next zone (6 clocks).
const CostCase costCases[] = {
    {"EmptyList", 0x0F, mDMA_ON, false, {}, 46},                              // 33+4 +4 =41
    {"LastLineFetchesTheNextZone", 0x00, mDMA_ON, false, {}, 50},             // 41 +6 =47
    {"DirectOneByte", 0x0F, mDMA_ON, false, {header4(0xA000, 0, 1, 0)}, 54},  // +8+3
    {"DirectWidest", 0x0F, mDMA_ON, false, {header4(0xA000, 0, 31, 0)}, 146}, // +8+93
    // A 4-byte header cannot hold width 32: bits 4-0 clear read as an end (or extended) mark.
    {"FourByteWidthZeroEndsTheList", 0x0F, mDMA_ON, false, {header4(0xA000, 0, 32, 0)}, 46},
    {"ExtendedTwoBytes", 0x0F, mDMA_ON, false, {header5(0xA000, 0, 0, 2, 0)}, 62}, // +10+6
    {"ExtendedWidthZeroIs32", 0x0F, mDMA_ON, false, {header5(0xA000, 0, 0, 32, 0)}, 150},
    {"IndirectNarrowChars", 0x0F, mDMA_ON, false, {header5(0x7000, 0x20, 0, 2, 0)}, 66},
    {"IndirectWideChars", 0x0F, mDMA_ON | mWIDE_CHARS, false, {header5(0x7000, 0x20, 0, 2, 0)}, 74},
    {"TwoObjects",
     0x0F,
     mDMA_ON,
     false,
     {header4(0xA000, 0, 2, 0), header5(0xA000, 0x80, 0, 1, 8)},
     70}, // +8+6 +10+3
    {"TripleBandwidthDirect", 0x0F, mDMA_ON, true, {header5(0xA000, 0, 0, 32, 0)}, 86}, // +10+32
    {"TripleBandwidthWideChars",
     0x0F,
     mDMA_ON | mWIDE_CHARS,
     true,
     {header5(0x7000, 0x20, 0, 2, 0)},
     62}, // +10+6
    // Holes: page 0x81 + 15 = 0x90 lies in a 16-line hole, 0x79 + 15 = 0x88 in an 8-line one.
    // The fetch is not made, 3 clocks are charged and the object ends.
    {"SixteenLineHoleAtTheStart", 0x4F, mDMA_ON, false, {header4(0x8100, 0, 4, 0)}, 54},
    {"EightLineHoleAtTheStart", 0x2F, mDMA_ON, false, {header4(0x7900, 0, 4, 0)}, 54},
    {"HoleBitsOfTheOtherKind", 0x2F, mDMA_ON, false, {header4(0x8100, 0, 4, 0)}, 66},
    {"HoleEnteredPartWay", 0x4F, mDMA_ON, false, {header4(0x80FE, 0, 4, 0)}, 62}, // +8+6+3
    {"HoleAfterTheObject", 0x4F, mDMA_ON, false, {header4(0x80FC, 0, 4, 0)}, 66},
    {"HoleCostsThreeAtTripleBandwidth", 0x4F, mDMA_ON, true, {header4(0x80FE, 0, 4, 0)}, 58},
    {"HoleInIndirectMode", 0x4F, mDMA_ON, false, {header5(0x7000, 0x20, 0, 2, 0)}, 62},
};

class MariaCost : public MariaFixture, public ::testing::WithParamInterface<CostCase> {};

TEST_P(MariaCost, PassEndsAtTheExpectedClock) {
    const CostCase& c = GetParam();
    if (c.tripleBandwidth) console->setControl(console->getControl() | 0x0500);
    // Character pointers at 0x7000 name characters 0x10 and 0x20; for the hole case the
    // character page (CHBASE 0x81 + 15) lies in the 16-line hole.
    poke(0x7000, {0x10, 0x20});
    reg(mCHBASE, c.zoneControl == 0x4F ? 0x81 : 0xA0);
    zones({{0x00, mEMPTY_DL}, {c.zoneControl, list(0, {})}});
    u16 at = mDL;
    for (const auto& h : c.headers) {
        poke(at, h);
        at = static_cast<u16>(at + h.size());
    }
    poke(at, {0x00, 0x00});
    reg(mCTRL, c.ctrl);
    toLine(17);
    EXPECT_EQ(pass(32), c.resume);
    EXPECT_EQ(maria().getLine(), 18u);
}

INSTANTIATE_TEST_SUITE_P(Lists, MariaCost, ::testing::ValuesIn(costCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MariaDma, ZoneLoadLineAndLateness) {
    zones({{0x0F, mEMPTY_DL}});
    reg(mCTRL, mDMA_ON);
    toLine(16);
    EXPECT_EQ(pass(32), 54u); // 32 + 5 + 3 x 2 for the zone, 4 for the end marker, 4
    // A pass that starts late is timed from clock 32 and the lateness in whole processor
    // cycles is added back; the rest of it is absorbed by the rounding.
    const struct {
        u32 start, resume;
    } late[] = {{32, 46}, {33, 46}, {35, 46}, {36, 50}, {37, 50}, {100, 114}, {101, 114}};
    for (const auto& l : late) EXPECT_EQ(pass(l.start), l.resume) << l.start;
}

TEST_F(MariaDma, ZoneFetchReadsControlThenLowThenHigh) {
    zones({{0x00, mEMPTY_DL}});
    reg(mCTRL, mDMA_ON);
    toLine(16);
    pass();
    // The last read of line 16's pass is the high byte of the next zone's entry.
    EXPECT_EQ(board->lastRead, mDLL + 3 + 1);
}

TEST_F(MariaDma, ListsTooLongForTheLineStopAt450AndRestartOnTheNextLine) {
    namedPalette();
    board->fill(0xA000, 0xA1FF, {0xAA}); // objects 1-3: colour 2 of palette 1 (entry 6)
    board->fill(0xB000, 0xB1FF, {0x55}); // object 4: colour 1 of palette 2 (entry 9)
    const u16 dl = list(0, {header5(0xA000, 0, 1, 32, 128), header5(0xA000, 0, 1, 32, 128),
                            header5(0xA000, 0, 1, 32, 128), header5(0xB000, 0, 2, 32, 0),
                            header5(0xA000, 0, 3, 32, 140)});
    zones({{0x00, mEMPTY_DL}, {0x01, dl}});
    reg(mCTRL, mDMA_ON);
    toLine(17);
    // From clock 33 the first three objects end at 351 and the fourth's header at 361; its
    // bytes run while the clock is below 450, so 30 of its 32 are fetched, ending at 451.
    EXPECT_EQ(pass(32), 456u); // 451 + 4, rounded; no +2 that late
    EXPECT_EQ(pass(32), 464u); // the same walk, then the next zone: 451 + 4 + 6, rounded
    pass();
    for (u32 r : {19u, 20u}) {
        EXPECT_EQ(entries(r, 0, 240), std::vector<int>(240, 9)) << r;
        EXPECT_EQ(entries(r, 120, 16), std::vector<int>(16, 0)) << r;
        EXPECT_EQ(entries(r, 128, 64), std::vector<int>(64, 6)) << r; // not palette 3
    }
}

TEST_F(MariaDma, NoDmaWithoutNormalModeOrWhenDisabled) {
    zones({{0x0F, list(0, {header4(0xA000, 0, 32, 0)})}});
    for (u8 mode : {0x00, 0x20, 0x60}) {
        console->reset();
        zones({{0x0F, mDL}});
        reg(mCTRL, mode);
        toLine(16);
        EXPECT_EQ(pass(40), 40u) << int(mode);
        EXPECT_EQ(pass(40), 40u) << int(mode);
        EXPECT_EQ(maria().getLine(), 18u);
    }
    console->reset();
    zones({{0x0F, mDL}});
    reg(mCTRL, mDMA_ON);
    maria().setEnabled(false);
    toLine(17);
    EXPECT_EQ(pass(40), 40u);
}

TEST_F(MariaDma, LineCounterAndVerticalBlank) {
    const auto mstat = [&] { return bus().read(false, mMSTAT); };
    // Other registers read back whatever the bus last carried.
    bus().read(false, 0x8000); // 0x4C, the JMP
    EXPECT_EQ(bus().read(false, mCTRL), 0x4C);
    EXPECT_EQ(mstat(), 0x80);
    // Before clock 32 nothing happens; the counter advances with the pass, DMA or not.
    EXPECT_EQ(maria().runDma(31), 31u);
    EXPECT_EQ(maria().getLine(), 0u);
    EXPECT_EQ(maria().runDma(32), 32u);
    EXPECT_EQ(maria().getLine(), 1u);
    EXPECT_EQ(maria().runDma(40), 40u); // once per line
    EXPECT_EQ(maria().getLine(), 1u);
    maria().endLine();
    toLine(15);
    EXPECT_EQ(mstat(), 0x80);
    pass();
    EXPECT_EQ(mstat(), 0x00); // line 16 is the first DMA line
    toLine(257);
    EXPECT_EQ(mstat(), 0x00);
    pass();
    EXPECT_EQ(mstat(), 0x80); // line 258 is the first without
    toLine(262);
    pass();
    EXPECT_EQ(maria().getLine(), 0u);

    console->setRegion(1);
    toLine(307);
    EXPECT_EQ(mstat(), 0x00);
    pass();
    EXPECT_EQ(mstat(), 0x80);
    toLine(312);
    pass();
    EXPECT_EQ(maria().getLine(), 0u);
    console->setRegion(0);
}

TEST_F(MariaDma, WsyncHaltsToTheEndOfTheLineAroundThePass) {
    zones({{0x0F, mEMPTY_DL}});
    reg(mCTRL, mDMA_ON);
    toLine(17);
    // Written before clock 32: the pass still runs (the line advances), then the halt.
    reg(mWSYNC, 0);
    EXPECT_EQ(pass(8), 454u);
    EXPECT_EQ(maria().getLine(), 18u);
    // Written after the pass.
    EXPECT_EQ(maria().runDma(32), 46u);
    reg(mWSYNC, 0);
    EXPECT_EQ(maria().runDma(60), 454u);
    EXPECT_EQ(maria().runDma(70), 70u); // the request is used up
    maria().endLine();
    // A pass that ends beyond the line keeps its own end.
    const u16 dl = list(1, {header5(0xA000, 0, 0, 32, 0), header5(0xA000, 0, 0, 32, 0),
                            header5(0xA000, 0, 0, 32, 0), header5(0xA000, 0, 0, 32, 0),
                            header5(0xA000, 0, 0, 32, 0)});
    console->reset();
    zones({{0x00, mEMPTY_DL}, {0x0F, dl}});
    reg(mCTRL, mDMA_ON);
    toLine(17);
    reg(mWSYNC, 0);
    EXPECT_EQ(pass(32), 456u);
    // Without DMA the halt alone.
    reg(mCTRL, mDMA_OFF);
    reg(mWSYNC, 0);
    EXPECT_EQ(pass(12), 454u);
}

TEST_F(MariaDma, ProcessorGetsTheLineLessThePass) {
    // An INX slide: the program counter tells how many 8-clock instructions ran.
    board->fill(0x8000, 0xBFFF, {0xE8});
    board->poke(0xC000, {0x4C, 0x00, 0x80});
    console->reset();
    board->fill(0xA000, 0xAFFF, {0x55});
    const u16 dl = list(0, {header5(0xA000, 0, 0, 32, 0), header5(0xA000, 0, 0, 32, 32),
                            header5(0xA000, 0, 0, 32, 64)});
    zones({{0x00, mEMPTY_DL}, {0x0F, dl}});
    reg(mCTRL, mDMA_ON);
    const auto instructionsOnLine = [&] {
        const u16 before = console->getSally().getRegisters().pc;
        console->runLine();
        return console->getSally().getRegisters().pc - before;
    };
    while (maria().getLine() != 10) console->runLine();
    const int free = instructionsOnLine(); // no DMA: 454 clocks
    EXPECT_NEAR(free, 454 / 8, 1);
    while (maria().getLine() != 17) console->runLine();
    // Three 32-byte objects: the pass ends at 362, so 454 - 330 clocks are left.
    EXPECT_NEAR(instructionsOnLine(), (454 - 330) / 8.0, 1);
    console->setControl(console->getControl() | 0x0500); // triple bandwidth: pass ends at 170
    EXPECT_NEAR(instructionsOnLine(), (454 - 138) / 8.0, 1);
}

// The interrupt is raised at the end of the pass that fetched a zone entry with bit 7 set:
// on line 16 for the first zone, otherwise on the last line of the zone before.
TEST_F(MariaDma, DisplayListInterruptsFollowTheFlaggedZones) {
    const struct {
        u8 zone0, zone1, zone2;
        std::vector<u32> counters; ///< the line counter after the lines that took one
    } cases[] = {
        {0x00, 0x83, 0x80, {17, 21}},
        {0x80, 0x01, 0x80, {17, 19}},
    };
    for (const auto& c : cases) {
        board->poke(0x9000, {0xE6, 0x41, 0x40}); // INC $41; RTI
        board->setVector(0xFFFA, 0x9000);
        console->reset();
        zones({{c.zone0, mEMPTY_DL}, {c.zone1, mEMPTY_DL}, {c.zone2, mEMPTY_DL}});
        reg(mCTRL, mDMA_ON);
        console->runFrame();
        std::vector<u32> taken;
        u8 count = bus().read(false, 0x41);
        for (int i = 0; i < 263; ++i) {
            console->runLine();
            const u8 now = bus().read(false, 0x41);
            if (now != count) taken.push_back(maria().getLine());
            count = now;
        }
        EXPECT_EQ(taken, c.counters) << int(c.zone0);
    }
}

// Saved at a line boundary in the middle of a zone, restored into another console: from the
// second row after the save on, both draw the same picture. (The line buffers are not part
// of the state, so the row shown right after the save is the background in the copy.)
TEST_F(MariaDma, RestoredStateDrawsTheSamePicture) {
    namedPalette();
    for (int page = 0; page < 16; ++page)
        board->fill(static_cast<u16>(0xA000 + page * 0x100),
                    static_cast<u16>(0xA0FF + page * 0x100),
                    {static_cast<u8>(0x1B + page * 7), static_cast<u8>(0xE4 ^ page)});
    u16 at = mDLL;
    for (int k = 0; k < 16; ++k, at += 3) {
        const u16 dl = list(k, {header4(0xA000, static_cast<u8>(k & 7), static_cast<u8>(4 + k),
                                        static_cast<u8>(k * 8))});
        poke(at, {0x0F, static_cast<u8>(dl >> 8), static_cast<u8>(dl & 0xFF)});
    }
    reg(mDPPH, mDLL >> 8);
    reg(mDPPL, mDLL & 0xFF);
    reg(mCTRL, mDMA_ON | mBORDER_BACKGROUND | 0x02);
    frames(2);
    while (maria().getLine() != 100) console->runLine();

    TempFile file;
    ASSERT_TRUE(bus().saveState(file.get()));
    ASSERT_TRUE(console->getSally().saveState(file.get()));
    ASSERT_TRUE(maria().saveState(file.get()));
    ASSERT_TRUE(board->saveState(file.get()));

    Console copy;
    auto copyBoard = std::make_unique<RamBoard>();
    RamBoard* copyMemory = copyBoard.get();
    ASSERT_TRUE(copy.insertBoard(std::move(copyBoard), true));
    file.rewind();
    ASSERT_TRUE(copy.getBus().loadState(file.get()));
    ASSERT_TRUE(copy.getSally().loadState(file.get()));
    ASSERT_TRUE(copy.getMaria().loadState(file.get()));
    ASSERT_TRUE(copyMemory->loadState(file.get()));

    Console* both[] = {console.get(), &copy};
    for (Console* c : both) {
        while (c->getMaria().getLine() != 0) c->runLine();
    }
    // The picture area: which row the first border columns of a line land in depends on the
    // clock at which each pass ran, which the console's line clock (not saved here) shifts.
    const auto rows = [](Console& c, u32 from, u32 to) {
        std::vector<u8> out;
        for (u32 r = from; r < to; ++r)
            out.insert(out.end(), c.getFrameBuffer() + r * 454 + 134,
                       c.getFrameBuffer() + r * 454 + 454);
        return out;
    };
    EXPECT_EQ(rows(copy, 102, 263), rows(*console, 102, 263));
    for (Console* c : both) {
        c->runFrame();
        c->runFrame();
    }
    EXPECT_EQ(rows(copy, 0, 263), rows(*console, 0, 263));
    EXPECT_EQ(savedBytes(copy.getMaria()), savedBytes(maria()));
}

TEST_F(MariaDma, DamagedStatesAreRefusedAndChangeNothing) {
    zones({{0x0F, mEMPTY_DL}});
    reg(mCTRL, mDMA_ON);
    frames(1);
    const std::vector<u8> saved = savedBytes(maria());
    ASSERT_EQ(saved.size(), 6u + 68u);
    const std::size_t record = 6;
    const auto damaged = [&](std::size_t offset, std::initializer_list<u8> bytes) {
        std::vector<u8> d = saved;
        for (u8 b : bytes) d[offset++] = b;
        return d;
    };
    const std::vector<u8> sameBuffers = damaged(record + 48, {saved[record + 52], 0, 0, 0});
    const std::vector<u8> cases[] = {
        sameBuffers,
        damaged(record + 56, {0x07, 0x01}),                                 // line 263
        damaged(record + 64, {0xC7, 0x01}),                                 // column 455
        damaged(record + 37, {static_cast<u8>(saved[record + 37] ^ 0x40)}), // other region
        damaged(0, {'M', 'A', 'R', 'I', 'O'}),
    };
    reg(mBACKGRND, 0x33); // differs from every record above
    const std::vector<u8> before = savedBytes(maria());
    for (const auto& bytes : cases) {
        auto file = TempFile::holding(bytes, bytes.size());
        EXPECT_FALSE(maria().loadState(file->get()));
        EXPECT_EQ(savedBytes(maria()), before);
    }
    auto truncated = TempFile::holding(saved, saved.size() - 1);
    EXPECT_FALSE(maria().loadState(truncated->get()));
    EXPECT_EQ(savedBytes(maria()), before);
    // Column 454 (the whole row drawn) is the last one accepted.
    auto edge = TempFile::holding(damaged(record + 64, {0xC6, 0x01}), saved.size());
    EXPECT_TRUE(maria().loadState(edge->get()));
}

/// The test cartridge with its memory declared in the page table, so that the bus reads it
/// in place and Maria reads runs of it straight from memory, except for the pages listed,
/// which the board still answers byte by byte.
class PlainRamBoard : public RamBoard {
public:
    explicit PlainRamBoard(const std::vector<u8>& devicePages) {
        mapRead(0x4000, sizeof memory, memory);
        for (u8 page : devicePages) mapReadKind(page * 0x100u, 0x100, mPAGE_DEVICE);
    }
};

struct PlainCase {
    const char* name;
    u8 ctrl;
    bool tripleBandwidth;
    std::vector<u8> devicePages; ///< of the plain board
};

const PlainCase plainCases[] = {
    {"PlainMemory", mDMA_ON, false, {}},
    {"KangarooAndWideCharacters", mDMA_ON | mKANGAROO | mWIDE_CHARS, false, {}},
    {"TripleBandwidth", mDMA_ON | mWIDE_CHARS, true, {}},
    {"PointersThroughTheBoard", mDMA_ON | mWIDE_CHARS, false, {0x70}},
    {"SomePagesThroughTheBoard", mDMA_ON | mKANGAROO, true, {0xA1, 0xB0, 0xC3, 0x60}},
};

class MariaPlainMemory : public MariaFixture, public ::testing::WithParamInterface<PlainCase> {};

// Every pass must cost the same, paint the same and leave the bus with the same open-bus
// value whether the display's memory is read in place or every byte through the board:
// runs across block and page boundaries and into holes, character pointers across a block,
// positions at the buffer's end and past the wrap, lists cut off at clock 450 mid-object,
// and graphic bytes whose repeats the open bus marks.
TEST_P(MariaPlainMemory, PassesMatchReadingEveryByteThroughTheBoard) {
    const PlainCase& c = GetParam();
    u32 seed = 99;
    const auto next = [&seed](u32 bound) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % bound;
    };
    const u8 values[] = {0x00, 0x1B, 0x04, 0xFF, 0x40, 0xE4, 0x1F};
    for (u32 a = 0x7000; a < 0xD000;) {
        const u32 run = 1 + next(6);
        const u8 v = next(4) == 0 ? static_cast<u8>(next(256)) : values[next(7)];
        for (u32 k = 0; k < run && a < 0xD000; ++k, ++a)
            if (a < 0x7100 || a >= 0xA000) board->poke(static_cast<u16>(a), {v});
    }
    const u16 dl = list(0, {header4(0xA0E8, 1, 31, 150), header5(0xB0F9, 0x80, 5, 20, 250),
                            header5(0x70F6, 0x20, 2, 12, 40), header5(0x7020, 0xA0, 6, 16, 100),
                            header4(0xC03C, 3, 24, 156), header5(0xA0C0, 0, 7, 32, 0),
                            header4(0xA0E8, 1, 31, 150), header5(0xB0F9, 0x80, 5, 20, 250),
                            header5(0x70F6, 0x20, 2, 12, 40), header5(0x7020, 0xA0, 6, 16, 100),
                            header4(0xC03C, 3, 24, 156), header5(0xA0C0, 0, 7, 32, 0),
                            header4(0xA0E8, 4, 31, 60), header5(0xB0F9, 0x80, 1, 20, 10),
                            header5(0x70F6, 0x20, 2, 12, 90), header5(0x7020, 0xA0, 6, 16, 157)});
    // Zones with no holes, 16-line holes (0xB0-0xBF) and 8-line holes (0xA8-0xAF, 0xC8-0xCF).
    zones({{0x0F, dl}, {0x4F, dl}, {0x2F, dl}, {0x6F, dl}, {0x07, dl}});

    Console plain;
    auto owned = std::make_unique<PlainRamBoard>(c.devicePages);
    std::memcpy(owned->memory, board->memory, sizeof board->memory);
    ASSERT_TRUE(plain.insertBoard(std::move(owned), true));
    for (Console* each : {console.get(), &plain}) {
        if (c.tripleBandwidth) each->setControl(each->getControl() | 0x0500);
        Bus& b = each->getBus();
        b.write(mDPPH, mDLL >> 8);
        b.write(mDPPL, mDLL & 0xFF);
        b.write(mCHBASE, 0xC0);
        for (u16 i = 0; i < 32; ++i) // palette colours, and the background
            if (i % 4 != 0 || i == 0)
                b.write(static_cast<u16>(mBACKGRND + i), static_cast<u8>(i * 7 + 1));
        b.write(mCTRL, c.ctrl);
    }
    Maria& other = plain.getMaria();
    for (u32 n = 0; n < 2 * 263; ++n) {
        SCOPED_TRACE(testing::Message() << "line " << maria().getLine());
        ASSERT_EQ(maria().runDma(32), other.runDma(32));
        ASSERT_EQ(bus().getOpenBus(), plain.getBus().getOpenBus());
        for (Maria* m : {&maria(), &other}) {
            m->renderTo(454);
            m->endLine();
        }
    }
    EXPECT_EQ(std::memcmp(console->getFrameBuffer(), plain.getFrameBuffer(), 454 * 263), 0);
}

INSTANTIATE_TEST_SUITE_P(Memory, MariaPlainMemory, ::testing::ValuesIn(plainCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace maria_test
