/*
 * Builds a grid of five labelled 0 to 100 sliders over a ColorSession, moves the session as each
 * slider moves, and calls the redraw callback after every change. OK, Cancel or Escape, and
 * closing from the frame each end the dialog once, guarded by closing. Cancel tells the session to
 * cancel and a frame close tells it it was closed from the frame, while OK leaves the session as
 * it stands.
 */
#include "host/qt/ColorDialog.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

ColorDialog::ColorDialog(video::Display& display, std::function<void()> repaint, QWidget* parent)
    : QDialog(parent), session(display), redraw(std::move(repaint)) {
    setWindowTitle("Color Adjustments");
    setModal(false);
    // Qt deletes the dialog once it closes, so no pointer to it may be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    static const char* const names[ColorSession::mROWS] = {"Brightness", "Contrast", "Hue",
                                                           "Saturation", "Warmth"};
    auto* grid = new QGridLayout(this);
    for (int i = 0; i < ColorSession::mROWS; ++i) {
        grid->addWidget(new QLabel(names[i], this), i, 0);
        sliders[i] = new QSlider(Qt::Horizontal, this);
        sliders[i]->setRange(0, 100);
        sliders[i]->setMinimumWidth(200);
        grid->addWidget(sliders[i], i, 1);
        labels[i] = new QLabel(this);
        labels[i]->setMinimumWidth(48);
        grid->addWidget(labels[i], i, 2);
        connect(sliders[i], &QSlider::valueChanged, this, [this, i](int position) {
            // A signal whose value already matches the session is ignored, so only a real move
            // updates the session, its label and the picture.
            if (session.position(i) == position) return;
            session.move(i, position);
            labels[i]->setText(QString::fromStdString(session.label(i)));
            changed();
        });
    }
    auto* ok = new QPushButton("OK", this);
    auto* cancel = new QPushButton("Cancel", this);
    auto* fresh = new QPushButton("Default", this);
    ok->setDefault(true);
    grid->addWidget(fresh, ColorSession::mROWS, 0);
    grid->addWidget(ok, ColorSession::mROWS, 1, Qt::AlignRight);
    grid->addWidget(cancel, ColorSession::mROWS, 2);
    connect(ok, &QPushButton::clicked, this, &ColorDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &ColorDialog::reject);
    connect(fresh, &QPushButton::clicked, this, &ColorDialog::pressDefault);
    showPositions();
    ok->setFocus();
}

void ColorDialog::showPositions() {
    for (int i = 0; i < ColorSession::mROWS; ++i) {
        // Signals are blocked while positions are set, so refilling the sliders neither moves the
        // session nor redraws.
        const QSignalBlocker quiet(sliders[i]);
        sliders[i]->setValue(session.position(i));
        labels[i]->setText(QString::fromStdString(session.label(i)));
    }
}

void ColorDialog::changed() {
    if (redraw) redraw();
}

void ColorDialog::pressDefault() {
    session.defaults();
    showPositions();
    changed();
}

void ColorDialog::accept() {
    closing = true;
    QDialog::accept();
    changed();
}

void ColorDialog::reject() {
    // Cancel and Escape keep what the sliders show; closing from the frame came here too, after
    // undoing the adjustments.
    if (!closing) session.cancel();
    // Marked before the base call, so a later closeEvent skips its own undo.
    closing = true;
    QDialog::reject();
    changed();
}

void ColorDialog::closeEvent(QCloseEvent* event) {
    if (!closing) {
        // Closed from its frame: the adjustments are undone.
        session.closeFromFrame();
        closing = true;
        changed();
    }
    QDialog::closeEvent(event);
}
