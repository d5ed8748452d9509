// The light-gun mouse: a point in the window's client area as display coordinates, the
// clock and row that the light pens aim at.
#pragma once

#include "common/Types.h"

struct DisplayPoint_s {
    u32 x;
    u32 y;
};

/// Maps client coordinates (x, y) in a client area of width x height to display
/// coordinates for an aspect mode (0 television, 1 square pixels, 2 stretch). Points outside
/// the shown picture are clamped to its edge.
DisplayPoint_s mouseToDisplay(int x, int y, int width, int height, int aspect, bool pal);
