// "Color Adjustments": the modeless dialog with five sliders over the display's colour
// adjustments, previewed live.
#pragma once

#include "host/ColorSession.h"

#include <QDialog>

#include <functional>

class QLabel;
class QSlider;

class ColorDialog final : public QDialog {
public:
    /// `redraw` shows the change while no frames run.
    ColorDialog(video::Display& display, std::function<void()> redraw, QWidget* parent);
    QSlider* slider(int row) const { return sliders[row]; }
    QLabel* label(int row) const { return labels[row]; }
    void pressDefault();
    /// OK: the adjustments stay.
    void accept() override;
    /// Cancel or Escape: the sliders' values stay.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showPositions();
    void changed();

    ColorSession session;
    std::function<void()> redraw;
    QSlider* sliders[ColorSession::mROWS] = {};
    QLabel* labels[ColorSession::mROWS] = {};
    bool closing = false;
};
