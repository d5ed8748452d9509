// Writes the console's frame buffer as a PNG picture in the display geometry.
#pragma once

#include "common/Types.h"
#include "video/PictureGeometry.h"

#include <string>

/// Converts the frame through the palette, cuts the aspect mode's rectangle and scales it to
/// 320 x 240 (an exact copy for square pixels on NTSC), or with `nativeSize` keeps the
/// rectangle's own size. False with a message on failure.
bool writeScreenshot(const std::string& path, const u8* frameBuffer, const u32 palette[256],
                     bool pal, Aspect_e aspect, bool nativeSize, std::string& error);
