// Qt key events as the Windows virtual-key codes that the input library takes.
#pragma once

class QKeyEvent;

/// The virtual-key code of a key event, or 0 for a key without one.
unsigned virtualKeyOf(const QKeyEvent& event);
