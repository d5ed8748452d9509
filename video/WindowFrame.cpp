/*
 * Keeps the main window's geometry and mirrors it onto an attached FrameWindow. onSize takes the
 * platform's reports, while setClientSize and the full-screen calls drive the window and update
 * the cached sizes and flags. restoredWidth and restoredHeight keep the last normal-window size
 * for leaving full screen. Calls that need a window do nothing or return false until attach gives
 * one.
 */
#include "video/WindowFrame.h"

// The minimum starts equal to the starting client size until setMinimum changes it.
WindowFrame::WindowFrame(int width, int height)
    : clientWidth(width), clientHeight(height), restoredWidth(width), restoredHeight(height),
      minWidth(width), minHeight(height) {}

void WindowFrame::setMinimum(int width, int height) {
    // A zero or negative size leaves the old minimum in place.
    if (width > 0 && height > 0) {
        minWidth = width;
        minHeight = height;
    }
}

void WindowFrame::attach(FrameWindow* frameWindow) {
    window = frameWindow;
    // Attaching counts the menu as shown without calling the window; a null window counts it as
    // hidden.
    menuShown = window != nullptr;
}

void WindowFrame::getClientSize(int& width, int& height) const {
    width = clientWidth;
    height = clientHeight;
}

bool WindowFrame::setClientSize(int width, int height) {
    if (!window || width < minWidth || height < minHeight) return false;
    // The current size in a plain normal window succeeds without touching the window.
    if (width == clientWidth && height == clientHeight && !fullScreen && !maximized && !minimized)
        return true;
    if (fullScreen) savedMaximized = false; // straight to the normal window that is sized
    leaveFullScreen();
    if (maximized || minimized) {
        window->restoreNormal();
        maximized = minimized = false;
    }
    // On failure the cached sizes keep their old values, although full screen or maximise may
    // already have been left.
    if (!window->resizeClient(width, height)) return false;
    clientWidth = restoredWidth = width;
    clientHeight = restoredHeight = height;
    return true;
}

void WindowFrame::onSize(bool isMaximized, bool isMinimized, int width, int height) {
    maximized = isMaximized;
    minimized = isMinimized;
    if (minimized) return; // a minimised window keeps reporting its last client size
    clientWidth = width;
    clientHeight = height;
    // Only normal-window sizes become the restored size that leaveFullScreen goes back to.
    if (!maximized && !fullScreen) {
        restoredWidth = width;
        restoredHeight = height;
    }
}

bool WindowFrame::enterFullScreen() {
    if (!window) return fullScreen;
    if (fullScreen) return true;
    // Saved before the switch so that leaveFullScreen can maximise the window again.
    savedMaximized = maximized;
    fullScreen = true;
    menuShown = false;
    window->setMenuShown(false);
    if (window->setFullScreen(true, false)) {
        window->screenSize(clientWidth, clientHeight);
        return true;
    }
    // The failure path undoes the menu and cursor changes and clears the flag again.
    window->setMenuShown(true);
    menuShown = true;
    idleFrames = 0;
    showCursorIfHidden();
    fullScreen = false;
    return false;
}

void WindowFrame::leaveFullScreen() {
    if (!window || !fullScreen) return;
    window->setMenuShown(true);
    menuShown = true;
    window->setFullScreen(false, savedMaximized);
    // A maximised window reports its size once it is back; a normal one has its saved size.
    maximized = savedMaximized;
    clientWidth = restoredWidth;
    clientHeight = restoredHeight;
    idleFrames = 0;
    showCursorIfHidden();
    fullScreen = false;
}

bool WindowFrame::showMenu() {
    if (!window) return false;
    window->setMenuShown(true);
    menuShown = true;
    return true;
}

void WindowFrame::hideMenu() {
    if (!window) return;
    window->setMenuShown(false);
    menuShown = false;
}

void WindowFrame::moveCursorToCorner() {
    // Only a plain normal window has a frame corner to drag.
    if (window && !maximized && !minimized && !fullScreen) window->placeCursorAtCorner();
}

void WindowFrame::cursorActivity() {
    idleFrames = 0;
    showCursorIfHidden();
}

void WindowFrame::cursorTick() {
    if (!window || !autoHideCursor || !fullScreen) return;
    // The count stops at the limit: ticks 1 to 180 raise idleFrames from 0 to 180, and tick 181
    // hides the cursor.
    if (!cursorHidden && idleFrames >= mHIDE_AFTER_FRAMES) {
        window->setCursorHidden(true);
        cursorHidden = true;
    } else if (idleFrames < mHIDE_AFTER_FRAMES) {
        ++idleFrames;
    }
}

void WindowFrame::showCursorIfHidden() {
    if (cursorHidden && window) window->setCursorHidden(false);
    cursorHidden = false;
}
