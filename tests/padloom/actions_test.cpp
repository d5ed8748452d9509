// Bindings and polling: smoothing, hats, the pad conversion, model corrections, keys, scans.
#include "fixture.h"

#include "padloom/Internal.h"
#include "padloom/PadDevices.h"

using namespace pltest;

namespace {

// Binding codes as these tests use them: X's minus side is 0 and its plus side 1, X ROT's minus
// side is 6, hats start at 16 with four codes each in the order up, down, left, right, and buttons
// start at 32. So button 3 is 35 and hat 2 left is 16 + 8 + 2.
constexpr unsigned mX_PLUS = 1, mX_MINUS = 0, mPOV_UP = 16, mBUTTON0 = 32;

// Each test starts with one plain stick already connected, so start finds it as the only
// controller and its GUID is kept for the bindings. TearDown closes the Padloom before the stick
// is destroyed.
class Actions : public PadloomTest {
protected:
    void SetUp() override {
        PadloomTest::SetUp();
        stick = plainStick();
        ASSERT_EQ(pad.start(nullptr, 0), 1);
        Joystick_s* joys = nullptr;
        ASSERT_EQ(pad.peekJoys(&joys, nullptr), 1);
        guid = joys[0].guid;
    }
    void TearDown() override {
        pad.close();
        stick.reset();
        PadloomTest::TearDown();
    }
    std::unique_ptr<VirtualDevice> stick;
    // Eight actions, 0 to 7; BindingRules shows setKey(8, ...) being refused.
    Padloom pad{8};
    GUID guid{};
};

// The traced values fit a filter that keeps 0.6 of the last value and adds 0.4 of the new reading,
// with raw 32767 read as 1000. 470.4 still counts as pressed; 282.24 no longer does.
TEST_F(Actions, AxisSmoothingFollowsTheFilter) {
    // Held at 1000 from rest: 400, 640, 784; released: 470.4, 282.24.
    ASSERT_EQ(pad.setJoy(0, guid, mX_PLUS), 1);
    // Each step sets the raw X reading, refreshes once and reads action 0 once, so the filter
    // moves one step per row.
    const struct {
        int16_t raw;
        int pressed;
    } steps[] = {{32767, 1}, {32767, 1}, {32767, 1}, {0, 1}, {0, 0}};
    for (const auto& step : steps) {
        stick->axis(0, step.raw);
        pad.refresh(1);
        EXPECT_EQ(pad.isPressed(0), step.pressed) << step.raw;
    }
    // 600: 240 (up), 384 (down) on the minus side.
    ASSERT_EQ(pad.setJoy(1, guid, mX_MINUS), 1);
    // -19661 reads as -600, so only the minus binding on action 1 sees it. Its first read gives
    // 240, below the press point, and its second gives 384, above it, with no refresh in between.
    stick->axis(0, -19661);
    pad.refresh(1);
    EXPECT_EQ(pad.isPressed(1), 0);
    EXPECT_EQ(pad.isPressed(1), 1) << "the filter advances with every call";
}

TEST_F(Actions, HatsPressNeighboursOnDiagonals) {
    // Actions 0 to 3 are bound to hat 1 (codes 20 to 23) in the order up, down, left, right,
    // matching the columns of the table below.
    for (unsigned d = 0; d < 4; ++d) ASSERT_EQ(pad.setJoy(d, guid, mPOV_UP + 4 + d), 1);
    const struct {
        uint8_t hat;
        int up, down, left, right;
    } cases[] = {
        {SDL_HAT_CENTERED, 0, 0, 0, 0},  {SDL_HAT_UP, 1, 0, 0, 0},
        {SDL_HAT_RIGHTUP, 1, 0, 0, 1},   {SDL_HAT_RIGHT, 0, 0, 0, 1},
        {SDL_HAT_RIGHTDOWN, 0, 1, 0, 1}, {SDL_HAT_DOWN, 0, 1, 0, 0},
        {SDL_HAT_LEFTDOWN, 0, 1, 1, 0},  {SDL_HAT_LEFT, 0, 0, 1, 0},
        {SDL_HAT_LEFTUP, 1, 0, 1, 0},
    };
    for (const auto& c : cases) {
        stick->hat(1, c.hat);
        pad.refresh(1);
        EXPECT_EQ(pad.isPressed(0), c.up) << int(c.hat);
        EXPECT_EQ(pad.isPressed(1), c.down) << int(c.hat);
        EXPECT_EQ(pad.isPressed(2), c.left) << int(c.hat);
        EXPECT_EQ(pad.isPressed(3), c.right) << int(c.hat);
    }
}

// Traced from the rows: the first two values after the button mask go to z and rz, scaled from
// 0-255 onto 0-1000 and truncated, so 128 gives 501 and 1 gives 3. The next four go to x, y, rx
// and ry, with 32767 giving 1000 and y and ry inverted, so -16384 on ry reads 500 and -1 on y
// reads 0.
TEST(PadConversion, PadStateToJoystickLayout) {
    using namespace padloom;
    const struct {
        PadState_s pad;
        int32_t x, y, z, rx, ry, rz;
        uint32_t pov;
        uint8_t b0, b7;
    } cases[] = {
        {{0, 0, 0, 0, 0, 0, 0}, 0, 0, 0, 0, 0, 0, 36000, 0, 0},
        {{mPAD_UP | mPAD_RIGHT | mPAD_A, 255, 0, 32767, 32767, -32768, -16384},
         1000,
         -1000,
         1000,
         -1000,
         500,
         0,
         4500,
         0x80,
         0},
        {{mPAD_DOWN | mPAD_LEFT | mPAD_START, 128, 1, -32768, -1, 100, 0},
         -1000,
         0,
         501,
         3,
         0,
         3,
         22500,
         0,
         0x80},
        {{mPAD_UP | mPAD_DOWN, 0, 0, 0, 0, 0, 0}, 0, 0, 0, 0, 0, 0, 36000, 0, 0},
        {{mPAD_LEFT | mPAD_RIGHT | mPAD_UP, 0, 0, 0, 0, 0, 0}, 0, 0, 0, 0, 0, 0, 36000, 0, 0},
        {{mPAD_LEFT | mPAD_UP, 0, 0, 0, 0, 0, 0}, 0, 0, 0, 0, 0, 0, 31500, 0, 0},
    };
    // For the hat, up with right reads 4500, down with left 22500 and left with up 31500. Any pair
    // of opposite directions leaves the whole hat centred at 36000, even with a third direction
    // held, as the left, right and up row shows. Button A sets buttons[0] to 0x80 and Start sets
    // buttons[7].
    for (const auto& c : cases) {
        JoyState_s state{};
        // Presetting fields that convertPad has no reason to touch makes any stray write show up
        // in the checks below.
        state.sliders[0] = 77;
        state.povs[1] = 123;
        state.buttons[10] = 9;
        convertPad(c.pad, state);
        EXPECT_EQ(state.x, c.x);
        EXPECT_EQ(state.y, c.y);
        EXPECT_EQ(state.z, c.z);
        EXPECT_EQ(state.rx, c.rx);
        EXPECT_EQ(state.ry, c.ry);
        EXPECT_EQ(state.rz, c.rz);
        EXPECT_EQ(state.povs[0], c.pov);
        EXPECT_EQ(state.buttons[0], c.b0);
        EXPECT_EQ(state.buttons[7], c.b7);
        EXPECT_EQ(state.sliders[0], 77) << "sliders, hats 1-3 and buttons 10-31 untouched";
        EXPECT_EQ(state.povs[1], 123u);
        EXPECT_EQ(state.buttons[10], 9);
    }
}

// Every row starts from the same state. Type 0x00 changes nothing, 0x03 clears both sliders and
// 0x34 only the first, 0x1C clears z and rz and 0x27 only z. Types 0x19 and 0x0B move rx and ry
// onto 0..1000 as value / 2 + 500, so -1000 becomes 0 and -999 becomes 1.
TEST(PadConversion, ModelCorrections) {
    const struct {
        uint32_t type;
        int32_t z, rx, ry, rz, s0, s1;
    } cases[] = {
        {0x00, -1000, -1000, -999, -1000, -1000, -1000},
        {0x03, -1000, -1000, -999, -1000, 0, 0},
        {0x19, -1000, 0, 1, -1000, -1000, -1000},
        {0x0B, -1000, 0, 1, -1000, -1000, -1000},
        {0x1C, 0, -1000, -999, 0, -1000, -1000},
        {0x27, 0, -1000, -999, -1000, -1000, -1000},
        {0x34, -1000, -1000, -999, -1000, 0, -1000},
    };
    for (const auto& c : cases) {
        JoyState_s s{};
        s.z = s.rx = s.rz = s.sliders[0] = s.sliders[1] = -1000;
        s.ry = -999; // -999 / 2 truncates to -499
        padloom::correctModel(c.type, s);
        EXPECT_EQ(s.z, c.z) << c.type;
        EXPECT_EQ(s.rx, c.rx) << c.type;
        EXPECT_EQ(s.ry, c.ry) << c.type;
        EXPECT_EQ(s.rz, c.rz) << c.type;
        EXPECT_EQ(s.sliders[0], c.s0) << c.type;
        EXPECT_EQ(s.sliders[1], c.s1) << c.type;
    }
}

// The three controllers exist before start, so the list holds them in creation order: the two pads
// that SDL maps, then the unmapped stick.
TEST_F(PadloomTest, PadsAreReadThroughSdlAndOwnLayoutsAreCorrected) {
    XboxPad xbox;
    MappedPad pro;
    // A DualShock 4 that SDL does not map: read in its own layout, triggers on the rotations.
    auto ds4 = plainStick("DS4 raw", 0x054C, 0x05C4);
    Padloom pad(1);
    ASSERT_EQ(pad.start(nullptr, 0), 1);
    xbox->axis(XboxPad::mLY, -32768); // pushed up
    xbox->axis(XboxPad::mLT, 32767);
    xbox->button(XboxPad::mB, true);
    xbox->hat(0, SDL_HAT_LEFTUP);
    pro->axis(MappedPad::mLX, 32767);
    pro->button(MappedPad::mGUIDE, true);
    pro->button(MappedPad::mDPAD_RIGHT, true);
    ds4->axis(3, -32768);
    ds4->axis(4, 32767);
    pad.refresh(1);
    const auto joys = list(pad);
    ASSERT_EQ(joys.size(), 3u);
    const JoyState_s& x = joys[0].state;
    EXPECT_EQ(joys[0].type, 0x8000u);
    EXPECT_EQ(x.y, -1000);
    EXPECT_EQ(x.z, 1000);
    EXPECT_EQ(x.rz, 0);
    EXPECT_EQ(x.buttons[1], 0x80);
    EXPECT_EQ(x.povs[0], 31500u);
    const JoyState_s& p = joys[1].state;
    EXPECT_EQ(joys[1].type, 0x11u) << "Switch Pro";
    EXPECT_EQ(p.x, 1000);
    EXPECT_EQ(p.z, 0) << "triggers rest at 0 in the pad layout";
    EXPECT_EQ(p.buttons[10], 0x80) << "guide";
    EXPECT_EQ(p.povs[0], 9000u);
    // The unmapped stick gets type 0x19, which correctModel rescales. That is why its rotation
    // axis 3 at -32768 reads 0 and axis 4 at 32767 reads 1000.
    const JoyState_s& d = joys[2].state;
    EXPECT_EQ(joys[2].type, 0x19u);
    EXPECT_EQ(d.rx, 0) << "a trigger at rest reads 0";
    EXPECT_EQ(d.ry, 1000);
}

// setKey takes scan codes: 0x10 is Q and 0xC8 the up arrow, the same values that scanOfVirtualKey
// and keyName give in PadloomKeys.
TEST_F(Actions, KeyBindingsFollowTheSourceAndTheWindow) {
    ASSERT_EQ(pad.setKey(0, 0x10), 1); // Q
    ASSERT_EQ(pad.setKey(1, 0xC8), 1); // up arrow
    const struct {
        KeySource_e source;
        bool byMessage, byDevice;
        int pressed;
    } cases[] = {
        {KEY_SOURCE_WMKEY, true, false, 1},  {KEY_SOURCE_WMKEY, false, true, 0},
        {KEY_SOURCE_DINPUT, true, false, 0}, {KEY_SOURCE_DINPUT, false, true, 1},
        {KEY_SOURCE_ALL, true, false, 1},    {KEY_SOURCE_ALL, false, true, 1},
    };
    // Each row presses Q through the message path, the device path or neither, then releases it
    // through both. The key source decides which path reaches action 0, and the release check
    // keeps one row's press from leaking into the next.
    for (const auto& c : cases) {
        pad.setSource(c.source);
        if (c.byMessage) pad.wmKey('Q', 0);
        if (c.byDevice) pad.dinputKey(0x10, 1);
        pad.refresh(1);
        EXPECT_EQ(pad.isPressed(0), c.pressed) << c.source << c.byMessage;
        // An lParam with its top two bits set marks a Windows key-up message, so this releases Q
        // on the message path.
        pad.wmKey('Q', static_cast<long>(0xC0000001ul));
        pad.dinputKey(0x10, 0);
        pad.refresh(1);
        EXPECT_EQ(pad.isPressed(0), 0);
    }
    // One host key event feeds both states; an inactive window reads every key released,
    // while the controllers are still polled.
    ASSERT_EQ(pad.setJoy(2, guid, mBUTTON0), 1);
    stick->button(0, true);
    // The loop left the source at KEY_SOURCE_ALL. Virtual key 0x26 with scan 0 still presses
    // action 1, which is bound to scan 0xC8, so that binding is reached through the virtual key
    // alone.
    pad.keyEvent(0x26, 0, 1);
    pad.refresh(1);
    EXPECT_EQ(pad.isPressed(1), 1);
    // refresh(0) treats the window as inactive.
    pad.refresh(0);
    EXPECT_EQ(pad.isPressed(1), 0);
    EXPECT_EQ(pad.isPressed(2), 1);
    pad.refresh(1);
    EXPECT_EQ(pad.isPressed(1), 0) << "a key held while inactive counts from its next press";
    // Keys without a scan code in the message table are ignored.
    pad.wmKey(0x70, 0); // F1
    pad.refresh(1);
    unsigned char scan = 0;
    EXPECT_EQ(pad.scanKey(&scan), 0);
}

TEST_F(Actions, BindingRules) {
    unsigned char scan = 0;
    ASSERT_EQ(pad.setKey(0, 0x10), 1);
    // 0x41 has no key name in PadloomKeys either, and setKey refuses it.
    EXPECT_EQ(pad.setKey(0, 0x41), 0);
    EXPECT_EQ(pad.getKey(0, &scan), 0) << "a refused key leaves the action unbound";
    EXPECT_EQ(pad.setKey(8, 0x10), 0) << "out of range";

    GUID device{};
    unsigned code = 0;
    // With a zero GUID the code names a pad slot. The nibble at 0x1000 counts slots from 0, so
    // 0x1021 is slot 2, 0x2020 slot 3 and 0x3020 slot 4, and the low bits are the usual input
    // code. Binding a controller input also drops the key binding on the same action.
    EXPECT_EQ(pad.setJoy(0, mZERO, 0x1021), 1) << "BUTTON 1 of pad slot 2";
    EXPECT_EQ(pad.getJoy(0, &device, &code), 1);
    EXPECT_EQ(code, 0x1021u);
    EXPECT_EQ(pad.getKey(0, &scan), 0);
    const struct {
        bool zero;
        unsigned code;
        int ok;
    } cases[] = {{true, 0x1061, 0}, {true, 0x307F & ~0x40u, 1},
                 {true, 0x4020, 0}, {true, 0x0080, 0},
                 {false, 63, 1},    {false, 64, 0},
                 {false, 0x1020, 0}};
    // Every row binds action 1 and reads it back, so a refused row also clears the binding that
    // the previous accepted row left. With a device GUID, codes up to 63 pass, while 64 or any
    // slot nibble is refused. With a zero GUID, nibble 0x3000 with code 63 passes, while code
    // 0x61, code 0x80 or nibble 0x4000 is refused.
    for (const auto& c : cases) {
        EXPECT_EQ(pad.setJoy(1, c.zero ? mZERO : guid, c.code), c.ok) << std::hex << c.code;
        EXPECT_EQ(pad.getJoy(1, nullptr, nullptr), c.ok) << std::hex << c.code;
    }

    // An unstarted Padloom refuses bindings and names. On a started one a name must be 1 to 510
    // characters long, and getName fails for an action never named.
    Padloom idle(2);
    EXPECT_EQ(idle.setKey(0, 0x10), 0) << "not started";
    EXPECT_EQ(idle.setName(0, "reset"), 0);
    EXPECT_EQ(pad.setName(0, ""), 0);
    EXPECT_EQ(pad.setName(0, std::string(511, 'n').c_str()), 0);
    EXPECT_EQ(pad.setName(0, std::string(510, 'n').c_str()), 1);
    const char* name = nullptr;
    EXPECT_EQ(pad.getName(0, &name), 1);
    EXPECT_EQ(std::string(name).size(), 510u);
    EXPECT_EQ(pad.getName(1, &name), 0);
}

TEST_F(Actions, ScanKeyGoesInTableOrder) {
    pad.setSource(KEY_SOURCE_ALL);
    // Both keys arrive through keyEvent with their scan codes. 'P' (0x19) is pressed first, yet
    // scanKey reports 0x02 for '1', so the table order decides, not the order of the presses.
    pad.keyEvent('P', 0x19, 1);
    pad.keyEvent('1', 0x02, 1);
    pad.refresh(1);
    unsigned char scan = 0;
    ASSERT_EQ(pad.scanKey(&scan), 1);
    EXPECT_EQ(scan, 0x02);
}

TEST_F(PadloomTest, ScanJoysPriorities) {
    // The pads are created before the stick and before start, so they fill slots 1 to 3 and list
    // entries 0 to 2, and the stick is entry 3.
    XboxPad p1, p2, p3; // slots 1 to 3
    auto stick = plainStick();
    Padloom pad(1);
    ASSERT_EQ(pad.start(nullptr, 0), 1);
    GUID device{};
    unsigned code = 0;
    pad.refresh(1);
    EXPECT_EQ(pad.scanJoys(&device, &code), 0) << "pads and stick at rest";

    // With X at 900 and X ROT fully minus, scanJoys reports the rotation (code 6). Each later step
    // adds an input from a group that takes over, hat over rotation and button over hat, while the
    // earlier inputs stay held.
    stick->axis(0, 29491); // X at 900
    stick->axis(3, -32768);
    pad.refresh(1);
    ASSERT_EQ(pad.scanJoys(&device, &code), 1);
    EXPECT_EQ(code, 6u) << "X ROT,-: the rotation group overrides the axes";
    stick->hat(2, SDL_HAT_LEFT);
    pad.refresh(1);
    ASSERT_EQ(pad.scanJoys(&device, &code), 1);
    EXPECT_EQ(code, 16u + 8 + 2) << "POV2,LEFT";
    stick->button(3, true);
    pad.refresh(1);
    ASSERT_EQ(pad.scanJoys(&device, &code), 1);
    EXPECT_EQ(code, 35u) << "the button wins";
    Joystick_s* joys = nullptr;
    ASSERT_EQ(pad.peekJoys(&joys, nullptr), 1);
    EXPECT_TRUE(padloom::sameGuid(device, joys[3].guid));

    // An earlier controller in the list is found first; a pad reports its slot.
    p3->button(XboxPad::mA, true);
    pad.refresh(1);
    ASSERT_EQ(pad.scanJoys(&device, &code), 1);
    EXPECT_EQ(code, 0x2020u);
    EXPECT_TRUE(padloom::isZero(device));
    EXPECT_EQ(pad.setJoy(0, device, code), 1);
    EXPECT_EQ(pad.isPressed(0), 1);
}

TEST_F(Actions, MissingControllersAndUndo) {
    GUID absent{};
    absent.Data1 = 0xDEADBEEF;
    // The fixture holds only one stick, so both the unknown GUID on action 3 and pad slot 4 on
    // action 4 point at nothing.
    ASSERT_EQ(pad.setJoy(3, absent, mBUTTON0), 1);
    ASSERT_EQ(pad.setJoy(4, mZERO, 0x3020), 1); // slot 4: no pad there
    pad.refresh(1);
    EXPECT_EQ(pad.isPressed(3), 0);
    EXPECT_EQ(pad.isMissing(3), 1);
    EXPECT_EQ(pad.isMissing(), 1);
    EXPECT_EQ(pad.isPressed(4), 0);
    EXPECT_EQ(pad.isMissing(4), 1);
    Joystick_s* found = nullptr;
    EXPECT_EQ(pad.getJoy(3, &found), 0);
    // As traced, refresh clears the missing flags. After this refresh, with no isPressed(3) since,
    // isMissing(3) reads 0. After the refresh below it reads 1 again once isPressed(3) has run.
    pad.refresh(1);
    EXPECT_EQ(pad.isMissing(), 0) << "until the next refresh";
    EXPECT_EQ(pad.isMissing(3), 0);

    ASSERT_EQ(pad.setJoy(0, guid, mBUTTON0), 1);
    ASSERT_EQ(pad.getJoy(0, &found), 1);
    EXPECT_TRUE(padloom::sameGuid(found->guid, guid));
    // cache keeps the bindings as they are, so restore undoes the setKey that replaced the button
    // binding on action 0.
    pad.cache();
    ASSERT_EQ(pad.setKey(0, 0x10), 1);
    pad.restore();
    unsigned code = 0;
    EXPECT_EQ(pad.getJoy(0, nullptr, &code), 1);
    EXPECT_EQ(code, mBUTTON0);
    // A binding to an empty input is never pressed.
    stick->button(0, true);
    pad.refresh(1);
    EXPECT_EQ(pad.isPressed(0), 1);
    EXPECT_EQ(pad.isPressed(3), 0);
    ASSERT_EQ(pad.isMissing(3), 1);
    // After close every query reads as idle, and a new start begins with no missing flags.
    pad.close();
    EXPECT_EQ(pad.isPressed(0), 0) << "not started";
    EXPECT_EQ(pad.isMissing(), 0);
    EXPECT_EQ(pad.isMissing(3), 0);
    ASSERT_EQ(pad.start(nullptr, 0), 1);
    EXPECT_EQ(pad.isMissing(3), 0) << "nothing was missed since the start";
}

TEST(PadloomKeys, HostKeyCodesToScanCodes) {
    const struct {
        unsigned virtualKey, evdev;
        unsigned char scan;
    } cases[] = {{'Q', 16, 0x10},  {'1', 2, 0x02},   {0x25, 105, 0xCB}, {0x28, 108, 0xD0},
                 {0x6F, 98, 0xB5}, {0x6A, 55, 0x37}, {0x60, 82, 0x52},  {0x1B, 1, 0x01},
                 {0xDC, 43, 0x2B}, {0xA3, 97, 0x9D}};
    for (const auto& c : cases) {
        EXPECT_EQ(Padloom::scanOfVirtualKey(c.virtualKey), c.scan) << c.virtualKey;
        EXPECT_EQ(Padloom::scanOfEvdevKey(c.evdev), c.scan) << c.evdev;
    }
    // Unmapped codes give 0. joyScanName(0x2023) names the button without the slot nibble, and
    // 0x40, the 64 that setJoy refuses, has no name.
    EXPECT_EQ(Padloom::scanOfVirtualKey(0xFF), 0);
    EXPECT_EQ(Padloom::scanOfEvdevKey(84), 0);
    EXPECT_EQ(Padloom::scanOfEvdevKey(500), 0);
    EXPECT_STREQ(Padloom::keyName(0xC8), "DIR,UP");
    EXPECT_EQ(Padloom::keyName(0x41), nullptr);
    EXPECT_STREQ(Padloom::joyScanName(0x2023), "BUTTON 3");
    EXPECT_EQ(Padloom::joyScanName(0x40), nullptr);
}

} // namespace
