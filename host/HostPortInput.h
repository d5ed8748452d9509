// The host's own devices turned into what a jack's device is told each frame:
// - paddles: the first paddle of a jack follows the mouse's horizontal position over the window
//   (its button the left mouse button, or the jack's pad A), or the jack's knob axis on a game
//   controller, whichever moved last; the second follows the jack's second knob axis, or turns
//   while the jack's pad left or right is held (keys or a d-pad), whichever moved last (its
//   button the jack's pad B);
// - the driving controller turns with the mouse's sideways motion while the mouse is captured,
//   and with the jack's knob axis (deflection is turning speed);
// - trak-ball and both mice follow the mouse's motion while it is captured (left and right
//   buttons are theirs);
// - the keypad follows the jack's keypad actions (the number pad unless bound otherwise);
// - SNES and Mega7800 pads follow the jack's pad actions, bound in the Input dialog.
// The mouse is captured by a click in the window while a jack holds a device that takes its
// motion, and released with F12 or when the window loses the focus.
#pragma once

#include "common/Types.h"
#include "core/PortDevice.h"
#include "core/PortInput.h"

/// The knob position for a mouse at client column `x` of a client area `width` wide: 0 at the
/// left edge to mPADDLE_MAX at the right one (7800basic's highest reading), held at the edges.
u16 paddleFromMouse(int x, int width);
/// The knob position for an axis reading from -1000 to 1000, held at the ends.
u16 paddleFromAxis(int axis);

/// The key that releases a captured mouse (F12, as a virtual-key code).
inline constexpr unsigned mRELEASE_MOUSE_KEY = 0x7B;
/// No knob axis bound to a controller (a knob action bound to a key, or to nothing).
inline constexpr int mNO_AXIS = 0x7FFFFFFF;

class HostPortInput {
public:
    /// Mouse pixels per step of the driving controller.
    static constexpr int mPIXELS_PER_WHEEL_STEP = 8;
    /// Steps per frame of the driving controller at full deflection of the knob axis, in
    /// 1/1000ths (two turns of 16 steps a second at 60 frames).
    static constexpr int mAXIS_WHEEL_RATE = 500;
    /// An axis must move this far (of 1000) since the last frame to take a paddle over.
    static constexpr int mAXIS_DEAD_ZONE = 30;
    /// How far the pad's left or right turns the second paddle per frame: a whole turn in a
    /// little over a second at 60 frames.
    static constexpr u16 mKEY_KNOB_STEP = mPADDLE_MAX / 64;

    /// Whether a device follows the mouse's motion, so that a click captures the mouse.
    static bool takesMouse(PortDevice_e device);

    /// A key: F12 releases the mouse. True when the capture changed.
    bool onKey(unsigned virtualKey, bool down);
    void onMouse(int x, int width);
    /// The left button. With `devices` (both jacks; null while no game runs) holding one that
    /// takes the mouse, a press captures it: true when the capture changed.
    bool onButton(bool down, const PortDevice_e devices[2]);
    void onRightButton(bool down) { rightButton = down; }
    /// Motion while captured, in pixels.
    void onMotion(int dx, int dy);
    /// The window lost the focus: the mouse is released. True when the capture changed.
    bool onFocusLost();
    bool captured() const { return capture; }
    /// Shown after the window title: how to release a captured mouse, else empty.
    const char* titleNote() const { return capture ? " - mouse captured, F12 releases it" : ""; }

    /// A jack's game-pad actions (mPAD_* bits) and its knobs' axes (-1000 to 1000, or
    /// mNO_AXIS), before inputFor.
    void setPad(u32 jack, u32 buttons, int axis, int axis2 = mNO_AXIS);
    /// A jack's keypad keys held (bit n: key n, see PortInput_s), before inputFor.
    void setKeypad(u32 jack, u16 keys) { jacks[jack & 1].keys = keys; }
    /// What a jack holding `device` is told this frame.
    PortInput_s inputFor(u32 jack, PortDevice_e device);
    /// After both jacks were told: the frame's mouse motion is spent.
    void endFrame();

private:
    /// A knob's axis, and whether the paddle follows it: once it moves past the dead zone
    /// until something else moves the paddle.
    struct KnobAxis_s {
        int axis = mNO_AXIS;
        int lastAxis = mNO_AXIS;
        bool follows = false;
        void set(int now);
    };
    struct Jack_s {
        u32 pad = 0;
        u16 keys = 0; ///< bit n: keypad key n
        KnobAxis_s knob;
        KnobAxis_s knob2;
        u16 secondKnob = mPADDLE_MAX / 2; ///< the second paddle while the keys turn it
        int wheelRest = 0;                ///< thousandths of a step owed by the axis
    };

    Jack_s jacks[2];
    u16 knob = mPADDLE_MAX / 2;
    bool button = false;
    bool rightButton = false;
    bool capture = false;
    int motionX = 0; ///< this frame's captured motion
    int motionY = 0;
    int wheelPixels = 0; ///< sideways pixels not yet a whole driving step
};
