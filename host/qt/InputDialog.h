// The "Input" dialog (bindings of the 17 actions, capture, Auto, Rescan, light guns) and the
// "Joystick Disconnected" dialog, over InputSession.
#pragma once

#include "host/InputSession.h"

#include <QDialog>
#include <QTimer>

class QCheckBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTreeWidget;

class InputDialog final : public QDialog {
public:
    InputDialog(Padloom& library, Console& console, std::recursive_mutex& mutex, QWidget* parent);
    const InputSession& state() const { return session; }
    QPushButton* button(InputSession::Button_e which) const { return buttons[which]; }
    QLabel* binding(unsigned action) const { return bindings[action]; }
    /// One step of the 50 ms timer (the tests call it directly).
    void tick();
    /// Cancel and the close box: the bindings go back to what they were at opening.
    void reject() override;

protected:
    /// During a sequence Tab moves the focus nowhere: the keys are being bound.
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void refreshTexts();

    InputSession session;
    Padloom& pads;
    QTimer timer;
    QPushButton* buttons[InputSession::mBUTTONS] = {};
    QLabel* bindings[InputSession::mACTIONS] = {};
    QCheckBox* mice[2] = {};
    QLabel* messageLine = nullptr;
    QTabWidget* jackTabs = nullptr; ///< a page per jack: its pad, knobs and keypad
    bool escapeDown = false;
    bool escapeTapped = false;
};

class MissingDialog final : public QDialog {
public:
    MissingDialog(Padloom& library, QWidget* parent);
    QTreeWidget* list() const { return rows; }
    void rescan();

private:
    void fill();

    Padloom& pads;
    QTreeWidget* rows;
};
