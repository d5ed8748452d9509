// What the front end needs from the window system. The desktop program implements it with
// Qt (host/qt/); the tests implement it with a recording stand-in.
#pragma once

#include "video/RenderPath.h"

class CommandDialogs;

#include <string>

class HostPlatform {
public:
    virtual ~HostPlatform() = default;

    /// The factory of the real render paths, or null.
    virtual RenderPathFactory* renderPaths() = 0;
    /// Prepares the application's window class: icons, cursor, menu resources.
    virtual bool registerWindowClass() = 0;
    /// Creates and shows the main window with this client size; the window attaches itself
    /// to the front end's geometry. False when it could not be made.
    virtual bool createMainWindow(int clientWidth, int clientHeight) = 0;
    virtual WindowHandle mainWindow() = 0;
    /// Starts delivering the window's key events to the front end.
    virtual void installKeyboardHook() = 0;
    virtual void removeKeyboardHook() = 0;
    /// Wakes the main loop's wait; called from any thread.
    virtual void wake() = 0;
    /// Processes the pending window events; with `wait`, first waits until there is one.
    /// False once the window is gone (the program is quitting).
    virtual bool pumpEvents(bool wait) = 0;
    /// Shows message `id`, owned by the main window when `owned`.
    virtual void showMessage(int id, bool owned) = 0;
    /// Shows message `id` followed by a line of detail (such as a file's path).
    virtual void showMessageDetail(int id, const std::string& detail, bool owned) = 0;
    /// Asks message `id` as a Yes/No question titled "Warning".
    virtual bool askYesNo(int id) = 0;
    /// Refreshes the window title and the menus' enable and check states.
    virtual void refreshMenus() = 0;
    /// The open dialog for cartridge files; false on cancel.
    virtual bool browseCartridge(std::string& path) = 0;
    /// Closes the main window (the program then quits).
    virtual void closeWindow() = 0;
    /// Posts the frame-step request behind the events already queued.
    virtual void postFrameStep() = 0;
    /// The "Joystick Disconnected" dialog: 1 when the user asks to remap.
    virtual int showJoystickMissing() = 0;
    /// The "Input" dialog.
    virtual void showInputDialog() = 0;
    /// The dialogs of the menu commands; null where there are none.
    virtual CommandDialogs* dialogs() { return nullptr; }
    /// Lets the screen saver run, or holds it off.
    virtual void allowScreenSaver(bool allow) = 0;
    /// Holds the pointer inside the client area, hidden, reporting its motion
    /// (`Frontend::onMouseMotion`), or lets it go.
    virtual void captureMouse(bool capture) { (void)capture; }
    /// The width and height of the largest screen, each 0 when not known.
    virtual void largestScreen(int& width, int& height) { width = height = 0; }
    /// Opens the debugger window beside the game window (Debug menu, backtick), or raises it.
    virtual void showDebugger() {}
    /// Closes the debugger window (at exit, with its layout kept).
    virtual void closeDebugger() {}
};
