/*
 * Checks WindowFrame, which keeps the window's mode (full screen, maximised, minimised), the
 * restored normal-window size and the cursor's hide timer, and drives a FrameWindow to match.
 * StubWindow logs the calls that change the window in order, so each test compares the exact
 * sequence WindowFrame issues. onSize reports are fed in by hand as the window system would send
 * them, with the maximised flag first and the minimised flag second. The tests show that size
 * commands leave full screen or maximised mode first, that sizes reported while maximised or in
 * full screen do not overwrite the restored size, and that a failed switch leaves the state
 * unchanged.
 */
#include "video/WindowFrame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Calls that change the window are logged as text; menu and cursor state are kept as flags; the
// screen is always 1920x1080.
class StubWindow final : public FrameWindow {
public:
    bool resizeClient(int width, int height) override {
        log.push_back("resize " + std::to_string(width) + "x" + std::to_string(height));
        return resizeOk;
    }
    void restoreNormal() override { log.push_back("restore"); }
    bool setFullScreen(bool on, bool maximized) override {
        // Leaving full screen logs "maximised" or "windowed" depending on the second argument.
        log.push_back(on ? "full screen" : maximized ? "maximised" : "windowed");
        return fullScreenOk;
    }
    void setMenuShown(bool shown) override { menuShown = shown; }
    void setCursorHidden(bool hidden) override { cursorHidden = hidden; }
    void screenSize(int& width, int& height) override {
        width = 1920;
        height = 1080;
    }
    void placeCursorAtCorner() override { log.push_back("corner"); }

    std::vector<std::string> log;
    bool resizeOk = true;
    bool fullScreenOk = true;
    bool menuShown = true;
    bool cursorHidden = false;
};

TEST(WindowFrame, ClientSizesRespectTheMinimumAndLeaveFullScreenFirst) {
    StubWindow window;
    // The constructor sizes are the initial client and restored size.
    WindowFrame frame(640, 480);
    frame.setMinimum(320, 240);
    // Without an attached window a size command fails.
    EXPECT_FALSE(frame.setClientSize(320, 240)); // no window yet
    frame.attach(&window);
    // One pixel below the minimum width is refused.
    EXPECT_FALSE(frame.setClientSize(319, 240));
    // Asking for the current size succeeds without calling the window.
    EXPECT_TRUE(frame.setClientSize(640, 480)); // already that size: nothing to do
    EXPECT_TRUE(window.log.empty());

    ASSERT_TRUE(frame.enterFullScreen());
    EXPECT_FALSE(window.menuShown);
    int w = 0, h = 0;
    frame.getClientSize(w, h);
    EXPECT_EQ(w, 1920);
    // In full screen, a size command first switches to windowed, then resizes, shows the menu
    // again and saves 320 as the restored width.
    EXPECT_TRUE(frame.setClientSize(320, 240));
    EXPECT_EQ(window.log, (std::vector<std::string>{"full screen", "windowed", "resize 320x240"}));
    EXPECT_FALSE(frame.isFullScreen());
    EXPECT_TRUE(window.menuShown);
    EXPECT_EQ(frame.getRestoredWidth(), 320);
}

TEST(WindowFrame, MaximisingKeepsTheSizeThatIsSaved) {
    StubWindow window;
    WindowFrame frame(800, 600);
    frame.attach(&window);
    // A maximised report of 1920x1050 leaves the saved 800x600 alone.
    frame.onSize(true, false, 1920, 1050);
    EXPECT_EQ(frame.getRestoredWidth(), 800);
    frame.onSize(false, true, 0, 0); // minimised
    EXPECT_TRUE(frame.isMinimized());
    frame.onSize(false, false, 800, 600);
    EXPECT_EQ(frame.getRestoredHeight(), 600);
    // A normal-window report replaces the restored size.
    frame.onSize(false, false, 1000, 700); // dragged
    EXPECT_EQ(frame.getRestoredWidth(), 1000);
    frame.onSize(true, false, 1920, 1050);
    // While maximised, the window is restored before it is resized.
    EXPECT_TRUE(frame.setClientSize(960, 720)); // a size command restores first
    EXPECT_EQ(window.log, (std::vector<std::string>{"restore", "resize 960x720"}));
    frame.moveCursorToCorner();
    EXPECT_EQ(window.log.back(), "corner");
}

