/*
 * Checks how video::Display chooses and drives a render path through a RenderPathFactory, with
 * kind 2 for the accelerated path, 1 for software and 0 for the null path. The factory below
 * counts library probes, records every kind it is asked to create and builds a StubPath whose init
 * succeeds or fails according to the factory's flags. Each test flips those flags between calls on
 * one Display, so the same object shows the automatic fallback order, explicit choices, defaults
 * kept without a path, palette forwarding and a failed repaint.
 */
#include "video/Display.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Records what Display forwards to it in public fields, so tests can read back region, palette
// white and shutdown counts.
class StubPath final : public RenderPath {
public:
    // The factory decides `works`, and init returns it, so a path of any kind can be made to fail.
    StubPath(int pathKind, bool works) : kind(pathKind), ok(works) {}
    bool init(WindowHandle) override { return ok; }
    void shutdown() override { ++shutdowns; }
    // Keeps entry 0x0F, which buildPalette makes white under default adjustments, so a test can
    // see brightness changes reach the path.
    void setPalette(const u32* colours) override { lastWhite = colours[0x0F]; }
    int getAspect() override { return aspect; }
    void setAspect(int mode) override { aspect = mode; }
    int getFilter() override { return filter; }
    // Accepts every mode, so any mode Display refuses is refused before it reaches here.
    bool setFilter(int mode, bool) override {
        filter = mode;
        return true;
    }
    bool getCapability(int) override { return true; }
    void setRegion(bool pal) override { region = pal; }
    bool drawFrame(const u8*) override { return true; }
    // presentOk lets the repaint test make presenting fail.
    bool present() override { return presentOk; }

    int kind;
    bool ok;
    int aspect = 0;
    int filter = 1;
    bool region = false;
    bool presentOk = true;
    int shutdowns = 0;
    u32 lastWhite = 0;
};

class StubFactory final : public RenderPathFactory {
public:
    // Counts calls; the tests expect one probe however many times init runs.
    bool loadAccelerated() override {
        ++probes;
        return accelerated;
    }
    bool preferAccelerated() override { return preferred; }
    // Appends each requested kind to tried and keeps the newest path in last, where tests inspect
    // it.
    RenderPath* create(int kind) override {
        tried.push_back(kind);
        // Kind 2 follows acceleratedWorks and every other kind follows softwareWorks.
        last = new StubPath(kind, kind == 2 ? acceleratedWorks : softwareWorks);
        return last;
    }
    bool accelerated = true;
    bool preferred = true;
    bool acceleratedWorks = true;
    bool softwareWorks = true;
    int probes = 0;
    std::vector<int> tried;
    StubPath* last = nullptr;
};

// Only its address is used, as the window handle passed to init.
int window = 0;

TEST(Display, AutomaticChoiceTriesAcceleratedThenSoftwareThenNull) {
    StubFactory factory;
    video::Display display(&factory);
    EXPECT_TRUE(display.init(&window));
    EXPECT_EQ(display.getKind(), 2);

    factory.acceleratedWorks = false;
    EXPECT_TRUE(display.init(&window));
    EXPECT_EQ(display.getKind(), 1);
    // init ran twice, yet the accelerated library was probed only once.
    EXPECT_EQ(factory.probes, 1); // the library is probed once

    factory.softwareWorks = false;
    EXPECT_TRUE(display.init(&window));
    EXPECT_EQ(display.getKind(), 0);
    EXPECT_FALSE(display.drawFrame(nullptr)); // the null path draws nothing
    EXPECT_FALSE(display.present());
}

// OpenGL drawn by the processor: the automatic choice takes the software path, a choice of
// OpenGL by name still gets it.
TEST(Display, AnAcceleratedPathThatIsNotPreferredServesOnlyWhenChosen) {
    StubFactory factory;
    factory.preferred = false;
    video::Display display(&factory);
    EXPECT_TRUE(display.init(&window));
    EXPECT_EQ(display.getKind(), 1);
    // When the accelerated path is not preferred, the automatic choice never even creates kind 2.
    EXPECT_EQ(factory.tried, std::vector<int>{1});
    EXPECT_TRUE(display.createPath(&window, true, 2));
    EXPECT_EQ(display.getKind(), 2);
}

TEST(Display, AnExplicitChoiceNeverFallsBack) {
    StubFactory factory;
    factory.accelerated = false;
    video::Display display(&factory);
    // With loadAccelerated failing, kind 2 is refused before the factory is asked to create it.
    EXPECT_FALSE(display.createPath(&window, true, 2));
    EXPECT_TRUE(factory.tried.empty()); // no library: nothing to try
    factory.softwareWorks = false;
    // A failed software path is not replaced by the null path when it was chosen by name.
    EXPECT_FALSE(display.createPath(&window, true, 1));
    EXPECT_EQ(factory.tried, std::vector<int>{1});
    EXPECT_TRUE(display.createPath(&window, true, 0));
    EXPECT_EQ(display.getKind(), 0);
}

TEST(Display, InactiveDefaultsAndIgnoredModes) {
    StubFactory factory;
    video::Display display(&factory);
    // With no path, aspect reads 3, filter 2 and every capability false.
    EXPECT_EQ(display.getAspect(), 3);
    EXPECT_EQ(display.getFilter(), 2);
    EXPECT_FALSE(display.getCapability(2));
    display.setRegion(true); // remembered without a path
    EXPECT_TRUE(display.getRegion());
    ASSERT_TRUE(display.init(&window));
    EXPECT_TRUE(factory.last->region);
    // The second call in each pair is ignored while a path is active: aspect stays 2 and filter
    // stays 0.
    display.setAspect(2);
    display.setAspect(3);
    EXPECT_EQ(display.getAspect(), 2);
    display.setFilter(0);
    display.setFilter(2);
    EXPECT_EQ(display.getFilter(), 0);
}

TEST(Display, ThePaletteFollowsTheAdjustments) {
    StubFactory factory;
    video::Display display(&factory);
    ASSERT_TRUE(display.init(&window));
    EXPECT_EQ(factory.last->lastWhite, 0xFFFFFFu);
    // Brightness -1 is clamped to 0, and white drops to 0x7F7F7F.
    display.setAdjustments(-1, 0.5, 0.42, 0.38, 0.25); // brightness clamped to 0
    double brightness = 1;
    display.getAdjustments(&brightness, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(brightness, 0.0);
    EXPECT_EQ(factory.last->lastWhite, 0x7F7F7Fu);
}

TEST(Display, ARepaintThatFailsConvertsAndPresentsOnceMore) {
    StubFactory factory;
    video::Display display(&factory);
    ASSERT_TRUE(display.init(&window));
    factory.last->presentOk = false;
    // Presenting fails, so repaint converts and presents once more and still reports failure;
    // closing afterwards leaves kind 0 without a new probe.
    EXPECT_FALSE(display.repaint(nullptr));
    display.closePath();
    EXPECT_EQ(factory.probes, 1);
    EXPECT_EQ(display.getKind(), 0);
}

} // namespace
