// The main window's geometry: the client sizes the user asks for, the minimum while the frame
// is dragged, the normal size kept across maximise, minimise and full screen, full screen as
// a borderless window covering the screen with the menu removed, and the cursor that hides
// itself in full screen after a quiet spell.
#pragma once

/// What the geometry needs from the platform's window.
class FrameWindow {
public:
    virtual ~FrameWindow() = default;
    /// Sizes the window so that its client area is width x height, keeping its top-left
    /// corner; true on success.
    virtual bool resizeClient(int width, int height) = 0;
    /// Leaves the maximised or minimised state.
    virtual void restoreNormal() = 0;
    /// Makes the window a borderless window covering its screen (`on`), or puts back the
    /// style, place and size it had before, maximised again when `maximized`; true on success.
    virtual bool setFullScreen(bool on, bool maximized) = 0;
    virtual void setMenuShown(bool shown) = 0;
    virtual void setCursorHidden(bool hidden) = 0;
    /// The size of the screen the window is on.
    virtual void screenSize(int& width, int& height) = 0;
    /// Puts the mouse cursor on the window's bottom-right corner (or its top-left one when
    /// that corner is off the work area), ready to drag the frame.
    virtual void placeCursorAtCorner() = 0;
};

class WindowFrame {
public:
    static constexpr int mHIDE_AFTER_FRAMES = 180;

    WindowFrame(int width, int height);

    void setMinimum(int width, int height);
    void attach(FrameWindow* window);

    void getClientSize(int& width, int& height) const;
    int getRestoredWidth() const { return restoredWidth; }
    int getRestoredHeight() const { return restoredHeight; }
    int getMinWidth() const { return minWidth; }
    int getMinHeight() const { return minHeight; }
    bool isFullScreen() const { return fullScreen; }
    bool isMinimized() const { return minimized; }
    bool isMaximized() const { return maximized; }
    bool isCursorHidden() const { return cursorHidden; }

    /// Sizes the client area (leaving full screen, maximise or minimise first). False below
    /// the minimum or without a window.
    bool setClientSize(int width, int height);
    /// The window reports its new state and client size.
    void onSize(bool isMaximized, bool isMinimized, int width, int height);
    bool enterFullScreen();
    void leaveFullScreen();
    /// Shows the menu again in full screen (opened from the keyboard), or hides it.
    bool showMenu();
    void hideMenu();
    bool isMenuShown() const { return menuShown; }
    void moveCursorToCorner();
    /// Mouse activity: the idle count restarts and a hidden cursor shows again.
    void cursorActivity();
    /// Once per paced frame: in full screen the cursor hides after 180 quiet frames.
    void cursorTick();

private:
    void showCursorIfHidden();

    bool maximized = false;
    bool minimized = false;
    bool fullScreen = false;
    bool savedMaximized = false; ///< the placement when full screen began
    int clientWidth;
    int clientHeight;
    int restoredWidth;
    int restoredHeight;
    int minWidth;
    int minHeight;
    FrameWindow* window = nullptr;
    bool menuShown = false;
    bool autoHideCursor = true;
    bool cursorHidden = false;
    int idleFrames = 0;
};
