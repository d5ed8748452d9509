// Board read maps, bank switching, expansion RAM and image loading, called directly on the
// boards as the bus calls them.
#include "cart/CartBoard32K.h"
#include "cart/CartBoard48K.h"
#include "cart/CartBoardAbsolute.h"
#include "cart/CartBoardActivision.h"
#include "cart/CartBoardEmpty.h"
#include "cart/CartBoardSuper.h"
#include "tests/cart/CartImages.h"

#include <functional>
#include <string>
#include <utility>

namespace {

// This bus value is passed to every read in the map test, and the probes marked mBUS expect it
// back unchanged.
constexpr u8 mBUS_VALUE = 0x5A;
// Expected values that are not ROM offsets.
constexpr int mBUS = -1;    // the board leaves the bus value
constexpr int mFILLER = -2; // 0xFF, between the image's end and its mirror period

// romOffset is an offset into markedRom, or one of the negative markers mBUS and mFILLER.
struct Probe {
    u16 address;
    int romOffset;
};

// make builds a fresh board for each run. The writes are applied in order before any probe is
// read, so a later write can undo an earlier one.
struct MapCase {
    const char* name;
    std::function<std::unique_ptr<CartBoard>()> make;
    std::vector<std::pair<u16, u8>> writes;
    std::vector<Probe> probes;
};

// This loads through boardFromImage with type as header byte 54, masked there with 0x8F. It yields
// null if the board refuses, which the map test catches with ASSERT_TRUE.
template <typename Board> std::function<std::unique_ptr<CartBoard>()> image(u32 size, u8 type) {
    return [=] { return boardFromImage<Board>(size, type, markedRom(size)); };
}
// Raw images go through loadBin with no header, so the board gets no type byte and no size from a
// header.
template <typename Board> std::function<std::unique_ptr<CartBoard>()> raw(u32 size) {
    return [=] { return boardFromRaw<Board>(markedRom(size)); };
}
// 0x24000 is the 0x4000 EXROM bytes plus 0x20000 of banks, so a bank offset in the probes is
// written as 0x4000 plus the offset.
std::function<std::unique_ptr<CartBoard>()> exromSuper() {
    // The separate 16 KB ROM comes first, then 128 KB of banks.
    return [] { return boardFromImage<CartBoardSuper>(0x24000, 0x0A, markedRom(0x24000)); };
}

// A worked mirror: in "32K with 8 KB", $C123 is 0x4123 past $8000, and 0x4123 mod 0x2000 gives
// offset 0x0123. In "SUPER bank 9", 128 KB holds 8 banks of 16 KB, so bank 9 wraps to bank 1 at
// offset 0x4000. In "SUPER 144 KB", $C000 shows the last bank of a 256 KB period, offset 0x3C000,
// which lies past the image's 0x24000 bytes, so it reads 0xFF.
const MapCase mapCases[] = {
    {"32K",
     image<CartBoard32K>(0x8000, 0x00),
     {},
     {{0x0000, mBUS},
      {0x3FFF, mBUS},
      {0x4000, mBUS},
      {0x7FFF, mBUS},
      {0x8000, 0},
      {0x9234, 0x1234},
      {0xFFFF, 0x7FFF}}},
    {"32K ignores writes",
     image<CartBoard32K>(0x8000, 0x00),
     {{0x8000, 0x00}, {0x4000, 0x12}},
     {{0x8000, 0}, {0x4000, mBUS}}},
    {"32K with 8 KB repeats it four times",
     image<CartBoard32K>(0x2000, 0x00),
     {},
     {{0x8000, 0}, {0xA000, 0}, {0xC123, 0x0123}, {0xFFFF, 0x1FFF}}},
    {"32K with 24 KB leaves the last 8 KB empty",
     image<CartBoard32K>(0x6000, 0x00),
     {},
     {{0x8000, 0}, {0xDFFF, 0x5FFF}, {0xE000, mFILLER}, {0xFFFF, mFILLER}}},
    {"32K raw image of one byte", raw<CartBoard32K>(1), {}, {{0x8000, 0}, {0xFFFF, 0}}},
    {"32K with a POKEY: write-only registers leave the bus",
     image<CartBoard32K>(0x8000, 0x01),
     {},
     {{0x4000, mBUS}, {0x7FFF, mBUS}, {0x8000, 0}}},
    {"48K",
     image<CartBoard48K>(0xC000, 0x00),
     {{0x8000, 1}, {0xFF80, 0}},
     {{0x3FFF, mBUS}, {0x4000, 0}, {0x8000, 0x4000}, {0xFFFF, 0xBFFF}}},
    {"ABSOLUTE after reset",
     image<CartBoardAbsolute>(0x10000, 0x00),
     {},
     {{0x3FFF, mBUS}, {0x4000, 0}, {0x7FFF, 0x3FFF}, {0x8000, 0x8000}, {0xFFFF, 0xFFFF}}},
    {"ABSOLUTE value 2 shows the second bank",
     image<CartBoardAbsolute>(0x10000, 0x00),
     {{0x8000, 2}},
     {{0x4000, 0x4000}, {0x7FFF, 0x7FFF}, {0x8000, 0x8000}, {0xFFFF, 0xFFFF}}},
    {"ABSOLUTE value 1 shows the first bank",
     image<CartBoardAbsolute>(0x10000, 0x00),
     {{0x8000, 2}, {0xC000, 1}},
     {{0x4000, 0}, {0x8000, 0x8000}}},
    {"ABSOLUTE value 0 selects the second bank",
     image<CartBoardAbsolute>(0x10000, 0x00),
     {{0xFFFF, 0}},
     {{0x4000, 0x4000}}},
    {"ABSOLUTE ignores writes below $8000",
     image<CartBoardAbsolute>(0x10000, 0x00),
     {{0x7FFF, 2}, {0x4000, 0}},
     {{0x4000, 0}}},
    {"ACTIVISION after reset",
     image<CartBoardActivision>(0x20000, 0x00),
     {},
     {{0x3FFF, mBUS},
      {0x4000, 0x1A000},
      {0x5FFF, 0x1BFFF},
      {0x6000, 0x18000},
      {0x7FFF, 0x19FFF},
      {0x8000, 0x1E000},
      {0x9FFF, 0x1FFFF},
      {0xA000, 0},
      {0xDFFF, 0x3FFF},
      {0xE000, 0x1C000},
      {0xFFFF, 0x1DFFF}}},
    {"ACTIVISION bank from the address of a write",
     image<CartBoardActivision>(0x20000, 0x00),
     {{0xFF83, 0x00}},
     {{0xA000, 0xC000}, {0xDFFF, 0xFFFF}, {0x4000, 0x1A000}, {0x8000, 0x1E000}, {0xE000, 0x1C000}}},
    {"ACTIVISION ignores $FF7F",
     image<CartBoardActivision>(0x20000, 0x00),
     {{0xFF83, 0x00}, {0xFF7F, 0x07}, {0xA000, 0x07}},
     {{0xA000, 0xC000}}},
    {"ACTIVISION bank 7",
     image<CartBoardActivision>(0x20000, 0x00),
     {{0xFFFF, 0x00}},
     {{0xA000, 0x1C000}, {0xDFFF, 0x1FFFF}}},
    {"EMPTY",
     [] { return std::make_unique<CartBoardEmpty>(); },
     {{0x8000, 1}, {0x4000, 1}},
     {{0x0000, mBUS}, {0x4000, mBUS}, {0x8000, mBUS}, {0xFFFF, mBUS}}},
    {"SUPER 128 KB with EXFIX",
     image<CartBoardSuper>(0x20000, 0x02),
     {},
     {{0x3FFF, mBUS},
      {0x4000, 0x18000},
      {0x7FFF, 0x1BFFF},
      {0x8000, 0},
      {0xBFFF, 0x3FFF},
      {0xC000, 0x1C000},
      {0xFFFF, 0x1FFFF}}},
    {"SUPER bank 7",
     image<CartBoardSuper>(0x20000, 0x02),
     {{0x9000, 0x07}},
     {{0x8000, 0x1C000}, {0xBFFF, 0x1FFFF}}},
    {"SUPER bank 255 is the fixed bank",
     image<CartBoardSuper>(0x20000, 0x02),
     {{0x9000, 0xFF}},
     {{0x8000, 0x1C000}, {0xBFFF, 0x1FFFF}}},
    {"SUPER bank 9 is mirrored onto bank 1",
     image<CartBoardSuper>(0x20000, 0x02),
     {{0xBFFF, 0x09}},
     {{0x8000, 0x4000}}},
    {"SUPER ignores writes above $BFFF",
     image<CartBoardSuper>(0x20000, 0x02),
     {{0xC000, 0x03}, {0xFFFF, 0x03}},
     {{0x8000, 0}}},
    {"SUPER EXFIX ignores writes",
     image<CartBoardSuper>(0x20000, 0x02),
     {{0x4000, 0x00}, {0x7FFF, 0x00}},
     {{0x4000, 0x18000}, {0x7FFF, 0x1BFFF}}},
    {"SUPER 144 KB mirrors with a period of 256 KB",
     image<CartBoardSuper>(0x24000, 0x02),
     {{0x8000, 0x08}},
     {{0x8000, 0x20000}, {0xC000, mFILLER}, {0xFFFF, mFILLER}}},
    {"SUPER raw image of 49153 bytes",
     raw<CartBoardSuper>(0xC001),
     {},
     {{0xC000, 0xC000}, {0xC001, mFILLER}, {0x4000, 0x8000}, {0x8000, 0}}},
    {"SUPER image of the full 4 MB",
     raw<CartBoardSuper>(0x400000),
     {{0x8000, 0x80}},
     {{0x8000, 0x200000}, {0xC000, 0x3FC000}, {0xFFFF, 0x3FFFFF}, {0x4000, 0x3F8000}}},
    {"SUPER takes the first 4 MB of a longer image",
     raw<CartBoardSuper>(0x400001),
     {{0x8000, 0xFE}},
     {{0x8000, 0x3F8000}, {0xFFFF, 0x3FFFFF}}},
    {"SUPER with a POKEY: write-only registers leave the bus",
     image<CartBoardSuper>(0x20000, 0x03),
     {},
     {{0x4000, mBUS}, {0x7FFF, mBUS}, {0xC000, 0x1C000}}},
    {"SUPER EXROM",
     exromSuper(),
     {{0x4123, 0x00}},
     {{0x4000, 0},
      {0x4123, 0x0123},
      {0x7FFF, 0x3FFF},
      {0x8000, 0x4000},
      {0xC000, 0x4000 + 0x1C000},
      {0xFFFF, 0x4000 + 0x1FFFF}}},
};

// ACTIVISION takes its bank from the address of the write, not the value. A write to $FF83 puts
// bank 3 at $A000 (offset 3 × 0x4000 = 0xC000), and $FFFF selects bank 7 at offset 0x1C000.
TEST(BoardMap, ReadsFollowTheBanksSelected) {
    for (const MapCase& c : mapCases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CartBoard> board = c.make();
        ASSERT_TRUE(board);
        for (auto [address, value] : c.writes) board->write(address, value);
        for (const Probe& p : c.probes) {
            // Negative romOffset values select a fixed expectation. Any other value is looked up
            // through romMark, so a read from a wrong offset almost always differs.
            const u8 expected = p.romOffset == mBUS      ? mBUS_VALUE
                                : p.romOffset == mFILLER ? 0xFF
                                                         : romMark(static_cast<u32>(p.romOffset));
            // Display-list and graphics fetches see the same map as the processor.
            for (bool isDma : {false, true})
                EXPECT_EQ(board->read(isDma, p.address, mBUS_VALUE), expected)
                    << std::hex << "$" << p.address << (isDma ? " (DMA)" : "");
        }
    }
}

// After a bank switch the probe must read a different byte, and after reset the first one again.
// This relies on markedRom differing between the two offsets.
TEST(BoardMap, ResetReturnsToTheFirstBank) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<CartBoard>()> make;
        u16 switchAddress;
        u8 value;
        u16 probe;
    };
    // For example, ABSOLUTE value 2 moves $4000 from offset 0 to 0x4000. SUPER bank 5 moves $8000
    // from offset 0 to 0x14000.
    const Case cases[] = {
        {"ABSOLUTE", image<CartBoardAbsolute>(0x10000, 0), 0x8000, 0x02, 0x4000},
        {"ACTIVISION", image<CartBoardActivision>(0x20000, 0), 0xFF85, 0x00, 0xA000},
        {"SUPER", image<CartBoardSuper>(0x20000, 0x02), 0x8000, 0x05, 0x8000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CartBoard> board = c.make();
        ASSERT_TRUE(board);
        // The bus value 0 is passed here. These probes all land on ROM, so the value is never
        // returned.
        const u8 first = board->read(false, c.probe, 0);
        board->write(c.switchAddress, c.value);
        EXPECT_NE(board->read(false, c.probe, 0), first);
        board->reset();
        EXPECT_EQ(board->read(false, c.probe, 0), first);
    }
}

