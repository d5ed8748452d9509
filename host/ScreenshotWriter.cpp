/*
 * Turns the console's frame buffer into an RGB picture and writes it as a PNG with libpng, or
 * counts how many of its pixels differ from an existing PNG. renderPicture converts the frame
 * through the palette, cuts the aspect mode's rectangle and scales it with bilinear filtering;
 * writeScreenshot and the comparison both work on that output. screenshotFolder finds the pictures
 * folder from the XDG variables or user-dirs.dirs. saveScreenshot combines screenshotName, a
 * numbered suffix for names already taken, and writeScreenshot at 320 x 240.
 */
#include "host/ScreenshotWriter.h"

#include <png.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace {

// Shifts of 16, 8 and 0 take bits 16-23, 8-15 and 0-7; the cast keeps just those eight bits.
u8 channel(u32 rgb, int shift) {
    return static_cast<u8>(rgb >> shift);
}

/// Bilinear resampling of one rectangle of the source image into a picture of
/// width x height (RGB bytes); at the rectangle's own size it is an exact copy.
void scale(const std::vector<u32>& image, const PictureRect_s& r, u32 width, u32 height,
           std::vector<u8>& rgb) {
    rgb.assign(static_cast<std::size_t>(width) * height * 3, 0);
    for (u32 y = 0; y < height; ++y) {
        // Maps output pixel centres onto source pixel centres. At equal size sy equals y and fy is
        // 0, an exact copy. Halving 480 rows to 240 gives sy = 2y + 0.5, an even mix of rows 2y
        // and 2y + 1.
        const double sy = (y + 0.5) * r.height / height - 0.5;
        // At the top edge sy can be negative; it clamps to row 0 with no weight on the next row.
        const u32 y0 = sy <= 0 ? 0 : static_cast<u32>(sy);
        // The last row has no row below it, so it stands in as its own neighbour (and likewise the
        // last column).
        const u32 y1 = y0 + 1 < r.height ? y0 + 1 : y0;
        const double fy = sy <= 0 ? 0 : sy - y0;
        for (u32 x = 0; x < width; ++x) {
            const double sx = (x + 0.5) * r.width / width - 0.5;
            const u32 x0 = sx <= 0 ? 0 : static_cast<u32>(sx);
            const u32 x1 = x0 + 1 < r.width ? x0 + 1 : x0;
            const double fx = sx <= 0 ? 0 : sx - x0;
            const auto at = [&](u32 px, u32 py) {
                // The rectangle is offset by r.x and r.y inside the source image, whose rows are
                // mSOURCE_WIDTH pixels apart.
                return image[static_cast<std::size_t>(r.y + py) * mSOURCE_WIDTH + r.x + px];
            };
            for (int c = 0; c < 3; ++c) {
                const int shift = 16 - 8 * c;
                const double top =
                    channel(at(x0, y0), shift) * (1 - fx) + channel(at(x1, y0), shift) * fx;
                const double bottom =
                    channel(at(x0, y1), shift) * (1 - fx) + channel(at(x1, y1), shift) * fx;
                rgb[(static_cast<std::size_t>(y) * width + x) * 3 + c] =
                    static_cast<u8>(top * (1 - fy) + bottom * fy + 0.5);
            }
        }
    }
}

// Closes the file on every return path, including the return after a libpng error jumps back to
// setjmp.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

} // namespace

void renderPicture(const u8* frameBuffer, const u32 palette[256], bool pal, Aspect_e aspect,
                   bool nativeSize, u32& width, u32& height, std::vector<u8>& rgb) {
    std::vector<u32> image(static_cast<std::size_t>(mSOURCE_WIDTH) * sourceHeight(pal));
    buildSourceImage(frameBuffer, palette, pal, image.data());
    const PictureRect_s rect = sourceRect(aspect, pal);
    width = nativeSize ? rect.width : 320;
    height = nativeSize ? rect.height : 240;
    scale(image, rect, width, height, rgb);
}

bool countDifferingPixels(const std::string& path, const std::vector<u8>& rgb, u32 width,
                          u32 height, u64& differing, std::string& error) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        error = "cannot read the picture " + path;
        return false;
    }
    image.format = PNG_FORMAT_RGB;
    // With the format set to RGB, PNG_IMAGE_SIZE is width x height x 3, and a row stride of 0
    // reads the rows packed.
    std::vector<u8> expected(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, expected.data(), 0, nullptr)) {
        png_image_free(&image);
        error = "cannot read the picture " + path;
        return false;
    }
    if (image.width != width || image.height != height) {
        // Different sizes count as every pixel of the larger bounds differing: 320 x 240 against
        // 640 x 480 gives 307200.
        differing = static_cast<u64>(std::max(width, image.width)) * std::max(height, image.height);
        return true;
    }
    differing = 0;
    // A pixel counts once however many of its three channels differ.
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
        differing +=
            rgb[i] != expected[i] || rgb[i + 1] != expected[i + 1] || rgb[i + 2] != expected[i + 2];
    return true;
}

