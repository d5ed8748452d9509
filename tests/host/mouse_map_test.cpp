#include "host/MouseMap.h"

#include <gtest/gtest.h>

namespace {

struct MouseCase {
    int x, y, width, height, aspect;
    bool pal;
    u32 displayX, displayY;
};

TEST(MouseMap, ClientPointsToDisplayCoordinates) {
    const MouseCase cases[] = {
        // Square pixels in 800 x 480: the picture is 640 x 480 at left 80.
        {80, 0, 800, 480, 1, false, 67, 17},
        {799, 479, 800, 480, 1, false, 386, 256}, // right border bar: clamped to x 719
        {0, 0, 800, 480, 1, false, 67, 17},       // left border bar
        {0, 0, 800, 480, 1, true, 67, 24},        // PAL starts at row 24
        // Stretch: the whole client area is 320 x 240 units.
        {0, 0, 800, 480, 2, false, 67, 17},
        {799, 479, 800, 480, 2, false, 386, 256},
        {400, 240, 800, 480, 2, false, 227, 137},
        // Television: 336 units from 51 (to the row's end, as square pixels), 288 rows for PAL.
        {639, 479, 640, 480, 0, true, 386, 304},
        {0, 0, 640, 480, 0, false, 51, 17},
        {639, 479, 640, 480, 0, false, 386, 256},
        {320, 240, 640, 480, 0, false, 219, 137},
        // Letterboxed vertically: 640 x 600 shows 640 x 480 at top 60.
        {320, 0, 640, 600, 1, false, 227, 17},
        // No visible picture (a minimised window): the picture's corner.
        {5, 5, 0, 0, 1, false, 67, 17},
    };
    for (const MouseCase& c : cases) {
        const DisplayPoint_s p = mouseToDisplay(c.x, c.y, c.width, c.height, c.aspect, c.pal);
        EXPECT_EQ(p.x, c.displayX)
            << c.x << "," << c.y << " in " << c.width << "x" << c.height << " aspect " << c.aspect;
        EXPECT_EQ(p.y, c.displayY)
            << c.x << "," << c.y << " in " << c.width << "x" << c.height << " aspect " << c.aspect;
    }
}

} // namespace
