// Which device each jack holds for a cartridge: the user's choice, remembered per cartridge in
// the settings file's "controllers" section, else the device the image's header names, else
// the ProLine joystick. The desktop program's Options > Controllers menu writes the choice; the
// loader hands over the header's controller bytes (55 for the left jack, 56 for the right).
#pragma once

#include "common/Types.h"
#include "core/PortDevice.h"

#include <optional>
#include <string>
#include <string_view>

class Console;
class ProfileFile;

/// The settings key of a cartridge: its file name without the folder, in lower case, with
/// the characters a key cannot hold ('=', '[', ']', ';') replaced by '_'.
std::string cartridgeKey(std::string_view path);

/// The devices remembered for a cartridge, if the user chose them ("left,right" by the
/// devices' names; a name no device has counts as no choice).
std::optional<PortDevice_e> rememberedPortDevice(const ProfileFile& settings,
                                                 std::string_view cartridge, u32 port);
void rememberPortDevices(ProfileFile& settings, std::string_view cartridge, PortDevice_e left,
                         PortDevice_e right);

/// The device a jack starts with: the remembered choice, else the header's, else the
/// joystick. A header's 0 (none, and the value of a byte never filled in) counts as no device
/// named.
PortDevice_e startingPortDevice(std::optional<PortDevice_e> remembered,
                                std::optional<u8> headerCode);

/// After an image was loaded into `console` from `path` (empty for the built-in demo): sets
/// each jack to its starting device, the choice remembered in `settings` (none without
/// settings), else the device the image's header names, else the joystick. A front end's own
/// overrides (quillrun's --port1 and --port2) are applied afterwards.
void applyStartingPortDevices(Console& console, const ProfileFile* settings, std::string_view path);
