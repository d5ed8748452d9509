// Drawing on demand gives, byte for byte, the picture that drawing after every processor step
// gives: on the display kernel of tests/maria and on the demo cartridge, with its ship moving
// and firing.
#include "common/InputWords.h"
#include "core/Console.h"
#include "demos/DemoCartridge.h"
#include "media/ImageLoader.h"
#include "tests/core/RamBoard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Frames = std::vector<std::vector<u8>>;

/// Runs `count` frames, the inputs of each frame from `inputs`, and keeps every frame buffer.
Frames run(Console& console, bool onDemand, int count, const std::function<u32(int)>& player1) {
    console.getMaria().setRenderOnDemand(onDemand);
    Frames frames;
    for (int f = 0; f < count; ++f) {
        console.setInputs(0, player1(f), 0);
        console.runFrame();
        const u8* fb = console.getFrameBuffer();
        frames.emplace_back(fb, fb + mFRAME_BUFFER_SIZE);
    }
    return frames;
}

/// The first frame whose picture differs, or -1.
int firstDifference(const Frames& a, const Frames& b) {
    for (std::size_t f = 0; f < a.size() && f < b.size(); ++f)
        if (a[f] != b[f]) return static_cast<int>(f);
    return a.size() == b.size() ? -1 : static_cast<int>(std::min(a.size(), b.size()));
}

std::unique_ptr<Console> kernelConsole() {
    std::vector<u8> image(0x8000);
    const std::string path = std::string(QUILL_MARIA_PROGRAMS) + "/kernel.bin";
    std::FILE* file = std::fopen(path.c_str(), "rb");
    EXPECT_NE(file, nullptr);
    if (file == nullptr) return nullptr;
    const std::size_t n = std::fread(image.data(), 1, image.size(), file);
    std::fclose(file);
    EXPECT_EQ(n, image.size());
    auto console = std::make_unique<Console>();
    auto board = std::make_unique<RamBoard>();
    std::copy(image.begin(), image.end(), board->memory + (0x8000 - 0x4000));
    EXPECT_TRUE(console->insertBoard(std::move(board), true));
    return console;
}

std::unique_ptr<Console> demoConsole(bool pal) {
    auto console = std::make_unique<Console>();
    console->setRegion(pal ? 1 : 0);
    const DemoImage_s demo = demoCartridge();
    std::FILE* file = std::tmpfile();
    EXPECT_EQ(std::fwrite(demo.data, 1, demo.size, file), demo.size);
    std::rewind(file);
    EXPECT_TRUE(loadA78(*console, file));
    std::fclose(file);
    return console;
}

TEST(MariaOnDemand, KernelPictureMatchesDrawingAfterEveryStep) {
    const auto idle = [](int) { return 0u; };
    auto onDemand = kernelConsole();
    auto everyStep = kernelConsole();
    ASSERT_TRUE(onDemand && everyStep);
    EXPECT_EQ(firstDifference(run(*onDemand, true, 30, idle), run(*everyStep, false, 30, idle)),
              -1);
}

TEST(MariaOnDemand, DemoPictureMatchesDrawingAfterEveryStep) {
    // The ship flies right and up, then down and left, firing now and then.
    const auto pilot = [](int f) {
        u32 word = f < 150 ? mPLAYER_RIGHT | mPLAYER_UP : mPLAYER_LEFT | mPLAYER_DOWN;
        if (f % 40 < 6) word |= mPLAYER_A;
        return word;
    };
    for (bool pal : {false, true}) {
        SCOPED_TRACE(pal ? "PAL" : "NTSC");
        auto onDemand = demoConsole(pal);
        auto everyStep = demoConsole(pal);
        EXPECT_EQ(
            firstDifference(run(*onDemand, true, 300, pilot), run(*everyStep, false, 300, pilot)),
            -1);
    }
}

} // namespace
