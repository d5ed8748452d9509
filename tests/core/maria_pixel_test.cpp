// Painting graphic bytes into the line buffers and turning them into frame-buffer pixels:
// write modes, read modes, transparency and kangaroo mode, character mode, positions, the
// border, colour kill, the picture's rows, and fine against coarse rendering.
#include "tests/core/MariaFixture.h"

#include <algorithm>
#include <string>

namespace maria_test {
namespace {

struct ModeCase {
    const char* name;
    u8 ctrl; ///< besides DMA on
    std::vector<std::vector<u8>> headers;
    std::vector<u8> graphics; ///< at 0xA000
    u32 position;             ///< first picture position checked
    std::vector<int> columns; ///< palette entries shown, one per column (0: background)
};

// Graphics at 0xA000; characters at 0xA0xx through the pointers at 0x7000.
const ModeCase modeCases[] = {
    // 160A: 00 01 10 11 in palette 2.
    {"Mode160A", 0x00, {header4(0xA000, 2, 1, 10)}, {0x1B}, 10, {0, 0, 9, 9, 10, 10, 11, 11}},
    // 160B: pixel 1 colour 2 of palette 4 + 01, pixel 2 colour 3 of palette 4 + 10.
    {"Mode160B", 0x00, {header5(0xA000, 0x80, 5, 1, 10)}, {0xB6}, 10, {22, 22, 27, 27}},
    // 320A: one column per bit, colour 2 of palette 3 or the background.
    {"Mode320A", 0x03, {header4(0xA000, 3, 1, 10)}, {0xB4}, 10, {14, 0, 14, 14, 0, 14, 0, 0}},
    // 320C: per pixel two columns from its colour bits, palette 4 + its palette bits.
    {"Mode320C", 0x03, {header5(0xA000, 0x80, 4, 1, 10)}, {0x9E}, 10, {30, 0, 0, 26}},
    {"Mode320B", 0x02, {header5(0xA000, 0x80, 0, 1, 10)}, {0x6C}, 10, {1, 3, 2, 0}},
    {"Mode320D", 0x02, {header4(0xA000, 6, 1, 10)}, {0xE4}, 10, {19, 18, 19, 0, 17, 18, 0, 0}},
    // Read mode 01 shows black wherever DMA is active.
    {"ReadMode01IsBlack", 0x01, {header4(0xA000, 2, 1, 10)}, {0x1B}, 8, {-1, -1, -1, -1, -1, -1}},
    // A 4-byte header keeps the write mode of the last extended header.
    {"FourByteHeaderKeepsWriteMode1",
     0x00,
     {header5(0xA001, 0x80, 0, 1, 0), header4(0xA000, 5, 1, 10)},
     {0xB6, 0x00},
     10,
     {22, 22, 27, 27, 0, 0}},
    // Colour 0 is transparent: the later object shows only where its colour is not 0.
    {"ColourZeroIsTransparent",
     0x00,
     {header4(0xA000, 1, 1, 10), header4(0xA001, 2, 1, 10)},
     {0xFF, 0x40},
     10,
     {9, 9, 7, 7, 7, 7, 7, 7}},
    // Kangaroo mode paints colour 0 as entry palette x 4, the background.
    {"KangarooPaintsColourZero",
     0x04,
     {header4(0xA000, 1, 1, 10), header4(0xA001, 2, 1, 10)},
     {0xFF, 0x40},
     10,
     {9, 9, 0, 0, 0, 0, 0, 0}},
    {"KangarooInWriteMode1",
     0x04,
     {header4(0xA000, 1, 1, 10), header5(0xA001, 0x80, 0, 1, 10)},
     {0xFF, 0x40},
     10,
     {1, 1, 0, 0, 7, 7}},
    // Position 158 paints 158 and 159 only; position 254 wraps to paint 0 and 1.
    {"RightEdge", 0x00, {header4(0xA000, 1, 1, 158)}, {0xFF}, 156, {0, 0, 0, 0, 7, 7, 7, 7}},
    {"WrapsAt256", 0x00, {header4(0xA000, 1, 1, 254)}, {0xFF}, 0, {7, 7, 7, 7, 0, 0}},
    // Several bytes advance by 4 (write mode 0) or 2 (write mode 1) positions each.
    {"ConsecutiveBytes",
     0x00,
     {header4(0xA000, 0, 2, 20)},
     {0x40, 0x03},
     20,
     {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 3}},
    {"ConsecutiveWideBytes",
     0x00,
     {header5(0xA000, 0x80, 0, 2, 20)},
     {0x40, 0x20},
     20,
     {1, 1, 0, 0, 0, 0, 2, 2}},
    // Characters: pointers name 0x10 and 0x20 of page 0xA0.
    {"NarrowCharacters",
     0x00,
     {header5(0x7000, 0x20, 2, 2, 10)},
     std::vector<u8>(0x30, 0x00),
     10,
     {9, 9, 10, 10, 11, 11, 0, 0, 11, 11, 10, 10, 9, 9, 0, 0}},
    // Wide characters take two bytes each: 0x10, 0x11, then 0x20, 0x21.
    {"WideCharacters",
     0x10,
     {header5(0x7000, 0x20, 2, 2, 10)},
     std::vector<u8>(0x30, 0x00),
     10,
     {9,  9,  10, 10, 11, 11, 0, 0, 0, 0, 0, 0, 0, 0, 11, 11,
      11, 11, 10, 10, 9,  9,  0, 0, 0, 0, 0, 0, 0, 0, 0,  0}},
    // The second byte of character 0xFF is 0x00 of the same page (0xA0FF holds 0xC0).
    {"WideCharacterStaysInItsPage",
     0x10,
     {header5(0x7002, 0x20, 0, 1, 10)},
     {0x40},
     10,
     {3, 3, 0, 0, 0, 0, 0, 0, 1, 1}},
};

class MariaModes : public MariaFixture, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(MariaModes, PaintsTheExpectedColumns) {
    const ModeCase& c = GetParam();
    namedPalette();
    poke(0xA000, c.graphics);
    // Characters 0x10 (01 10 11 00, then 00 00 00 11 for its second byte) and 0x20 (11 10 01
    // 00, then 00 00 00 00).
    board->poke(0xA010, {0x6C, 0x03});
    board->poke(0xA020, {0xE4, 0x00});
    board->poke(0xA0FF, {0xC0});
    poke(0x7000, {0x10, 0x20, 0xFF});
    reg(mCHBASE, 0xA0);
    u16 at = mDL;
    for (const auto& h : c.headers) {
        poke(at, h);
        at = static_cast<u16>(at + h.size());
    }
    poke(at, {0x00, 0x00});
    zones({{0x00, mDL}});
    reg(mCTRL, static_cast<u8>(mDMA_ON | c.ctrl));
    toLine(18); // line 16's objects are shown on line 17, in row 18
    EXPECT_EQ(entries(18, c.position, static_cast<u32>(c.columns.size())), c.columns);
}

INSTANTIATE_TEST_SUITE_P(Modes, MariaModes, ::testing::ValuesIn(modeCases),
                         [](const auto& info) { return std::string(info.param.name); });

class MariaPixels : public MariaFixture {
protected:
    /// One object of palette 1 colour 3 (entry 7) at position 0 on every DMA line.
    void everyLine() {
        namedPalette();
        board->fill(0xA000, 0xAFFF, {0xC0});
        const u16 dl = list(0, {header4(0xA000, 1, 1, 0)});
        u16 at = mDLL;
        for (int k = 0; k < 17; ++k, at += 3)
            poke(at, {0x0F, static_cast<u8>(dl >> 8), static_cast<u8>(dl & 0xFF)});
        reg(mDPPH, mDLL >> 8);
        reg(mDPPL, mDLL & 0xFF);
    }
    bool all(u32 r, u32 from, u32 to, u8 value) const {
        return std::all_of(row(r) + from, row(r) + to, [&](u8 v) { return v == value; });
    }
};

// The pass of line d paints the buffer shown on line d + 1, and the pass moves the counter on
// before most of that line is drawn: line d's objects appear in row d + 2.
TEST_F(MariaPixels, PictureRowsAndBlackBands) {
    everyLine();
    reg(mCTRL, mDMA_ON | mBORDER_BACKGROUND);
    frames();
    for (u32 r = 0; r < 263; ++r) {
        const bool picture = r >= 17 && r < 259;
        const bool objects = r >= 18 && r < 259;
        EXPECT_EQ(row(r)[0], picture ? mBACKGROUND : 0) << r;
        EXPECT_EQ(row(r)[134], objects ? mENTRY_BASE + 7 : picture ? mBACKGROUND : 0) << r;
        EXPECT_EQ(row(r)[453], picture ? mBACKGROUND : 0) << r;
    }
}

TEST_F(MariaPixels, BorderColourKillDmaOffAndDisabled) {
    everyLine();
    reg(mBACKGRND, 0x6A);
    const struct {
        const char* name;
        u8 ctrl;
        bool enabled;
        u8 border, object, background;
    } cases[] = {
        {"border black", mDMA_ON, true, 0x00, 0x87, 0x6A},
        {"border background", mDMA_ON | mBORDER_BACKGROUND, true, 0x6A, 0x87, 0x6A},
        {"colour kill", mDMA_ON | mBORDER_BACKGROUND | mCOLOUR_KILL, true, 0x0A, 0x07, 0x0A},
        {"DMA off", mDMA_OFF | mBORDER_BACKGROUND, true, 0x6A, 0x6A, 0x6A},
        {"DMA off, colour kill", mDMA_OFF | mBORDER_BACKGROUND | mCOLOUR_KILL, true, 0x0A, 0x0A,
         0x0A},
        {"disabled", mDMA_ON | mBORDER_BACKGROUND, false, 0x00, 0x00, 0x00},
    };
    for (const auto& c : cases) {
        reg(mCTRL, c.ctrl);
        maria().setEnabled(c.enabled);
        frames();
        for (u32 r : {20u, 150u, 258u}) {
            // Columns 32-39 may belong to either row, depending on the step at which each
            // line's pass ran, and may keep an earlier frame's value.
            EXPECT_TRUE(all(r, 0, 32, c.border)) << c.name << " row " << r;
            EXPECT_TRUE(all(r, 40, 134, c.border)) << c.name << " row " << r;
            EXPECT_TRUE(all(r, 134, 136, c.object)) << c.name << " row " << r;
            EXPECT_TRUE(all(r, 136, 454, c.background)) << c.name << " row " << r;
        }
        EXPECT_TRUE(all(10, 0, 32, 0) && all(10, 40, 454, 0)) << c.name;
        EXPECT_TRUE(all(260, 0, 32, 0) && all(260, 40, 454, 0)) << c.name;
    }
}

TEST_F(MariaPixels, ZoneLinesTakeGraphicsFromTheirOwnPage) {
    namedPalette();
    board->poke(0xA000, {0x40}); // colour 1: offset 0, the zone's last line
    board->poke(0xA100, {0x80}); // colour 2
    board->poke(0xA200, {0xC0}); // colour 3: offset 2, the zone's first line
    zones({{0x02, list(0, {header4(0xA000, 0, 1, 0)})}});
    reg(mCTRL, mDMA_ON);
    toLine(21);
    EXPECT_EQ(entries(18, 0, 1), std::vector<int>{3});
    EXPECT_EQ(entries(19, 0, 1), std::vector<int>{2});
    EXPECT_EQ(entries(20, 0, 1), std::vector<int>{1});
    EXPECT_EQ(entries(21, 0, 1), std::vector<int>{0}); // the next zone is empty
}

TEST_F(MariaPixels, ObjectsInAHoleOrPastItPaintNothing) {
    namedPalette();
    board->fill(0x8F00, 0x90FF, {0xFF});
    // Line 16 (offset 1) reads 0x90FE: a hole. Line 17 reads 0x8FFE and 0x8FFF, then stops.
    zones({{0x41, list(0, {header4(0x8FFE, 1, 4, 0), header4(0x8FFE, 2, 1, 40)})}});
    reg(mCTRL, mDMA_ON);
    toLine(20);
    EXPECT_EQ(entries(18, 0, 18), std::vector<int>(18, 0));
    EXPECT_EQ(entries(18, 40, 8), std::vector<int>(8, 0));
    EXPECT_EQ(entries(19, 0, 18),
              (std::vector<int>{7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 0, 0}));
    EXPECT_EQ(entries(19, 40, 8), std::vector<int>(8, 11)); // the next object still runs
}

TEST_F(MariaPixels, LineBuffersAlternateAndClear) {
    namedPalette();
    board->poke(0xA000, {0xC0});
    const u16 one = list(0, {header4(0xA000, 1, 1, 0)});
    zones({{0x00, one}, {0x00, mEMPTY_DL}, {0x00, one}});
    reg(mCTRL, mDMA_ON);
    toLine(19);
    EXPECT_EQ(entries(18, 0, 1), std::vector<int>{7});
    EXPECT_EQ(entries(19, 0, 1), std::vector<int>{0}); // a buffer is cleared before reuse
    // Line 18 painted the object again. With DMA off on line 19 the picture is the
    // background, and the buffers are neither painted nor cleared: the object comes back when
    // its buffer is shown again two lines later.
    reg(mCTRL, mDMA_OFF);
    pass();
    EXPECT_EQ(entries(20, 0, 1), std::vector<int>{0});
    reg(mCTRL, mDMA_ON);
    pass();
    EXPECT_EQ(entries(21, 0, 1), std::vector<int>{0});
    pass();
    EXPECT_EQ(entries(22, 0, 1), std::vector<int>{7});
    pass();
    EXPECT_EQ(entries(23, 0, 1), std::vector<int>{0});
}

// Restored line buffers keep five bits per entry, which the pixel output indexes by.
TEST_F(MariaPixels, RestoredLineBuffersKeepFiveBits) {
    u8 in[Maria::mLINE_BUFFERS_SIZE];
    for (std::size_t i = 0; i < sizeof in; ++i) in[i] = static_cast<u8>(i * 37);
    maria().setLineBuffers(in);
    u8 out[Maria::mLINE_BUFFERS_SIZE];
    maria().getLineBuffers(out);
    for (std::size_t i = 0; i < sizeof in; ++i) ASSERT_EQ(out[i], in[i] & 31) << i;
}

TEST_F(MariaPixels, RenderingOnlyMovesForward) {
    namedPalette();
    reg(mCTRL, mDMA_OFF | mBORDER_BACKGROUND);
    toLine(99);
    maria().runDma(32);
    maria().renderTo(100);
    reg(mBACKGRND, 0x12);
    maria().renderTo(60);
    maria().renderTo(454);
    maria().flushRender(); // the columns asked for are drawn when someone looks
    EXPECT_TRUE(all(100, 32, 100, mBACKGROUND));
    EXPECT_TRUE(all(100, 100, 454, 0x12));
    maria().renderTo(500); // nothing past the row
    EXPECT_EQ(row(101)[0], 0);
}

// A program that changes the background in the middle of every line: fine rendering shows
// the change where it happened, coarse rendering shows the line's last value on all of it.
TEST_F(MariaPixels, MidLinePaletteChangeFineAndCoarse) {
    std::vector<u8> code = {0xA9, 0x1A, 0x85, 0x20}; // LDA #$1A; STA BACKGRND
    code.insert(code.end(), 20, 0xEA);               // 20 NOPs
    for (u8 b : {0xA9, 0x2C, 0x85, 0x20, 0x85, 0x24, 0x4C, 0x00, 0x80}) code.push_back(b);
    // LDA #$2C; STA BACKGRND; STA WSYNC; JMP $8000
    poke(0x8000, code);
    console->reset();
    reg(mCTRL, mDMA_OFF | mBORDER_BACKGROUND);
    frames();
    const u8* r = row(100);
    const auto first = std::find(r, r + 454, 0x1A);
    const auto last = std::find(first, r + 454, 0x2C);
    ASSERT_NE(first, r + 454);
    EXPECT_GT(first, r);
    EXPECT_TRUE(std::all_of(r, first, [](u8 v) { return v == 0x2C; }));
    // From the end of one store to the end of the other: 20 NOPs, LDA and STA, 45 cycles.
    EXPECT_EQ(last - first, 45 * 4);
    EXPECT_TRUE(std::all_of(last, r + 454, [](u8 v) { return v == 0x2C; }));

    console->setControl(console->getControl() | 0x0001);
    frames();
    EXPECT_TRUE(all(100, 0, 454, 0x2C));
    EXPECT_TRUE(all(200, 0, 454, 0x2C));
}

} // namespace
} // namespace maria_test
