/*
 * Pairs each controller kind with a short name, a menu label, the image format's header code and a
 * flag, all in one table. findPortDevice and portDeviceForHeader scan that table in order and
 * return std::nullopt when nothing matches.
 */
#include "core/PortDevice.h"

// The header codes are the image format's; SaveKey and AtariVox share one.
const PortDeviceInfo_s mPORT_DEVICES[mPORT_DEVICE_COUNT] = {
    {PortDevice_e::Joystick, "joystick", "ProLine &Joystick", 1, false},
    {PortDevice_e::Joystick1, "joystick1", "&One-Button Joystick", 5, false},
    {PortDevice_e::Paddles, "paddles", "&Paddles", 3, true},
    {PortDevice_e::Driving, "driving", "&Driving Controller", 6, true},
    {PortDevice_e::Keypad, "keypad", "&Keypad", 7, true},
    {PortDevice_e::Trakball, "trakball", "&Trak-Ball", 4, true},
    {PortDevice_e::StMouse, "stmouse", "Atari &ST Mouse", 8, true},
    {PortDevice_e::AmigaMouse, "amigamouse", "&Amiga Mouse", 9, true},
    {PortDevice_e::Snes, "snes", "S&NES Pad (SNES2Atari)", 11, true},
    {PortDevice_e::Mega7800, "mega7800", "&Mega7800 Pad", 12, true},
    {PortDevice_e::SaveKey, "savekey", "Save&Key", 10, true},
    {PortDevice_e::AtariVox, "atarivox", "Atari&Vox", 10, true},
    {PortDevice_e::LightGun, "lightgun", "&Light Gun", 2, false},
    {PortDevice_e::None, "none", "No&thing", 0, false},
};

// The comparison is exact and case-sensitive, so "Joystick" finds nothing, while "joystick"
// returns PortDevice_e::Joystick.
std::optional<PortDevice_e> findPortDevice(std::string_view name) {
    for (const PortDeviceInfo_s& info : mPORT_DEVICES)
        if (name == info.name) return info.device;
    return std::nullopt;
}

std::optional<PortDevice_e> portDeviceForHeader(u8 code) {
    // Code 10 names both the SaveKey and the AtariVox; the AtariVox answers as the SaveKey.
    if (code == 10) return PortDevice_e::AtariVox;
    // The check for code 10 has to come first: the loop returns the first entry with a matching
    // code, and for code 10 that is the SaveKey row. Code 0 maps to PortDevice_e::None.
    for (const PortDeviceInfo_s& info : mPORT_DEVICES)
        if (info.headerCode == code) return info.device;
    return std::nullopt;
}
