#include "host/HostPortInput.h"

#include <bit>

u16 paddleFromMouse(int x, int width) {
    if (width <= 1) return mPADDLE_MAX / 2;
    if (x <= 0) return 0;
    if (x >= width - 1) return mPADDLE_MAX;
    return static_cast<u16>(u64{static_cast<u32>(x)} * mPADDLE_MAX / static_cast<u32>(width - 1));
}

u8 keypadKeyOf(unsigned virtualKey) {
    if (virtualKey >= 0x61 && virtualKey <= 0x69) return static_cast<u8>(virtualKey - 0x61);
    switch (virtualKey) {
    case 0x6A: return 9;  // '*'
    case 0x60: return 10; // '0'
    case 0x6E: return 11; // '.' beside the 0 is '#'
    default: return mKEYPAD_NONE;
    }
}

void HostPortInput::onKey(unsigned virtualKey, bool down) {
    const u8 key = keypadKeyOf(virtualKey);
    if (key == mKEYPAD_NONE) return;
    if (down)
        keysHeld = static_cast<u16>(keysHeld | (1u << key));
    else
        keysHeld = static_cast<u16>(keysHeld & ~(1u << key));
}

PortInput_s HostPortInput::inputFor(PortDevice_e device) const {
    PortInput_s input;
    if (device == PortDevice_e::Paddles) {
        input.paddle[0] = knob;
        input.paddleButtons = button ? 1 : 0;
    } else if (device == PortDevice_e::Keypad && keysHeld != 0) {
        // Of several keys held, the first in the keypad's order.
        input.keypadKey = static_cast<u8>(std::countr_zero(keysHeld));
    }
    return input;
}
