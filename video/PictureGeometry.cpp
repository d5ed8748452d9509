#include "video/PictureGeometry.h"

#include <algorithm>

namespace {
// The first shown byte: row 17, column 67 of the frame buffer.
constexpr u32 mFIRST_PIXEL = 17 * mLINE_CLOCKS + 67;
} // namespace

void buildSourceImage(const u8* frameBuffer, const u32 palette[256], bool pal, u32* image) {
    const u8* source = frameBuffer + mFIRST_PIXEL;
    const u32 count = mSOURCE_WIDTH * sourceHeight(pal);
    for (u32 i = 0; i < count; ++i) image[i] = palette[source[i]];
}

PictureRect_s sourceRect(Aspect_e aspect, bool pal) {
    // The television picture adds the 16 border columns before the picture. It ends with the
    // row, like the square one: the columns after it are the next row's first ones, which a
    // WSYNC before the DMA pass leaves as an earlier frame drew them.
    if (aspect == Aspect_e::Television)
        return {mTELEVISION_FIRST_COLUMN, 0, mTELEVISION_WIDTH, sourceHeight(pal)};
    return {67, pal ? 24u : 0u, 320, 240};
}

PictureRect_s targetRect(Aspect_e aspect, u32 clientWidth, u32 clientHeight) {
    if (aspect == Aspect_e::Stretch) return {0, 0, clientWidth, clientHeight};
    const double s = std::min(clientWidth / 320.0, clientHeight / 240.0);
    const u32 w = static_cast<u32>(320.0 * s);
    const u32 h = static_cast<u32>(240.0 * s);
    return {(clientWidth - w) / 2, (clientHeight - h) / 2, w, h};
}
