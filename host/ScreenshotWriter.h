// Screenshots: the console's frame buffer as a PNG picture in the display geometry, and the
// player's screenshots folder with a name for each picture.
#pragma once

#include "common/Types.h"
#include "video/PictureGeometry.h"

#include <ctime>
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

/// The folder screenshots go to, with a trailing '/': Quillmark/ in the user's pictures folder
/// (XDG_PICTURES_DIR from the environment, else from user-dirs.dirs in $XDG_CONFIG_HOME or
/// ~/.config, else ~/Pictures). Empty when there is no home folder.
std::string screenshotFolder();

/// The file name of a screenshot of `title` taken at `when` (local time): the title, every
/// character but letters, digits, spaces, '-' and '_' made '_' (an empty title is
/// "Quillmark"), then " YYYY-MM-DD HH-MM-SS.png".
std::string screenshotName(const std::string& title, std::time_t when);

/// Writes the frame into `folder` (created when missing) under screenshotName, adding " 2",
/// " 3"... before ".png" when the name is taken. `path` receives the file written.
bool saveScreenshot(const std::string& folder, const std::string& title, std::time_t when,
                    const u8* frameBuffer, const u32 palette[256], bool pal, Aspect_e aspect,
                    std::string& path, std::string& error);
