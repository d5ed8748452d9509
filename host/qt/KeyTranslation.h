// Qt key events as the Windows virtual-key codes that the input library takes.
#pragma once

#include <QKeySequence>
#include <QList>

class QKeyEvent;

/// The virtual-key code of a key event, or 0 for a key without one.
unsigned virtualKeyOf(const QKeyEvent& event);

/// The key sequences of an accelerator written as text ("Alt+Return"). Return stands for both
/// Enter keys, the main keyboard's and the keypad's, as one virtual key covers both.
QList<QKeySequence> acceleratorKeys(const char* text);
