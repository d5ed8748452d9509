/*
 * Carries the front end's platform requests into Qt: it builds the main window and its menus from
 * the menu table, pumps the Qt event loop for the caller's loop, and shows message boxes, file
 * choosers and the debugger. An application-wide event filter observes every key event and passes
 * it to the front end with a virtual key and a scan code, marked when a menu or a dialog other
 * than the Input dialog has the keyboard. The menu loop is reported as begun when a menu opens or
 * the menu bar takes focus, and as ended one event-loop pass later, once nothing menu-like holds
 * the keyboard. Quitting rejects open modal dialogs and closes the window, and pumpEvents then
 * returns false.
 */
#include "host/qt/QtPlatform.h"

#include "host/Frontend.h"
#include "host/MenuTable.h"
#include "host/Messages.h"
#include "host/qt/DebugWindow.h"
#include "host/qt/InputDialog.h"
#include "host/qt/KeyTranslation.h"
#include "host/qt/MainWindow.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDialog>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QSocketNotifier>
#include <QStringList>
#include <QStyle>

#include <algorithm>
#include <cstdio>
#include <functional>

#include <unistd.h>

namespace {

/// The items that carry a small picture in the menu, as the desktop's style draws them.
QStyle::StandardPixmap itemIcon(int command) {
    switch (command) {
    case mCMD_OPEN: return QStyle::SP_DialogOpenButton;
    case mCMD_INPUT: return QStyle::SP_ComputerIcon;
    case mCMD_FULL_SCREEN: return QStyle::SP_TitleBarMaxButton;
    case mCMD_CONTENTS: return QStyle::SP_DialogHelpButton;
    default: return QStyle::SP_CustomBase;
    }
}

} // namespace

// The dialogs read the window through a callback at each call, because it does not exist yet at
// construction.
QtPlatform::QtPlatform()
    : commandDialogs(frontend, [this]() -> QWidget* { return window.data(); }) {}

int QtPlatform::showJoystickMissing() {
    if (!frontend) return 0;
    MissingDialog dialog(*frontend->inputLibrary, window);
    // Accepting gives 1, any other close gives 2, and a missing front end gives 0.
    return dialog.exec() == QDialog::Accepted ? 1 : 2;
}

void QtPlatform::showInputDialog() {
    if (!frontend) return;
    InputDialog dialog(*frontend->inputLibrary, *frontend->console, frontend->emulationMutex,
                       window);
    dialog.exec();
}

QtPlatform::~QtPlatform() {
    // The filter is removed before the window is deleted.
    removeKeyboardHook();
    delete window;
}

bool QtPlatform::registerWindowClass() {
    QApplication::setApplicationName("Quillmark");
    // Qt does not quit when the last window closes, and the caller's loop watches windowGone
    // instead.
    QApplication::setQuitOnLastWindowClosed(false);
    // The dispatcher is kept in an atomic for wake. Success requires both an application and a
    // dispatcher.
    dispatcher = QAbstractEventDispatcher::instance();
    return QApplication::instance() != nullptr && dispatcher.load() != nullptr;
}

