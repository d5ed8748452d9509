// The GALLEON board in both variants: the windows for the processor and for Maria, the
// register decoding of each variant, flash programming on GALLERY, the two-write sound
// commands and the state's variant check.
#include "cart/CartBoardGalleon.h"
#include "tests/cart/BoardFiles.h"
#include "tests/core/ConsoleFixture.h"

#include <utility>

namespace {

// Passed as the bus value on every read; a read gets it back when no cart memory answers the
// address.
constexpr u8 mBUS = 0x5A;

// Gives each flash offset a byte that varies with its low, middle and high bits, so an expected
// value computed from an offset shows a read that came from the wrong place.
u8 flashMark(u32 offset) {
    return static_cast<u8>(offset * 3 + (offset >> 8) * 11 + (offset >> 14) * 5 + 1);
}

class GalleonTest : public ::testing::Test {
protected:
    // `second` picks the GALLERY variant. `lines` follow the title and the flash file name in the
    // descriptor, for example the sound device lines from writeSoundFiles.
    std::unique_ptr<CartBoardGalleon> load(bool second, const std::string& lines = "") {
        std::vector<u8> image(FlashSST39SF040::mSIZE);
        for (u32 i = 0; i < image.size(); ++i) image[i] = flashMark(i);
        files.write("flash.bin", image);
        return boardFromLines(files, std::make_unique<CartBoardGalleon>(second),
                              "Galleon Test\nflash.bin\n" + lines);
    }
    MusicRecorder music;
    ScratchFolder files;
};

TEST_F(GalleonTest, Windows) {
    struct Case {
        const char* name;
        std::vector<std::pair<u16, u8>> writes;
        bool isDma;
        u16 address;
        int flash; ///< flash offset, or -1 for the bus value, or -2 - RAM offset
    };
    const auto ram = [](int offset) { return -2 - offset; };
    const Case cases[] = {
        {"$8000", {{0x8000, 0x25}}, false, 0x9234, 0x14000 + 0x1234},
        {"$C000 boot bank", {}, false, 0xC001, 0x7C001},
        {"$3FFF", {}, false, 0x3FFF, -1},
        {"RAM", {}, false, 0x7FFF, ram(0x3FFF)},
        {"split fixed", {{0x8003, 0x04}, {0x8004, 0x07}}, false, 0x5FFF, ram(0x1FFF)},
        {"split $6000", {{0x8003, 0x04}, {0x8004, 0x07}}, false, 0x6123, ram(0x7123)},
        {"split $7000", {{0x8003, 0x04}, {0x8005, 0x03}}, true, 0x7FFF, ram(0x3FFF)},
        {"Maria RAM at $C000", {{0x8003, 0x01}}, true, 0xC123, ram(0x0123)},
        {"Sally flash at $C000", {{0x8003, 0x01}}, false, 0xC123, 0x7C123},
        {"Maria $A000", {{0x8003, 0x03}, {0x8001, 0x03}}, true, 0xA010, 0x1090},
        {"Maria $A080", {{0x8003, 0x03}, {0x8002, 0xFF}}, true, 0xBFFF, 0x7FFFF},
        {"Maria $8000", {{0x8003, 0x03}}, true, 0x9FFF, 0x7DFFF},
        {"Maria below $4000", {{0x8003, 0x03}}, true, 0x2000, -1},
        {"Maria without the fixed window", {{0x8003, 0x01}, {0x8000, 1}}, true, 0xA010, 0x6010},
        {"first variant decodes $FFF8", {{0xFFF8, 0x02}}, false, 0x8000, 0x8000},
    };
    for (bool second : {false, true}) {
        for (const Case& c : cases) {
            // The $FFF8 case is skipped on GALLERY because it only decodes registers in
            // $8000-$BFFF; that variant is checked on its own after the loop.
            if (second && c.writes.size() == 1 && c.writes[0].first == 0xFFF8) continue;
            SCOPED_TRACE(c.name);
            auto board = load(second);
            ASSERT_NE(board, nullptr);
            // Every RAM byte is first written with i * 7 + 3 through the split $6000 window, so a
            // RAM case can name its offset.
            board->write(0x8003, 0x04);
            for (u32 i = 0; i < CartBoardGalleon::mRAM_SIZE; ++i) {
                // Split, with $6000 and $7000 moved through all of RAM, one 4 KB piece at a time.
                board->write(0x8004, static_cast<u8>(i >> 12));
                board->write(static_cast<u16>(0x6000 + (i & 0xFFF)), static_cast<u8>(i * 7 + 3));
            }
            // The mapping registers go back to 0 so that each case starts from the same map before
            // its own writes.
            board->write(0x8003, 0x00);
            board->write(0x8004, 0x00);
            for (auto [address, value] : c.writes) board->write(address, value);
            const u8 expected = c.flash >= 0    ? flashMark(static_cast<u32>(c.flash))
                                : c.flash == -1 ? mBUS
                                                : static_cast<u8>((-2 - c.flash) * 7 + 3);
            // The variant is printed on failure, because both variants run the same cases.
            EXPECT_EQ(board->read(c.isDma, c.address, mBUS), expected) << second;
        }
    }
    // GALLERY decodes registers in $8000-$BFFF only.
    auto gallery = load(true);
    gallery->write(0xFFF8, 0x02);
    EXPECT_EQ(gallery->read(false, 0x8000, mBUS), flashMark(0));
}

TEST_F(GalleonTest, OnlyGalleryProgramsItsFlash) {
    for (bool second : {false, true}) {
        auto board = load(second);
        ASSERT_NE(board, nullptr);
        // 'Q' then 'M' to register 128 unlock the flash write window; register 130 then moves it.
        board->write(0x8080, 'Q');
        board->write(0x8080, 'M');
        // $C000-$FFFF reaches bootOffset + (a & 0x3FFF), so the command cycles at 0x5555 and
        // 0x2AAA need the window at 0x4000 and at 0 in turn.
        board->write(0x8082, 0x01);
        board->write(0xD555, 0xAA);
        board->write(0x8082, 0x00);
        board->write(0xEAAA, 0x55);
        board->write(0x8082, 0x01);
        board->write(0xD555, 0xA0);
        board->write(0xC123, 0x00);
        // Only GALLERY programs its flash. On the first variant the programmed byte stays as it
        // was, and $C000 keeps showing the boot bank.
        EXPECT_EQ(board->getFlash().read(0x4123) == 0, second);
        EXPECT_EQ(board->read(false, 0xC123, mBUS), second ? 0x00 : flashMark(0x7C123));
        // The lock puts the boot bank back.
        board->write(0x8081, 0);
        EXPECT_EQ(board->read(false, 0xC123, mBUS), flashMark(0x7C123));
    }
    // Registers 132-134 are the same as 128-130.
    auto board = load(true);
    board->write(0x8084, 'Q');
    board->write(0x8084, 'M');
    // Register 134 moves the window to flash 0 just as register 130 does, and after a lock through
    // register 133 the same write brings back the boot bank.
    board->write(0x8086, 0x00);
    EXPECT_EQ(board->read(false, 0xC000, mBUS), flashMark(0));
    board->write(0x8085, 0);
    board->write(0x8086, 0x00);
    EXPECT_EQ(board->read(false, 0xC000, mBUS), flashMark(0x7C000));
}

TEST_F(GalleonTest, SoundCommandsTakeTwoWrites) {
    const struct {
        int songs;
        u8 command;
        std::vector<std::string> calls;
    } cases[] = {
        {6, 0x85, {"play 5"}},
        {5, 0x85, {"stop"}},
        {1, 0x9F, {"stop"}},
        {1, 0xDF, {"atten 127"}},
        {1, 0xC2, {"atten 8"}},
        {1, 0x40, {"stop"}},
        {1, 0x00, {"stopall", "resume", "atten 127"}},
        {1, 0x02, {"resume"}},
        {1, 0x03, {"pause"}},
        {1, 0x01, {}},
    };
    for (const auto& c : cases) {
        // Each case gets a new board whose sound device has c.songs songs; music.take() then drops
        // the calls made while loading.
        auto board = load(false, writeSoundFiles(files, c.songs));
        ASSERT_NE(board, nullptr);
        music.take();
        board->write(0x8007, c.command);
        EXPECT_TRUE(music.take().empty());
        board->write(0xFFFF, c.command); // register 7 again, on the first variant
        // With 0x85, five songs lead to stop instead of play 5, so a song number at or past the
        // song count stops the music.
        EXPECT_EQ(music.take(), c.calls) << int(c.command);
    }
}

TEST_F(GalleonTest, StateRoundTripAndVariantCheck) {
    for (bool second : {false, true}) {
        SCOPED_TRACE(second);
        const std::string lines = writeSoundFiles(files, 4);
        auto first = load(second, lines);
        ASSERT_NE(first, nullptr);
        for (auto [a, v] : std::vector<std::pair<u16, u8>>{{0x8080, 'Q'},
                                                           {0x8080, 'M'},
                                                           {0x8082, 0x02},
                                                           {0x8000, 0x13},
                                                           {0x8001, 0x45},
                                                           {0x8003, 0x05},
                                                           {0x8005, 0x06},
                                                           {0x4000, 0x99},
                                                           {0x8007, 0x83},
                                                           {0x8007, 0x83},
                                                           {0x8007, 0x00}})
            first->write(a, v);
        const std::vector<u8> saved = savedBytes(*first);
        // The board's part of the state is 8 leading bytes, the RAM and a 48-byte record. GALLERY
        // adds its flash chip's state, which has the same size as in the flash tests.
        const std::size_t boardSize = 8 + CartBoardGalleon::mRAM_SIZE + 48;
        ASSERT_EQ(saved.size(), boardSize + (second ? 11 + FlashSST39SF040::mSIZE + 8 : 0));
        const u8* record = &saved[8 + CartBoardGalleon::mRAM_SIZE];
        EXPECT_EQ(record[0], 0x13);
        EXPECT_EQ(record[7], 0x00); // the last byte written to register 7
        EXPECT_EQ(record[8], second ? 2 : 31);
        EXPECT_EQ(record[12], second ? 0x81 : 0x00);
        EXPECT_EQ(record[44], 0x03);
        EXPECT_EQ(record[45], 1); // half-way through a command
        EXPECT_EQ(record[46], 3);

        auto twin = load(second, lines);
        music.take();
        auto in = TempFile::holding(saved, saved.size());
        ASSERT_TRUE(twin->loadState(in->get()));
        // Saving again after the load gives the same bytes back, so every saved field was
        // restored.
        EXPECT_EQ(savedBytes(*twin), saved);
        // Loading resets the sound and then starts song 3 again; 0x83 was the last play command
        // before the half-entered one.
        EXPECT_EQ(music.take(),
                  (std::vector<std::string>{"resume", "stopall", "atten 127", "play 3"}));

        // The other variant refuses it; so do offsets that disagree with their registers.
        auto other = load(!second, lines);
        const std::vector<u8> before = savedBytes(*other);
        auto again = TempFile::holding(saved, saved.size());
        EXPECT_FALSE(other->loadState(again->get()));
        // A refused state leaves the other board's saved bytes exactly as they were.
        EXPECT_EQ(savedBytes(*other), before);
        for (std::size_t offset : {13, 16, 20, 33, 0, 3}) {
            std::vector<u8> damaged = saved;
            // Flipping bit 0x40 at each of these record offsets must get the state refused.
            damaged[8 + CartBoardGalleon::mRAM_SIZE + offset] ^= 0x40;
            auto bad = TempFile::holding(damaged, damaged.size());
            EXPECT_FALSE(twin->loadState(bad->get())) << offset;
        }
        // None of the refused loads changed the twin.
        EXPECT_EQ(savedBytes(*twin), saved);
    }
}

} // namespace
