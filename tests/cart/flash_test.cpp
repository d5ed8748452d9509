// The two parallel flash chips: command sequences (complete, aborted and wrong), erase ranges
// per boot layout, identification and query reads, images and state chunks.
#include "cart/FlashAS29CF160.h"
#include "cart/FlashSST39SF040.h"
#include "tests/core/ConsoleFixture.h"

#include <string>
#include <utility>

namespace {

using Writes = std::vector<std::pair<u32, u8>>;

// Applies the pairs strictly in order, one write each, because the chips read a command from the
// order of the cycles and not from single writes.
template <typename Flash> void run(Flash& flash, const Writes& writes) {
    for (const auto& [address, value] : writes) flash.write(address, value);
}

/// Loads an image of `size` bytes of `fill` (0 makes every erase visible).
template <typename Flash> void fillFlash(Flash& flash, u32 size, u8 fill) {
    // A 4-byte image is enough for the chip-wide checks below: those tests read 0x00 at 0x1FFFFF,
    // so a short image that divides the chip size covers every address read, as
    // ImagesRepeatOverTheChip shows for the other chip.
    auto file = TempFile::holding(std::vector<u8>(size, fill), size);
    // ASSERT_TRUE inside a void helper returns only from this helper, so the calling test runs on
    // even if the load fails.
    ASSERT_TRUE(flash.loadImage(file->get()));
}

// AS29CF160 command cycles.
const Writes mPROGRAM = {{0xAAA, 0xAA}, {0x555, 0x55}, {0xAAA, 0xA0}};
// These are the five cycles that come before the last erase byte; the tests add either 0x30 at an
// address inside a sector or 0x10 at 0xAAA for the whole chip.
const Writes mERASE = {{0xAAA, 0xAA}, {0x555, 0x55}, {0xAAA, 0x80}, {0xAAA, 0xAA}, {0x555, 0x55}};

// Takes the base sequence by value, so the shared constants stay unchanged between tests.
Writes with(Writes w, std::initializer_list<std::pair<u32, u8>> more) {
    w.insert(w.end(), more);
    return w;
}

TEST(FlashAS29CF160, ProgrammingOnlyClearsBits) {
    FlashAS29CF160 flash(false);
    run(flash, with(mPROGRAM, {{0x12345, 0xF0}}));
    EXPECT_EQ(flash.read(0x12345), 0xF0); // a status poll reads the data at once
    run(flash, with(mPROGRAM, {{0x12345, 0x0F}}));
    // 0xF0 programmed over 0xF0 with 0x0F leaves 0xF0 & 0x0F = 0x00: a program can only clear
    // bits, and an erase is needed to set them again.
    EXPECT_EQ(flash.read(0x12345), 0x00);
    run(flash, with(mPROGRAM, {{0x12346, 0xFF}}));
    // A new chip with no image reads 0xFF, and programming 0xFF over it changes nothing.
    EXPECT_EQ(flash.read(0x12346), 0xFF);
    // Addresses fold onto the 2 MB chip, and the command cycles compare the low 12 bits.
    run(flash, {{0x203AAA, 0xAA}, {0x7F555, 0x55}, {0xAAA, 0xA0}, {0x212347, 0x5A}});
    // 0x203AAA keeps its low 12 bits, 0xAAA, and 0x7F555 gives 0x555, so both still match the
    // unlock cycles; 0x212347 & 0x1FFFFF is 0x012347, which is where the data lands.
    EXPECT_EQ(flash.read(0x12347), 0x5A);
}

// bottomBoot picks the layout, address gets the 0x30 erase byte, and first..last is the sector
// that must turn to 0xFF.
struct EraseCase {
    bool bottomBoot;
    u32 address;
    u32 first, last;
};

TEST(FlashAS29CF160, SectorEraseClearsTheSectorOfEachLayout) {
    // Top boot has 64 KB sectors up to 0x1EFFFF, then 32 KB, 8 KB, 8 KB and 16 KB at the top;
    // bottom boot puts the same small sectors in mirror order at address 0, then 64 KB sectors
    // from 0x010000 up.
    const EraseCase cases[] = {
        {false, 0x000123, 0x000000, 0x00FFFF}, {false, 0x1EFFFF, 0x1E0000, 0x1EFFFF},
        {false, 0x1F7FFF, 0x1F0000, 0x1F7FFF}, {false, 0x1F9000, 0x1F8000, 0x1F9FFF},
        {false, 0x1FA000, 0x1FA000, 0x1FBFFF}, {false, 0x1FFFFF, 0x1FC000, 0x1FFFFF},
        {true, 0x000123, 0x000000, 0x003FFF},  {true, 0x005FFF, 0x004000, 0x005FFF},
        {true, 0x006000, 0x006000, 0x007FFF},  {true, 0x00C000, 0x008000, 0x00FFFF},
        {true, 0x010000, 0x010000, 0x01FFFF},  {true, 0x1FFFFF, 0x1F0000, 0x1FFFFF},
    };
    for (const EraseCase& c : cases) {
        // Puts the layout flag and the decimal address on any failure, because all cases share one
        // loop.
        SCOPED_TRACE(std::to_string(c.bottomBoot) + " " + std::to_string(c.address));
        FlashAS29CF160 flash(c.bottomBoot);
        // A zero fill shows exactly which bytes the erase set to 0xFF.
        fillFlash(flash, FlashAS29CF160::mSIZE, 0x00);
        run(flash, with(mERASE, {{c.address, 0x30}}));
        EXPECT_EQ(flash.read(c.first), 0xFF);
        EXPECT_EQ(flash.read(c.last), 0xFF);
        // The byte on each side of the sector must stay 0x00, which proves the erase stopped at
        // the edge. The check is skipped at the chip's ends, where first - 1 would wrap around the
        // u32 or last + 1 would pass mADDRESS_MASK.
        if (c.first > 0) {
            EXPECT_EQ(flash.read(c.first - 1), 0x00);
        }
        if (c.last < FlashAS29CF160::mADDRESS_MASK) {
            EXPECT_EQ(flash.read(c.last + 1), 0x00);
        }
    }
}

TEST(FlashAS29CF160, ChipEraseNeedsItsAddress) {
    FlashAS29CF160 flash(false);
    fillFlash(flash, 4, 0x00);
    // The erase cycles end with 0x10 at 0x123 and not at 0xAAA, so the sequence is rejected and no
    // byte changes.
    run(flash, with(mERASE, {{0x123, 0x10}}));
    EXPECT_EQ(flash.read(0x1FFFFF), 0x00);
    run(flash, with(mERASE, {{0xAAA, 0x10}}));
    for (u32 a : {0u, 0x123456u, 0x1FFFFFu}) EXPECT_EQ(flash.read(a), 0xFF);
}

TEST(FlashAS29CF160, WrongOrAbortedSequencesChangeNothing) {
    // Each entry breaks a valid program or erase sequence at one cycle. The two unlabelled erase
    // entries have a wrong fourth byte, 0xAB, and a misplaced fifth address, 0x554.
    const Writes wrong[] = {
        {{0xAAB, 0xAA}, {0x555, 0x55}, {0xAAA, 0xA0}, {0x100, 0x00}}, // first cycle misplaced
        {{0xAAA, 0xAA}, {0x556, 0x55}, {0xAAA, 0xA0}, {0x100, 0x00}}, // second cycle misplaced
        {{0xAAA, 0xAA}, {0x555, 0x54}, {0xAAA, 0xA0}, {0x100, 0x00}}, // second cycle wrong
        {{0xAAA, 0xAA}, {0x555, 0x55}, {0xAAB, 0xA0}, {0x100, 0x00}}, // command misplaced
        {{0xAAA, 0xAA}, {0x555, 0x55}, {0xAAA, 0x77}, {0x100, 0x00}}, // unknown command
        with(mERASE, {{0x100, 0x31}}),                                // wrong erase command
        {{0xAAA, 0xAA}, {0x555, 0x55}, {0xAAA, 0x80}, {0xAAA, 0xAB}, {0x555, 0x55}, {0x100, 0x30}},
        {{0xAAA, 0xAA}, {0x555, 0x55}, {0xAAA, 0x80}, {0xAAA, 0xAA}, {0x554, 0x55}, {0x100, 0x30}},
        {{0xAAA, 0xA0}, {0x100, 0x00}}, // a program without the unlock cycles
    };
    for (const Writes& writes : wrong) {
        FlashAS29CF160 flash(false);
        // 0x5A differs from both 0x00, which a program would leave, and 0xFF, which an erase would
        // leave, so either kind of stray change shows.
        fillFlash(flash, 4, 0x5A);
        run(flash, writes);
        EXPECT_EQ(flash.read(0x100), 0x5A);
        // 0x100 catches a program or sector erase that got through, and 0x1FFFFF catches a chip
        // erase.
        EXPECT_EQ(flash.read(0x1FFFFF), 0x5A);
        // The interpreter is back at its first step: a whole sequence works at once.
        run(flash, with(mPROGRAM, {{0x101, 0x00}}));
        // The entry's length is printed on failure; several entries have the same length, so it
        // narrows a failure down but does not always name one entry.
        EXPECT_EQ(flash.read(0x101), 0x00) << writes.size();
    }
}

TEST(FlashAS29CF160, UnlockBypassProgramsWithTwoCycles) {
    FlashAS29CF160 flash(false);
    // 0x20 after the two unlock cycles enters unlock bypass. From then on a program needs only
    // 0xA0 at any address, 0x000 or 0x777 below, and then the data.
    run(flash, {{0xAAA, 0xAA}, {0x555, 0x55}, {0xAAA, 0x20}});
    run(flash, {{0x000, 0xA0}, {0x1ABCDE, 0x3C}});
    EXPECT_EQ(flash.read(0x1ABCDE), 0x3C);
    run(flash, {{0x777, 0xA0}, {0x000010, 0x11}});
    EXPECT_EQ(flash.read(0x10), 0x11);
    // 0x90 followed by 0x00 leaves bypass mode; after that a bare 0xA0 is not a command, so 0x20
    // keeps its erased 0xFF.
    run(flash, {{0x000, 0x90}, {0x000, 0x00}}); // leaves the mode
    run(flash, {{0x000, 0xA0}, {0x000020, 0x22}});
    EXPECT_EQ(flash.read(0x20), 0xFF);
}

TEST(FlashAS29CF160, QueryAndAutoselectReads) {
    for (bool bottom : {false, true}) {
        FlashAS29CF160 flash(bottom);
        fillFlash(flash, 4, 0x00);
        // The query mode is entered with a single write of 0x98 at 0x0AA, without the unlock
        // cycles.
        flash.write(0x0AA, 0x98);
        EXPECT_EQ(flash.read(0x20), 0x51);
        EXPECT_EQ(flash.read(0x21), 0x51);
        EXPECT_EQ(flash.read(0x22), 0x52);
        // Only this query entry differs between the two layouts: 2 for bottom boot, 3 for top
        // boot.
        EXPECT_EQ(flash.read(0x9E), bottom ? 2 : 3);
        EXPECT_EQ(flash.read(0x1F), 0);
        EXPECT_EQ(flash.read(0xA0), 0);
        flash.write(0x000, 0xF0);
        // After 0xF0, reads come from the array again, which holds the 0x00 fill.
        EXPECT_EQ(flash.read(0x20), 0x00);

        run(flash, {{0xAAA, 0xAA}, {0x555, 0x55}, {0xAAA, 0x90}});
        EXPECT_EQ(flash.read(0x00), 0x01);
        EXPECT_EQ(flash.read(0x02), bottom ? 0xD8 : 0xD2);
        EXPECT_EQ(flash.read(0x04), 0x00);
        EXPECT_EQ(flash.read(0x06), 0x7F);
        EXPECT_EQ(flash.read(0x82), 0x00);
        EXPECT_EQ(flash.read(0x10002), bottom ? 0xD8 : 0xD2);
        // F0 leaves the query mode first, then the identification mode.
        flash.write(0x0AA, 0x98);
        flash.write(0x000, 0xF0);
        // Query was entered on top of autoselect. One 0xF0 leaves query and returns to the
        // manufacturer code 0x01, and a second one returns to the array.
        EXPECT_EQ(flash.read(0x00), 0x01);
        flash.write(0x000, 0xF0);
        EXPECT_EQ(flash.read(0x00), 0x00);
    }
}

TEST(FlashAS29CF160, StateKeepsContentsModeAndHalfEnteredSequence) {
    FlashAS29CF160 flash(false);
    run(flash, with(mPROGRAM, {{0x1234, 0x42}}));
    // This enters bypass and then writes a fresh 0xAA at 0xAAA, so the saved state holds a
    // sequence that is only one cycle in.
    run(flash, {{0xAAA, 0xAA}, {0x555, 0x55}, {0xAAA, 0x20}, {0xAAA, 0xAA}});
    TempFile file;
    ASSERT_TRUE(flash.saveState(file.get()));
    const std::vector<u8> bytes = file.bytes();
    // The saved state is 10 leading bytes, then the whole array, then a 48-byte record.
    ASSERT_EQ(bytes.size(), 10 + FlashAS29CF160::mSIZE + 48);
    EXPECT_EQ(bytes[10 + 0x1234], 0x42);
    const u8* record = &bytes[10 + FlashAS29CF160::mSIZE];
    EXPECT_EQ(record[40], 0xAA); // the step-0 byte of the sequence under way
    EXPECT_EQ(record[46], 1);
    EXPECT_EQ(record[47], 0x04); // unlock bypass, top boot

    FlashAS29CF160 restored(false);
    auto in = TempFile::holding(bytes, bytes.size());
    ASSERT_TRUE(restored.loadState(in->get()));
    EXPECT_EQ(restored.read(0x1234), 0x42);
    // Only the two remaining cycles are needed here, which proves the restored step and its 0xAA
    // byte; autoselect then reports the top-boot code.
    run(restored, {{0x555, 0x55}, {0xAAA, 0x90}}); // finishes the sequence under way
    EXPECT_EQ(restored.read(0x02), 0xD2);

    FlashAS29CF160 bottom(true);
    auto again = TempFile::holding(bytes, bytes.size());
    // A state saved from a top-boot chip is refused by a bottom-boot chip.
    EXPECT_FALSE(bottom.loadState(again->get()));
    FlashAS29CF160 shortOne(false);
    auto cut = TempFile::holding(bytes, bytes.size() - 1);
    EXPECT_FALSE(shortOne.loadState(cut->get()));
    // A state cut one byte short is refused, and the chip keeps its erased contents and takes none
    // of the partial data.
    EXPECT_EQ(shortOne.read(0x1234), 0xFF);
}

// SST39SF040 command cycles.
const Writes mSST_ERASE = {
    {0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x80}, {0x5555, 0xAA}, {0x2AAA, 0x55}};

TEST(FlashSST39SF040, SoftwareIdentification) {
    FlashSST39SF040 flash;
    fillFlash(flash, 4, 0x00);
    run(flash, {{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x90}});
    EXPECT_EQ(flash.read(0), 0xBF);
    EXPECT_EQ(flash.read(1), 0xB7);
    EXPECT_EQ(flash.read(2), 0x00);
    // One 0xF0, at any address, leaves identification.
    flash.write(0x43210, 0xF0);
    EXPECT_EQ(flash.read(0), 0x00);
    // The three-cycle exit works too.
    run(flash, {{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x90}});
    run(flash, {{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0xF0}});
    EXPECT_EQ(flash.read(1), 0x00);
}

TEST(FlashSST39SF040, ProgramAndErase) {
    FlashSST39SF040 flash;
    fillFlash(flash, 4, 0x00);
    // 0x30 at 0x12345 erases the 4 KB sector 0x12000-0x12FFF; the bytes just outside it keep the
    // 0x00 fill.
    run(flash, with(mSST_ERASE, {{0x12345, 0x30}}));
    EXPECT_EQ(flash.read(0x11FFF), 0x00);
    EXPECT_EQ(flash.read(0x12000), 0xFF);
    EXPECT_EQ(flash.read(0x12FFF), 0xFF);
    EXPECT_EQ(flash.read(0x13000), 0x00);
    // Command cycles compare the low 15 address bits.
    run(flash, {{0x75555, 0xAA}, {0x0AAAA, 0x55}, {0x5555, 0xA0}, {0x12100, 0xA5}});
    EXPECT_EQ(flash.read(0x12100), 0xA5);
    run(flash, {{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0xA0}, {0x12100, 0x5A}});
    // 0xA5 & 0x5A is 0x00, so a second program only clears bits.
    EXPECT_EQ(flash.read(0x12100), 0x00);
    run(flash, with(mSST_ERASE, {{0x5554, 0x10}})); // chip erase at the wrong address
    EXPECT_EQ(flash.read(0x40000), 0x00);
    run(flash, with(mSST_ERASE, {{0x5555, 0x10}}));
    EXPECT_EQ(flash.read(0x40000), 0xFF);
}

TEST(FlashSST39SF040, WrongSequencesChangeNothing) {
    // Each sequence has one misplaced or wrong cycle; the last one ends the erase with 0x20
    // instead of 0x30 or 0x10.
    const Writes wrong[] = {
        {{0x5556, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0xA0}, {0x100, 0x00}},
        {{0x5555, 0xAA}, {0x2AAB, 0x55}, {0x5555, 0xA0}, {0x100, 0x00}},
        {{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5554, 0xA0}, {0x100, 0x00}},
        {{0x5555, 0xAA},
         {0x2AAA, 0x55},
         {0x5555, 0x80},
         {0x5555, 0xAA},
         {0x2AAA, 0x54},
         {0x100, 0x30}},
        with(mSST_ERASE, {{0x100, 0x20}}),
    };
    for (const Writes& writes : wrong) {
        FlashSST39SF040 flash;
        fillFlash(flash, 4, 0x5A);
        run(flash, writes);
        EXPECT_EQ(flash.read(0x100), 0x5A);
        // A full program sequence right after the broken one must work, so the broken one left no
        // half-entered step behind.
        run(flash, {{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0xA0}, {0x101, 0x00}});
        EXPECT_EQ(flash.read(0x101), 0x00);
    }
}

TEST(FlashSST39SF040, ImagesRepeatOverTheChip) {
    FlashSST39SF040 flash;
    std::vector<u8> image(256 * 1024);
    // The pattern varies within each 4 KB piece and from piece to piece, so a read from the wrong
    // offset gives a different byte.
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<u8>(i * 7 + (i >> 12));
    auto quarter = TempFile::holding(image, image.size());
    ASSERT_TRUE(flash.loadImage(quarter->get()));
    // A 256 KB image fills the 512 KB chip twice, so 0x40000 + 0x1234 reads image[0x1234].
    EXPECT_EQ(flash.read(0x40000 + 0x1234), image[0x1234]);

    image.resize(300 * 1024);
    auto odd = TempFile::holding(image, image.size());
    ASSERT_TRUE(flash.loadImage(odd->get()));
    EXPECT_EQ(flash.read(300 * 1024 - 1), image.back());
    // A 300 KB image does not divide the chip, so it is loaded once and everything after it stays
    // 0xFF.
    EXPECT_EQ(flash.read(300 * 1024), 0xFF);
    EXPECT_EQ(flash.read(0x7FFFF), 0xFF);

    TempFile empty;
    EXPECT_FALSE(flash.loadImage(empty.get()));
    // An empty file and a null file are both refused.
    EXPECT_FALSE(flash.loadImage(nullptr));
}

TEST(FlashSST39SF040, StateRoundTrip) {
    FlashSST39SF040 flash;
    run(flash, {{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0xA0}, {0x7FFFF, 0x12}});
    // This enters identification and then starts another sequence with 0xAA, so the record saves
    // both the mode and the step.
    run(flash, {{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x90}, {0x5555, 0xAA}});
    TempFile file;
    ASSERT_TRUE(flash.saveState(file.get()));
    const std::vector<u8> bytes = file.bytes();
    // The SST state is 11 leading bytes, the array, then an 8-byte record.
    ASSERT_EQ(bytes.size(), 11 + FlashSST39SF040::mSIZE + 8);
    EXPECT_EQ(bytes[11 + FlashSST39SF040::mSIZE + 0], 0xAA);
    EXPECT_EQ(bytes[11 + FlashSST39SF040::mSIZE + 6], 1);
    EXPECT_EQ(bytes[11 + FlashSST39SF040::mSIZE + 7], 1);

    FlashSST39SF040 restored;
    auto in = TempFile::holding(bytes, bytes.size());
    ASSERT_TRUE(restored.loadState(in->get()));
    EXPECT_EQ(restored.read(0), 0xBF);
    restored.write(0, 0xF0); // ends the sequence under way
    restored.write(0, 0xF0); // leaves the identification mode
    EXPECT_EQ(restored.read(0x7FFFF), 0x12);
    FlashSST39SF040 cut;
    auto shortFile = TempFile::holding(bytes, bytes.size() - 1);
    EXPECT_FALSE(cut.loadState(shortFile->get()));
    // The truncated state is refused, and the programmed 0x12 at 0x7FFFF does not appear.
    EXPECT_EQ(cut.read(0x7FFFF), 0xFF);
}

} // namespace
