// What the front end tells a jack's device once per frame, beyond the joystick's player word:
// knob positions, buttons, motion counts per frame, the key held on a keypad and the buttons of
// a game pad. Each value holds until the front end changes it; motion is added every frame.
#pragma once

#include "common/Types.h"

/// Full turn of a paddle's knob: 0 is one end, this the other (the lowest resistance).
inline constexpr u32 mPADDLE_MAX = 0xFFFF;
/// No key held on the keypad.
inline constexpr u8 mKEYPAD_NONE = 0xFF;

// Game-pad buttons (bit set = held), for the SNES and Mega7800 pads.
inline constexpr u32 mPAD_UP = 0x0001;
inline constexpr u32 mPAD_DOWN = 0x0002;
inline constexpr u32 mPAD_LEFT = 0x0004;
inline constexpr u32 mPAD_RIGHT = 0x0008;
inline constexpr u32 mPAD_A = 0x0010;
inline constexpr u32 mPAD_B = 0x0020;
inline constexpr u32 mPAD_C = 0x0040;
inline constexpr u32 mPAD_X = 0x0080;
inline constexpr u32 mPAD_Y = 0x0100;
inline constexpr u32 mPAD_Z = 0x0200;
inline constexpr u32 mPAD_L = 0x0400;
inline constexpr u32 mPAD_R = 0x0800;
inline constexpr u32 mPAD_START = 0x1000;
inline constexpr u32 mPAD_SELECT = 0x2000;
inline constexpr u32 mPAD_MODE = 0x4000;
inline constexpr u32 mPAD_ALL = 0x7FFF;

struct PortInput_s {
    u16 paddle[2] = {mPADDLE_MAX / 2, mPADDLE_MAX / 2}; ///< knob positions, 0 to mPADDLE_MAX
    u8 paddleButtons = 0;                               ///< bit n: paddle n's button held
    s32 wheel = 0;       ///< driving-controller steps per frame, positive clockwise
    s32 mouseX = 0;      ///< trak-ball or mouse counts per frame, positive rightwards
    s32 mouseY = 0;      ///< positive downwards
    u8 mouseButtons = 0; ///< bit 0 left (or the trak-ball's button), bit 1 right
    /// Keypad key held, row by row: 0-8 are the keys 1-9, then 9 '*', 10 '0', 11 '#'.
    u8 keypadKey = mKEYPAD_NONE;
    u32 padButtons = 0; ///< mPAD_* bits
};
