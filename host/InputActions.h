// The 17 input actions and the bits of the input words that they set, then the actions of the
// devices in the jacks: each jack's game pad, its two knobs and its keypad's twelve keys.
#pragma once

#include "common/InputWords.h"
#include "common/Types.h"
#include "core/PortInput.h"

#include <string_view>

enum class InputWord_e { Switches, Player1, Player2 };

struct InputAction_s {
    const char* name;
    InputWord_e word;
    u32 mask;
};

/// The actions in the order the input library is told about them; their names are the keys of
/// the key map in the configuration file.
inline constexpr InputAction_s mINPUT_ACTIONS[17] = {
    {"reset", InputWord_e::Switches, mSWITCH_RESET},
    {"select", InputWord_e::Switches, mSWITCH_SELECT},
    {"pause", InputWord_e::Switches, mSWITCH_PAUSE},
    {"p1up", InputWord_e::Player1, mPLAYER_UP},
    {"p1down", InputWord_e::Player1, mPLAYER_DOWN},
    {"p1left", InputWord_e::Player1, mPLAYER_LEFT},
    {"p1right", InputWord_e::Player1, mPLAYER_RIGHT},
    {"p1a", InputWord_e::Player1, mPLAYER_A},
    {"p1b", InputWord_e::Player1, mPLAYER_B},
    {"p1vcs", InputWord_e::Player1, mPLAYER_VCS},
    {"p2up", InputWord_e::Player2, mPLAYER_UP},
    {"p2down", InputWord_e::Player2, mPLAYER_DOWN},
    {"p2left", InputWord_e::Player2, mPLAYER_LEFT},
    {"p2right", InputWord_e::Player2, mPLAYER_RIGHT},
    {"p2a", InputWord_e::Player2, mPLAYER_A},
    {"p2b", InputWord_e::Player2, mPLAYER_B},
    {"p2vcs", InputWord_e::Player2, mPLAYER_VCS},
};

/// The keys the actions start with (DirectInput scan codes): W, E, Q for the switches; the
/// arrows, C, X and Z for player 1; I, K, J, L, G, F and D for player 2.
inline constexpr unsigned char mINPUT_DEFAULT_KEYS[17] = {
    0x11, 0x12, 0x10, 0xC8, 0xD0, 0xCB, 0xCD, 0x2E, 0x2D,
    0x2C, 0x17, 0x25, 0x24, 0x26, 0x22, 0x21, 0x20,
};

/// The action of that name, or null.
inline const InputAction_s* findInputAction(std::string_view name) {
    for (const InputAction_s& action : mINPUT_ACTIONS)
        if (name == action.name) return &action;
    return nullptr;
}

/// A game-pad button of a jack's SNES or Mega7800 pad, or one of its knobs (an axis: the first
/// knob is the first paddle's position or the driving controller's turning speed, the second
/// the second paddle's position; `pad` 0), with the pad-slot input it starts bound to: the
/// d-pad, A, B, X, Y, the shoulders, back, start, the stick clicks, the left stick's X axis and
/// the right stick's X axis of the first (left jack) or second (right jack) Xbox-style pad.
/// Then a key of the jack's keypad (`pad` 0), in the keypad's order 1-9, *, 0, #, whose
/// `defaultInput` is instead the keyboard key it starts bound to (a scan code): the number
/// pad's, '.' for '#', for both jacks, as a keypad in either jack followed the number pad
/// before its keys could be bound.
struct PortAction_s {
    const char* name;
    u32 pad;
    unsigned defaultInput;
};

inline constexpr unsigned mPORT_ACTIONS_PER_JACK = 29;
/// The first jack action, after the 17 above, and the number of all actions.
inline constexpr unsigned mPORT_ACTION_FIRST = 17;
inline constexpr unsigned mALL_ACTIONS = mPORT_ACTION_FIRST + 2 * mPORT_ACTIONS_PER_JACK;
/// Where a jack's knobs are among its actions.
inline constexpr unsigned mPORT_ACTION_KNOB = 15;
inline constexpr unsigned mPORT_ACTION_KNOB2 = 16;
/// Where a jack's keypad keys start among its actions (12 of them, 1-9, *, 0, #).
inline constexpr unsigned mPORT_ACTION_KEYPAD = 17;
/// Bits 12-13 of a pad-slot input: the slot.
inline constexpr unsigned mPAD_SLOT_SHIFT = 12;