bool QtPlatform::createMainWindow(int clientWidth, int clientHeight) {
    window = new MainWindow(*this);
    // The front end must already be set at this point, since it is dereferenced here and in every
    // menu callback.
    frontend->geometry->attach(this);

    std::map<std::string, QMenu*> popups;
    // Menu paths are slash-separated, so "&Options/F&ilter" creates the "F&ilter" submenu under
    // the "&Options" top menu, building the parent first by recursion. Each path is created once
    // and then found in popups.
    std::function<QMenu*(const std::string&)> popupFor = [&](const std::string& path) {
        if (auto found = popups.find(path); found != popups.end()) return found->second;
        const std::size_t slash = path.rfind('/');
        QMenu* menu = slash == std::string::npos
                          ? window->menuBar()->addMenu(QString::fromStdString(path))
                          : popupFor(path.substr(0, slash))
                                ->addMenu(QString::fromStdString(path.substr(slash + 1)));
        // Opening a menu begins the modal loop and refreshes the items, so they show the current
        // enabled and checked states.
        QObject::connect(menu, &QMenu::aboutToShow, window, [this] {
            frontend->onModalLoop(true, true);
            refreshMenus();
        });
        // When the pointer moves to the next menu, the current one hides before the next shows, so
        // the end of the loop is checked later instead of here.
        QObject::connect(menu, &QMenu::aboutToHide, window, [this] { checkMenuLoop(); });
        popups[path] = menu;
        if (path == "&Options/F&ilter") filterMenu = menu;
        if (path == mRECENT_POPUP) recentMenu = menu;
        return menu;
    };
    for (const MenuItem_s& item : mMENU_ITEMS) {
        // Items without a popup are key-only actions that are attached to the window.
        if (!item.popup) {
            auto* action = new QAction(window);
            action->setShortcuts(acceleratorKeys(item.keys));
            // The main window's alone: in a dialog Esc is the dialog's Cancel.
            action->setShortcutContext(Qt::WindowShortcut);
            const int command = item.command;
            QObject::connect(action, &QAction::triggered, window,
                             [this, command] { frontend->commands->onCommand(command); });
            window->addAction(action);
            continue;
        }
        QMenu* menu = popupFor(item.popup);
        if (!item.text) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(QString::fromUtf8(menuItemText(item)));
        if (item.keys) {
            const QList<QKeySequence> sequences = acceleratorKeys(item.keys);
            // The first sequence is the one named in the menu text, so each keyed item needs at
            // least one sequence.
            const QKeySequence& keys = sequences.front();
            action->setShortcuts(sequences);
            // The main window's keys: a dialog keeps its own (Tab moves between its controls).
            action->setShortcutContext(Qt::WindowShortcut);
            // The menu names the main keyboard's Return key "Enter", as the key is labelled.
            QString shown = keys.toString(QKeySequence::NativeText);
            // The text after a tab is shown in the shortcut column in place of Qt's own text, so
            // "Alt+Return" appears as "Alt+Enter". Other keys keep Qt's text.
            if (shown.endsWith(QLatin1String("Return"))) {
                shown.replace(QLatin1String("Return"), QLatin1String("Enter"));
                action->setText(action->text() + u'\t' + shown);
            }
            // The window carries it too: a hidden menu bar (full screen) silences its keys.
            window->addAction(action);
        }
        action->setCheckable(item.checkable);
        if (const QStyle::StandardPixmap icon = itemIcon(item.command);
            icon != QStyle::SP_CustomBase)
            action->setIcon(window->style()->standardIcon(icon));
        const int command = item.command;
        // Qt flips a checkable action before triggered fires, so the action is set back to the
        // command's own state before the command runs, and the command alone decides the change.
        QObject::connect(action, &QAction::triggered, window, [this, command, action] {
            action->setChecked(frontend->commands->isChecked(command));
            frontend->commands->onCommand(command);
        });
        // There is one action per command, and a later item with the same command replaces the
        // earlier entry.
        actions[command] = action;
    }

    // The menu bar taking the keyboard (Alt alone) begins the menu loop as an open menu does.
    QObject::connect(qApp, &QApplication::focusChanged, window, [this](QWidget*, QWidget* now) {
        if (qobject_cast<QMenuBar*>(now) && frontend)
            frontend->onModalLoop(true, true);
        else
            checkMenuLoop();
    });

    // The window is still hidden here, so setClientSize adds the menu bar's hinted height.
    window->setClientSize(clientWidth, clientHeight);
    window->show();
    return true;
}

bool QtPlatform::menuHasKeyboard() {
    return qobject_cast<QMenu*>(QApplication::activePopupWidget()) ||
           qobject_cast<QMenuBar*>(QApplication::focusWidget());
}

void QtPlatform::checkMenuLoop() {
    if (!window) return;
    // The check is queued, so it runs after Qt has finished moving between menus. If another popup
    // has opened by then, the loop is not ended.
    QMetaObject::invokeMethod(
        window,
        [this] {
            if (frontend && !menuHasKeyboard()) frontend->onModalLoop(false, true);
        },
        Qt::QueuedConnection);
}

