// The host's mouse, keys and game pads as the jacks' devices.
#include "host/HostPortInput.h"
#include "host/InputActions.h"

#include <gtest/gtest.h>

#include <string>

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
    host.onButton(true, nullptr);
    const PortInput_s paddles = host.inputFor(0, PortDevice_e::Paddles);
    EXPECT_EQ(paddles.paddle[0], mPADDLE_MAX);
    EXPECT_EQ(paddles.paddleButtons, 1);
    const PortInput_s joystick = host.inputFor(0, PortDevice_e::Joystick);
    EXPECT_EQ(joystick.paddle[0], mPADDLE_MAX / 2); // only a paddle jack follows the mouse
}

TEST(HostPortInput, AStickTakesThePaddleOverWhenItMovesAndTheMouseTakesItBack) {
    EXPECT_EQ(paddleFromAxis(-1000), 0);
    EXPECT_EQ(paddleFromAxis(1000), mPADDLE_MAX);
    EXPECT_EQ(paddleFromAxis(5000), mPADDLE_MAX);
    EXPECT_EQ(paddleFromAxis(0), mPADDLE_MAX / 2);

    HostPortInput host;
    host.onMouse(100, 641);
    const u16 mouseKnob = paddleFromMouse(100, 641);
    // A stick resting off centre at start does not take the paddle; one that moves does.
    host.setPad(0, 0, 600);
    EXPECT_EQ(host.inputFor(0, PortDevice_e::Paddles).paddle[0], mouseKnob);
    host.setPad(0, 0, 610); // inside the dead zone
    EXPECT_EQ(host.inputFor(0, PortDevice_e::Paddles).paddle[0], mouseKnob);
    host.setPad(0, 0, -1000);
    EXPECT_EQ(host.inputFor(0, PortDevice_e::Paddles).paddle[0], 0);
    EXPECT_EQ(host.inputFor(1, PortDevice_e::Paddles).paddle[0], mouseKnob); // the other jack
    host.setPad(0, mPAD_A, -1000);
    EXPECT_EQ(host.inputFor(0, PortDevice_e::Paddles).paddleButtons, 1);
    host.onMouse(640, 641);
    EXPECT_EQ(host.inputFor(0, PortDevice_e::Paddles).paddle[0], mPADDLE_MAX);
}

TEST(HostPortInput, TheSecondPaddleFollowsTheSecondKnobOrTurnsWithThePadsLeftAndRight) {
    HostPortInput host;
    host.onMouse(0, 641);
    auto second = [&host](u32 buttons, int axis2) {
        host.setPad(0, buttons, mNO_AXIS, axis2);
        return host.inputFor(0, PortDevice_e::Paddles);
    };
    // Unbound it rests in the middle, whatever the mouse does to the first.
    EXPECT_EQ(second(0, mNO_AXIS).paddle[1], mPADDLE_MAX / 2);
    EXPECT_EQ(second(0, mNO_AXIS).paddle[0], 0);
    // A stick resting off centre does not take it; one that moves does, and the first paddle
    // stays with the mouse.
    EXPECT_EQ(second(0, 400).paddle[1], mPADDLE_MAX / 2);
    PortInput_s in = second(0, 1000);
    EXPECT_EQ(in.paddle[1], mPADDLE_MAX);
    EXPECT_EQ(in.paddle[0], 0);
    // Right or left turns it a step a frame from where the stick left it, held at the ends.
    in = second(mPAD_LEFT, 1000);
    EXPECT_EQ(in.paddle[1], mPADDLE_MAX - HostPortInput::mKEY_KNOB_STEP);
    EXPECT_EQ(second(mPAD_RIGHT, 1000).paddle[1], mPADDLE_MAX);
    EXPECT_EQ(second(mPAD_RIGHT, 1000).paddle[1], mPADDLE_MAX);
    for (int frame = 0; frame < 70; ++frame) second(mPAD_LEFT, 1010);
    EXPECT_EQ(second(0, 1010).paddle[1], 0); // the stick inside its dead zone keeps still
    EXPECT_EQ(second(0, -1000).paddle[1], 0);
    EXPECT_EQ(second(0, 0).paddle[1], mPADDLE_MAX / 2);
    // Its button is the pad's B, the first paddle's the mouse button or the pad's A.
    EXPECT_EQ(second(mPAD_B, 0).paddleButtons, 2);
    EXPECT_EQ(second(mPAD_A | mPAD_B, 0).paddleButtons, 3);
    host.onButton(true, nullptr);
    EXPECT_EQ(second(0, 0).paddleButtons, 1);
    // The other jack's second paddle is its own.
    host.setPad(1, mPAD_RIGHT, mNO_AXIS);
    EXPECT_EQ(host.inputFor(1, PortDevice_e::Paddles).paddle[1],
              mPADDLE_MAX / 2 + HostPortInput::mKEY_KNOB_STEP);
    EXPECT_EQ(second(0, 0).paddle[1], mPADDLE_MAX / 2);
}

