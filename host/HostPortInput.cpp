#include "host/HostPortInput.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

u16 paddleFromMouse(int x, int width) {
    if (width <= 1) return mPADDLE_MAX / 2;
    if (x <= 0) return 0;
    if (x >= width - 1) return mPADDLE_MAX;
    return static_cast<u16>(u64{static_cast<u32>(x)} * mPADDLE_MAX / static_cast<u32>(width - 1));
}

u16 paddleFromAxis(int axis) {
    const int held = std::clamp(axis, -1000, 1000);
    return static_cast<u16>(u64{static_cast<u32>(held + 1000)} * mPADDLE_MAX / 2000);
}

bool HostPortInput::takesMouse(PortDevice_e device) {
    switch (device) {
    case PortDevice_e::Driving:
    case PortDevice_e::Trakball:
    case PortDevice_e::StMouse:
    case PortDevice_e::AmigaMouse: return true;
    default: return false;
    }
}

bool HostPortInput::onKey(unsigned virtualKey, bool down) {
    if (virtualKey == mRELEASE_MOUSE_KEY && down && capture) {
        capture = false;
        return true;
    }
    return false;
}

void HostPortInput::onMouse(int x, int width) {
    if (capture) return; // the pointer is held in place; its motion is what counts
    const u16 now = paddleFromMouse(x, width);
    if (now == knob) return;
    knob = now;
    for (Jack_s& jack : jacks) jack.knob.follows = false;
}

bool HostPortInput::onButton(bool down, const PortDevice_e devices[2]) {
    button = down;
    if (!down || capture || devices == nullptr) return false;
    if (!takesMouse(devices[0]) && !takesMouse(devices[1])) return false;
    capture = true;
    motionX = motionY = 0;
    return true;
}

void HostPortInput::onMotion(int dx, int dy) {
    if (!capture) return;
    motionX += dx;
    motionY += dy;
}

bool HostPortInput::onFocusLost() {
    button = rightButton = false;
    if (!capture) return false;
    capture = false;
    return true;
}

void HostPortInput::KnobAxis_s::set(int now) {
    axis = now;
    if (now == mNO_AXIS) {
        follows = false;
    } else if (lastAxis == mNO_AXIS || std::abs(now - lastAxis) >= mAXIS_DEAD_ZONE) {
        // The stick takes the paddle over when it moves, not while it rests.
        if (lastAxis != mNO_AXIS) follows = true;
        lastAxis = now;
    }
}

void HostPortInput::setPad(u32 jack, u32 buttons, int axis, int axis2) {
    Jack_s& j = jacks[jack & 1];
    j.pad = buttons & mPAD_ALL;
    j.knob.set(axis);
    j.knob2.set(axis2);
}

PortInput_s HostPortInput::inputFor(u32 jack, PortDevice_e device) {
    Jack_s& j = jacks[jack & 1];
    PortInput_s input;
    const bool held = button || (j.pad & mPAD_A);
    switch (device) {
    case PortDevice_e::Paddles: {
        input.paddle[0] = j.knob.follows ? paddleFromAxis(j.knob.axis) : knob;
        // The second paddle: the pad's left and right turn it from where it is, which takes it
        // from the second knob's axis until that moves again.
        if (j.knob2.follows) j.secondKnob = paddleFromAxis(j.knob2.axis);
        const int turn = (j.pad & mPAD_RIGHT ? 1 : 0) - (j.pad & mPAD_LEFT ? 1 : 0);
        if (turn != 0) {
            j.knob2.follows = false;
            const int now = j.secondKnob + turn * static_cast<int>(mKEY_KNOB_STEP);
            j.secondKnob = static_cast<u16>(std::clamp(now, 0, static_cast<int>(mPADDLE_MAX)));
        }
        input.paddle[1] = j.secondKnob;
        input.paddleButtons = static_cast<u8>((held ? 1 : 0) | (j.pad & mPAD_B ? 2 : 0));
        break;
    }
    case PortDevice_e::Driving: {
        // Sideways mouse motion in whole steps, and the knob axis as a turning speed; what is
        // left of a step waits for the next frame.
        s32 steps = capture ? (wheelPixels + motionX) / mPIXELS_PER_WHEEL_STEP : 0;
        const int axis = j.knob.axis;
        if (axis != mNO_AXIS && std::abs(axis) >= mAXIS_DEAD_ZONE) {
            j.wheelRest += std::clamp(axis, -1000, 1000) * mAXIS_WHEEL_RATE / 1000;
            steps += j.wheelRest / 1000;
            j.wheelRest %= 1000;
        }
        input.wheel = steps;
        input.mouseButtons = held ? 1 : 0;
        break;
    }
    case PortDevice_e::Trakball:
    case PortDevice_e::StMouse:
    case PortDevice_e::AmigaMouse:
        if (capture) {
            input.mouseX = motionX;
            input.mouseY = motionY;
        }
        input.mouseButtons = static_cast<u8>((held ? 1 : 0) | (rightButton ? 2 : 0));
        break;
    case PortDevice_e::Keypad:
        // Of several keys held, the first in the keypad's order.
        if (j.keys != 0) input.keypadKey = static_cast<u8>(std::countr_zero(j.keys));
        break;
    case PortDevice_e::Snes:
    case PortDevice_e::Mega7800: input.padButtons = j.pad; break;
    default: break;
    }
    return input;
}

void HostPortInput::endFrame() {
    if (capture) wheelPixels = (wheelPixels + motionX) % mPIXELS_PER_WHEEL_STEP;
    motionX = motionY = 0;
}