WindowHandle QtPlatform::mainWindow() {
    // The handle given out is the client area, not the frame window.
    return window ? window->clientArea() : nullptr;
}

void QtPlatform::installKeyboardHook() {
    if (hooked) return;
    // An application-wide filter sees the events of every object, dialogs and menus included.
    qApp->installEventFilter(this);
    hooked = true;
}

void QtPlatform::removeKeyboardHook() {
    if (!hooked) return;
    qApp->removeEventFilter(this);
    hooked = false;
}

bool QtPlatform::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // Every dialog that is shown gets its named controls traced.
    if (type == QEvent::Show && qobject_cast<QDialog*>(watched))
        traceControls(*static_cast<QWidget*>(watched));
    // A key that makes a shortcut arrives as a shortcut override and never as a key press.
    if (type == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->key() != Qt::Key_Alt)
        altAlone = false;
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && watched->isWidgetType()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // An event that a widget leaves to its parent passes through here once per widget.
        const KeySeen_s seen{type, key->key(), key->nativeScanCode(), key->timestamp()};
        // The same press, left unhandled by a child, reaches each parent again with the same type,
        // key, scan code and timestamp, and only its first pass is reported.
        if (seen == lastKey) return false;
        lastKey = seen;
        const bool down = type == QEvent::KeyPress;
        // Auto-repeats are skipped, so the front end sees only real down and up transitions.
        if (!key->isAutoRepeat() && frontend) {
            const unsigned virtualKey = virtualKeyOf(*key);
            // X11 key codes are the Linux input codes plus 8; elsewhere the scan code follows
            // from the virtual key.
            const quint32 native = key->nativeScanCode();
            // On X11 a native code of 38 becomes input code 30 before the lookup, while a native
            // code below 8 falls back to the virtual key.
            const unsigned char scan = QGuiApplication::platformName() == "xcb" && native >= 8
                                           ? Padloom::scanOfEvdevKey(native - 8)
                                           : Padloom::scanOfVirtualKey(virtualKey);
            // A menu's or a dialog's keys are not the game's; the Input dialog binds keys
            // through the input library and gets them all.
            QWidget* modal = QApplication::activeModalWidget();
            // Keys typed into a menu, or into any modal dialog other than the Input dialog, are
            // passed on marked as elsewhere, not dropped.
            const bool elsewhere =
                menuHasKeyboard() || (modal && !dynamic_cast<InputDialog*>(modal));
            // A key with neither a virtual key nor a scan code is not reported.
            if (virtualKey || scan) frontend->onKey(virtualKey, scan, down, elsewhere);
        }
        // Alt pressed and released alone opens the menu in full screen.
        if (key->key() == Qt::Key_Alt && !key->isAutoRepeat()) {
            // Alt down sets the flag, and any other key down or any shortcut clears it. Alt up
            // with the flag still set opens the menu only in full screen.
            if (down)
                altAlone = true;
            else if (altAlone && window && frontend && frontend->geometry->isFullScreen())
                window->openMenuFromKeyboard();
        } else if (down) {
            altAlone = false;
        }
    }
    // The filter returns false on every path, so every event continues to its widget.
    return false;
}

// One line per named control: "W name x y width height", in the dialog's own coordinates, so
// that a test can reach a control by its name whatever the tab order or the layout.
void QtPlatform::traceControls(const QWidget& dialog) {
    // Tracing happens only when a trace log is open.
    std::FILE* log = frontend ? frontend->traceLog() : nullptr;
    if (!log) return;
    for (const QWidget* control : dialog.findChildren<QWidget*>()) {
        const QString name = control->objectName();
        // Unnamed controls, Qt's internal "qt_" children and controls hidden within the dialog are
        // skipped.
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")) ||
            !control->isVisibleTo(&dialog))
            continue;
        const QPoint at = control->mapTo(&dialog, QPoint(0, 0));
        std::fprintf(log, "W %s %d %d %d %d\n", qPrintable(name), at.x(), at.y(), control->width(),
                     control->height());
    }
}

