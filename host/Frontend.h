// The desktop program's front-end state, one object owned by main: the console, the input
// library, the display, the pacer, the settings, the window geometry and the menu commands,
// with the start-up sequence, one pass of the main loop, the window's event handlers and the
// shutdown. The window system is reached through HostPlatform.
#pragma once

#include "common/Types.h"
#include "core/Console.h"
#include "host/DebugSession.h"
#include "host/FramePacer.h"
#include "host/HostPortInput.h"
#include "host/MenuCommands.h"
#include "host/PlaySession.h"
#include "host/Settings.h"
#include "host/SoundSession.h"
#include "host/WakeTimer.h"
#include "padloom/Padloom.h"
#include "video/Display.h"
#include "video/WindowFrame.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

class HostPlatform;

class Frontend {
public:
    /// `programFolder` is the executable's folder with its trailing separator; the settings
    /// live there when it is writable. `clock` paces the frames.
    Frontend(HostPlatform& platform, std::string programFolder, PacerClock& clock);
    ~Frontend();
    Frontend(const Frontend&) = delete;
    Frontend& operator=(const Frontend&) = delete;

    /// The start-up sequence. `commandLine` is empty, "-?" (help) or a file, optionally in
    /// double quotes. False when start-up failed (its message has been shown).
    bool startup(const std::string& commandLine);
    /// One pass of the main loop.
    void runPass();
    /// Runs passes while the loop runs.
    void runLoop();
    /// After the loop (`afterLoop`): saves the settings and the automatic save state. Then,
    /// also after a failed start-up, releases everything in reverse order. Returns the
    /// program's exit code.
    int shutdown(bool afterLoop = true);

    // Window events (the window procedure).
    /// A key event. `elsewhere` tells that a menu or a modal dialog other than the Input dialog
    /// (which binds keys through the input library) has the keyboard. Presses that move through
    /// a menu or a dialog never reach the input library; releases always do, so that no key
    /// stays held.
    void onKey(unsigned virtualKey, unsigned char scan, bool down, bool elsewhere = false);
    /// The window gained or lost the focus; losing it releases a captured mouse.
    void onFocus(bool active);
    void onMouseMove(int x, int y);
    /// Motion of the captured mouse, in pixels.
    void onMouseMotion(int dx, int dy);
    void onRightButton(bool down);
    void onLeftButton(bool down, int x, int y);
    void onDoubleClick();
    /// A menu, or a move or size loop, begins or ends: the game and its sound halt meanwhile
    /// and go on from the same frame afterwards. Entering twice counts once.
    void onModalLoop(bool entering, bool menu);
    /// The client area is painted again without a new frame.
    void onPaint();
    /// The colour adjustments changed: while no frames run, the last frame is converted again
    /// with the new palette and presented.
    void onColoursChanged();
    /// The screen saver may run: false while a cartridge runs with insomnia on.
    bool screenSaverAllowed() const;
    /// The frame-step request arrived: it runs one frame while paused.
    void onFrameStep();
    /// After a cartridge was removed: tells the user about a storage image (a serial EEPROM's
    /// saved data) that could not be written back (message 20 and the image's path).
    void reportWriteBack(bool owned = true);

    /// Attaches the debugger (the game stands, its sound paused, until the debugger runs it),
    /// or returns the one attached.
    DebugSession& attachDebugger();
    /// Detaches it: the game runs on, and its sound, as they did before.
    void detachDebugger();

    /// Sets a measuring log: one line per frame run ("F time frames-run switches player1
    /// player2 frame-counter"), per rewind step ("B time frame-counter"), per presented frame
    /// and per key event, with steady-clock nanoseconds, and one per screenshot ("S
    /// frame-counter path"). Each line is written as it comes, so that the log can be read
    /// while the program runs.
    void setTrace(std::FILE* file) {
        trace = file;
        if (trace) std::setvbuf(trace, nullptr, _IOLBF, 0);
    }
    std::FILE* traceLog() const { return trace; }

    HostPlatform& platform;
    std::string moduleFolder;
    PacerClock& pacerClock;

    std::unique_ptr<Console> console;
    const u8* frameBufferView = nullptr;
    std::recursive_mutex emulationMutex;
    std::unique_ptr<Padloom> inputLibrary;
    std::unique_ptr<video::Display> renderer;
    std::unique_ptr<FramePacer> pacer;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<MenuCommands> commands;
    std::unique_ptr<WindowFrame> geometry;
    SoundSession sound;
    WakeTimer wakeTimer;
    HostPortInput portHost; ///< the mouse, number pad and game pads as the jacks' devices
    std::unique_ptr<DebugSession> debugSession; ///< while the debugger window is open
    PlaySession play;                           ///< fast-forward, rewind, run-ahead and movies

    EarlySettings_s early;
    bool loopRunning = false;
    bool paused = false;
    bool stepRequest = false;
    double frameRate = 60.0;
    double playSeconds = 0.0;
    bool autosaveEnabled = false;
    std::string autosavePath;
    double autosaveCountdown = 60.0;
    u32 switchWord = 0;
    u32 playerWords[2] = {};
    u32 penX = 0;
    u32 penY = 0;
    bool windowActive = false;
    bool missingIgnored = false;
    bool dialogOpen = false;
    bool frameReady = false;
    bool audioWasPaused = false;
    bool modalLoop = false; ///< a menu (or a move or size loop) holds the game
    u32 framesRun = 0;
    bool saveKeyFailureTold = false;
    bool debuggerSoundWasPaused = false;
    bool playSoundHeld = false; ///< fast-forward (muted) or rewind paused the sound
    bool screenshotKeyDown = false;

private:
    bool fail(int message, bool owned);
    void chooseRenderPath();
    void applySettings();
    void writeSettings();
    void pollInputs();
    /// The axis reading of a knob action bound to a controller's axis, else mNO_AXIS.
    int knobAxis(unsigned action);
    void runDueFrame();
    /// The play keys: fast-forward and rewind held, a screenshot on the press.
    void pollPlayKeys();
    /// Pauses the sound while rewinding or muted fast-forwarding, and resumes it after.
    void holdPlaySound();
    /// Writes the SaveKey's file when a write cycle has ended (`atExit`: whatever it holds);
    /// a failure is told once until a write succeeds again.
    void flushSaveKey(bool atExit);
    /// The mouse was captured or released: the window holds or frees the pointer.
    void captureChanged();
    void present();
    void noteNextDue();

    std::FILE* trace = nullptr;
};

/// The folder of the running program with its trailing separator, or the current folder.
std::string programFolder();
