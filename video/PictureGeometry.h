// The picture geometry shared by the render paths and the runner's screenshots: the source
// image cut from the frame buffer, the rectangle of it that each aspect mode shows, and where
// that rectangle goes in a window.
#pragma once

#include "common/FrameGeometry.h"
#include "common/Types.h"

enum class Aspect_e : int { Television = 0, SquarePixels = 1, Stretch = 2 };

struct PictureRect_s {
    u32 x = 0;
    u32 y = 0;
    u32 width = 0;
    u32 height = 0;
};

inline constexpr u32 mSOURCE_WIDTH = mLINE_CLOCKS;
/// The television picture's first column in the source image and its width: the 16 border
/// columns, then the 320 picture columns up to the row's end.
inline constexpr u32 mTELEVISION_FIRST_COLUMN = 51;
inline constexpr u32 mTELEVISION_WIDTH = 336;
/// Rows of the source image: 240 NTSC, 288 PAL.
constexpr u32 sourceHeight(bool pal) {
    return pal ? 288 : 240;
}

/// Converts the frame buffer into the source image (454 x 240 or 288 pixels, 0x00RRGGBB):
/// row r, column x is palette[frameBuffer[first + mLINE_CLOCKS r + x]], the first byte being
/// row 17, column 67.
void buildSourceImage(const u8* frameBuffer, const u32 palette[256], bool pal, u32* image);

/// The part of the source image that an aspect mode shows: the 320 picture columns (67-386),
/// with the 16 border columns before them on television (51-386), every row of it on
/// television, 240 rows from row 24 (PAL) or 0 (NTSC) otherwise. Every column shown is drawn
/// in every frame, so the picture depends on the machine's state alone.
PictureRect_s sourceRect(Aspect_e aspect, bool pal);

/// Where the picture goes in a client area of the given size: the whole area when
/// stretching, otherwise a centred 320 s x 240 s rectangle with s = min(W / 320, H / 240).
PictureRect_s targetRect(Aspect_e aspect, u32 clientWidth, u32 clientHeight);
