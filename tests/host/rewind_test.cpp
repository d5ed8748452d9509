// The rewind history's memory limit and its edges (exactness is checked on every board by the
// digest harness).
#include "core/Console.h"
#include "host/CartLoader.h"
#include "host/FrameInput.h"
#include "host/Rewinder.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

void runFrames(Console& console, Rewinder& rewinder, u32 frames) {
    for (u32 f = 0; f < frames; ++f) {
        FrameInput_s input;
        input.player1 = (f / 5) & 0x0F;
        applyFrameInput(console, input);
        console.runFrame();
        ASSERT_TRUE(rewinder.push(console));
    }
}

TEST(Rewinder, StaysWithinItsMemoryLimitDroppingTheOldestFrames) {
    auto console = std::make_unique<Console>();
    ASSERT_TRUE(loadDemoCartridge(*console));
    // The demo's music keeps the sound chips' part of each state moving: a frame takes about
    // 14 KB packed.
    Rewinder rewinder(3 << 20);
    runFrames(*console, rewinder, 600);
    EXPECT_LE(rewinder.memoryUsed(), rewinder.getMemoryLimit());
    EXPECT_LT(rewinder.depth(), 599u) << "the oldest frames went";
    EXPECT_GT(rewinder.depth(), 60u) << "3 MB hold more than a second of the demo";
    const std::size_t depth = rewinder.depth();
    rewinder.setMemoryLimit(rewinder.memoryUsed() / 2);
    EXPECT_LE(rewinder.memoryUsed(), rewinder.getMemoryLimit());
    EXPECT_LT(rewinder.depth(), depth);

    // Going back to the oldest frame kept and one step more: the last step is refused and
    // leaves the machine where it was.
    while (rewinder.depth() > 0) ASSERT_TRUE(rewinder.stepBack(*console));
    const u32 frame = console->getFrameCount();
    EXPECT_FALSE(rewinder.stepBack(*console));
    EXPECT_EQ(console->getFrameCount(), frame);

    // A limit below one snapshot keeps only the newest.
    rewinder.setMemoryLimit(1);
    runFrames(*console, rewinder, 3);
    EXPECT_EQ(rewinder.depth(), 0u);
    rewinder.setMemoryLimit(Rewinder::mDEFAULT_LIMIT);
    runFrames(*console, rewinder, 3);
    EXPECT_EQ(rewinder.depth(), 3u) << "the newest kept and three more";
    rewinder.clear();
    EXPECT_EQ(rewinder.depth(), 0u);
    EXPECT_FALSE(rewinder.stepBack(*console));
}

TEST(Rewinder, NeedsACartridge) {
    Console console;
    Rewinder rewinder;
    EXPECT_FALSE(rewinder.push(console));
    EXPECT_EQ(rewinder.depth(), 0u);
}

} // namespace
