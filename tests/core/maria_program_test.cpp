// A game-style display kernel assembled from tests/maria/kernel.s: zones of sprites and
// characters, display-list interrupts that wait for the end of the line before changing the
// background, and a main loop that follows vertical blank through MSTAT.
#include "tests/core/MariaFixture.h"

#include <cstdio>
#include <string>

namespace maria_test {
namespace {

std::vector<u8> readProgram(const char* name) {
    const std::string path = std::string(QUILL_MARIA_PROGRAMS) + "/" + name;
    std::vector<u8> bytes(0x8000);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return {};
    const std::size_t n = std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    if (n != bytes.size()) return {};
    return bytes;
}

class MariaKernel : public MariaFixture {
protected:
    void SetUp() override {
        MariaFixture::SetUp();
        const std::vector<u8> image = readProgram("kernel.bin");
        ASSERT_EQ(image.size(), 0x8000u);
        poke(0x8000, image);
        console->reset();
    }
    /// Palette entries as the kernel sets them.
    static u8 entry(int e) { return static_cast<u8>(0x80 + e); }
};

TEST_F(MariaKernel, BandsAndObjectsLandOnTheirRows) {
    frames(3);
    // Background bands: each interrupt is raised on the last line of the zone before its
    // band, waits for the end of that line and sets the colour early on the next one. The
    // picture of row 24 was drawn before that, its border after it.
    const struct {
        u32 first, last;
        u8 colour;
    } bands[] = {{17, 24, 0x12}, {25, 32, 0x34}, {33, 40, 0x56}, {41, 257, 0x78}};
    for (const auto& b : bands) {
        for (u32 r = b.first; r <= b.last; ++r) {
            EXPECT_EQ(row(r)[300], b.colour) << r;
            EXPECT_EQ(row(r)[453], b.colour) << r;
            if (r != 24) {
                EXPECT_EQ(row(r)[100], b.colour) << r;
            }
        }
    }
    EXPECT_EQ(row(24)[10], 0x34);
    // Vertical blank starts with the pass of line 257, so the main loop's write of the first
    // band's colour already shows in most of row 258.
    EXPECT_EQ(row(258)[300], 0x12);
    for (u32 r : {0u, 16u, 259u, 262u}) EXPECT_EQ(row(r)[300], 0) << r;

    const auto columns = [&](u32 r, u32 position, u32 count) {
        return std::vector<u8>(row(r) + 134 + 2 * position, row(r) + 134 + 2 * (position + count));
    };
    const auto pixels = [](std::initializer_list<u8> values) {
        std::vector<u8> out;
        for (u8 v : values) out.insert(out.end(), 2, v);
        return out;
    };
    // Zone 0, lines 16-23: the sprite's rows 7 to 1, then row 0; characters blank, colour 1,
    // colour 2, colour 1 of palette 2.
    for (u32 r = 18; r <= 24; ++r)
        EXPECT_EQ(columns(r, 10, 8),
                  pixels({entry(7), entry(6), entry(5), 0x12, 0x12, entry(5), entry(6), entry(7)}))
            << r;
    EXPECT_EQ(columns(25, 10, 8), pixels({entry(7), entry(7), entry(7), entry(7), entry(7),
                                          entry(7), entry(7), entry(7)}));
    for (u32 r = 18; r <= 25; ++r) {
        const u8 bg = r == 25 ? 0x34 : 0x12;
        std::vector<u8> text = pixels({bg, bg, bg, bg});
        for (u8 c : {entry(9), entry(10), entry(9)}) {
            const auto four = pixels({c, c, c, c});
            text.insert(text.end(), four.begin(), four.end());
        }
        EXPECT_EQ(columns(r, 40, 16), text) << r;
    }
    // Zone 1, lines 24-31: the sprite in palette 3.
    for (u32 r = 26; r <= 32; ++r)
        EXPECT_EQ(columns(r, 30, 8), pixels({entry(15), entry(14), entry(13), 0x34, 0x34, entry(13),
                                             entry(14), entry(15)}))
            << r;
    EXPECT_EQ(columns(33, 30, 1), pixels({entry(15)}));
    EXPECT_EQ(columns(25, 30, 8), pixels({0x34, 0x34, 0x34, 0x34, 0x34, 0x34, 0x34, 0x34}));
    // Zone 2, lines 32-39: two characters of colour 2 in palette 4.
    for (u32 r = 34; r <= 41; ++r) {
        const u8 bg = r == 41 ? 0x78 : 0x56;
        EXPECT_EQ(columns(r, 58, 12), pixels({bg, bg, entry(18), entry(18), entry(18), entry(18),
                                              entry(18), entry(18), entry(18), entry(18), bg, bg}))
            << r;
    }
    EXPECT_EQ(columns(42, 60, 1), pixels({0x78}));
    EXPECT_EQ(columns(17, 10, 1), pixels({0x12}));
}

// Rendered once at the end of each line, a line's colour changes apply to the whole row it
// is drawn in: row 24 now has the old background in its border too.
TEST_F(MariaKernel, CoarseRenderingUsesEachLinesFinalColours) {
    console->setControl(console->getControl() | 0x0001);
    frames(3);
    EXPECT_EQ(row(24)[10], 0x12);
    EXPECT_EQ(row(24)[300], 0x12);
    EXPECT_EQ(row(25)[10], 0x34);
    EXPECT_EQ(row(25)[300], 0x34);
    EXPECT_EQ(row(18)[134 + 20], entry(7));
}

} // namespace
} // namespace maria_test