void QtPlatform::wake() {
    // The dispatcher is null until registerWindowClass runs, and until then wake does nothing.
    if (QAbstractEventDispatcher* d = dispatcher.load()) d->wakeUp();
}

bool QtPlatform::pumpEvents(bool wait) {
    // With wait set, the call blocks until an event or a wake arrives.
    QApplication::processEvents(wait ? QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents
                                     : QEventLoop::AllEvents);
    // A set quit flag is turned into a quit on this thread after each pump.
    if (quitFlag && *quitFlag) requestQuit();
    return !windowGone;
}

void QtPlatform::watchQuitSignals(int readEnd) {
    auto* notifier = new QSocketNotifier(readEnd, QSocketNotifier::Read, this);
    QObject::connect(notifier, &QSocketNotifier::activated, this, [this, readEnd] {
        char bytes[16];
        // The loop reads until read returns 0 or less, so the notifier does not fire again for
        // bytes already seen. This ends only if the read end does not block when empty.
        while (read(readEnd, bytes, sizeof bytes) > 0) {
        }
        requestQuit();
    });
}

void QtPlatform::requestQuit() {
    // The flag is set first, so message boxes that callers raise while quitting go to stderr
    // instead of opening.
    quitting = true;
    // Rejected, the modal dialogs' own event loops end and their callers go on to the main
    // loop, which finds the window closed.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(widget);
            dialog && dialog->isVisible() && dialog->isModal())
            dialog->reject();
    // The close is skipped once closeEvent has already marked the window gone.
    if (window && !windowGone) window->close();
}

void QtPlatform::showMessage(int id, bool owned) {
    if (quitting) {
        std::fprintf(stderr, "%s\n", messageText(id));
        return;
    }
    QMessageBox box(QMessageBox::Warning, QString(), QString::fromUtf8(messageText(id)),
                    QMessageBox::Ok, owned ? window.data() : nullptr);
    box.exec();
}

void QtPlatform::showMessageDetail(int id, const std::string& detail, bool owned) {
    if (quitting) {
        std::fprintf(stderr, "%s\n%s\n", messageText(id), detail.c_str());
        return;
    }
    QMessageBox box(QMessageBox::Warning, QString(),
                    QString::fromUtf8(messageText(id)) + "\n" + QString::fromStdString(detail),
                    QMessageBox::Ok, owned ? window.data() : nullptr);
    box.exec();
}

bool QtPlatform::askYesNo(int id) {
    // While quitting, the answer is always No, without asking.
    if (quitting) return false;
    QMessageBox box(QMessageBox::Warning, "Warning", QString::fromUtf8(messageText(id)),
                    QMessageBox::Yes | QMessageBox::No, window.data());
    return box.exec() == QMessageBox::Yes;
}

void QtPlatform::refreshMenus() {
    if (!window || !frontend || !frontend->commands) return;
    // The title is the console's title followed by the port host's note.
    window->setWindowTitle(QString::fromUtf8(frontend->console->getTitle()) +
                           QString::fromUtf8(frontend->portHost.titleNote()));
    for (const auto& [command, action] : actions) {
        action->setEnabled(frontend->commands->isEnabled(command));
        if (action->isCheckable()) action->setChecked(frontend->commands->isChecked(command));
    }
    if (filterMenu) filterMenu->setEnabled(frontend->renderer->getCapability(2));
    if (recentMenu) recentMenu->setEnabled(frontend->commands->historyNonEmpty);
    // The recent entries get their text from the history on each refresh, so mCMD_RECENT_0 + 3
    // reads entry 3. Commands missing from the table are skipped.
    for (int command = mCMD_RECENT_0; command <= mCMD_RECENT_9; ++command)
        if (auto found = actions.find(command); found != actions.end())
            found->second->setText(
                QString::fromStdString(frontend->commands->recentText(command - mCMD_RECENT_0)));
    // The screen saver is updated last, on every refresh.
    allowScreenSaver(frontend->screenSaverAllowed());
}