TEST(WindowFrame, LeavingFullScreenPutsBackTheMaximisedWindow) {
    StubWindow window;
    WindowFrame frame(320, 240);
    frame.attach(&window);
    frame.onSize(true, false, 1024, 740);
    ASSERT_TRUE(frame.enterFullScreen());
    // This report arrives in full screen, so it does not replace the restored 320x240.
    frame.onSize(false, false, 1024, 768); // the window reports the whole screen
    // The window was maximised before full screen, so leaving asks for the maximised window.
    frame.leaveFullScreen();
    EXPECT_TRUE(frame.isMaximized());
    EXPECT_FALSE(frame.isFullScreen());
    EXPECT_EQ(frame.getRestoredWidth(), 320); // the size saved for the normal window
    EXPECT_EQ(window.log, (std::vector<std::string>{"full screen", "maximised"}));

    // A size command in full screen goes straight to the normal window it sizes.
    window.log.clear();
    ASSERT_TRUE(frame.enterFullScreen());
    // A size command sizes the normal window, so the maximised flag is dropped.
    EXPECT_TRUE(frame.setClientSize(640, 480));
    EXPECT_FALSE(frame.isMaximized());
    EXPECT_EQ(window.log, (std::vector<std::string>{"full screen", "windowed", "resize 640x480"}));

    // From a normal window, full screen comes back to a normal window.
    window.log.clear();
    ASSERT_TRUE(frame.enterFullScreen());
    frame.leaveFullScreen();
    EXPECT_FALSE(frame.isMaximized());
    EXPECT_EQ(window.log, (std::vector<std::string>{"full screen", "windowed"}));
}

TEST(WindowFrame, AFailedFullScreenSwitchPutsEverythingBack) {
    StubWindow window;
    // With setFullScreen failing, the menu stays shown and the client size stays 640x480.
    window.fullScreenOk = false;
    WindowFrame frame(640, 480);
    frame.attach(&window);
    EXPECT_FALSE(frame.enterFullScreen());
    EXPECT_FALSE(frame.isFullScreen());
    EXPECT_TRUE(window.menuShown);
    int w = 0, h = 0;
    frame.getClientSize(w, h);
    EXPECT_EQ(w, 640);
}

TEST(WindowFrame, TheCursorHidesAfter180QuietFramesInFullScreen) {
    StubWindow window;
    WindowFrame frame(640, 480);
    frame.attach(&window);
    // Ticks only count while in full screen.
    for (int i = 0; i < 500; ++i) frame.cursorTick();
    EXPECT_FALSE(window.cursorHidden); // windowed: never
    frame.enterFullScreen();
    for (int i = 0; i < 180; ++i) frame.cursorTick();
    EXPECT_FALSE(window.cursorHidden);
    frame.cursorTick();
    // The count must pass 180: the 181st quiet tick hides the cursor.
    EXPECT_TRUE(window.cursorHidden);
    // Activity shows the cursor and restarts the count, so 181 more ticks are needed.
    frame.cursorActivity();
    EXPECT_FALSE(window.cursorHidden);
    frame.cursorTick();
    EXPECT_FALSE(window.cursorHidden);
    for (int i = 0; i < 180; ++i) frame.cursorTick();
    EXPECT_TRUE(window.cursorHidden);
    // Leaving full screen shows the cursor even though the count had already hidden it.
    frame.leaveFullScreen(); // leaving shows it again
    EXPECT_FALSE(window.cursorHidden);
}

} // namespace