TEST(HostPortInput, TheCapturedMouseMovesTrakBallsMiceAndTheWheel) {
    HostPortInput host;
    const PortDevice_e joysticks[2] = {PortDevice_e::Joystick, PortDevice_e::Paddles};
    const PortDevice_e mouse[2] = {PortDevice_e::Joystick, PortDevice_e::StMouse};
    // Motion counts only while captured, and a click captures only for such a device.
    host.onMotion(50, 50);
    EXPECT_FALSE(host.onButton(true, joysticks));
    EXPECT_FALSE(host.captured());
    EXPECT_TRUE(host.onButton(true, mouse));
    EXPECT_TRUE(host.captured());
    EXPECT_STRNE(host.titleNote(), "");
    host.onButton(false, mouse);
    host.onMotion(7, -3);
    host.onMotion(5, 0);
    host.onRightButton(true);
    for (PortDevice_e device :
         {PortDevice_e::Trakball, PortDevice_e::StMouse, PortDevice_e::AmigaMouse}) {
        const PortInput_s in = host.inputFor(1, device);
        EXPECT_EQ(in.mouseX, 12);
        EXPECT_EQ(in.mouseY, -3);
        EXPECT_EQ(in.mouseButtons, 2);
    }
    // Twelve pixels sideways: one step of the wheel, and four pixels towards the next.
    EXPECT_EQ(host.inputFor(0, PortDevice_e::Driving).wheel, 1);
    host.endFrame();
    EXPECT_EQ(host.inputFor(1, PortDevice_e::StMouse).mouseX, 0); // spent
    host.onMotion(4, 0);
    EXPECT_EQ(host.inputFor(0, PortDevice_e::Driving).wheel, 1);
    host.endFrame();
    host.onMotion(-9, 0);
    EXPECT_EQ(host.inputFor(0, PortDevice_e::Driving).wheel, -1);
    host.endFrame();
    // F12 releases it, and so does losing the focus; other keys do not.
    EXPECT_FALSE(host.onKey('A', true));
    EXPECT_TRUE(host.onKey(mRELEASE_MOUSE_KEY, true));
    EXPECT_FALSE(host.captured());
    EXPECT_STREQ(host.titleNote(), "");
    host.onMotion(40, 40);
    EXPECT_EQ(host.inputFor(1, PortDevice_e::StMouse).mouseX, 0);
    host.onButton(true, mouse);
    EXPECT_TRUE(host.onFocusLost());
    EXPECT_FALSE(host.onFocusLost());
}

