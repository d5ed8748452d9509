// The devices a controller jack can hold, and the one table that names them: the name used on
// the command line and in the settings file, the text of the menu, the header's controller
// code, and whether the device answers the game within the frame.
#pragma once

#include "common/Types.h"

#include <optional>
#include <string_view>

enum class PortDevice_e : u8 {
    Joystick,   ///< ProLine two-button joystick
    Joystick1,  ///< one-button joystick
    Paddles,    ///< two paddles per jack
    Driving,    ///< driving controller
    Keypad,     ///< twelve-key keypad
    Trakball,   ///< trak-ball
    StMouse,    ///< Atari ST mouse
    AmigaMouse, ///< Amiga mouse
    Snes,       ///< SNES pad through the SNES2Atari adapter
    Mega7800,   ///< Mega7800 adapter with a six-button pad
    SaveKey,    ///< 24LC256 EEPROM on the jack's pins 3 and 4
    AtariVox,   ///< SaveKey plus speech, whose bytes are taken and ignored
    LightGun,   ///< the light pen of the console's control word
    None,       ///< nothing plugged in
};

inline constexpr u32 mPORT_DEVICE_COUNT = 14;

struct PortDeviceInfo_s {
    PortDevice_e device;
    const char* name;  ///< command-line and settings name
    const char* label; ///< menu text
    u8 headerCode;     ///< the A78 header's controller byte for this device
    /// The device answers within the frame: the bus tells the ports of every access to the
    /// jack's pins. The others are latched once per frame like the joystick.
    bool live;
};

/// One entry per device, in the order of PortDevice_e.
extern const PortDeviceInfo_s mPORT_DEVICES[mPORT_DEVICE_COUNT];

inline const PortDeviceInfo_s& portDeviceInfo(PortDevice_e device) {
    return mPORT_DEVICES[static_cast<u32>(device)];
}

/// The device of a command-line or settings name, if any.
std::optional<PortDevice_e> findPortDevice(std::string_view name);

/// The default device that an A78 header's controller byte (55 for the left jack, 56 for the
/// right) names; none for a value that names no device.
std::optional<PortDevice_e> portDeviceForHeader(u8 code);
