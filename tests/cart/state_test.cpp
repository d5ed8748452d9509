// Board state chunks: a round trip into a fresh console with the same cartridge restores the
// same bytes, the records have their fixed layout, and damaged or truncated chunks are
// refused without changing the board.
#include "cart/CartBoard32K.h"
#include "cart/CartBoard48K.h"
#include "cart/CartBoardAbsolute.h"
#include "cart/CartBoardActivision.h"
#include "cart/CartBoardBankSet.h"
#include "cart/CartBoardEmpty.h"
#include "cart/CartBoardSuper.h"
#include "core/Console.h"
#include "tests/cart/CartImages.h"

#include <algorithm>
#include <functional>
#include <string>
#include <utility>

namespace {

using MakeBoard = std::function<std::unique_ptr<CartBoard>()>;

template <typename Board> MakeBoard image(u32 size, u8 type) {
    // Each call builds a new board from a freshly marked ROM of the given size, so the two
    // machines in a test never share a board.
    return [=] { return boardFromImage<Board>(size, type, markedRom(size)); };
}

/// A homebrew board from a version-4 header: `twoSets` images of `size` bytes in all.
MakeBoard bankSet(bool twoSets, u32 size, u8 mapper, u8 options, u8 audio) {
    return [=]() -> std::unique_ptr<CartBoard> {
        // Header byte 0 set to 4 selects the version-4 header. Bytes 64, 65 and 67 take the
        // mapper, options and audio values.
        std::vector<u8> header = imageHeader(size, 0, 0);
        header[0] = 4;
        header[64] = mapper;
        header[65] = options;
        header[67] = audio;
        auto file = fileHolding(markedRom(size));
        auto board = std::make_unique<CartBoardBankSet>(twoSets);
        // If the board rejects the header, the factory returns nullptr instead of a board.
        // Otherwise reset runs before the board goes into a console.
        if (!board->loadA78(file->get(), header.data(), size)) return nullptr;
        board->reset();
        return board;
    };
}

struct StateCase {
    const char* name;
    MakeBoard make;
    std::vector<std::pair<u16, u8>> writes; ///< moves the board away from its power-on state
    std::size_t size;                       ///< whole chunk, tag included
};

// mRAM is the size of one 16 KiB RAM block in a chunk. mPOKEY is a whole POKEY chunk: the tag
// "POKEY" with its NUL (6 bytes) plus 32 bytes of fields, as the layout test builds it.
constexpr std::size_t mRAM = 16384;
constexpr std::size_t mPOKEY = 6 + 32;

// Sizes count the tag with its NUL: "32K" is 4 bytes, "ABSOLUTE" 9, "ACTIVISION" 11, and "EMPTY"
// and "SUPER" 6 each. The tag is followed by the board's record and then any RAM and POKEY chunks.
const StateCase stateCases[] = {
    {"32K", image<CartBoard32K>(0x8000, 0x00), {}, 4},
    {"32K EXRAM", image<CartBoard32K>(0x8000, 0x04), {{0x4000, 0x11}, {0x7FFF, 0x22}}, 4 + mRAM},
    {"32K EXRAM without A8", image<CartBoard32K>(0x8000, 0x80), {{0x4100, 0x33}}, 4 + mRAM},
    {"32K POKEY",
     image<CartBoard32K>(0x8000, 0x01),
     {{0x4000, 0x12}, {0x4001, 0x34}, {0x4018, 0x56}, {0x7FFF, 0x03}},
     4 + mPOKEY},
    {"48K", image<CartBoard48K>(0xC000, 0x00), {}, 4},
    {"ABSOLUTE", image<CartBoardAbsolute>(0x10000, 0x00), {{0x8000, 0x02}}, 9 + 12},
    {"ACTIVISION", image<CartBoardActivision>(0x20000, 0x00), {{0xFF85, 0x00}}, 11 + 32},
    {"EMPTY", [] { return std::make_unique<CartBoardEmpty>(); }, {}, 6},
    {"SUPER EXFIX", image<CartBoardSuper>(0x20000, 0x02), {{0x8000, 0x93}}, 6 + 12},
    {"SUPER EXRAM",
     image<CartBoardSuper>(0x20000, 0x06),
     {{0x8000, 0x05}, {0x4000, 0x77}, {0x7FFF, 0x88}},
     6 + 12 + mRAM},
    {"SUPER EXROM", image<CartBoardSuper>(0x24000, 0x0A), {{0x8000, 0x02}}, 6 + 12},
    {"SUPER POKEY",
     image<CartBoardSuper>(0x20000, 0x03),
     {{0x8000, 0x03}, {0x4003, 0x44}},
     6 + 12 + mPOKEY},
    // The homebrew boards: RAM written on both sides of the halt-banked RAM, the other half of
    // the RAM banked by bit 5 of the bank register, and two POKEYs.
    {"BANKSET halt-banked RAM",
     bankSet(true, 0x40000, 1, 0x83, 0),
     {{0x8000, 0x05}, {0x4000, 0x77}, {0xC001, 0x88}},
     8 + 8 + 2 * mRAM},
    {"SUPERGAME bank-switched RAM",
     bankSet(false, 0x20000, 1, 0x06, 0),
     {{0x8000, 0x23}, {0x4000, 0x99}, {0x8000, 0x03}, {0x4000, 0x66}},
     10 + 8 + 2 * mRAM},
    {"BANKSET two POKEYs",
     bankSet(true, 0x10000, 0, 0x80, 3),
     {{0x0441, 0x12}, {0x0458, 0x34}},
     8 + 8 + 2 * mPOKEY},
};

const StateCase& stateCase(const char* name) {
    // Looks up a case by exact name, comparing as strings rather than pointers.
    return *std::find_if(std::begin(stateCases), std::end(stateCases),
                         [&](const StateCase& c) { return std::string(c.name) == name; });
}

/// A console with a board inserted, keeping a pointer to the board.
struct Machine {
    explicit Machine(const MakeBoard& make) {
        // The raw pointer is taken before ownership moves into the console, which keeps the board
        // alive for as long as this Machine exists.
        std::unique_ptr<CartBoard> owned = make();
        board = owned.get();
        EXPECT_TRUE(console.insertBoard(std::move(owned), true));
    }
    std::vector<u8> save() { return savedBytes(*board); }
    // Only the first n bytes go into the file, so callers can offer truncated chunks.
    bool load(const std::vector<u8>& bytes, std::size_t n) {
        auto file = TempFile::holding(bytes, n);
        return board->loadState(file->get());
    }
    /// What the board shows at a spread of addresses.
    std::vector<u8> view() {
        std::vector<u8> bytes;
        // Steps of 0x3FF from 0x4000 give 49 addresses below 0x10000, each at a different offset
        // within its 1 KiB block.
        for (u32 a = 0x4000; a < 0x10000; a += 0x3FF) bytes.push_back(board->read(false, a, 0x5A));
        return bytes;
    }

