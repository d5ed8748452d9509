// The 17 input actions and the bits of the input words that they set.
#pragma once

#include "common/InputWords.h"
#include "common/Types.h"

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
