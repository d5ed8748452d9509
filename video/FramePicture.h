// The television picture of a frame in 32-bit pixels, for the front ends that hand a finished
// picture on (the libretro core, the web page): the frame buffer's colour values through a
// palette, converting again only the rows whose values changed since the last picture.
#pragma once

#include "common/Types.h"
#include "video/PictureGeometry.h"

#include <vector>

class FramePicture {
public:
    /// The television picture's width; its height is 240 NTSC and 288 PAL.
    static constexpr u32 mWIDTH = mTELEVISION_WIDTH;
    static constexpr u32 mMAX_HEIGHT = 288;

    FramePicture();

    /// The pixel for each colour value; every row is converted again at the next picture.
    void setPalette(const u32 colours[256]);
    /// Converts every row again at the next picture (after a state load, say).
    void invalidate() { valid = false; }
    /// Converts the frame buffer's picture; returns its pixels, mWIDTH per row.
    const u32* convert(const u8* frameBuffer, bool pal);
    const u32* pixels() const { return picture.data(); }
    /// Rows are compared 32 bytes at a time where the processor can unless this is switched
    /// off; the picture is the same either way, which the tests check by comparing the two.
    void setWideCompare(bool on) { wide = on && wideAvailable; }

private:
    u32 palette[256] = {};
    std::vector<u32> picture;
    std::vector<u8> shownValues; ///< the colour values that `picture` shows
    bool valid = false;          ///< false: every row is converted again
    bool wideAvailable = false;  ///< the processor compares 32 bytes at a time
    bool wide = false;           ///< rows are compared 32 bytes at a time
};