namespace {

const char* const mSCREEN_SAVER = "org.freedesktop.ScreenSaver";

QDBusMessage screenSaverCall(const char* method) {
    return QDBusMessage::createMethodCall(mSCREEN_SAVER, "/org/freedesktop/ScreenSaver",
                                          mSCREEN_SAVER, method);
}

void releaseScreenSaver(QDBusConnection& bus, quint32 cookie) {
    QDBusMessage call = screenSaverCall("UnInhibit");
    call << cookie;
    bus.asyncCall(call);
}

} // namespace

// The desktop's screen saver is held off through its D-Bus service (the freedesktop.org
// interface that desktops and screen lockers offer); without a session bus nothing happens.
void QtPlatform::allowScreenSaver(bool allow) {
    // Called on every refresh, the method acts only on a change. screenSaverHeld records the wish
    // even without a bus, so the request is not retried each time.
    if (allow != screenSaverHeld) return;
    screenSaverHeld = !allow;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    if (allow) {
        // While an Inhibit reply is still pending, no cookie is held, and the reply handler
        // releases the cookie itself.
        if (screenSaverCookie) releaseScreenSaver(bus, screenSaverCookie);
        screenSaverCookie = 0;
        return;
    }
    QDBusMessage call = screenSaverCall("Inhibit");
    call << QString("Quillmark") << QString("A cartridge is running");
    // The watcher is parented to this object and deletes itself once the reply is handled.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this,
                     [this](QDBusPendingCallWatcher* finished) {
                         const QDBusPendingReply<quint32> reply = *finished;
                         finished->deleteLater();
                         // A failed Inhibit leaves no cookie to keep.
                         if (reply.isError()) return;
                         QDBusConnection bus = QDBusConnection::sessionBus();
                         if (screenSaverHeld)
                             screenSaverCookie = reply.value();
                         else // allowed again while the request was on its way
                             releaseScreenSaver(bus, reply.value());
                     });
}

void QtPlatform::largestScreen(int& width, int& height) {
    // Width and height are maximized separately and may come from different screens: 1920x1080 and
    // 1200x1920 give 1920x1920. With no screens, both stay 0.
    width = height = 0;
    for (const QScreen* screen : QGuiApplication::screens()) {
        width = std::max(width, screen->geometry().width());
        height = std::max(height, screen->geometry().height());
    }
}

bool QtPlatform::browseCartridge(std::string& path) {
    static const QStringList filters = {"Cartridge Descriptor File (*.cdf)",
                                        "Atari 7800 File (*.a78)", "Binary File (*.bin)",
                                        "All Files (*)"};
    unsigned& index = frontend->commands->filterSoftware;
    // An index of 1 to 4 selects its filter, and any other value selects the first.
    QString selected = filters[static_cast<int>(index >= 1 && index <= 4 ? index - 1 : 0)];
    const QString chosen =
        QFileDialog::getOpenFileName(window, QString(), QString(), filters.join(";;"), &selected);
    const int position = static_cast<int>(filters.indexOf(selected));
    // The chosen filter is stored even when the user cancels, so the next browse opens on it.
    if (position >= 0) index = static_cast<unsigned>(position + 1);
    if (chosen.isEmpty()) return false;
    path = chosen.toStdString();
    return true;
}

void QtPlatform::captureMouse(bool capture) {
    if (window) window->clientArea()->setCaptured(capture);
}

