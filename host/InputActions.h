// The 17 input actions and the bits of the input words that they set.
#pragma once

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
    {"reset", InputWord_e::Switches, 0x80},  {"select", InputWord_e::Switches, 0x40},
    {"pause", InputWord_e::Switches, 0x10},  {"p1up", InputWord_e::Player1, 0x01},
    {"p1down", InputWord_e::Player1, 0x02},  {"p1left", InputWord_e::Player1, 0x04},
    {"p1right", InputWord_e::Player1, 0x08}, {"p1a", InputWord_e::Player1, 0x20},
    {"p1b", InputWord_e::Player1, 0x10},     {"p1vcs", InputWord_e::Player1, 0x80},
    {"p2up", InputWord_e::Player2, 0x01},    {"p2down", InputWord_e::Player2, 0x02},
    {"p2left", InputWord_e::Player2, 0x04},  {"p2right", InputWord_e::Player2, 0x08},
    {"p2a", InputWord_e::Player2, 0x20},     {"p2b", InputWord_e::Player2, 0x10},
    {"p2vcs", InputWord_e::Player2, 0x80},
};

/// The action of that name, or null.
inline const InputAction_s* findInputAction(std::string_view name) {
    for (const InputAction_s& action : mINPUT_ACTIONS)
        if (name == action.name) return &action;
    return nullptr;
}
