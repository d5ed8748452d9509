// The main window: the menu bar above a client area that the render paths fill. It passes
// focus, mouse, size, drop and close events to the front end.
#pragma once

#include <QEvent>
#include <QMainWindow>

class QtPlatform;

/// The client area: black behind the picture, the light gun's mouse surface.
class ClientArea final : public QWidget {
public:
    ClientArea(QtPlatform& platform, QWidget* parent);
    /// Holds the pointer at the area's centre, hidden, and reports its motion; or lets go.
    void setCaptured(bool captured);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QtPlatform& platform;
    bool captured = false;
};

class MainWindow final : public QMainWindow {
public:
    static constexpr QEvent::Type mFRAME_STEP_EVENT = static_cast<QEvent::Type>(QEvent::User + 1);

    explicit MainWindow(QtPlatform& platform);
    ClientArea* clientArea() const { return client; }
    /// Sizes the window so that the client area is width x height.
    void setClientSize(int width, int height);
    /// Shows the menu bar in full screen and opens its first menu.
    void openMenuFromKeyboard();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QtPlatform& platform;
    ClientArea* client;
};