bool writeScreenshot(const std::string& path, const u8* frameBuffer, const u32 palette[256],
                     bool pal, Aspect_e aspect, bool nativeSize, std::string& error) {
    std::vector<u8> rgb;
    u32 w = 0;
    u32 h = 0;
    renderPicture(frameBuffer, palette, pal, aspect, nativeSize, w, h, rgb);
    // Read again after libpng's setjmp, hence volatile.
    volatile const u32 width = w;
    volatile const u32 height = h;

    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        error = "cannot create " + path;
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr) {
        png_destroy_write_struct(&png, &info);
        error = "out of memory writing " + path;
        return false;
    }
    std::vector<png_bytep> rows(height);
    // The row pointers point into `rgb`, which must stay alive until png_write_image has run.
    for (u32 y = 0; y < height; ++y) rows[y] = &rgb[static_cast<std::size_t>(y) * width * 3];
    // libpng jumps back here on a write error; the structs are destroyed here and the file is
    // closed by its unique_ptr.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        error = "cannot write " + path;
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Reports buffered output that failed to reach the file before it is closed.
    if (std::fflush(file.get()) != 0) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

namespace {

/// XDG_PICTURES_DIR's value in a user-dirs.dirs file ("$HOME/..." or an absolute path).
std::string picturesFromUserDirs(const std::string& file, const std::string& home) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        const std::string key = "XDG_PICTURES_DIR=";
        // The first line that starts with the key decides the result.
        if (line.compare(0, key.size(), key) != 0) continue;
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // "$HOME/Pics" with home "/home/a" becomes "/home/a/Pics"; any result that is not absolute
        // is refused as "".
        if (value.compare(0, 5, "$HOME") == 0) value = home + value.substr(5);
        return value.empty() || value[0] != '/' ? "" : value;
    }
    return "";
}

} // namespace

std::string screenshotFolder() {
    const char* home = std::getenv("HOME");
    const std::string homeFolder = home != nullptr ? home : "";
    std::string pictures;
    // The environment variable counts only when it is an absolute path.
    if (const char* env = std::getenv("XDG_PICTURES_DIR"); env != nullptr && env[0] == '/') {
        pictures = env;
    } else if (!homeFolder.empty()) {
        const char* config = std::getenv("XDG_CONFIG_HOME");
        const std::string configFolder =
            config != nullptr && config[0] == '/' ? config : homeFolder + "/.config";
        pictures = picturesFromUserDirs(configFolder + "/user-dirs.dirs", homeFolder);
        if (pictures.empty()) pictures = homeFolder + "/Pictures";
    }
    if (pictures.empty()) return "";
    // A trailing '/' lets callers append a file name directly.
    if (pictures.back() != '/') pictures += '/';
    return pictures + "Quillmark/";
}

std::string screenshotName(const std::string& title, std::time_t when) {
    std::string name;
    for (char c : title) {
        // The cast to unsigned char keeps bytes above 127 valid for isalnum.
        const bool kept =
            std::isalnum(static_cast<unsigned char>(c)) || c == ' ' || c == '-' || c == '_';
        name += kept ? c : '_';
    }
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (name.empty()) name = "Quillmark";
    std::tm local = {};
    localtime_r(&when, &local);
    char stamp[32];
    // Time fields are separated by '-' rather than ':'. The result is 20 characters and fits the
    // 32-byte buffer.
    std::strftime(stamp, sizeof stamp, " %Y-%m-%d %H-%M-%S", &local);
    return name + stamp + ".png";
}

bool saveScreenshot(const std::string& folder, const std::string& title, std::time_t when,
                    const u8* frameBuffer, const u32 palette[256], bool pal, Aspect_e aspect,
                    std::string& path, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code failed;
    if (folder.empty()) {
        error = "there is no pictures folder to save screenshots in";
        return false;
    }
    // The error code is not read; the is_directory check below covers both a folder that already
    // existed and one that could not be made.
    fs::create_directories(folder, failed);
    if (!fs::is_directory(folder)) {
        error = "cannot create the folder " + folder;
        return false;
    }
    const std::string name = screenshotName(title, when);
    // Drops ".png" so numbers go before it: "Game 2024-01-02 03-04-05 2.png" ("Game" standing for
    // any title).
    const std::string stem = name.substr(0, name.size() - 4);
    path = folder + name;
    for (u32 n = 2; fs::exists(path) && n < 1000; ++n)
        path = folder + stem + " " + std::to_string(n) + ".png";
    // nativeSize is false, so saved screenshots are always 320 x 240.
    return writeScreenshot(path, frameBuffer, palette, pal, aspect, false, error);
}
