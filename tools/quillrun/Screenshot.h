// Writes the console's frame buffer as a PNG picture in the display geometry.
#pragma once

#include "common/Types.h"
#include "video/PictureGeometry.h"

#include <string>
#include <vector>

/// Converts the frame through the palette, cuts the aspect mode's rectangle and scales it to
/// 320 x 240 (an exact copy for square pixels on NTSC), or with `nativeSize` keeps the
/// rectangle's own size. False with a message on failure.
bool writeScreenshot(const std::string& path, const u8* frameBuffer, const u32 palette[256],
                     bool pal, Aspect_e aspect, bool nativeSize, std::string& error);

/// The picture that writeScreenshot writes, as RGB bytes of width x height.
void renderPicture(const u8* frameBuffer, const u32 palette[256], bool pal, Aspect_e aspect,
                   bool nativeSize, u32& width, u32& height, std::vector<u8>& rgb);

/// Compares a picture (RGB bytes) with a PNG file: the number of pixels that differ, every
/// pixel when the sizes differ. False with a message when the file cannot be read.
bool countDifferingPixels(const std::string& path, const std::vector<u8>& rgb, u32 width,
                          u32 height, u64& differing, std::string& error);
