#include "video/PictureGeometry.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

bool operator==(const PictureRect_s& a, const PictureRect_s& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

TEST(PictureGeometry, SourceRectanglesByAspectAndRegion) {
    EXPECT_TRUE(sourceRect(Aspect_e::Television, false) == (PictureRect_s{51, 0, 352, 240}));
    EXPECT_TRUE(sourceRect(Aspect_e::Television, true) == (PictureRect_s{51, 0, 352, 288}));
    EXPECT_TRUE(sourceRect(Aspect_e::SquarePixels, false) == (PictureRect_s{67, 0, 320, 240}));
    EXPECT_TRUE(sourceRect(Aspect_e::SquarePixels, true) == (PictureRect_s{67, 24, 320, 240}));
    EXPECT_TRUE(sourceRect(Aspect_e::Stretch, true) == (PictureRect_s{67, 24, 320, 240}));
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
