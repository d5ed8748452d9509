// The desktop program's window system: the main window with its menus, the client area that
// the render paths draw into, the keyboard hook, the event pump and the message boxes.
#pragma once

#include "host/HostPlatform.h"
#include "host/qt/QtDialogs.h"
#include "video/WindowFrame.h"
#include "video/qt/QtRenderPaths.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <csignal>
#include <map>

class Frontend;
class DebugWindow;
class MainWindow;
class QAbstractEventDispatcher;
class QAction;
class QMenu;

class QtPlatform final : public HostPlatform, public FrameWindow, public QObject {
public:
    QtPlatform();
    ~QtPlatform() override;
    void setFrontend(Frontend* owner) { frontend = owner; }
    /// A flag that a signal handler sets to close the window.
    void setQuitFlag(volatile std::sig_atomic_t* flag) { quitFlag = flag; }
    /// The read end of a pipe that the signal handler also writes to: it ends the program
    /// even while a modal dialog or a message box runs its own event loop.
    void watchQuitSignals(int readEnd);
    /// Ends the program as "E&xit" does, at once: every modal dialog and message box ends as
    /// if cancelled, later message boxes go to standard error instead of waiting for someone
    /// to close them, Yes/No questions answer No, and the main window closes.
    void requestQuit();
    bool isQuitting() const { return quitting; }

    // HostPlatform
    RenderPathFactory* renderPaths() override { return &paths; }
    bool registerWindowClass() override;
    bool createMainWindow(int clientWidth, int clientHeight) override;
    WindowHandle mainWindow() override;
    void installKeyboardHook() override;
    void removeKeyboardHook() override;
    void wake() override;
    bool pumpEvents(bool wait) override;
    void showMessage(int id, bool owned) override;
    void showMessageDetail(int id, const std::string& detail, bool owned) override;
    bool askYesNo(int id) override;
    void refreshMenus() override;
    bool browseCartridge(std::string& path) override;
    void closeWindow() override;
    void postFrameStep() override;
    int showJoystickMissing() override;
    void showInputDialog() override;
    CommandDialogs* dialogs() override { return &commandDialogs; }
    QtDialogs& qtDialogs() { return commandDialogs; }
    void allowScreenSaver(bool allow) override;
    void largestScreen(int& width, int& height) override;
    void captureMouse(bool capture) override;
    void showDebugger() override;
    void closeDebugger() override;

    // FrameWindow
    bool resizeClient(int width, int height) override;
    void restoreNormal() override;
    bool setFullScreen(bool on, bool maximized) override;
    void setMenuShown(bool shown) override;
    void setCursorHidden(bool hidden) override;
    void screenSize(int& width, int& height) override;
    void placeCursorAtCorner() override;

    Frontend* frontend = nullptr;
    bool windowGone = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// A menu is open, or the menu bar has the keyboard (Alt pressed alone).
    static bool menuHasKeyboard();
    /// Writes where a dialog's named controls lie to the measuring log, as it opens.
    void traceControls(const QWidget& dialog);
    /// Ends the menu loop once no menu has the keyboard any more (checked after the events
    /// already queued, when the next menu of the loop has opened).
    void checkMenuLoop();

    QtRenderPaths paths;
    QPointer<MainWindow> window;
    QPointer<DebugWindow> debugWindow;
    std::atomic<QAbstractEventDispatcher*> dispatcher{nullptr};
    std::map<int, QAction*> actions;
    QMenu* filterMenu = nullptr;
    QMenu* recentMenu = nullptr;
    QtDialogs commandDialogs;
    volatile std::sig_atomic_t* quitFlag = nullptr;
    bool quitting = false;
    struct KeySeen_s {
        int type;
        int key;
        quint32 native;
        quint64 timestamp;
        bool operator==(const KeySeen_s&) const = default;
    };
    KeySeen_s lastKey{};
    bool hooked = false;
    bool screenSaverHeld = false;
    quint32 screenSaverCookie = 0;
    bool altAlone = false;
};