    Console console;
    CartBoard* board = nullptr;
};

TEST(BoardState, RoundTripIntoAFreshConsole) {
    for (const StateCase& c : stateCases) {
        SCOPED_TRACE(c.name);
        Machine first(c.make);
        ASSERT_NE(first.board, nullptr);
        // Writes go through the console's bus rather than to the board directly.
        for (auto [address, value] : c.writes) first.console.getBus().write(address, value);
        const std::vector<u8> saved = first.save();
        ASSERT_EQ(saved.size(), c.size);
        Machine second(c.make);
        if (!c.writes.empty()) {
            // If the second board already matched, a load that does nothing would pass. So any
            // case with writes must differ before the load.
            EXPECT_NE(second.save(), saved);
        }
        EXPECT_TRUE(second.load(saved, saved.size()));
        EXPECT_EQ(second.save(), saved);
        // Beyond equal bytes, the restored board must show the same data as the first board at
        // every sampled address.
        EXPECT_EQ(second.view(), first.view());
    }
}

TEST(BoardState, RecordsHaveTheirFixedLayout) {
    const auto chunk = [](const char* tag, std::vector<u8> fields) {
        // A chunk is the tag's characters plus its terminating NUL, then the fields. Nesting
        // builds the 32K board's chunk with the POKEY chunk inside it.
        std::vector<u8> bytes(tag, tag + std::strlen(tag) + 1);
        bytes.insert(bytes.end(), fields.begin(), fields.end());
        return bytes;
    };
    const std::vector<u8> pokey = {0x34, 0,    0,    0, 0x12, 0,    0, 0, 0x56, 0,    0,
                                   0,    0x03, 0,    0, 0,    0xFF, 0, 0, 0,    0xFF, 0xFF,
                                   0x01, 0,    0xFF, 1, 0,    0,    0, 0, 0,    0};
    // Only AUDC2, written through the SUPER board's window.
    const std::vector<u8> pokeyInSuper =
        chunk("POKEY", {0,    0x44, 0, 0, 0,    0,    0,    0, 0,    0, 0, 0, 0, 0, 0, 0,
                        0xFF, 0,    0, 0, 0xFF, 0xFF, 0x01, 0, 0xFF, 1, 0, 0, 0, 0, 0, 0});
    // Entries follow stateCases index for index, and the ones left empty are checked only by size.
    // In the ABSOLUTE record, byte 0 is the bank, byte 1 the fixed half, and bytes 4-7 and 8-11
    // the bank and fixed offsets, which is how the damage table below addresses them.
    std::vector<u8> expected[] = {
        chunk("32K", {}),
        {},
        {},
        chunk("32K", chunk("POKEY", pokey)),
        chunk("48K", {}),
        chunk("ABSOLUTE", {1, 1, 0, 0, 0x00, 0x40, 0, 0, 0x00, 0x80, 0, 0}),
        chunk("ACTIVISION",
              {5,    0,    0, 0, 13,   12,   15, 14, 0,    0,    0, 0, 0x00, 0x40, 1, 0,
               0x00, 0xA0, 1, 0, 0x00, 0x80, 1,  0,  0x00, 0xE0, 1, 0, 0x00, 0xC0, 1, 0}),
        chunk("EMPTY", {}),
        chunk("SUPER", {0x93, 0xFF, 0, 0, 0x00, 0xC0, 0x24, 0, 0x00, 0xC0, 0x3F, 0}),
        {},
        chunk("SUPER", {0x02, 0xFF, 0, 0, 0x00, 0x80, 0x00, 0, 0x00, 0xC0, 0x3F, 0}),
        chunk("SUPER", {0x03, 0xFF, 0, 0, 0x00, 0xC0, 0x00, 0, 0x00, 0xC0, 0x3F, 0}),
        {},
        {},
        {},
    };
    // Index 11 is SUPER POKEY: its chunk is the 12-byte SUPER record with the POKEY chunk appended
    // after it.
    expected[11].insert(expected[11].end(), pokeyInSuper.begin(), pokeyInSuper.end());
    static_assert(std::size(expected) == std::size(stateCases));
    for (std::size_t i = 0; i < std::size(stateCases); ++i) {
        const StateCase& c = stateCases[i];
        SCOPED_TRACE(c.name);
        Machine m(c.make);
        for (auto [address, value] : c.writes) m.console.getBus().write(address, value);
        const std::vector<u8> saved = m.save();
        if (!expected[i].empty()) {
            EXPECT_EQ(saved, expected[i]);
        } else {
            // RAM follows the tag and any record whole, whatever the mask.
            EXPECT_EQ(saved.size(), c.size);
        }
    }
}

TEST(BoardState, DamagedChunksAreRefusedWithoutChange) {
    for (const StateCase& c : stateCases) {
        SCOPED_TRACE(c.name);
        Machine first(c.make);
        for (auto [address, value] : c.writes) first.console.getBus().write(address, value);
        const std::vector<u8> saved = first.save();
        Machine second(c.make);
        const std::vector<u8> before = second.save();
        // Chunks over 512 bytes, which here are the ones holding RAM, are tried at every 61st
        // length rather than every length. A 16388-byte chunk takes 269 loads instead of 16388.
        const std::size_t stride = saved.size() > 512 ? 61 : 1;
        for (std::size_t n = 0; n < saved.size(); n += stride) {
            EXPECT_FALSE(second.load(saved, n)) << n;
            // ASSERT stops the case at the first length that changes the board, since every later
            // comparison would fail from then on.
            ASSERT_EQ(second.save(), before) << n;
        }
        // The stride can skip the one-byte-short length, so that length is tried explicitly.
        EXPECT_FALSE(second.load(saved, saved.size() - 1));
        std::vector<u8> wrongTag = saved;
        // Flipping bit 5 of the tag's first character gives a different tag of the same length.
        wrongTag[0] ^= 0x20;
        EXPECT_FALSE(second.load(wrongTag, wrongTag.size()));
        EXPECT_EQ(second.save(), before);
    }
}

// Bank numbers and offsets that would index outside the ROM, or disagree with each other.
TEST(BoardState, RecordsThatPointOutsideTheRomAreRefused) {
    struct Damage {
        const char* name;
        const char* board;
        std::size_t offset; ///< byte of the saved chunk to change
        u8 value;
    };
    // Each offset is the tag length plus the record byte: 9 for ABSOLUTE, 11 for ACTIVISION, 6 for
    // SUPER. The POKEY cases add the board's tag (4, or 6 plus the SUPER record's 12) and then
    // POKEY's own 6.
    const Damage damages[] = {
        {"ABSOLUTE bank 2", "ABSOLUTE", 9 + 0, 2},
        {"ABSOLUTE bank offset", "ABSOLUTE", 9 + 5, 0x80},
        {"ABSOLUTE bank offset beyond the ROM", "ABSOLUTE", 9 + 6, 0x01},
        {"ABSOLUTE fixed half 2", "ABSOLUTE", 9 + 1, 2},
        {"ABSOLUTE fixed offset", "ABSOLUTE", 9 + 9, 0xC0},
        {"ACTIVISION bank 8", "ACTIVISION", 11 + 0, 8},
        {"ACTIVISION bank offset", "ACTIVISION", 11 + 14, 0x02},
        {"ACTIVISION page 16", "ACTIVISION", 11 + 4, 16},
        {"ACTIVISION page offset", "ACTIVISION", 11 + 17, 0xE0},
        {"ACTIVISION page offset beyond the ROM", "ACTIVISION", 11 + 30, 0x02},
        {"SUPER bank offset", "SUPER EXFIX", 6 + 6, 0x25},
        {"SUPER fixed offset beyond the ROM", "SUPER EXFIX", 6 + 10, 0x40},
        {"SUPER last bank", "SUPER EXFIX", 6 + 1, 0x10},
        {"POKEY clock remainder", "32K POKEY", 4 + 6 + 28, 4},
        {"POKEY inside SUPER", "SUPER POKEY", 6 + 12 + 6 + 31, 1},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        // Each damage starts from the same state the round-trip test saves, so only the changed
        // byte differs from a chunk that loads.
        const StateCase& c = stateCase(d.board);
        Machine first(c.make);
        for (auto [address, value] : c.writes) first.console.getBus().write(address, value);
        std::vector<u8> saved = first.save();
        ASSERT_LT(d.offset, saved.size());
        saved[d.offset] = d.value;
        Machine second(c.make);
        const std::vector<u8> before = second.save();
        // A refused chunk must leave nothing of its contents behind in the fresh board.
        EXPECT_FALSE(second.load(saved, saved.size()));
        EXPECT_EQ(second.save(), before);
    }
}

// RAM is saved cell by cell, so each address's cell shows where the wiring puts it.
TEST(BoardState, RamCellsSitInTheChunkAtTheirIndex) {
    struct Case {
        const char* board;
        u16 address;
        std::size_t offset; ///< in the saved chunk
    };
    // The offset is the tag length plus the cell index: 4 for 32K, and 18 for SUPER's tag plus its
    // 12-byte record. Without A8, address bit 8 is dropped and the bits above it move down: 0x4342
    // is index 0x342, whose bit 9 becomes bit 8, giving 0x142. Likewise 0x7F42 gives 0x1F42 and
    // 0x4100 gives 0.
    const Case cases[] = {
        {"32K EXRAM", 0x4123, 4 + 0x0123},
        {"32K EXRAM", 0x7FFF, 4 + 0x3FFF},
        {"32K EXRAM without A8", 0x4100, 4 + 0x0000},
        {"32K EXRAM without A8", 0x4342, 4 + 0x0142},
        {"32K EXRAM without A8", 0x7F42, 4 + 0x1F42},
        {"SUPER EXRAM", 0x4800, 18 + 0x0800},
        {"SUPER EXRAM", 0x7FFF, 18 + 0x3FFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.board);
        Machine m(stateCase(c.board).make);
        m.console.getBus().write(c.address, 0xC3);
        const std::vector<u8> saved = m.save();
        ASSERT_LT(c.offset, saved.size());
        EXPECT_EQ(saved[c.offset], 0xC3) << std::hex << "$" << c.address;
        // Exactly one 0xC3 in the chunk shows the write landed in a single cell and nowhere else.
        EXPECT_EQ(std::count(saved.begin(), saved.end(), 0xC3), 1);
    }
}

} // namespace
