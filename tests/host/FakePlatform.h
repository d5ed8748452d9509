// A window system for the front end's tests: it records what the front end asks of it, and
// its render paths count what they are given.
#pragma once

#include "host/Frontend.h"
#include "host/HostPlatform.h"

#include <string>
#include <vector>

/// A render path that succeeds or fails as told and counts its calls.
class CountingPath final : public RenderPath {
public:
    // Every path the factory makes writes into the platform's own log, so a test can order path
    // events against window events; the log must outlive the path.
    CountingPath(std::vector<std::string>& eventLog, int pathKind, bool succeeds)
        : log(eventLog), kind(pathKind), ok(succeeds) {}
    bool init(WindowHandle) override {
        log.push_back("init path " + std::to_string(kind));
        return ok;
    }
    void shutdown() override {}
    // Keeps only colour 0x0F of each palette as a sample for tests to compare, so colours must
    // hold at least 16 entries.
    void setPalette(const u32* colours) override {
        palette0F = colours[0x0F];
        ++palettes;
    }
    int getAspect() override { return aspect; }
    void setAspect(int mode) override { aspect = mode; }
    void setRegion(bool) override {}
    // Copies the sample at draw time, so a test can tell which palette the last frame used even
    // after a later setPalette.
    bool drawFrame(const u8*) override {
        ++draws;
        drawnPalette0F = palette0F;
        return true;
    }
    bool present() override {
        ++presents;
        log.push_back("present");
        return true;
    }

    std::vector<std::string>& log;
    int kind;
    bool ok;
    int aspect = 0;
    int palettes = 0;
    u32 palette0F = 0;
    u32 drawnPalette0F = 0; ///< colour 0x0F of the palette that the last frame was drawn with
    int draws = 0;
    int presents = 0;
};

class FakePaths final : public RenderPathFactory {
public:
    explicit FakePaths(std::vector<std::string>& eventLog) : log(eventLog) {}
    bool loadAccelerated() override { return acceleratedPresent; }
    // Software (kind 1) can be made absent, giving nullptr, while any other kind is always made;
    // kind 1 succeeds as softwareWorks says, every other kind as acceleratedWorks says, and last
    // points at the newest path.
    RenderPath* create(int kind) override {
        if (kind == 1 && !softwareExists) return nullptr;
        last = new CountingPath(log, kind, kind == 1 ? softwareWorks : acceleratedWorks);
        return last;
    }

    std::vector<std::string>& log;
    bool acceleratedPresent = true;
    bool acceleratedWorks = true;
    bool softwareExists = true;
    bool softwareWorks = true;
    CountingPath* last = nullptr;
};

// Acts as both the platform and its main window; frontend must be set before startup, because
// window creation, resizing, frame steps and the debugger call back through it.
class FakePlatform final : public HostPlatform, public FrameWindow {
public:
    RenderPathFactory* renderPaths() override { return &paths; }
    bool registerWindowClass() override {
        log.push_back("register class");
        return classOk;
    }
    // The size is logged before windowOk is checked, so a failed start still records what was
    // asked; on success the window attaches itself to the front end's geometry.
    bool createMainWindow(int width, int height) override {
        log.push_back("create window " + std::to_string(width) + "x" + std::to_string(height));
        if (!windowOk) return false;
        frontend->geometry->attach(this);
        return true;
    }
    WindowHandle mainWindow() override { return windowOk ? this : nullptr; }
    void installKeyboardHook() override { log.push_back("keyboard hook"); }
    void removeKeyboardHook() override {}
    void wake() override {}
    // Keeps reporting events until closeWindow has set closed.
    bool pumpEvents(bool) override { return !closed; }
    void showMessage(int id, bool owned) override {
        log.push_back("message " + std::to_string(id) + (owned ? " owned" : ""));
    }
    void showMessageDetail(int id, const std::string& detail, bool owned) override {
        log.push_back("message " + std::to_string(id) + (owned ? " owned" : "") + ": " + detail);
    }
    bool askYesNo(int id) override {
        log.push_back("ask " + std::to_string(id));
        return answerYes;
    }
    // The title is the console's title followed by the port host's note, kept in titleShown for
    // tests to read; nothing is built before a console exists.
    void refreshMenus() override {
        ++menuRefreshes;
        if (frontend && frontend->console)
            titleShown =
                std::string(frontend->console->getTitle()) + frontend->portHost.titleNote();
    }
    bool browseCartridge(std::string&) override { return false; }
    void closeWindow() override { closed = true; }
    void postFrameStep() override { frontend->onFrameStep(); }
    int showJoystickMissing() override {
        log.push_back("joystick missing");
        return 0;
    }
    void showInputDialog() override {}
    void showDebugger() override {
        log.push_back("show debugger");
        frontend->attachDebugger();
    }
    void allowScreenSaver(bool) override {}
    void captureMouse(bool capture) override { log.push_back(capture ? "capture" : "release"); }
    void largestScreen(int& width, int& height) override {
        width = screenWidth;
        height = screenHeight;
    }
    CommandDialogs* dialogs() override { return commandDialogs; }

    // Passes the new size straight to the geometry, as if the window system had resized at once.
    bool resizeClient(int width, int height) override {
        frontend->geometry->onSize(false, false, width, height);
        return true;
    }
    void restoreNormal() override {}
    bool setFullScreen(bool, bool) override { return true; }
    void setMenuShown(bool) override {}
    void setCursorHidden(bool) override {}
    // Always 1920x1080, unlike largestScreen, which reports the test's screenWidth and
    // screenHeight.
    void screenSize(int& width, int& height) override {
        width = 1920;
        height = 1080;
    }
    void placeCursorAtCorner() override {}

    /// The position of the first log entry that starts with `text`, or -1.
    int indexOf(const std::string& text) const {
        // rfind from position 0 is a prefix test: "message" finds "message 9 owned".
        for (std::size_t i = 0; i < log.size(); ++i)
            if (log[i].rfind(text, 0) == 0) return static_cast<int>(i);
        return -1;
    }

    Frontend* frontend = nullptr;
    std::vector<std::string> log;
    // Built from log, so it must stay declared after log.
    FakePaths paths{log};
    bool classOk = true;
    bool windowOk = true;
    bool closed = false;
    bool answerYes = true;
    int menuRefreshes = 0;
    int screenWidth = 0; ///< the largest screen; 0 when not known
    int screenHeight = 0;
    std::string titleShown; ///< the window title as of the last refresh
    CommandDialogs* commandDialogs = nullptr;
};