inline constexpr PortAction_s mPORT_ACTIONS[2 * mPORT_ACTIONS_PER_JACK] = {
    {"j1up", mPAD_UP, 16},
    {"j1down", mPAD_DOWN, 17},
    {"j1left", mPAD_LEFT, 18},
    {"j1right", mPAD_RIGHT, 19},
    {"j1a", mPAD_A, 32},
    {"j1b", mPAD_B, 33},
    {"j1c", mPAD_C, 37},
    {"j1x", mPAD_X, 34},
    {"j1y", mPAD_Y, 35},
    {"j1z", mPAD_Z, 36},
    {"j1l", mPAD_L, 36},
    {"j1r", mPAD_R, 37},
    {"j1start", mPAD_START, 39},
    {"j1select", mPAD_SELECT, 38},
    {"j1mode", mPAD_MODE, 40},
    {"j1knob", 0, 1},
    {"j1knob2", 0, 7},
    {"j1key1", 0, 0x4F},
    {"j1key2", 0, 0x50},
    {"j1key3", 0, 0x51},
    {"j1key4", 0, 0x4B},
    {"j1key5", 0, 0x4C},
    {"j1key6", 0, 0x4D},
    {"j1key7", 0, 0x47},
    {"j1key8", 0, 0x48},
    {"j1key9", 0, 0x49},
    {"j1keystar", 0, 0x37},
    {"j1key0", 0, 0x52},
    {"j1keyhash", 0, 0x53},
    {"j2up", mPAD_UP, 16},
    {"j2down", mPAD_DOWN, 17},
    {"j2left", mPAD_LEFT, 18},
    {"j2right", mPAD_RIGHT, 19},
    {"j2a", mPAD_A, 32},
    {"j2b", mPAD_B, 33},
    {"j2c", mPAD_C, 37},
    {"j2x", mPAD_X, 34},
    {"j2y", mPAD_Y, 35},
    {"j2z", mPAD_Z, 36},
    {"j2l", mPAD_L, 36},
    {"j2r", mPAD_R, 37},
    {"j2start", mPAD_START, 39},
    {"j2select", mPAD_SELECT, 38},
    {"j2mode", mPAD_MODE, 40},
    {"j2knob", 0, 1},
    {"j2knob2", 0, 7},
    {"j2key1", 0, 0x4F},
    {"j2key2", 0, 0x50},
    {"j2key3", 0, 0x51},
    {"j2key4", 0, 0x4B},
    {"j2key5", 0, 0x4C},
    {"j2key6", 0, 0x4D},
    {"j2key7", 0, 0x47},
    {"j2key8", 0, 0x48},
    {"j2key9", 0, 0x49},
    {"j2keystar", 0, 0x37},
    {"j2key0", 0, 0x52},
    {"j2keyhash", 0, 0x53},
};

/// Whether action `index` of all of them is a knob (bound to an axis, not a button).
inline bool isKnobAction(unsigned index) {
    if (index < mPORT_ACTION_FIRST || index >= mALL_ACTIONS) return false;
    const unsigned within = (index - mPORT_ACTION_FIRST) % mPORT_ACTIONS_PER_JACK;
    return within == mPORT_ACTION_KNOB || within == mPORT_ACTION_KNOB2;
}

/// The keypad key (0-11, see PortInput_s) that action `index` of all of them presses, or
/// mKEYPAD_NONE for an action that is not a keypad key.
inline u8 keypadKeyOfAction(unsigned index) {
    if (index < mPORT_ACTION_FIRST || index >= mALL_ACTIONS) return mKEYPAD_NONE;
    const unsigned within = (index - mPORT_ACTION_FIRST) % mPORT_ACTIONS_PER_JACK;
    return within >= mPORT_ACTION_KEYPAD ? static_cast<u8>(within - mPORT_ACTION_KEYPAD)
                                         : mKEYPAD_NONE;
}

/// The desktop program's play keys, after the jacks' actions: held to fast-forward or rewind,
/// pressed for a screenshot. They start on T, R and P (DirectInput scan codes), keys that
/// every key source reads.
struct PlayAction_s {
    const char* name;
    unsigned char defaultKey;
};
inline constexpr unsigned mPLAY_ACTION_FIRST = mALL_ACTIONS;
inline constexpr unsigned mPLAY_ACTION_COUNT = 3;
enum PlayAction_e : unsigned {
    mPLAY_FAST_FORWARD = mPLAY_ACTION_FIRST,
    mPLAY_REWIND,
    mPLAY_SCREENSHOT,
};
inline constexpr PlayAction_s mPLAY_ACTIONS[mPLAY_ACTION_COUNT] = {
    {"fastforward", 0x14},
    {"rewind", 0x13},
    {"screenshot", 0x19},
};
/// Every action the desktop program binds.
inline constexpr unsigned mEVERY_ACTION = mPLAY_ACTION_FIRST + mPLAY_ACTION_COUNT;

/// The name of action `index` of all of them (the key of its binding in the settings file).
inline const char* actionName(unsigned index) {
    if (index >= mPLAY_ACTION_FIRST) return mPLAY_ACTIONS[index - mPLAY_ACTION_FIRST].name;
    return index < mPORT_ACTION_FIRST ? mINPUT_ACTIONS[index].name
                                      : mPORT_ACTIONS[index - mPORT_ACTION_FIRST].name;
}

/// The axis reading (-1000 to 1000, positive in the input's own direction) that a controller
/// input gives: inputs 0-15 are the eight axes' two directions; others have none.
inline bool axisOfInput(unsigned input, const s32 axes[8], int* value) {
    const unsigned code = input & 0x3F;
    if (code >= 16) return false;
    const s32 raw = axes[code / 2];
    *value = static_cast<int>(code & 1 ? raw : -raw);
    return true;
}
