/*
 * Checks buildPalette, which fills 256 colours laid out as 16 hues of 16 luminance steps (entry 16
 * * hue + level), and clampAdjustments, which limits the five adjustments to their ranges. Tests
 * cover the default grey ramp, colour ramps at zero saturation, zero contrast, clamping of
 * out-of-range and non-numeric input, and the PAL colour wheel.
 */
#include "video/Palette.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Packs v into each byte of 0xRRGGBB; grey(127) is 0x7F7F7F.
u32 grey(u32 v) {
    return v << 16 | v << 8 | v;
}

TEST(Palette, DefaultsRunFromBlackToWhite) {
    u32 palette[256];
    buildPalette(ColorAdjustments_s{}, false, palette);
    EXPECT_EQ(palette[0x00], 0x000000u);
    EXPECT_EQ(palette[0x0F], 0xFFFFFFu);
    // Hue 0 runs over 15 steps to full white: level 8 gives 255 * 8 / 15 = 136.
    EXPECT_EQ(palette[0x08], grey(static_cast<u32>(255.0 * 8 / 15.0)));
}

TEST(Palette, ZeroSaturationGivesSixteenStepGreys) {
    ColorAdjustments_s a;
    a.saturation = 0;
    u32 palette[256];
    buildPalette(a, false, palette);
    // Hue 0 is skipped because its ramp reaches white, unlike the colour ramps.
    for (int hue = 1; hue < 16; ++hue) {
        // Colour ramps take 16 steps, so their top stays below white: luminance 15 is 0.9375.
        EXPECT_EQ(palette[16 * hue + 15], grey(static_cast<u32>(255.0 * 0.9375)));
        EXPECT_EQ(palette[16 * hue + 8], grey(127));
    }
    // Top of a colour ramp is 239 (255 * 0.9375), top of the grey ramp is 255.
    EXPECT_NE(palette[0x1F], palette[0x0F]);
}

TEST(Palette, ZeroContrastFlattensEveryRamp) {
    ColorAdjustments_s a;
    a.contrast = 0;
    u32 palette[256];
    buildPalette(a, false, palette);
    for (int hue = 0; hue < 16; ++hue)
        for (int l = 1; l < 16; ++l) EXPECT_EQ(palette[16 * hue + l], palette[16 * hue]);
}

TEST(Palette, AdjustmentsAreClamped) {
    // Fields are brightness, contrast, hue, saturation, warmth in that order.
    const ColorAdjustments_s wild{-1.0, 2.0, 1.5, -0.5, 9.0};
    const ColorAdjustments_s c = clampAdjustments(wild);
    EXPECT_EQ(c.brightness, 0.0);
    EXPECT_EQ(c.contrast, 1.0);
    EXPECT_EQ(c.hue, 1.0);
    EXPECT_EQ(c.saturation, 0.0);
    EXPECT_EQ(c.warmth, 1.0);
    u32 a[256], b[256];
    buildPalette(wild, false, a);
    buildPalette(c, false, b);
    // The unclamped input gives the same palette, so buildPalette clamps on its own.
    EXPECT_TRUE(std::equal(a, a + 256, b));
}

TEST(Palette, AdjustmentsThatAreNotNumbersTakeTheirDefaults) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // NaN takes the default; an infinity is clamped to the nearer end of its range.
    const ColorAdjustments_s c = clampAdjustments({nan, -nan, nan, inf, -inf});
    const ColorAdjustments_s d{};
    EXPECT_EQ(c.brightness, d.brightness);
    EXPECT_EQ(c.contrast, d.contrast);
    EXPECT_EQ(c.hue, d.hue);
    EXPECT_EQ(c.saturation, 1.0); // infinities are clamped like any large value
    EXPECT_EQ(c.warmth, 0.0);
    u32 palette[256];
    buildPalette({nan, nan, nan, nan, nan}, false, palette);
    EXPECT_EQ(palette[0x0F], 0xFFFFFFu); // the default picture, not a black one
    EXPECT_EQ(palette[0x00], 0x000000u);
}

TEST(Palette, PalTurnsTheColourWheel) {
    u32 ntsc[256], pal[256];
    buildPalette(ColorAdjustments_s{}, false, ntsc);
    buildPalette(ColorAdjustments_s{}, true, pal);
    // Hue 0 is unchanged by PAL, while colour entries such as 0x47 differ.
    EXPECT_EQ(ntsc[0x07], pal[0x07]); // greys are the same
    EXPECT_NE(ntsc[0x47], pal[0x47]);
}

} // namespace
