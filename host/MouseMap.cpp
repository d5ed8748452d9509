#include "host/MouseMap.h"

#include "video/PictureGeometry.h"

#include <algorithm>

DisplayPoint_s mouseToDisplay(int x, int y, int width, int height, int aspect, bool pal) {
    const bool television = aspect != 1 && aspect != 2;
    // Across: the shown columns of the source image. Down: rows from 17, or from 24 for PAL
    // in the square and stretch aspects.
    const PictureRect_s shown =
        sourceRect(television ? Aspect_e::Television : Aspect_e::SquarePixels, pal);
    const int unitsWide = static_cast<int>(shown.width);
    const int unitsHigh = static_cast<int>(shown.height);
    const int x0 = static_cast<int>(shown.x);
    const int y0 = !television && pal ? 24 : 17;

    int left = 0, top = 0, pw = width, ph = height;
    if (aspect != 2) {
        const double sx = width / 320.0;
        const double sy = height / 240.0;
        const double s = sx <= sy ? sx : sy;
        pw = static_cast<int>(320.0 * s);
        ph = static_cast<int>(240.0 * s);
        left = (width - pw) / 2;
        top = (height - ph) / 2;
    }
    // A client area too small to show a pixel (a minimised window) aims at the corner.
    if (pw < 1 || ph < 1) return {static_cast<u32>(x0), static_cast<u32>(y0)};
    x = std::clamp(x, left, left + pw - 1);
    y = std::clamp(y, top, top + ph - 1);
    const int dx = x0 + static_cast<int>(static_cast<double>(x - left) / pw * unitsWide);
    const int dy = y0 + static_cast<int>(static_cast<double>(y - top) / ph * unitsHigh);
    return {static_cast<u32>(dx), static_cast<u32>(dy)};
}