void QtPlatform::showDebugger() {
    if (!frontend) return;
    if (!debugWindow) {
        // The session and its labels are set up only when the window is first created, and the
        // labels come from beside the current file.
        DebugSession& session = frontend->attachDebugger();
        const std::string labels = session.loadLabelsBeside(frontend->commands->currentFile);
        debugWindow = new DebugWindow(session);
        debugWindow->log = frontend->traceLog();
        std::string geometry, panes;
        frontend->settings->readDebuggerLayout(geometry, panes);
        if (geometry.empty() && window) {
            // Beside the game window, as far as the screen lets it.
            const QRect screen = window->screen() ? window->screen()->availableGeometry() : QRect();
            QPoint at = window->frameGeometry().topRight() + QPoint(8, 0);
            // The window is narrowed only when at least 760 pixels remain to the right. Then it is
            // clamped on screen: with the frame's right edge at 1200, at.x is 1208, leaving 711
            // pixels on a screen whose right is 1919, so a 900-wide window is not narrowed and x
            // becomes max(0, min(1208, 1019)) = 1019.
            if (!screen.isEmpty() && screen.right() - at.x() >= 760)
                debugWindow->resize(std::min(debugWindow->width(), screen.right() - at.x()),
                                    debugWindow->height());
            if (!screen.isEmpty()) {
                at.setX(std::max(screen.left(),
                                 std::min(at.x(), screen.right() - debugWindow->width())));
                at.setY(std::max(screen.top(),
                                 std::min(at.y(), screen.bottom() - debugWindow->height())));
            }
            debugWindow->move(at);
        }
        // The layout is restored even when it is empty, after any placement.
        debugWindow->restoreLayout(geometry, panes);
        // The labels' text goes to the debugger as a comment line starting with "#".
        if (!labels.empty())
            debugWindow->runCommand("# " + QString::fromStdString(labels).trimmed());
        DebugWindow* shown = debugWindow;
        // On close, the layout is saved and the debugger is detached from the front end.
        debugWindow->onClosed = [this, shown] {
            frontend->settings->writeDebuggerLayout(shown->geometryText(), shown->panesText());
            frontend->detachDebugger();
        };
    }
    debugWindow->show();
    debugWindow->raise();
    debugWindow->activateWindow();
}

void QtPlatform::closeDebugger() {
    if (debugWindow) debugWindow->close();
}

void QtPlatform::closeWindow() {
    if (window) window->close();
}

void QtPlatform::postFrameStep() {
    // The event is handled later on the GUI thread by MainWindow::event.
    if (window) QApplication::postEvent(window, new QEvent(MainWindow::mFRAME_STEP_EVENT));
}

bool QtPlatform::resizeClient(int width, int height) {
    if (!window) return false;
    window->setClientSize(width, height);
    return true;
}

void QtPlatform::restoreNormal() {
    if (window) window->showNormal();
}

bool QtPlatform::setFullScreen(bool on, bool maximized) {
    if (!window) return false;
    if (on)
        window->showFullScreen();
    else if (maximized)
        window->showMaximized();
    else
        window->showNormal();
    return true;
}

void QtPlatform::setMenuShown(bool shown) {
    if (window) window->menuBar()->setVisible(shown);
}

void QtPlatform::setCursorHidden(bool hidden) {
    if (window) window->clientArea()->setCursor(hidden ? Qt::BlankCursor : Qt::ArrowCursor);
}

void QtPlatform::screenSize(int& width, int& height) {
    const QScreen* screen = window ? window->screen() : QApplication::primaryScreen();
    // Without a screen, the size is 640x480.
    const QSize size = screen ? screen->geometry().size() : QSize(640, 480);
    width = size.width();
    height = size.height();
}

void QtPlatform::placeCursorAtCorner() {
    if (!window) return;
    const QRect frame = window->frameGeometry();
    const QRect work = window->screen() ? window->screen()->availableGeometry() : QRect();
    const QPoint corner = frame.bottomRight() - QPoint(2, 2);
    // The pointer goes 2 pixels inside the window's bottom-right corner when that point lies at
    // least 1 pixel inside the available area. Otherwise it goes to the top-left corner under the
    // same test, and failing both it stays where it is. A null work area contains no point.
    if (work.adjusted(1, 1, -1, -1).contains(corner))
        QCursor::setPos(corner);
    else if (work.adjusted(1, 1, -1, -1).contains(frame.topLeft()))
        QCursor::setPos(frame.topLeft());
}
