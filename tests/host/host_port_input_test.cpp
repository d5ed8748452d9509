// The host's mouse and number pad as a jack's paddles and keypad.
#include "host/HostPortInput.h"

#include <gtest/gtest.h>

TEST(HostPortInput, TheMousesColumnTurnsThePaddleAndItsButtonPressesIt) {
    struct Case_s {
        int x, width;
        u16 knob;
    };
    const Case_s cases[] = {
        {-40, 640, 0},
        {0, 640, 0},
        {639, 640, mPADDLE_MAX},
        {5000, 640, mPADDLE_MAX},
        {319, 639, mPADDLE_MAX / 2},
        {10, 0, mPADDLE_MAX / 2},
    };
    for (const Case_s& c : cases) EXPECT_EQ(paddleFromMouse(c.x, c.width), c.knob) << c.x;
    EXPECT_LT(paddleFromMouse(100, 640), paddleFromMouse(101, 640));

    HostPortInput host;
    host.onMouse(639, 640);
    host.onButton(true);
    const PortInput_s paddles = host.inputFor(PortDevice_e::Paddles);
    EXPECT_EQ(paddles.paddle[0], mPADDLE_MAX);
    EXPECT_EQ(paddles.paddleButtons, 1);
    const PortInput_s joystick = host.inputFor(PortDevice_e::Joystick);
    EXPECT_EQ(joystick.paddle[0], mPADDLE_MAX / 2); // only a paddle jack follows the mouse
}

TEST(HostPortInput, TheNumberPadIsTheKeypad) {
    EXPECT_EQ(keypadKeyOf(0x61), 0);  // 1
    EXPECT_EQ(keypadKeyOf(0x69), 8);  // 9
    EXPECT_EQ(keypadKeyOf(0x6A), 9);  // *
    EXPECT_EQ(keypadKeyOf(0x60), 10); // 0
    EXPECT_EQ(keypadKeyOf(0x6E), 11); // #
    EXPECT_EQ(keypadKeyOf('5'), mKEYPAD_NONE);

    HostPortInput host;
    EXPECT_EQ(host.inputFor(PortDevice_e::Keypad).keypadKey, mKEYPAD_NONE);
    host.onKey(0x69, true);
    host.onKey(0x65, true);
    EXPECT_EQ(host.inputFor(PortDevice_e::Keypad).keypadKey, 4); // 5 comes before 9
    host.onKey(0x65, false);
    EXPECT_EQ(host.inputFor(PortDevice_e::Keypad).keypadKey, 8);
    EXPECT_EQ(host.inputFor(PortDevice_e::Paddles).keypadKey, mKEYPAD_NONE);
    host.onKey(0x69, false);
    EXPECT_EQ(host.inputFor(PortDevice_e::Keypad).keypadKey, mKEYPAD_NONE);
}