// Expansion RAM: which addresses share a cell, and the power-on pattern after a reset.
TEST(BoardRam, CellsAreSharedAsTheWiringDecides) {
    // shared holds address pairs that must reach one RAM cell. separate holds pairs that must
    // reach two different cells.
    struct Case {
        const char* name;
        std::function<std::unique_ptr<CartBoard>()> make;
        std::vector<std::pair<u16, u16>> shared;
        std::vector<std::pair<u16, u16>> separate;
    };
    const Case cases[] = {
        {"32K EXRAM",
         image<CartBoard32K>(0x8000, 0x04),
         {},
         {{0x4000, 0x4100}, {0x4000, 0x6000}, {0x4000, 0x7FFF}}},
        {"32K EXRAM without A8",
         image<CartBoard32K>(0x8000, 0x80),
         {{0x4000, 0x4100}, {0x4200, 0x4300}, {0x40FF, 0x41FF}, {0x7E00, 0x7F00}},
         {{0x4000, 0x4200}, {0x4000, 0x6000}, {0x4000, 0x4001}}},
        {"SUPER EXRAM",
         image<CartBoardSuper>(0x20000, 0x06),
         {},
         {{0x4000, 0x4800}, {0x4000, 0x6000}, {0x4000, 0x7FFF}, {0x4000, 0x4100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CartBoard> board = c.make();
        ASSERT_TRUE(board);
        const u8 rom = board->read(false, 0x8000, 0);
        // Writing 0x11 to a and then 0x22 to b leaves a reading 0x22 when the two share a cell, or
        // 0x11 when they do not.
        for (bool same : {true, false}) {
            for (auto [a, b] : same ? c.shared : c.separate) {
                board->write(a, 0x11);
                board->write(b, 0x22);
                EXPECT_EQ(board->read(false, a, 0), same ? 0x22 : 0x11)
                    << std::hex << "$" << a << " and $" << b;
                // A DMA read of b must see the RAM as well, not only the processor.
                EXPECT_EQ(board->read(true, b, 0), 0x22);
            }
        }
        // On the 32K boards a write to $8000 must leave the ROM unchanged. On SUPER, $8000 is the
        // bank-select register, so the ROM comparison is skipped for that board.
        board->write(0x8000, 0x00);
        if (std::string(c.name).starts_with("32K")) {
            EXPECT_EQ(board->read(false, 0x8000, 0), rom); // ROM is never written
        }
        // After reset, the first eight RAM cells must hold the fixed power-on pattern compared
        // below, whatever was written before.
        board->reset();
        std::string cells;
        for (u16 a = 0x4000; a < 0x4008; ++a) cells += static_cast<char>(board->read(false, a, 0));
        EXPECT_EQ(cells, "iamaduck");
    }
}

// Loading: sizes, type bytes and short files that each board refuses.
TEST(BoardLoad, RefusesWhatItCannotHold) {
    // load builds, loads and returns the board's own accept result. Each case must be refused.
    struct Case {
        const char* name;
        std::function<bool()> load;
    };
    // The header states romSize, but the file holds only dataSize bytes, so a larger romSize tests
    // a short file. Unlike boardFromImage, byte 54 is not masked here, so type 0x82 reaches the
    // board as it is.
    const auto a78 = [](auto board, u32 romSize, u8 type, u32 dataSize) {
        return [=]() mutable {
            auto file = fileHolding(markedRom(dataSize));
            const std::vector<u8> header = imageHeader(romSize, 0, type);
            return board->loadA78(file->get(), header.data(), romSize);
        };
    };
    const auto bin = [](auto board, u32 size) {
        return [=]() mutable {
            auto file = fileHolding(markedRom(size));
            return board->loadBin(file->get());
        };
    };
    // The boards are shared_ptr because the lambdas copy them, and std::function requires a
    // copyable callable.
    const auto b32 = [] { return std::make_shared<CartBoard32K>(); };
    const auto b48 = [] { return std::make_shared<CartBoard48K>(); };
    const auto abs = [] { return std::make_shared<CartBoardAbsolute>(); };
    const auto act = [] { return std::make_shared<CartBoardActivision>(); };
    const auto sup = [] { return std::make_shared<CartBoardSuper>(); };
    const auto empty = [] { return std::make_shared<CartBoardEmpty>(); };
    // 48K refuses 49151 and 49153 bytes both with a header and raw, so only exactly 49152 is
    // accepted, as the next test confirms.
    const Case cases[] = {
        {"32K with RAM and POKEY", a78(b32(), 0x8000, 0x05, 0x8000)},
        {"32K with the bank-switching bit", a78(b32(), 0x8000, 0x02, 0x8000)},
        {"32K with A8 and POKEY", a78(b32(), 0x8000, 0x81, 0x8000)},
        {"32K short ROM", a78(b32(), 0x2000, 0x00, 100)},
        {"32K empty raw image", bin(b32(), 0)},
        {"48K with 49151 bytes", a78(b48(), 49151, 0x00, 49151)},
        {"48K with 49153 bytes", a78(b48(), 49153, 0x00, 49153)},
        {"48K short ROM", a78(b48(), 49152, 0x00, 49151)},
        {"48K raw image of 49151 bytes", bin(b48(), 49151)},
        {"48K raw image of 49153 bytes", bin(b48(), 49153)},
        {"48K raw image of 1 byte", bin(b48(), 1)},
        {"ABSOLUTE short ROM", a78(abs(), 0x10000, 0x00, 1000)},
        {"ABSOLUTE raw image", bin(abs(), 0x10000)},
        {"ACTIVISION short ROM", a78(act(), 0x20000, 0x00, 0x1FFFF)},
        {"ACTIVISION raw image", bin(act(), 0x20000)},
        {"SUPER short ROM", a78(sup(), 0x20000, 0x02, 1000)},
        {"SUPER EXROM alone", a78(sup(), 0x4000, 0x0A, 0x4000)},
        {"SUPER EXROM without its banks", a78(sup(), 0x4001, 0x0A, 0x4000)},
        {"SUPER EXROM short", a78(sup(), 0x24000, 0x0A, 0x3FFF)},
        {"SUPER type 0x00", a78(sup(), 0x20000, 0x00, 0x20000)},
        {"SUPER type 0x07", a78(sup(), 0x20000, 0x07, 0x20000)},
        {"SUPER type 0x0E", a78(sup(), 0x20000, 0x0E, 0x20000)},
        {"SUPER type 0x82", a78(sup(), 0x20000, 0x82, 0x20000)},
        {"SUPER empty raw image", bin(sup(), 0)},
        {"EMPTY image", a78(empty(), 0x8000, 0x00, 0x8000)},
        {"EMPTY raw image", bin(empty(), 0x8000)},
    };
    for (const Case& c : cases) EXPECT_FALSE(c.load()) << c.name;
}

// The 48K board accepts exactly 49152 bytes both from a header and raw.
TEST(BoardLoad, ExactSizesAreAccepted) {
    EXPECT_TRUE(boardFromImage<CartBoard48K>(49152, 0, markedRom(49152)));
    EXPECT_TRUE(boardFromRaw<CartBoard48K>(markedRom(49152)));
    // Boards take as much of a longer image as they hold.
    auto b32 = boardFromRaw<CartBoard32K>(markedRom(40000));
    ASSERT_TRUE(b32);
    EXPECT_EQ(b32->read(false, 0xFFFF, 0), romMark(0x7FFF));
    // A 128 KB header on ABSOLUTE keeps its first 64 KB: $FFFF reads offset 0xFFFF.
    auto abs = boardFromImage<CartBoardAbsolute>(0x20000, 0, markedRom(0x20000));
    ASSERT_TRUE(abs);
    EXPECT_EQ(abs->read(false, 0xFFFF, 0), romMark(0xFFFF));
}

TEST(BoardLoad, TitlesComeFromTheHeaderOrAreFixed) {
    // The title runs past the 32-byte field, so each board must report exactly its first 32
    // characters.
    const char* longTitle = "An Image Title That Runs Past Thirty-Two Characters";
    const std::string cut(longTitle, 32);
    const auto fromHeader = [&](auto board, u32 size, u8 type) {
        const std::vector<u8> header = imageHeader(size, 0, type, longTitle);
        auto file = fileHolding(markedRom(size));
        EXPECT_TRUE(board->loadA78(file->get(), header.data(), size));
        return std::string(board->getName());
    };
    EXPECT_EQ(fromHeader(std::make_unique<CartBoard32K>(), 0x8000, 0), cut);
    EXPECT_EQ(fromHeader(std::make_unique<CartBoard48K>(), 0xC000, 0), cut);
    EXPECT_EQ(fromHeader(std::make_unique<CartBoardAbsolute>(), 0x10000, 0), cut);
    EXPECT_EQ(fromHeader(std::make_unique<CartBoardActivision>(), 0x20000, 0), cut);
    EXPECT_EQ(fromHeader(std::make_unique<CartBoardSuper>(), 0x20000, 0x02), cut);
    // Raw images carry no header, so each board reports a fixed name of its own.
    EXPECT_STREQ(boardFromRaw<CartBoard32K>(markedRom(16))->getName(), "32K Cartridge");
    EXPECT_STREQ(boardFromRaw<CartBoard48K>(markedRom(0xC000))->getName(), "48K Cartridge");
    EXPECT_STREQ(boardFromRaw<CartBoardSuper>(markedRom(0x10000))->getName(), "SUPER Cartridge");
}

} // namespace
