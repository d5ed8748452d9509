// The device each jack starts with for a cartridge: the user's remembered choice, the header's
// device, the joystick.
#include "TempFolder.h"
#include "core/Console.h"
#include "demos/DemoCartridge.h"
#include "host/CartLoader.h"
#include "host/PortChoice.h"
#include "ini/ProfileFile.h"

#include <gtest/gtest.h>

// Each jack's remembered device is read on its own: "mouse,keypad" names no device for jack 0 yet
// still gives Keypad for jack 1. A line with one entry, as for broken.a78, gives nothing even for
// jack 0, so the start falls back to the header.
TEST(PortChoice, RememberedChoiceThenHeaderThenJoystick) {
    ProfileFile settings;
    settings.parse("[controllers]\nrace.a78=driving,none\nbroken.a78=paddles\n"
                   "odd.a78=mouse,keypad\n");
    // The key is the file name alone, lowercased: "/games/Race.A78" gives "race.a78", so the
    // folder and the case of the name don't matter.
    const std::string race = cartridgeKey("/games/Race.A78");
    EXPECT_EQ(race, "race.a78");
    EXPECT_EQ(rememberedPortDevice(settings, race, 0), PortDevice_e::Driving);
    EXPECT_EQ(rememberedPortDevice(settings, race, 1), PortDevice_e::None);
    EXPECT_FALSE(rememberedPortDevice(settings, "broken.a78", 0));
    EXPECT_FALSE(rememberedPortDevice(settings, "odd.a78", 0)); // no device of that name
    EXPECT_EQ(rememberedPortDevice(settings, "odd.a78", 1), PortDevice_e::Keypad);
    // A cartridge with no line under [controllers] has no remembered device.
    EXPECT_FALSE(rememberedPortDevice(settings, "other.a78", 0));

    // A remembered device wins over whatever the header holds.
    EXPECT_EQ(startingPortDevice(PortDevice_e::Snes, u8{3}), PortDevice_e::Snes);
    // With nothing remembered, the header's value 3 gives Paddles, the same byte the next test
    // writes into the image.
    EXPECT_EQ(startingPortDevice(std::nullopt, u8{3}), PortDevice_e::Paddles);
    // A header value that names no device, as 200 here, falls back to the joystick instead of
    // failing.
    EXPECT_EQ(startingPortDevice(std::nullopt, u8{200}), PortDevice_e::Joystick);
    EXPECT_EQ(startingPortDevice(std::nullopt, u8{0}), PortDevice_e::Joystick); // never filled in
    // A remembered None is a choice of its own and not an absence, so it beats the header's device
    // too.
    EXPECT_EQ(startingPortDevice(PortDevice_e::None, u8{1}), PortDevice_e::None);
    EXPECT_EQ(startingPortDevice(std::nullopt, std::nullopt), PortDevice_e::Joystick);

    // A Windows path keys the same way: the folder goes, the name is lowercased, and each of '[',
    // ']' and '=' becomes '_', so "Key[1]=x.a78" gives "key_1__x.a78".
    rememberPortDevices(settings, cartridgeKey("C:\\roms\\Key[1]=x.a78"), PortDevice_e::Keypad,
                        PortDevice_e::SaveKey);
    // Parsing the written text again shows that the new line survives a round trip and that
    // race.a78's line is kept beside it.
    ProfileFile again;
    again.parse(settings.text());
    EXPECT_EQ(rememberedPortDevice(again, "key_1__x.a78", 0), PortDevice_e::Keypad);
    EXPECT_EQ(rememberedPortDevice(again, "key_1__x.a78", 1), PortDevice_e::SaveKey);
    EXPECT_EQ(rememberedPortDevice(again, race, 0), PortDevice_e::Driving);
}

// After a load each jack starts with the remembered choice, else the header's device, else the
// joystick; a plain binary has no header to name one.
TEST(PortChoice, AppliedAfterALoad) {
    const DemoImage_s demo = demoCartridge();
    std::string image(reinterpret_cast<const char*>(demo.data), demo.size);
    image[55] = 3;          // paddles on the left jack
    image[56] = char(0xee); // no device: the joystick
    TempFolder temp;
    temp.write("Paddle.a78", image);
    // The .bin file is the image less its first 128 bytes, the same program with no header and so
    // no device bytes.
    temp.write("paddle.bin", image.substr(128));
    Console console;
    std::string folder;

    ASSERT_EQ(loadCartridgeFile(console, temp.file("Paddle.a78"), folder), 0);
    // With no settings, only the header and the joystick can decide.
    applyStartingPortDevices(console, nullptr, temp.file("Paddle.a78"));
    EXPECT_EQ(console.getPortDevice(0), PortDevice_e::Paddles);
    EXPECT_EQ(console.getPortDevice(1), PortDevice_e::Joystick);

    ProfileFile settings;
    // The key is lowercase because cartridgeKey lowercases "Paddle.a78" before the lookup.
    rememberPortDevices(settings, "paddle.a78", PortDevice_e::Driving, PortDevice_e::SaveKey);
    applyStartingPortDevices(console, &settings, temp.file("Paddle.a78"));
    EXPECT_EQ(console.getPortDevice(0), PortDevice_e::Driving);
    EXPECT_EQ(console.getPortDevice(1), PortDevice_e::SaveKey);

    ASSERT_EQ(loadCartridgeFile(console, temp.file("paddle.bin"), folder), 0);
    // Neither a header nor a line for "paddle.bin" exists, so both jacks go back to the joystick.
    // Driving and SaveKey from the last load don't carry over, because each apply sets both jacks
    // afresh.
    applyStartingPortDevices(console, &settings, temp.file("paddle.bin"));
    EXPECT_EQ(console.getPortDevice(0), PortDevice_e::Joystick);
    EXPECT_EQ(console.getPortDevice(1), PortDevice_e::Joystick);
}
