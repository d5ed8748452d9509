/*
 * Turns the main window's and its client area's Qt events into front-end calls: mouse input in
 * client coordinates or, while captured, as motion from the centre; focus and window-state
 * changes; dropped local files; and a posted frame-step event. Each handler reaches the front end
 * through the shared platform object and does nothing while that pointer is null, so events that
 * arrive before the front end exists are dropped. Closing the window only marks it gone on the
 * platform, and pumpEvents reports that to its caller.
 */
#include "host/qt/MainWindow.h"

#include "host/Frontend.h"
#include "host/qt/QtPlatform.h"

#include <QCloseEvent>
#include <QCursor>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QUrl>

ClientArea::ClientArea(QtPlatform& owner, QWidget* parent) : QWidget(parent), platform(owner) {
    // Move events arrive even without a button held, so the front end follows the pointer at all
    // times.
    setMouseTracking(true);
    // The paint handler covers the whole rect, so Qt need not erase the background before each
    // paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(320, 240);
    // Focus comes from both a click and Tab, so key events can reach this area.
    setFocusPolicy(Qt::StrongFocus);
}

void ClientArea::resizeEvent(QResizeEvent*) {
    // Any child widgets, such as a render path's surface, are kept at the area's full size.
    for (QObject* child : children())
        if (child->isWidgetType()) static_cast<QWidget*>(child)->setGeometry(rect());
    Frontend* frontend = platform.frontend;
    if (!frontend || !frontend->geometry) return;
    const Qt::WindowStates state = window()->windowState();
    // The geometry is told the new size along with the maximized and minimized state, and then the
    // menu states are refreshed against it.
    frontend->geometry->onSize(state & Qt::WindowMaximized, state & Qt::WindowMinimized, width(),
                               height());
    platform.refreshMenus();
}

void ClientArea::paintEvent(QPaintEvent*) {
    // Only reached without a render path's widget on top: keep the area black.
    QPainter(this).fillRect(rect(), Qt::black);
}

void ClientArea::setCaptured(bool on) {
    // A repeated call with the same state returns here, so each grab is paired with exactly one
    // release.
    if (on == captured) return;
    captured = on;
    if (on) {
        setCursor(Qt::BlankCursor);
        grabMouse();
        // The pointer starts at the centre, so the first move's delta is measured from there.
        QCursor::setPos(mapToGlobal(rect().center()));
    } else {
        releaseMouse();
        unsetCursor();
    }
}

void ClientArea::mouseMoveEvent(QMouseEvent* event) {
    Frontend* frontend = platform.frontend;
    if (!frontend) return;
    const QPoint p = event->position().toPoint();
    if (captured) {
        // Each move is measured from the centre, where the pointer is put back.
        const QPoint centre = rect().center();
        const QPoint delta = p - centre;
        // Warping the pointer back to the centre triggers a move event at the centre itself, and
        // its zero delta is dropped here, so warps never count as motion. In a 320x240 area the
        // centre is (159,119), and a move to (170,120) reports (11,1).
        if (delta.isNull()) return;
        frontend->onMouseMotion(delta.x(), delta.y());
        QCursor::setPos(mapToGlobal(centre));
        return;
    }
    frontend->onMouseMove(p.x(), p.y());
}

void ClientArea::mousePressEvent(QMouseEvent* event) {
    Frontend* frontend = platform.frontend;
    if (frontend && event->button() == Qt::LeftButton) {
        const QPoint p = event->position().toPoint();
        frontend->onLeftButton(true, p.x(), p.y());
    }
    // The right button is reported without coordinates.
    if (frontend && event->button() == Qt::RightButton) frontend->onRightButton(true);
}

void ClientArea::mouseReleaseEvent(QMouseEvent* event) {
    Frontend* frontend = platform.frontend;
    if (frontend && event->button() == Qt::LeftButton) {
        const QPoint p = event->position().toPoint();
        frontend->onLeftButton(false, p.x(), p.y());
    }
    if (frontend && event->button() == Qt::RightButton) frontend->onRightButton(false);
}

void ClientArea::mouseDoubleClickEvent(QMouseEvent* event) {
    Frontend* frontend = platform.frontend;
    if (frontend && event->button() == Qt::LeftButton) {
        const QPoint p = event->position().toPoint();
        // Qt delivers a double click's second press only as this event, so it is passed on as a
        // press before the double click. Its release still arrives through mouseReleaseEvent.
        frontend->onLeftButton(true, p.x(), p.y());
        frontend->onDoubleClick();
    }
}

MainWindow::MainWindow(QtPlatform& owner) : platform(owner) {
    setWindowTitle("Quillmark");
    setAcceptDrops(true);
    // The window is the client's parent and deletes it.
    client = new ClientArea(platform, this);
    setCentralWidget(client);
    // Only the Window colour is set to black, and auto-fill stays off because paintEvent fills the
    // area itself.
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    client->setPalette(black);
    client->setAutoFillBackground(false);
}

void MainWindow::setClientSize(int width, int height) {
    // Once the window is shown, the frame and menu bar take up the window size minus the client
    // size. For example, a 640x500 window with a 640x480 client that is asked for 320x240 becomes
    // 320x260. Before the window is shown, the client has no laid-out size, so the menu bar's
    // hinted height is added instead.
    if (isVisible())
        resize(size() - client->size() + QSize(width, height));
    else
        resize(width, height + menuBar()->sizeHint().height());
}

void MainWindow::openMenuFromKeyboard() {
    Frontend* frontend = platform.frontend;
    if (!frontend) return;
    frontend->geometry->showMenu();
    frontend->geometry->cursorActivity();
    frontend->onPaint();
    // Making the first top menu active hands the keyboard to the menu bar.
    if (!menuBar()->actions().isEmpty()) menuBar()->setActiveAction(menuBar()->actions().first());
}

bool MainWindow::event(QEvent* event) {
    // The posted frame step is handled on the GUI thread, and returning true marks it as consumed
    // even when there is no front end.
    if (event->type() == mFRAME_STEP_EVENT) {
        if (platform.frontend) platform.frontend->onFrameStep();
        return true;
    }
    return QMainWindow::event(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The event is always accepted, so the window closes, and from then on pumpEvents returns
    // false.
    platform.windowGone = true;
    event->accept();
}

void MainWindow::changeEvent(QEvent* event) {
    Frontend* frontend = platform.frontend;
    if (frontend && event->type() == QEvent::ActivationChange) frontend->onFocus(isActiveWindow());
    if (frontend && frontend->geometry && event->type() == QEvent::WindowStateChange) {
        const Qt::WindowStates state = windowState();
        frontend->geometry->onSize(state & Qt::WindowMaximized, state & Qt::WindowMinimized,
                                   client->width(), client->height());
    }
    QMainWindow::changeEvent(event);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    // Only drags that carry URLs are accepted, so a drop arrives only for them.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    std::vector<std::string> paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
    event->acceptProposedAction();
    if (platform.frontend && !paths.empty()) platform.frontend->commands->onDropFiles(paths);
}
