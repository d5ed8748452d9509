// The homebrew boards: BankSet images whose two sets differ, seen by the processor and on the
// screen; the POKEY locations; halt-banked and bank-switched RAM; linear 52 KB; their states.
#include "core/Console.h"
#include "media/ImageLoader.h"
#include "tests/cart/CartImages.h"

#include <fstream>
#include <iterator>
#include <string>
#include <utility>

namespace {

std::vector<u8> programImage(const char* name = "bankset") {
    std::ifstream in(std::string(QUILL_CART_PROGRAMS "/") + name + ".bin", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

u8 peek(Console& console, u16 address) {
    return console.getBus().read(false, address);
}

std::vector<u8> machineBytes(Console& console) {
    TempFile f;
    if (!console.saveState(f.get())) return {};
    return f.bytes();
}

TEST(BankSet, ProgramAndScreenSeeTheirOwnSets) {
    struct Case {
        const char* name;
        u8 audio;
        u8 found[4]; ///< $0440, $0450, $0800, $4000
    };
    const Case cases[] = {
        {"no POKEY", 0, {0, 0, 0, 0}},       {"POKEY at $0440", 1, {1, 0, 0, 0}},
        {"POKEY at $0450", 2, {0, 1, 0, 0}}, {"two POKEYs", 3, {1, 1, 0, 0}},
        {"POKEY at $0800", 4, {0, 0, 1, 0}}, {"POKEY at $4000", 5, {0, 0, 0, 1}},
    };
    const std::vector<u8> rom = programImage();
    ASSERT_EQ(rom.size(), 0x10000u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Console console;
        auto file = fileHolding(v4Image(rom, 0, 0x80, c.audio));
        ASSERT_TRUE(loadA78(console, file->get()));
        for (int i = 0; i < 3; ++i) console.runFrame();
        EXPECT_EQ(peek(console, 0x2020), 0xC3);
        EXPECT_EQ(peek(console, 0x2000), 0x00); // Maria's set has $FF there
        EXPECT_EQ(peek(console, 0x2001), 0x5A); // and her display list list
        for (u16 i = 0; i < 4; ++i) EXPECT_EQ(peek(console, 0x2010 + i), c.found[i]) << i;
        // Sixteen pixels of two clocks on every line of the zones: the graphics that only
        // Maria's set holds are on the screen.
        const u8* frame = console.getFrameBuffer();
        u32 lit = 0;
        for (u32 i = 0; i < mFRAME_BUFFER_SIZE; ++i) lit += frame[i] == 0x46;
        EXPECT_GT(lit, 16u * 16u * 16u);
    }
    // The first set alone, as one image with the POKEY at $0450: the processor's view of it
    // is the same.
    Console console;
    std::vector<u8> single(rom.begin(), rom.begin() + 0x8000);
    auto file = fileHolding(v4Image(single, 0, 0x00, 2));
    ASSERT_TRUE(loadA78(console, file->get()));
    for (int i = 0; i < 3; ++i) console.runFrame();
    EXPECT_EQ(peek(console, 0x2001), 0x5A);
    EXPECT_EQ(peek(console, 0x2011), 1);
}

TEST(BankSet, SuperGameSetsShareTheBankAndSplitTheHaltBankedRam) {
    // Two 128 KB SuperGame sets: the second is the first with every byte inverted.
    std::vector<u8> rom = markedRom(0x20000);
    for (u32 i = 0; i < 0x20000; ++i) rom.push_back(static_cast<u8>(~rom[i]));
    Console console;
    auto file = fileHolding(v4Image(rom, 1, 0x83, 0));
    ASSERT_TRUE(loadA78(console, file->get()));
    Bus& bus = console.getBus();
    for (u8 bank : {0, 3, 6}) {
        bus.write(0x8000, bank);
        for (u16 a : {u16{0x8000}, u16{0xA123}, u16{0xC000}, u16{0xFFFF}}) {
            const u32 offset = a < 0xC000 ? bank * 0x4000u + (a & 0x3FFF) : 0x1C000u + (a & 0x3FFF);
            EXPECT_EQ(bus.read(false, a), romMark(offset)) << a;
            EXPECT_EQ(bus.read(true, a), static_cast<u8>(~romMark(offset))) << a;
            EXPECT_EQ(bus.dmaBlock(a)[a & 63], static_cast<u8>(~romMark(offset))) << a;
        }
    }
    // The processor's half at $4000; Maria's half written through $C000, read by her at $4000.
    bus.write(0x4010, 0x11);
    bus.write(0xC010, 0x22);
    EXPECT_EQ(bus.read(false, 0x4010), 0x11);
    EXPECT_EQ(bus.read(true, 0x4010), 0x22);
    EXPECT_EQ(bus.read(false, 0xC010), romMark(0x1C010));
}

TEST(BankSet, TheProgramWritesMariasHalfOfTheHaltBankedRamThroughC000) {
    const std::vector<u8> rom = programImage("haltram");
    ASSERT_EQ(rom.size(), 0x10000u);
    Console console;
    auto file = fileHolding(v4Image(rom, 0, 0x83, 0));
    ASSERT_TRUE(loadA78(console, file->get()));
    for (int i = 0; i < 6; ++i) console.runFrame(); // 4 KB written a byte at a time first
    ASSERT_EQ(peek(console, 0x2020), 0xC3);
    EXPECT_EQ(peek(console, 0x2000), 0x5A);               // its own half at $4000
    EXPECT_EQ(peek(console, 0x2001), 0xA5);               // its ROM at $C000, written or not
    EXPECT_EQ(console.getBus().read(true, 0x4000), 0xFF); // Maria's half
    const u8* frame = console.getFrameBuffer();
    u32 lit = 0;
    for (u32 i = 0; i < mFRAME_BUFFER_SIZE; ++i) lit += frame[i] == 0x46;
    EXPECT_GT(lit, 16u * 16u * 16u);
}

TEST(BankSet, BankSwitchedRamFollowsBitFiveOfTheBankWrite) {
    const std::vector<u8> rom = programImage("bankram");
    ASSERT_EQ(rom.size(), 0x20000u);
    Console console;
    auto file = fileHolding(v4Image(rom, 1, 0x06, 0));
    ASSERT_TRUE(loadA78(console, file->get()));
    console.runFrame();
    ASSERT_EQ(peek(console, 0x2020), 0xC3);
    const u8 expected[] = {0x11, 0x22, 0x33, 0x44, 3, 5, 0x11};
    for (u16 i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(peek(console, 0x2000 + i), expected[i]) << i;
    // Maria reads the half the processor sees.
    Bus& bus = console.getBus();
    bus.write(0x8000, 0x20);
    EXPECT_EQ(bus.read(true, 0x4000), 0x22);
    EXPECT_EQ(bus.dmaBlock(0x4000)[0], 0x22);
    // A linear image cannot switch it, and a set past 32 banks would need bit 5 for its ROM.
    for (const auto& [mapper, size] : {std::pair<u8, u32>{0, 0x8000}, {1, 0x100000}}) {
        Console refused;
        auto bad = fileHolding(v4Image(markedRom(size), mapper, 0x06, 0));
        EXPECT_FALSE(loadA78(refused, bad->get())) << size;
    }
}

TEST(BankSet, Linear52KReachesDownTo3000) {
    const std::vector<u8> rom = markedRom(0xD000);
    Console console;
    auto file = fileHolding(v4Image(rom, 0, 0, 2));
    ASSERT_TRUE(loadA78(console, file->get()));
    EXPECT_EQ(peek(console, 0x3000), romMark(0));
    EXPECT_EQ(peek(console, 0x4000), romMark(0x1000));
    EXPECT_EQ(peek(console, 0xFFFF), romMark(0xCFFF));
}

TEST(BankSet, SplitRunsEqualStraightRuns) {
    std::vector<u8> bankSetRom = markedRom(0x20000);
    for (u32 i = 0; i < 0x20000; ++i) bankSetRom.push_back(static_cast<u8>(~bankSetRom[i]));
    const std::vector<u8> program = programImage();
    struct Case {
        const char* name;
        std::vector<u8> image;
    };
    const Case cases[] = {
        {"BankSet program with two POKEYs", v4Image(program, 0, 0x80, 3)},
        {"BankSet program with a POKEY at $0800", v4Image(program, 0, 0x80, 4)},
        {"one set with RAM and a POKEY at $0450",
         v4Image(std::vector<u8>(program.begin(), program.begin() + 0x8000), 0, 0x01, 2)},
        {"SuperGame BankSet with halt-banked RAM", v4Image(bankSetRom, 1, 0x83, 0)},
        {"linear 52 KB", v4Image(markedRom(0xD000), 0, 0, 2)},
        {"SuperGame with bank-switched RAM", v4Image(programImage("bankram"), 1, 0x06, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Console straight;
        auto file = fileHolding(c.image);
        ASSERT_TRUE(loadA78(straight, file->get()));
        for (int i = 0; i < 5; ++i) straight.runFrame();
        const std::vector<u8> middle = machineBytes(straight);
        ASSERT_FALSE(middle.empty());
        Console split;
        auto again = fileHolding(c.image);
        ASSERT_TRUE(loadA78(split, again->get()));
        auto state = fileHolding(middle);
        ASSERT_TRUE(split.loadState(state->get()));
        EXPECT_EQ(machineBytes(split), middle);
        for (int i = 0; i < 5; ++i) {
            straight.runFrame();
            split.runFrame();
        }
        EXPECT_EQ(machineBytes(split), machineBytes(straight));
        EXPECT_EQ(
            std::vector<u8>(split.getFrameBuffer(), split.getFrameBuffer() + mFRAME_BUFFER_SIZE),
            std::vector<u8>(straight.getFrameBuffer(),
                            straight.getFrameBuffer() + mFRAME_BUFFER_SIZE));
        // A state cut short is refused.
        std::vector<u8> bad = middle;
        bad.resize(bad.size() - 1);
        auto cut = fileHolding(bad);
        EXPECT_FALSE(split.loadState(cut->get()));
    }
}

} // namespace
