/*
 * Chooses the device each of the two jacks starts with after an image loads. rememberPortDevices
 * stores both jacks as one "left,right" value under the key cartridgeKey makes, in the
 * "controllers" section, and rememberedPortDevice splits that value back at its first comma.
 * startingPortDevice prefers that choice, then a nonzero header code, then the joystick.
 * applyStartingPortDevices runs this for port 0 and then port 1, with no remembered choice when
 * there are no settings or the path is empty.
 */
#include "host/PortChoice.h"

#include "cart/A78Header.h"
#include "core/Console.h"
#include "ini/ProfileFile.h"

namespace {
constexpr std::string_view mSECTION = "controllers";
}

std::string cartridgeKey(std::string_view path) {
    // Both '/' and '\\' count as folder separators, so "C:\\Games\\Foo.A78" and "/games/Foo.a78"
    // give the same key, "foo.a78".
    const std::size_t slash = path.find_last_of("/\\");
    if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
    std::string key(path);
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
        if (c == '=' || c == '[' || c == ']' || c == ';') c = '_';
    }
    return key;
}

std::optional<PortDevice_e> rememberedPortDevice(const ProfileFile& settings,
                                                 std::string_view cartridge, u32 port) {
    if (cartridge.empty()) return std::nullopt;
    const std::string value = settings.getString(mSECTION, cartridge, "");
    const std::size_t comma = value.find(',');
    // A missing value reads as "", and any value with no comma is no choice for either jack.
    if (comma == std::string::npos) return std::nullopt;
    const std::string_view text(value);
    // Port 0 takes the text before the first comma and port 1 everything after it, so "a,b" gives
    // "a" and "b", and "a,b,c" gives "a" and "b,c".
    return findPortDevice(port == 0 ? text.substr(0, comma) : text.substr(comma + 1));
}

void rememberPortDevices(ProfileFile& settings, std::string_view cartridge, PortDevice_e left,
                         PortDevice_e right) {
    if (cartridge.empty()) return;
    settings.setString(mSECTION, cartridge,
                       std::string(portDeviceInfo(left).name) + "," + portDeviceInfo(right).name);
}

PortDevice_e startingPortDevice(std::optional<PortDevice_e> remembered,
                                std::optional<u8> headerCode) {
    if (remembered) return *remembered;
    // Code 0 is also what a header that never filled in the byte holds (the built-in demo's,
    // older dumps'): it leaves the joystick plugged in, and "Nothing" is the user's choice.
    if (headerCode && *headerCode != 0) {
        if (const std::optional<PortDevice_e> named = portDeviceForHeader(*headerCode))
            return *named;
    }
    return PortDevice_e::Joystick;
}

void applyStartingPortDevices(Console& console, const ProfileFile* settings,
                              std::string_view path) {
    // An empty path gives an empty key, and rememberedPortDevice treats an empty key as no choice.
    const std::string key = path.empty() ? std::string() : cartridgeKey(path);
    const A78Header_s* header = console.getImageHeader();
    for (u32 port = 0; port < 2; ++port) {
        const std::optional<PortDevice_e> remembered =
            settings ? rememberedPortDevice(*settings, key, port) : std::nullopt;
        const std::optional<u8> code =
            header ? std::optional<u8>(header->controller[port]) : std::nullopt;
        console.setPortDevice(port, startingPortDevice(remembered, code));
    }
}
