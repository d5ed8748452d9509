/*
 * Implements the command dialogs with Qt widgets, parenting each one to the widget that the window
 * callback returns at the moment of the call. Both file choosers share one helper, which maps the
 * caller's 1-based filter index onto Qt's filter texts and writes back the filter shown last, even
 * when the user cancels. The colour dialog is modeless and held in a QPointer that clears itself
 * when the dialog is destroyed. The help window is built once and reused while it exists. The
 * front-end pointer is held by reference, so a later change to the owner's pointer is seen here.
 */
#include "host/qt/QtDialogs.h"

#include "host/Frontend.h"
#include "padloom/qt/PadListDialog.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QStyle>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace {

/// Qt's filter texts: "Description (*.ext)"; "*.*" means every file here.
QStringList filterTexts(const FileFilter_s* filters, unsigned count) {
    QStringList texts;
    for (unsigned i = 0; i < count; ++i) {
        QString description = QString::fromUtf8(filters[i].description);
        // Only a description that contains the exact text "(*.*)" is changed: "All Files (*.*)"
        // becomes "All Files (*)".
        if (QString::fromUtf8(filters[i].pattern) == "*.*") description.replace("(*.*)", "(*)");
        texts << description;
    }
    return texts;
}

bool runFileDialog(QWidget* parent, bool save, const FileFilter_s* filters, unsigned count,
                   const char* defaultExtension, unsigned& filterIndex, std::string& path) {
    const QStringList texts = filterTexts(filters, count);
    QFileDialog dialog(parent);
    dialog.setNameFilters(texts);
    // An index of 0 or one past count falls back to the first filter. With 2 filters, an index of
    // 3 shows filter 1.
    const unsigned shown = filterIndex >= 1 && filterIndex <= count ? filterIndex : 1;
    dialog.selectNameFilter(texts[static_cast<int>(shown - 1)]);
    if (save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // Qt appends the default suffix only to a typed name that has none.
        if (defaultExtension) dialog.setDefaultSuffix(defaultExtension);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    // An accepted dialog with no selected file counts as cancelled.
    const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    // The index is written back before the cancel check, so the next dialog opens on the filter
    // the user last picked. A filter text that is not in the list leaves the index unchanged.
    const int position = static_cast<int>(texts.indexOf(dialog.selectedNameFilter()));
    if (position >= 0) filterIndex = static_cast<unsigned>(position + 1);
    if (!chosen) return false;
    path = dialog.selectedFiles().first().toStdString();
    return true;
}

} // namespace

QtDialogs::QtDialogs(Frontend*& owner, std::function<QWidget*()> mainWindow)
    : frontend(owner), window(std::move(mainWindow)) {}

bool QtDialogs::openFile(const FileFilter_s* filters, unsigned count, unsigned& filterIndex,
                         std::string& path) {
    return runFileDialog(window(), false, filters, count, nullptr, filterIndex, path);
}

bool QtDialogs::saveFile(const FileFilter_s* filters, unsigned count, const char* defaultExtension,
                         unsigned& filterIndex, std::string& path) {
    return runFileDialog(window(), true, filters, count, defaultExtension, filterIndex, path);
}

bool QtDialogs::showHelp(const std::string& path) {
    const QString file = QString::fromStdString(path);
    // A missing manual returns false before any viewer is tried.
    if (!QFileInfo::exists(file)) return false;
    // Only when the desktop cannot open the file does the code fall through to the built-in
    // browser.
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(file))) return true;
    // No browser on this system: the manual in a window of the program's own, which closes
    // with the main window.
    if (help.isNull()) {
        // The browser is parented to the main window but flagged as a top-level window, so Qt
        // deletes it along with its parent and the QPointer then reads null, which causes it to be
        // rebuilt.
        help = new QTextBrowser(window());
        help->setWindowFlag(Qt::Window);
        help->setWindowTitle("Quillmark Help");
        help->setOpenExternalLinks(true);
        help->resize(760, 600);
        // The window opens 32 pixels down and to the right of the main window's frame when a main
        // window exists.
        if (QWidget* main = window()) help->move(main->frameGeometry().topLeft() + QPoint(32, 32));
    }
    // The source is set on every call, so a reused window reloads the manual and comes to the
    // front.
    help->setSource(QUrl::fromLocalFile(file));
    help->show();
    help->raise();
    help->activateWindow();
    return true;
}

void QtDialogs::showAbout(const std::string& playtime, const std::string& graphics) {
    QDialog dialog(window());
    dialog.setWindowTitle("About Quillmark");
    auto* icon = new QLabel(&dialog);
    icon->setPixmap(QApplication::windowIcon().pixmap(48, 48));
    auto* title = new QLabel("Quillmark\nAtari 7800 DarUzuvad Emulator for Windows", &dialog);
    auto* values = new QGroupBox(&dialog);
    auto* grid = new QGridLayout(values);
    grid->addWidget(new QLabel("Today's Playtime", values), 0, 0);
    auto* time = new QLabel(QString::fromStdString(playtime), values);
    // Named controls appear in the dialog trace that QtPlatform writes, so a test can find both
    // values by these names.
    time->setObjectName("IDC_ABOUT_TIME");
    grid->addWidget(time, 0, 1);
    grid->addWidget(new QLabel("Graphics Library", values), 1, 0);
    auto* render = new QLabel(QString::fromStdString(graphics), values);
    render->setObjectName("IDC_ABOUT_RENDER");
    grid->addWidget(render, 1, 1);
    auto* version = new QGroupBox("Version 0.9.6.3", &dialog);
    auto* credits = new QVBoxLayout(version);
    credits->addWidget(new QLabel("Written from the published description of the console.\n"
                                  "Sound: Wavelore and Hostmix. Input: Padloom.",
                                  version));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    auto* layout = new QVBoxLayout(&dialog);
    auto* head = new QHBoxLayout;
    head->addWidget(icon);
    head->addWidget(title, 1);
    layout->addLayout(head);
    layout->addWidget(values);
    layout->addWidget(version);
    layout->addWidget(buttons);
    // Focus is on OK, so Enter closes the box.
    buttons->button(QDialogButtonBox::Ok)->setFocus();
    // All child widgets are owned by the stack dialog and are deleted when exec returns and the
    // dialog goes out of scope.
    dialog.exec();
}

void QtDialogs::openColorDialog() {
    // Only one colour dialog exists at a time, so a call while one is open does nothing.
    if (colour || !frontend) return;
    // The lambda captures this copy of the pointer, so the colour callback keeps using the front
    // end that was current when the dialog was made.
    Frontend* owner = frontend;
    colour = new ColorDialog(
        *owner->renderer, [owner] { owner->onColoursChanged(); }, window());
    // On destruction, the front end's dialogOpen flag is cleared, read through the reference at
    // that moment.
    QObject::connect(colour, &QObject::destroyed, [this] {
        if (frontend) frontend->dialogOpen = false;
    });
    colour->show();
}

void QtDialogs::closeModelessDialogs() {
    // Deleted, not closed: closing from the frame would undo the adjustments.
    delete colour.data();
}

int QtDialogs::showPadList(PadList_e list) {
    if (!frontend) return 0;
    Padloom& pads = *frontend->inputLibrary;
    switch (list) {
    case PadList_e::Joysticks: return showJoys(pads, window());
    case PadList_e::Mapping: return showMapping(pads, window());
    case PadList_e::History: return showHistory(pads, window());
    }
    // A missing front end, or a list value outside the three cases, gives 0.
    return 0;
}
