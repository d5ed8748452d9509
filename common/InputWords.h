// The bits of the front end's input words: one console-switch word and two player words.
// A set bit means pressed, held or at Advanced.
#pragma once

#include "common/Types.h"

// Console-switch word.
inline constexpr u32 mSWITCH_LEFT_ADVANCED = 0x01;  ///< left difficulty at Advanced
inline constexpr u32 mSWITCH_RIGHT_ADVANCED = 0x02; ///< right difficulty at Advanced
inline constexpr u32 mSWITCH_PAUSE = 0x10;
inline constexpr u32 mSWITCH_SELECT = 0x40;
inline constexpr u32 mSWITCH_RESET = 0x80;

// Player words.
inline constexpr u32 mPLAYER_UP = 0x01;
inline constexpr u32 mPLAYER_DOWN = 0x02;
inline constexpr u32 mPLAYER_LEFT = 0x04;
inline constexpr u32 mPLAYER_RIGHT = 0x08;
inline constexpr u32 mPLAYER_DIRECTIONS = 0x0F;
inline constexpr u32 mPLAYER_B = 0x10;            ///< ProLine left trigger
inline constexpr u32 mPLAYER_A = 0x20;            ///< ProLine right trigger
inline constexpr u32 mPLAYER_VCS = 0x80;          ///< single-button joystick trigger
inline constexpr u32 mPLAYER_GUN_TRIGGER = 0x800; ///< light-gun trigger (left mouse button)