TEST(HostPortInput, TheKnobTurnsTheWheelAndThePadActionsPressThePadButtons) {
    HostPortInput host;
    // Full deflection: half a step a frame, the halves carried over.
    host.setPad(0, 0, 1000);
    s32 steps = 0;
    for (int frame = 0; frame < 6; ++frame) steps += host.inputFor(0, PortDevice_e::Driving).wheel;
    EXPECT_EQ(steps, 3);
    host.setPad(0, 0, -1000);
    steps = 0;
    for (int frame = 0; frame < 4; ++frame) steps += host.inputFor(0, PortDevice_e::Driving).wheel;
    EXPECT_EQ(steps, -2);
    host.setPad(0, 0, 10); // resting near the centre turns nothing
    steps = 0;
    for (int frame = 0; frame < 200; ++frame)
        steps += host.inputFor(0, PortDevice_e::Driving).wheel;
    EXPECT_EQ(steps, 0);

    host.setPad(1, mPAD_B | mPAD_START | mPAD_MODE, mNO_AXIS);
    EXPECT_EQ(host.inputFor(1, PortDevice_e::Snes).padButtons, mPAD_B | mPAD_START | mPAD_MODE);
    EXPECT_EQ(host.inputFor(1, PortDevice_e::Mega7800).padButtons, mPAD_B | mPAD_START | mPAD_MODE);
    EXPECT_EQ(host.inputFor(0, PortDevice_e::Snes).padButtons, 0u);
    EXPECT_EQ(host.inputFor(1, PortDevice_e::Joystick).padButtons, 0u);
}

TEST(HostPortInput, EachJacksKeypadActionsPressItsKeys) {
    // The action of each key of both jacks, and its default: the number pad's key of the same
    // face (scan codes), '.' for '#', as before the keys could be bound.
    struct Case_s {
        const char* name;
        u8 key;
        unsigned char scan;
    };
    const Case_s cases[] = {
        {"key1", 0, 0x4F}, {"key2", 1, 0x50},    {"key3", 2, 0x51},  {"key4", 3, 0x4B},
        {"key5", 4, 0x4C}, {"key6", 5, 0x4D},    {"key7", 6, 0x47},  {"key8", 7, 0x48},
        {"key9", 8, 0x49}, {"keystar", 9, 0x37}, {"key0", 10, 0x52}, {"keyhash", 11, 0x53},
    };
    for (unsigned jack = 0; jack < 2; ++jack) {
        for (const Case_s& c : cases) {
            const std::string name = std::string(jack ? "j2" : "j1") + c.name;
            const unsigned index =
                mPORT_ACTION_FIRST + jack * mPORT_ACTIONS_PER_JACK + mPORT_ACTION_KEYPAD + c.key;
            SCOPED_TRACE(name);
            EXPECT_EQ(actionName(index), name);
            EXPECT_EQ(keypadKeyOfAction(index), c.key);
            EXPECT_EQ(mPORT_ACTIONS[index - mPORT_ACTION_FIRST].defaultInput, c.scan);
            EXPECT_EQ(mPORT_ACTIONS[index - mPORT_ACTION_FIRST].pad, 0u);
            EXPECT_FALSE(isKnobAction(index));
        }
    }
    // No other action is a keypad key.
    for (unsigned index = 0; index < mALL_ACTIONS; ++index) {
        const unsigned within = (index - mPORT_ACTION_FIRST) % mPORT_ACTIONS_PER_JACK;
        if (index < mPORT_ACTION_FIRST || within < mPORT_ACTION_KEYPAD) {
            EXPECT_EQ(keypadKeyOfAction(index), mKEYPAD_NONE) << actionName(index);
        }
    }
    EXPECT_EQ(keypadKeyOfAction(mALL_ACTIONS), mKEYPAD_NONE);

    // Each jack's keypad tells its own keys; of several held, the first in the keypad's order.
    HostPortInput host;
    EXPECT_EQ(host.inputFor(0, PortDevice_e::Keypad).keypadKey, mKEYPAD_NONE);
    host.setKeypad(0, 1u << 8 | 1u << 4);
    host.setKeypad(1, 1u << 11);
    EXPECT_EQ(host.inputFor(0, PortDevice_e::Keypad).keypadKey, 4); // 5 comes before 9
    EXPECT_EQ(host.inputFor(1, PortDevice_e::Keypad).keypadKey, 11);
    EXPECT_EQ(host.inputFor(0, PortDevice_e::Paddles).keypadKey, mKEYPAD_NONE);
    host.setKeypad(0, 1u << 8);
    EXPECT_EQ(host.inputFor(0, PortDevice_e::Keypad).keypadKey, 8);
    host.setKeypad(0, 0);
    EXPECT_EQ(host.inputFor(0, PortDevice_e::Keypad).keypadKey, mKEYPAD_NONE);
}
