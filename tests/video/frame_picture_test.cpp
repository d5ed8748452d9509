#include "video/FramePicture.h"

#include "common/FrameGeometry.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

/// The frame buffer offset of picture pixel (x, y).
constexpr u32 at(u32 x, u32 y) {
    return (17 + y) * mLINE_CLOCKS + 67 + mTELEVISION_FIRST_COLUMN + x;
}

// After each change to the frame buffer, the picture equals a conversion of every pixel,
// whichever way rows are compared: a change at either end of a row, in the part past the
// last whole 32 bytes, in the first and last rows, and beside the picture (which shows nothing).
TEST(FramePicture, EveryChangedPixelAndNoOtherIsConvertedAgain) {
    u32 palette[256];
    for (u32 i = 0; i < 256; ++i) palette[i] = 0x010203u * i ^ 0x5A0000u;
    const struct {
        const char* what;
        u32 x, y, length;
    } mCHANGES[] = {
        {"first pixel", 0, 0, 1},
        {"last pixel of the first row", FramePicture::mWIDTH - 1, 0, 1},
        {"a pixel in the row's last 16", FramePicture::mWIDTH - 10, 100, 1},
        {"across a 16-pixel boundary", 14, 50, 4},
        {"a whole row", 0, 120, FramePicture::mWIDTH},
        {"last row", 7, 287, 3},
    };
    for (bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "wide" : "narrow");
        std::vector<u8> frame(mFRAME_BUFFER_SIZE);
        for (u32 i = 0; i < frame.size(); ++i) frame[i] = static_cast<u8>(i * 7 + i / 453);
        FramePicture picture;
        picture.setWideCompare(wide);
        picture.setPalette(palette);
        const auto expectConverted = [&](const char* what) {
            const u32* pixels = picture.convert(frame.data(), true);
            u32 wrong = 0;
            for (u32 y = 0; y < FramePicture::mMAX_HEIGHT; ++y)
                for (u32 x = 0; x < FramePicture::mWIDTH; ++x)
                    wrong += pixels[y * FramePicture::mWIDTH + x] != palette[frame[at(x, y)]];
            EXPECT_EQ(wrong, 0u) << what;
        };
        expectConverted("first picture");
        for (const auto& c : mCHANGES) {
            for (u32 k = 0; k < c.length; ++k) frame[at(c.x + k, c.y)] ^= 0x41;
            expectConverted(c.what);
        }
        frame[at(0, 30) - 1] ^= 0xFF;
        frame[at(FramePicture::mWIDTH, 30)] ^= 0xFF;
        expectConverted("beside the picture");
        palette[frame[at(5, 5)]] ^= 0xFFFFFFu;
        picture.setPalette(palette);
        expectConverted("a new palette");
    }
}

} // namespace
