// The host's own devices turned into what a jack's device is told each frame: the first paddle
// of a jack follows the mouse's horizontal position over the window (its button the left mouse
// button), and the keypad follows the number pad (its digits, '*' for '*' and '.' for '#').
#pragma once

#include "common/Types.h"
#include "core/PortDevice.h"
#include "core/PortInput.h"

/// The knob position for a mouse at client column `x` of a client area `width` wide: 0 at the
/// left edge to mPADDLE_MAX at the right one (7800basic's highest reading), held at the edges.
u16 paddleFromMouse(int x, int width);

/// The keypad key (0-11, see PortInput_s) that a number-pad key gives, or mKEYPAD_NONE.
u8 keypadKeyOf(unsigned virtualKey);

class HostPortInput {
public:
    void onKey(unsigned virtualKey, bool down);
    void onMouse(int x, int width) { knob = paddleFromMouse(x, width); }
    void onButton(bool down) { button = down; }
    /// What a jack holding `device` is told this frame.
    PortInput_s inputFor(PortDevice_e device) const;

private:
    u16 knob = mPADDLE_MAX / 2;
    u16 keysHeld = 0; ///< bit n: keypad key n
    bool button = false;
};
