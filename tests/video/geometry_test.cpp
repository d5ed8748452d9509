#include "core/Console.h"
#include "demos/DemoCartridge.h"
#include "media/ImageLoader.h"
#include "video/PictureGeometry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <numeric>
#include <vector>

namespace {

bool operator==(const PictureRect_s& a, const PictureRect_s& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

TEST(PictureGeometry, SourceRectanglesByAspectAndRegion) {
    EXPECT_TRUE(sourceRect(Aspect_e::Television, false) == (PictureRect_s{51, 0, 336, 240}));
    EXPECT_TRUE(sourceRect(Aspect_e::Television, true) == (PictureRect_s{51, 0, 336, 288}));
    EXPECT_TRUE(sourceRect(Aspect_e::SquarePixels, false) == (PictureRect_s{67, 0, 320, 240}));
    EXPECT_TRUE(sourceRect(Aspect_e::SquarePixels, true) == (PictureRect_s{67, 24, 320, 240}));
    EXPECT_TRUE(sourceRect(Aspect_e::Stretch, true) == (PictureRect_s{67, 24, 320, 240}));
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

bool loadDemo(Console& console, bool pal) {
    const DemoImage_s demo = demoCartridge();
    FilePtr file(std::tmpfile());
    if (!file || std::fwrite(demo.data, 1, demo.size, file.get()) != demo.size) return false;
    std::rewind(file.get());
    if (!loadA78(console, file.get())) return false;
    console.setRegion(pal ? 1 : 0);
    return true;
}

// Rewind, run-ahead, movies and a state loaded in a new process show the picture of a machine
// that did not run the frames before: every shown pixel must be drawn in every frame. A WSYNC
// before the line's DMA pass leaves the first columns of a row (which the source image wraps to
// the end of the row before) as an earlier frame left them; the demo does that on four rows.
TEST(PictureGeometry, TheShownPictureIsAFunctionOfTheMachineState) {
    u32 identity[256];
    std::iota(identity, identity + 256, 0u);
    for (const bool pal : {false, true}) {
        Console running;
        ASSERT_TRUE(loadDemo(running, pal));
        for (int i = 0; i < 150; ++i) running.runFrame();
        FilePtr state(std::tmpfile());
        ASSERT_TRUE(running.saveState(state.get()));
        std::rewind(state.get());
        Console restored;
        ASSERT_TRUE(loadDemo(restored, pal));
        ASSERT_TRUE(restored.loadState(state.get()));
        for (int frame = 0; frame < 3; ++frame) {
            running.runFrame();
            restored.runFrame();
            std::vector<u32> a(mSOURCE_WIDTH * sourceHeight(pal)), b(a.size());
            buildSourceImage(running.getFrameBuffer(), identity, pal, a.data());
            buildSourceImage(restored.getFrameBuffer(), identity, pal, b.data());
            for (const Aspect_e aspect : {Aspect_e::Television, Aspect_e::SquarePixels}) {
                const PictureRect_s r = sourceRect(aspect, pal);
                int differing = 0;
                for (u32 y = r.y; y < r.y + r.height; ++y)
                    for (u32 x = r.x; x < r.x + r.width; ++x)
                        differing += a[y * mSOURCE_WIDTH + x] != b[y * mSOURCE_WIDTH + x];
                EXPECT_EQ(differing, 0) << (pal ? "PAL" : "NTSC") << " aspect "
                                        << static_cast<int>(aspect) << " frame " << frame;
            }
        }
    }
}

TEST(PictureGeometry, TargetIsCentredAndScaledOrStretched) {
    EXPECT_TRUE(targetRect(Aspect_e::SquarePixels, 800, 480) == (PictureRect_s{80, 0, 640, 480}));
    EXPECT_TRUE(targetRect(Aspect_e::Television, 640, 600) == (PictureRect_s{0, 60, 640, 480}));
    EXPECT_TRUE(targetRect(Aspect_e::Stretch, 123, 45) == (PictureRect_s{0, 0, 123, 45}));
}

TEST(PictureGeometry, SourceImageStartsAtRowSeventeenColumnSixtySeven) {
    std::vector<u8> frame(454 * 313);
    for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<u8>(i % 251);
    u32 palette[256];
    std::iota(palette, palette + 256, 0u);
    for (const bool pal : {false, true}) {
        std::vector<u32> image(mSOURCE_WIDTH * sourceHeight(pal));
        buildSourceImage(frame.data(), palette, pal, image.data());
        EXPECT_EQ(image[0], frame[17 * 454 + 67]);
        // The last 67 columns of a source row come from the start of the next frame row.
        EXPECT_EQ(image[453], frame[18 * 454 + 66]);
        EXPECT_EQ(image.back(), frame[7785 + image.size() - 1]);
    }
}

} // namespace
